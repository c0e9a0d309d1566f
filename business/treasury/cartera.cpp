/*
 * Builds every ledger on one shared declaration and clears it by marking it as saved.
 */
#include "business/treasury/cartera.h"

namespace {

const TDeclaracion& DeclaracionCartera() {
  static const TRegistro<TCartera> d({.nombre = "Cartera"}, "");
  return d;
}

}  // namespace

TCartera::TCartera() : TObjetoGestion(DeclaracionCartera()) {}

void TCartera::Limpiar() { MarcarGuardado(); }
