/*
 * Empties a set of cash movements, destroying the owned ones through TLiberarMovimientoCaja and
 * merely forgetting the referred ones.
 */
#include "business/documents/conjunto_movimientos_caja.h"

TConjuntoMovimientosCaja::TConjuntoMovimientosCaja(TTurno* turno) : FTurno(turno) {}

TConjuntoMovimientosCaja::~TConjuntoMovimientosCaja() { Limpiar(); }

void TConjuntoMovimientosCaja::Limpiar() {
  FMovimientos.clear();
  FReferencias1.clear();
  FReferencias2.clear();
}
