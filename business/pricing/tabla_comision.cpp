/*
 * Binds the commission table's number to the integer key TABLACOMISION_; the vector Lineas has no
 * column declared.
 */
#include "business/pricing/tabla_comision.h"

const TRegistro<TTablaComision>& TTablaComision::Declaracion() {
  static const auto d =
      TRegistro<TTablaComision>({.nombre = "Tabla de comisiones", .codigoEntidad = "TCOMIS"}, "COMISIONVENDEDOR")
          .ClaveEntera("TABLACOMISION_", &TDatosTablaComision::TablaComision);
  return d;
}
