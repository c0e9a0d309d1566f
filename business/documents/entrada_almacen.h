// TEntradaAlmacen: an incoming purchase stock document (table ENTRADAALMACEN), as
// a supplier advance names the document it was paid on: kind, number, series, date
// and the supplier.
#pragma once

#include <memory>

#include "business/documents/documento_clave.h"
#include "business/documents/documento.h"

class TProveedor;

class TEntradaAlmacen : public TDocumentoClave<TDocumento> {
 public:
  TEntradaAlmacen();
  ~TEntradaAlmacen() override;

  TProveedor& GetProveedor() const { return *FProveedor; }

 private:
  std::unique_ptr<TProveedor> FProveedor;
};
