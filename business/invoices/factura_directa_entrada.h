// TFacturaDirectaEntrada: a direct purchase invoice, wrapping its
// TFacturaEntradaAlmacen.
#pragma once

#include "business/invoices/factura_directa.h"
#include "business/invoices/factura_entrada_almacen.h"

class TFacturaDirectaEntrada : public TFacturaDirecta<TFacturaEntradaAlmacen> {
 public:
  TFacturaDirectaEntrada() { SetClassName("TFacturaDirectaEntrada"); }
};
