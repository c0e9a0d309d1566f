/*
 * Builds, on the first call, the one shared description that ties the ALERGENO columns to the
 * object: code and description through DatosDispositivo, picture path through TDatosAlergeno.
 */
#include "business/catalogue/alergeno.h"

const TRegistro<TAlergeno>& TAlergeno::Declaracion() {
  static const auto d =
      TRegistro<TAlergeno>({.nombre = "Alérgeno", .longitudCodigo = 8}, "ALERGENO")
          .Clave("CODALER_", [](auto& a) -> auto& { return a.DatosDispositivo().Codigo; })
          .Texto("DESCALER", [](auto& a) -> auto& { return a.DatosDispositivo().Descripcion; }).EsDescripcion()
          .Texto("PATHIMG", &TDatosAlergeno::PathImg);
  return d;
}
