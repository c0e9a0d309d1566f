/*
 * Builds, on the first call, the one static registry that ties the columns of the repair-order
 * state table to the fields of its data struct, keyed by ESTADO_.
 */
#include "business/production/estado_orden_rep.h"

const TRegistro<TEstadoOrdenRep>& TEstadoOrdenRep::Declaracion() {
  using D = TDatosEstadoOrdenRep;
  static const auto d = TRegistro<TEstadoOrdenRep>({.longitudCodigo = 3}, "ORDEN_REPARACION_ESTADO")
                            .Clave("ESTADO_", &D::Estado)
                            .Texto("DESCRIPCION", &D::Descripcion).EsDescripcion()
                            .Entero("COLOR", &D::Color)
                            .Entero("color_fuente", &D::ColorFuente)
                            .Texto("OBSERVACIONES", &D::Observaciones);
  return d;
}
