#include "business/production/proceso.h"

const TRegistro<TProceso>& TProceso::Declaracion() {
  using D = TDatosProceso;
  static const auto d =
      TRegistro<TProceso>({.nombre = "Proceso fabricación", .codigoEntidad = "PROFAB"}, "PROCESOFABRICACION")
          .ClaveEntera("PROCESOFABRICACION_", &D::ProcesoFabricacion)
          .Texto("DESCRIPCION", &D::Descripcion).EsDescripcion();
  return d;
}

TProceso::TProceso() = default;

TProceso::~TProceso() = default;
