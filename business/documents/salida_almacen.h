// TSalidaAlmacen: the abstract base of the outgoing sales stock documents (table
// SALIDAALMACEN): quotes (kind 8), orders (9), delivery notes (10), over their
// record with the customer, warehouse and seller they hold. The receivables
// ledger holds one by its keys as TDocumentoClave<TSalidaAlmacen>: kind, number,
// series, date and the customer. Its lines (TLineaAlmacen) point to it through
// their SalidaAlmacen link.
#pragma once

#include <memory>

#include "business/documents/documento.h"
#include "business/parties/referencia_cliente.h"

class TAlmacen;
class TCliente;
class TVendedor;

struct TDatosSalidaAlmacen : TDatosDocumento {};

class TSalidaAlmacen : public TDocumento {
 public:
  using TDatos = TDatosSalidaAlmacen;


  ~TSalidaAlmacen() override;

  TDatosSalidaAlmacen& Datos() override = 0;
  const TDatosSalidaAlmacen& Datos() const override = 0;

  TCliente& GetCliente() const { return FCliente.Get(); }
  std::int32_t& NumeroCliente() { return FCliente.Numero(); }
  // The warehouse the document moves stock in and its seller; owned.
  TAlmacen& GetAlmacen() const { return *FAlmacen; }
  TVendedor& GetVendedor() const { return *FVendedor; }

  TCliente* ClienteAlmacen() override { return &GetCliente(); }
  TVendedor* VendedorAlmacen() override { return FVendedor.get(); }

 protected:
  TSalidaAlmacen();

 private:
  TReferenciaCliente FCliente;
  std::unique_ptr<TAlmacen> FAlmacen;
  std::unique_ptr<TVendedor> FVendedor;
};
