/*
 * Builds the route's column declaration on the first call and hands out that same object from then
 * on.
 */
#include "business/parties/ruta.h"

const TRegistro<TRuta>& TRuta::Declaracion() {
  using D = TDatosRuta;
  static const auto d = TRegistro<TRuta>({.nombre = "Ruta", .codigoEntidad = "RUTA", .longitudCodigo = 5}, "RUTA")
                            .Clave("RUTA_", &D::Ruta).Opcional()
                            .Texto("DESCRIPCION_RUTA", &D::DescripcionRuta).Opcional().EsDescripcion();
  return d;
}
