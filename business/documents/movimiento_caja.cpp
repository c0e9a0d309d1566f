/*
 * Defines the constructor and destructor out of line, both with default behaviour.
 */
#include "business/documents/movimiento_caja.h"

TMovimientoCaja::TMovimientoCaja() = default;

TMovimientoCaja::~TMovimientoCaja() = default;
