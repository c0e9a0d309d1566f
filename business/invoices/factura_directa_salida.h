// TFacturaDirectaSalida: a direct sales invoice, wrapping its TFacturaSalidaAlmacen.
#pragma once

#include "business/invoices/factura_directa.h"
#include "business/invoices/factura_salida_almacen.h"

class TFacturaDirectaSalida : public TFacturaDirecta<TFacturaSalidaAlmacen> {
 public:
  TFacturaDirectaSalida() { SetClassName("TFacturaDirectaSalida"); }
};
