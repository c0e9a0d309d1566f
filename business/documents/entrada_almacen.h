// TEntradaAlmacen: the abstract base of the incoming purchase stock documents
// (table ENTRADAALMACEN): proposals (kind 8), orders (9), delivery notes (10),
// over their record with the supplier, warehouse and seller they hold. A
// supplier advance holds one by its keys as TDocumentoClave<TEntradaAlmacen>:
// kind, number, series, date and the supplier. Its lines (TLineaAlmacen) point to
// it through their EntradaAlmacen link.
#pragma once

#include <memory>

#include "business/documents/documento.h"

class TAlmacen;
class TProveedor;
class TVendedor;

struct TDatosEntradaAlmacen : TDatosDocumento {};

class TEntradaAlmacen : public TDocumento {
 public:
  using TDatos = TDatosEntradaAlmacen;


  ~TEntradaAlmacen() override;

  TDatosEntradaAlmacen& Datos() override = 0;
  const TDatosEntradaAlmacen& Datos() const override = 0;

  TProveedor& GetProveedor() const { return *FProveedor; }
  // The warehouse the document moves stock in and its seller; owned.
  TAlmacen& GetAlmacen() const { return *FAlmacen; }
  TVendedor& GetVendedor() const { return *FVendedor; }

  TProveedor* ProveedorAlmacen() override { return FProveedor.get(); }
  TVendedor* VendedorAlmacen() override { return FVendedor.get(); }

 protected:
  TEntradaAlmacen();

 private:
  std::unique_ptr<TProveedor> FProveedor;
  std::unique_ptr<TAlmacen> FAlmacen;
  std::unique_ptr<TVendedor> FVendedor;
};
