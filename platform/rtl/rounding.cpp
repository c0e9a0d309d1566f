/*
 * Rounds by passing the value to the directed overload with direction Nearest.
 */
#include "platform/rtl/rounding.h"

#include "platform/rtl/directed_rounding.h"

double Redondear(double value, int decimals) { return Redondear(value, decimals, RoundingDirection::Nearest); }
