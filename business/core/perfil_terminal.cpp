/*
 * Stores a terminal profile, a code and a description, as one PERFIL_TERM row. One column map
 * serves the read and the three writes, so a new field has to be declared there and emptied in
 * Limpiar. Each write changes the state flags only after its statement returns.
 */
#include "business/core/perfil_terminal.h"

#include "business/core/columnas.h"

// Global rather than in the unnamed namespace, since the class befriends it by that name to expose
// its private fields.
struct TPerfilTerminalColumnas {
  static const TColumnas<TPerfilTerminal>& Get() {
    static const TColumnas<TPerfilTerminal> columnas =
        TColumnas<TPerfilTerminal>("PERFIL_TERM")
            .Clave("PERFIL_", &TPerfilTerminal::FPerfil)
            .Texto("DESCPERFIL", &TPerfilTerminal::FDescPerfil);
    return columnas;
  }
};

namespace {
const TColumnas<TPerfilTerminal>& Columnas() { return TPerfilTerminalColumnas::Get(); }
}  // namespace

TPerfilTerminal::TPerfilTerminal()
    : TObjetoGestion({.nombre = "Perfil Terminal",
                      .codigoEntidad = "PERTER",
                      .tabla = "PERFIL_TERM",
                      .columnaClave = "PERFIL_",
                      .claveEntera = false,
                      .longitudCodigo = 10}) {}

void TPerfilTerminal::Limpiar() {
  FPerfil.clear();
  FDescPerfil.clear();
  MarcarLimpio();
}

void TPerfilTerminal::LeerDeDataSet(TIBCustomStatement& dataset) {
  Columnas().Leer(*this, dataset);
  MarcarCargado();
}

int TPerfilTerminal::Consultar(TIBQuery& query) { return Columnas().Consultar(*this, query); }

int TPerfilTerminal::Insertar(TIBSQL& sql) {
  // The count is held so that the flags can be updated before returning; an exception here skips
  // that update.
  const int filas = Columnas().Insertar(*this, sql);
  MarcarGuardado();
  return filas;
}

int TPerfilTerminal::Modificar(TIBSQL& sql) {
  const int filas = Columnas().Modificar(*this, sql);
  MarcarCargado();
  return filas;
}

int TPerfilTerminal::Eliminar(TIBSQL& sql) {
  const int filas = Columnas().Eliminar(*this, sql);
  MarcarGuardado();
  return filas;
}
