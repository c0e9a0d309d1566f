/*
 * Replaces seller codes by their stored form in three steps that must keep their order: Pedir
 * notes each code, Cargar reads those noted, and Aplicar looks one up.
 */
#include "business/users/codigos_vendedor.h"

#include "business/users/vendedor.h"
#include "platform/db/ibx.h"

TCodigosVendedor::TCodigosVendedor()
    : FCodigos("SELECT VENDEDOR_ FROM VENDEDOR", TVendedor::Declaracion().Identidad(),
               [](std::string& codigo, TIBCustomStatement& fila) { codigo = fila.Fields(0).AsString(); }) {}

void TCodigosVendedor::Pedir(const std::string& codigo) { FCodigos.Pedir(codigo); }

void TCodigosVendedor::Cargar(TIBSQL& sql) { FCodigos.Cargar(sql); }

void TCodigosVendedor::Aplicar(std::string& codigo) const {
  if (const std::string* guardado = FCodigos.Buscar(codigo)) codigo = *guardado;
}
