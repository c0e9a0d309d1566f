// TFormulaFabricacion: a production formula (kind 26, a FORMULAFABRICACION row
// keyed by its series and number): the recipe its product lines and its
// processes' raw materials are stored under, with its total cost, which the
// product lines share out. Loading and saving belong to the formula's own code;
// until then it only carries these values (a key holder).
#pragma once

#include <cstdint>

#include "business/documents/documento_clave.h"

struct TDatosFormulaFabricacion : TDatosDocumento {
  double CosteTotal = 0;  // COSTETOTAL
};

class TFormulaFabricacion : public TDocumentoClave<TDocumento, TDatosFormulaFabricacion> {
 public:
  static constexpr std::int32_t kTipoDocumento = 26;

  TFormulaFabricacion();
  ~TFormulaFabricacion() override;
};
