/*
 * Keeps payment methods with their amounts and a total that follows each addition.
 */
#include "business/documents/conjunto_importes_fp.h"

#include "business/treasury/forma_pago.h"

TConjuntoImportesFP::TConjuntoImportesFP() = default;

TConjuntoImportesFP::~TConjuntoImportesFP() = default;

void TConjuntoImportesFP::Anadir(TIBCustomStatement& dataset, double importe) {
  auto forma = std::make_unique<TFormaPago>();
  // Read before appending, so a failed row changes neither the list nor the total.
  forma->LeerDeDataSet(dataset);
  FItems.Agregar(std::make_unique<TImporteFP>(TImporteFP{std::move(forma), importe}));
  FTotal += importe;
}

void TConjuntoImportesFP::Limpiar() {
  FItems.Limpiar();
  FTotal = 0;
}
