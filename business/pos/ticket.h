// TTicket: the point-of-sale ticket (document kind 13, table TICKET), as the
// receivables name it: number, the shift's register and series, customer and
// closing date. The service never loads or stores tickets.
#pragma once

#include "business/documents/documento_clave.h"
#include "business/documents/documento_venta.h"

class TTicket : public TDocumentoClave<TDocumentoVenta> {
 public:
  static constexpr std::int32_t kTipoDocumento = 13;

  TTicket() {
    SetTipo(kTipoDocumento);
    SetClassName("TTicket");
  }
};
