/*
 * Ties the OBSERVACIONES columns to a note's fields; ID is declared read-only because the database
 * assigns it, and every column is optional in a row.
 */
#include "business/parties/observacion_seguimiento.h"

const TRegistro<TObservacionSeguimiento>& TObservacionSeguimiento::Declaracion() {
  using D = TDatosObservacionSeguimiento;
  static const auto d =
      TRegistro<TObservacionSeguimiento>({.nombre = "Observación"}, "OBSERVACIONES")
          .ClaveEntera("ID", &D::Id).Opcional().SoloLectura()
          .Entero("CLIENTE_", &D::Cliente).Opcional()
          .FechaHora("FECHA", &D::Fecha).Opcional()
          .Texto("OBSERVACIONES", &D::Observaciones).Opcional().EsDescripcion();
  return d;
}
