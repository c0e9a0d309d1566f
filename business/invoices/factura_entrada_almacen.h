// TFacturaEntradaAlmacen: a purchase invoice (table FACTURACOMPRA, type 11).
#pragma once

#include "business/core/documento_compra.h"

class TFacturaEntradaAlmacen : public TDocumentoCompra {
 public:
  TFacturaEntradaAlmacen() {
    SetTipo(11);
    SetClassName("TFacturaEntradaAlmacen");
    SetCobrado(false);
  }
};
