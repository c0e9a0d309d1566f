#include "business/documents/turno.h"

#include "business/documents/caja.h"

TTurno::TTurno() = default;

TTurno::~TTurno() = default;

TCaja& TTurno::GetCaja() const {
  if (!FCaja) FCaja = std::make_unique<TCaja>();
  return *FCaja;
}
