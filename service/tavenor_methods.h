// TTavenorMethods: a small stateless helper that a remote method creates around a
// piece of work. The program formats and parses numbers without the C locale
// ("." decimal separator everywhere), so the constructor has no process-wide
// format to set.
#pragma once

#include "business/documents/documento.h"
#include "platform/db/ibx.h"

class TTavenorMethods {
 public:
  TTavenorMethods() = default;

  // Loads the signature of the sales invoice `factura` (its series' SERIE_ and its
  // number) from FACTURA into the invoice: a NULL FV_FIRMA drops its picture, a
  // NULL FV_FECHAFIRMA keeps its date. No row, or a schema without those
  // columns, leaves the invoice as it was. Database and picture-decoding errors
  // raise. The query is left open on the invoice's row.
  void CargarFirmaFactura(TDocumento& factura, TIBQuery& query) const;
};
