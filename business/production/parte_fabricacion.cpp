#include "business/production/parte_fabricacion.h"

TParteFabricacion::TParteFabricacion() {
  Datos().Tipo = kTipoDocumento;
  SetClassName("TParteFabricacion");
}

TParteFabricacion::~TParteFabricacion() = default;
