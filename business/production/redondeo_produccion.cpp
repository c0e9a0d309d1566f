/*
 * Rounds by way of hundredths: 2.346 becomes 234.6, shifts to 235.1, is cut to 235 and returns as
 * 2.35.
 */
#include "business/production/redondeo_produccion.h"

#include <cmath>

double RedondearProduccion(double x, RoundingDirection direccion) {
  using RL = DirectedLongDouble;
  const RL centesimas = RL(x, direccion) / 0.01L;
  const RL desplazado = x >= 0 ? centesimas + 0.5L : centesimas - 0.5L;
  return directed::Narrow((desplazado.With(std::trunc(desplazado.Value())) * 0.01L).Value(), direccion);
}
