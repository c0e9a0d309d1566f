/*
 * Base behaviour of a sales document: clearing does nothing here, and a payment total is accepted
 * only once the payment list exists.
 */
#include "business/documents/documento_venta.h"

#include <stdexcept>

TDocumentoVenta::TDocumentoVenta() { SetClassName("TDocumentoVenta"); }

TDocumentoVenta::~TDocumentoVenta() = default;

void TDocumentoVenta::Limpiar() {}

void TDocumentoVenta::SetTotalFormasPago(double total) {
  if (!FFormasPago) throw std::logic_error(GetClassName() + ": el documento no tiene formas de pago");
  FFormasPago->SetTotal(total);
}
