/*
 * Collects payment methods read from rows, each with its amount, and keeps a running total.
 */
#include "business/treasury/conjunto_importes_fp.h"

#include <stdexcept>

#include "business/treasury/forma_pago.h"

TConjuntoImportesFP::TConjuntoImportesFP() = default;

TConjuntoImportesFP::~TConjuntoImportesFP() = default;

void TConjuntoImportesFP::Anadir(TIBCustomStatement& dataset, double importe) {
  auto forma = std::make_unique<TFormaPago>();
  forma->LeerDeDataSet(dataset);
  FItems.push_back({std::move(forma), importe});
  // Added last, so a failed read leaves the total matching the items.
  FTotal += importe;
}

void TConjuntoImportesFP::Limpiar() {
  FItems.clear();
  FTotal = 0;
}

const TImporteFP& TConjuntoImportesFP::GetItem(int index) const {
  // Checked here because the vector's operator does not check.
  if (index < 0 || index >= GetCount()) throw std::out_of_range("Índice de lista fuera de límites");
  return FItems[static_cast<std::size_t>(index)];
}
