// TLineaAlmacen: the line of every stock document, a sale line with the taxes of
// its fees.
#pragma once

#include "business/lines/linea_venta.h"

class TLineaAlmacen : public TLineaVenta {
 public:
  double GetImpIvaTasas() const { return FImpIvaTasas; }
  void SetImpIvaTasas(double value) { FImpIvaTasas = value; }
  double GetImpRecargoTasas() const { return FImpRecargoTasas; }
  void SetImpRecargoTasas(double value) { FImpRecargoTasas = value; }

 private:
  double FImpIvaTasas = 0;      // IMPIVA_TASAS
  double FImpRecargoTasas = 0;  // IMPRECARGO_TASAS
};
