/*
 * Maps a province's row to its record, with every column but the key and name optional; PAIS_ goes
 * straight into the embedded country's key, and AUTONOMIA is read but never written.
 */
#include "business/parties/provincia.h"

const TRegistro<TProvincia>& TProvincia::Declaracion() {
  using D = TDatosProvincia;
  static const auto d =
      TRegistro<TProvincia>({.nombre = "Provincia", .codigoEntidad = "PROV"}, "PROVINCIA")
          .ClaveEntera("PROVINCIA_", &D::Provincia)
          .Texto("PROVINCIA", &D::Nombre).EsDescripcion()
          .CodigoEntero("AUTONOMIA_", &D::Autonomia).Opcional()
          .Texto("AUTONOMIA", &D::NombreAutonomia).Opcional().SoloLectura()
          .Texto("NUT_III", &D::NutIII).Opcional()
          .Entero("PAIS_", [](auto& p) -> auto& { return p.GetPais().Datos().Pais; }).Opcional();
  return d;
}
