// TFacturaTPV: a point-of-sale invoice (type 12).
#pragma once

#include "business/core/documento_venta.h"

class TFacturaTPV : public TDocumentoVenta {
 public:
  TFacturaTPV() {
    SetTipo(12);
    SetClassName("TFacturaTPV");
  }
};
