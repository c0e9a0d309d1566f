// The two-decimal rounding of the production and workshop amounts: halves away
// from zero, the whole part of x / 0.01 + 0.5 (x - 0.5 below zero) times 0.01,
// computed in extended precision with each step rounded in `direccion`, nothing
// set on the thread.
#pragma once

#include "platform/rtl/directed_rounding.h"

double RedondearProduccion(double x, RoundingDirection direccion);
