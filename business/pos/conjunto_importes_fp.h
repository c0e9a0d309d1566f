// TConjuntoImportesFP: the amounts of a sale by payment method, with their running
// total.
#pragma once

class TConjuntoImportesFP {
 public:
  virtual ~TConjuntoImportesFP() = default;

  double GetTotal() const { return FTotal; }
  void SetTotal(double value) { FTotal = value; }

 private:
  double FTotal = 0;
};
