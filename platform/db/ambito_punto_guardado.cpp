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
  if (FLiberado) return;
  try {
    if (!FTransaccion.InTransaction()) return;
    FTransaccion.RollbackToSavepoint(FNombre);
    FTransaccion.ReleaseSavepoint(FNombre);
  } catch (...) {
  }
}

void TAmbitoPuntoGuardado::Liberar() {
  FTransaccion.ReleaseSavepoint(FNombre);
  FLiberado = true;
}
