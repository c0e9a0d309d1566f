#include "business/pos/turno.h"

#include "business/treasury/caja.h"

TTurno::TTurno() : FCaja(std::make_unique<TCaja>()) {}

TTurno::~TTurno() = default;
