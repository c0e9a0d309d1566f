/*
 * Gives a shift its cash desk object, created at the first GetCaja.
 */
#include "business/pos/turno.h"

#include "business/treasury/caja.h"

TTurno::TTurno() = default;

TTurno::~TTurno() = default;

TCaja& TTurno::GetCaja() const {
  if (!FCaja) FCaja = std::make_unique<TCaja>();
  return *FCaja;
}
