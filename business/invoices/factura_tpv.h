// TFacturaTPV: a point-of-sale invoice (table FACTURA with its register CAJA_,
// kind 12), keyed by its shift's register and that register's series, and its
// number. It owns its sale lines, which are stored in LINEAFACTURA.
#pragma once

#include "business/documents/documento_clave.h"
#include "business/documents/documento_tpv.h"

class TFacturaTPV : public TDocumentoClave<TDocumentoTPV> {
 public:
  static constexpr std::int32_t kTipoDocumento = 12;

  TFacturaTPV();
};
