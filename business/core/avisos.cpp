/*
 * Keeps a per-thread pointer to the current sink, which each scope saves and restores, so nested
 * scopes must end in reverse order on their own thread.
 */
#include "business/core/avisos.h"

namespace {

thread_local const TSumideroAvisos* gSumidero = nullptr;

}  // namespace

TAmbitoAvisos::TAmbitoAvisos(TSumideroAvisos sumidero) : FSumidero(std::move(sumidero)), FAnterior(gSumidero) {
  gSumidero = &FSumidero;
}

TAmbitoAvisos::~TAmbitoAvisos() { gSumidero = FAnterior; }

void Avisar(TNivelLog nivel, const std::string& mensaje) noexcept {
  if (gSumidero == nullptr || !*gSumidero) {
    EscribirLog(nivel, "", "", mensaje);
    return;
  }
  try {
    (*gSumidero)(nivel, mensaje);
  } catch (...) {
  }
}
