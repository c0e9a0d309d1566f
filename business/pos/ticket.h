// TTicket: a point-of-sale ticket (type 13).
#pragma once

#include "business/core/documento_venta.h"

class TTicket : public TDocumentoVenta {
 public:
  TTicket() {
    SetTipo(13);
    SetClassName("TTicket");
  }
};
