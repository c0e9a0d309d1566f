#include "business/catalogue/desglose.h"

const TRegistro<TDesglose>& TDesglose::Declaracion() {
  static const auto d = TRegistro<TDesglose>({.nombre = "Desglose"}, "");
  return d;
}
