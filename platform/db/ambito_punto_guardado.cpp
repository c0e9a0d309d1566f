#include "platform/db/ambito_punto_guardado.h"

#include <atomic>
#include <cstdint>

namespace {

// A savepoint of the same name replaces the earlier one: every scope gets its own.
std::string NombreNuevo() {
  static std::atomic<std::uint64_t> siguiente{0};
  return "PUNTO_GUARDADO_" + std::to_string(++siguiente);
}

}  // namespace

TAmbitoPuntoGuardado::TAmbitoPuntoGuardado(TIBTransaction& transaccion)
    : FTransaccion(transaccion), FNombre(NombreNuevo()) {
  FTransaccion.SetSavepoint(FNombre);
}

TAmbitoPuntoGuardado::~TAmbitoPuntoGuardado() {
  if (FLiberado || !FTransaccion.InTransaction()) return;
  try {
    FTransaccion.RollbackToSavepoint(FNombre);
  } catch (...) {
    // The part's writes could not be undone: end the whole unit, so that none of
    // them reaches the caller's commit.
    try {
      FTransaccion.Rollback();
    } catch (...) {
    }
    return;
  }
  try {
    FTransaccion.ReleaseSavepoint(FNombre);
  } catch (...) {
  }
}

void TAmbitoPuntoGuardado::Liberar() {
  FTransaccion.ReleaseSavepoint(FNombre);
  FLiberado = true;
}
