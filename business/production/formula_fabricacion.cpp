#include "business/production/formula_fabricacion.h"

TFormulaFabricacion::TFormulaFabricacion() {
  Datos().Tipo = kTipoDocumento;
  SetClassName("TFormulaFabricacion");
}

TFormulaFabricacion::~TFormulaFabricacion() = default;
