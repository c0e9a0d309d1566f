// TDetalleTjtaFidelizacion: one rule of a loyalty-card type: `puntos` points for
// every `importe` of an article, brand or subfamily.
#pragma once

#include <cstdint>

class TDetalleTjtaFidelizacion {
 public:
  std::int32_t GetPtosAcum() const { return FPtosAcum; }
  void SetPtosAcum(std::int32_t value) { FPtosAcum = value; }
  double GetImpAcum() const { return FImpAcum; }
  void SetImpAcum(double value) { FImpAcum = value; }

 private:
  std::int32_t FPtosAcum = 0;  // FIDE_TT_PTOS_ACUM
  double FImpAcum = 0;         // FIDE_TT_IMP_ACUM
};
