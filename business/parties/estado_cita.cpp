/*
 * Ties the columns of ESTADOCITA to the fields of a state; the declaration is built on the first
 * call and shared by every later one.
 */
#include "business/parties/estado_cita.h"

const TRegistro<TEstadoCita>& TEstadoCita::Declaracion() {
  using D = TDatosEstadoCita;
  static const auto d = TRegistro<TEstadoCita>({.nombre = "Estado Cita", .codigoEntidad = "ESTCITA"}, "ESTADOCITA")
                            .ClaveEntera("ESTADO_", &D::Estado)
                            .Texto("NOMBRE", &D::Nombre)
                            .Texto("DESCRIPCION", &D::Descripcion).EsDescripcion()
                            .Entero("COLOR", &D::Color);
  return d;
}
