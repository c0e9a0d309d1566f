#include "business/users/codigos_vendedor.h"

#include "business/users/vendedor.h"
#include "platform/db/ibx.h"

TCodigosVendedor::TCodigosVendedor()
    : FCodigos("SELECT VENDEDOR_ FROM VENDEDOR", TVendedor::Declaracion().Identidad(),
               [](std::string& codigo, TIBCustomStatement& fila) { codigo = fila.Fields(0).AsString(); }) {}

void TCodigosVendedor::Pedir(const TVendedor& vendedor) { FCodigos.Pedir(vendedor.DatosUsuario().Vendedor); }

void TCodigosVendedor::Cargar(TIBSQL& sql) { FCodigos.Cargar(sql); }

void TCodigosVendedor::Aplicar(TVendedor& vendedor) const {
  if (const std::string* codigo = FCodigos.Buscar(vendedor.DatosUsuario().Vendedor))
    vendedor.DatosUsuario().Vendedor = *codigo;
}
