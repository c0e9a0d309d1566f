// TConjuntoImportesFP: how something was paid — the payment methods used, each
// with its amount, in the order they were added — and a running total.
// Point-of-sale invoices, tickets, cash movements and cash registers hold one;
// their payment rows (FACTURA_FP, TICKET_FP, MOVIMIENTOCAJA_FP) are read and
// written by them.
//
// The total is the plain sum of the amounts in the order added, starting from 0
// or from the last SetTotal; nothing is rounded.
#pragma once

#include <memory>

#include "business/core/lista_propia.h"

class TFormaPago;
class TIBCustomStatement;

struct TImporteFP {
  std::unique_ptr<TFormaPago> FormaPago;
  double Importe = 0;
};

class TConjuntoImportesFP {
 public:
  TConjuntoImportesFP();
  ~TConjuntoImportesFP();
  TConjuntoImportesFP(const TConjuntoImportesFP&) = delete;
  TConjuntoImportesFP& operator=(const TConjuntoImportesFP&) = delete;

  // Appends the payment method read from the current row of `dataset` (neither
  // moved nor closed) with `importe`, and adds it to the total. A row that cannot
  // be read raises and appends nothing.
  void Anadir(TIBCustomStatement& dataset, double importe);
  // Frees the items with their payment methods; total 0.
  void Limpiar();
  // Raises std::out_of_range outside 0..GetCount()-1.
  const TImporteFP& GetItem(int index) const { return FItems.GetItem(index); }
  int GetCount() const { return FItems.GetCount(); }
  double GetTotal() const { return FTotal; }
  // Replaces the total; the items stay.
  void SetTotal(double value) { FTotal = value; }

 private:
  TListaPropia<TImporteFP> FItems;
  double FTotal = 0;
};
