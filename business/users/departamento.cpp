/*
 * Maps a department to its DEPARTAMENTO row, with a key code declared 4 long, the description as
 * its descriptive text, and the remarks.
 */
#include "business/users/departamento.h"

const TRegistro<TDepartamento>& TDepartamento::Declaracion() {
  using D = TDatosDepartamento;
  static const auto d =
      TRegistro<TDepartamento>({.nombre = "Departamento", .codigoEntidad = "DPTO", .longitudCodigo = 4},
                               "DEPARTAMENTO")
          .Clave("DEPARTAMENTO_", &D::Departamento)
          .Texto("DESCRIPCION", &D::Descripcion).EsDescripcion()
          .Texto("OBSERVACIONES", &D::Observaciones);
  return d;
}
