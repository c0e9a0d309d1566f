// TFacturaEntradaAlmacen: a purchase invoice (table FACTURACOMPRA) as the payables
// hold it: number, series, date, the supplier's reference and the supplier.
#pragma once

#include <string>

#include "business/documents/documento_clave.h"
#include "business/documents/documento_compra.h"

class TFacturaEntradaAlmacen : public TDocumentoClave<TDocumentoCompra> {
 public:
  TFacturaEntradaAlmacen();

  const std::string& GetReferencia() const { return FReferencia; }
  void SetReferencia(std::string referencia) { FReferencia = std::move(referencia); }

 private:
  std::string FReferencia;
};
