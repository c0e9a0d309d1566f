// TFacturaSalidaAlmacen: a sales invoice (table FACTURA, type 11), base of the
// corrective invoice.
#pragma once

#include "business/core/documento_venta.h"

class TFacturaSalidaAlmacen : public TDocumentoVenta {
 public:
  TFacturaSalidaAlmacen() {
    SetTipo(11);
    SetClassName("TFacturaSalidaAlmacen");
    SetCobrado(false);
  }
};
