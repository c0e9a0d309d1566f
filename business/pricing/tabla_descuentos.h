// TTablaDescuentos: a customer's discount table, the TARIFASVENTA rows under the
// tariff number that the customer names in TABLA_DTOS (0: none).
#pragma once

#include <cstdint>

#include "business/core/objeto_declarado.h"

struct TDatosTablaDescuentos {
  std::int32_t Tarifa = 0;  // TARIFA_
};

class TTablaDescuentos : public TObjetoDeclarado<TTablaDescuentos, TDatosTablaDescuentos> {
 public:
  static const TRegistro<TTablaDescuentos>& Declaracion();
};
