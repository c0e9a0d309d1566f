// Redondear: the one rounding rule of the system, for amounts, prices, totals and
// quantities.
#pragma once

// `value` rounded to `decimals` places (a negative count rounds to tens,
// hundreds...), halves away from zero. The scaled value is first brought to 15
// significant digits, so a decimal half that double precision stores just below
// .5 (1.005 * 100) still rounds up. Scaled values of 1E15 or more are floored
// as they are. Never fails; NaN and infinities come back unchanged.
double Redondear(double value, int decimals);
