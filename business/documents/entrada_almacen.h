// TEntradaAlmacen: the abstract base of the incoming purchase stock documents
// (table ENTRADAALMACEN), over their record with the supplier they hold. A
// supplier advance holds one by its keys as TDocumentoClave<TEntradaAlmacen>:
// kind, number, series, date and the supplier.
#pragma once

#include <memory>

#include "business/documents/documento.h"

class TProveedor;

struct TDatosEntradaAlmacen : TDatosDocumento {};

class TEntradaAlmacen : public TDocumento {
 public:
  using TDatos = TDatosEntradaAlmacen;

  ~TEntradaAlmacen() override;

  TDatosEntradaAlmacen& Datos() override = 0;
  const TDatosEntradaAlmacen& Datos() const override = 0;

  TProveedor& GetProveedor() const { return *FProveedor; }

 protected:
  TEntradaAlmacen();

 private:
  std::unique_ptr<TProveedor> FProveedor;
};
