#include "business/pricing/tabla_descuentos.h"

const TRegistro<TTablaDescuentos>& TTablaDescuentos::Declaracion() {
  static const auto d = TRegistro<TTablaDescuentos>({.nombre = "Tabla de descuentos"}, "")
                            .Entero("TARIFA_", &TDatosTablaDescuentos::Tarifa).Opcional();
  return d;
}
