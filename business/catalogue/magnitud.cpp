/*
 * Builds, on the first call, the one declaration that ties the members of TDatosMagnitud to their
 * columns, and hands that same object to later calls; the key is the one column not marked
 * Opcional.
 */
#include "business/catalogue/magnitud.h"

const TRegistro<TMagnitud>& TMagnitud::Declaracion() {
  using D = TDatosMagnitud;
  static const auto d = TRegistro<TMagnitud>({.nombre = "Magnitud", .codigoEntidad = "MAGNIT", .longitudCodigo = 2},
                                             "MAGNITUD")
                            .Clave("MAGNITUD_", &D::Magnitud).MayusculasAlInsertar()
                            .Texto("DESCRIPCION", &D::Descripcion).EsDescripcion().Opcional()
                            .FlagSN("SEXAGESIMAL", &D::Sexagesimal).Opcional()
                            .FlagSN("PORCAJAS", &D::PorCajas).Opcional()
                            .Texto("RETO_CODUD", &D::RetoCodUd).Opcional();
  return d;
}
