// TTablaComision: a seller commission table (table COMISIONVENDEDOR, one row per
// line under the table's number). A seller owns one and uses its code (0 = none).
#pragma once

#include <cstdint>
#include <vector>

#include "business/core/objeto_declarado.h"

// One line of a commission table (NUM_LIN).
struct TLineaTablaComision {
  std::int32_t numLinea = 0;
};

struct TDatosTablaComision {
  std::int16_t TablaComision = 0;
  std::vector<TLineaTablaComision> Lineas;
};

class TTablaComision : public TObjetoDeclarado<TTablaComision, TDatosTablaComision> {
 public:
  static const TRegistro<TTablaComision>& Declaracion();
};
