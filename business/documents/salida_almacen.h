// TSalidaAlmacen: the abstract base of the outgoing sales stock documents (table
// SALIDAALMACEN): orders (kind 9), delivery notes (kind 10) and their relatives,
// over their record with the customer they hold. The receivables ledger holds
// one by its keys as TDocumentoClave<TSalidaAlmacen>: kind, number, series, date
// and the customer.
#pragma once

#include "business/documents/documento.h"
#include "business/parties/referencia_cliente.h"

class TCliente;

struct TDatosSalidaAlmacen : TDatosDocumento {};

class TSalidaAlmacen : public TDocumento {
 public:
  using TDatos = TDatosSalidaAlmacen;

  static constexpr std::int32_t kTipoPedido = 9;
  static constexpr std::int32_t kTipoAlbaran = 10;

  ~TSalidaAlmacen() override;

  TDatosSalidaAlmacen& Datos() override = 0;
  const TDatosSalidaAlmacen& Datos() const override = 0;

  TCliente& GetCliente() const { return FCliente.Get(); }
  std::int32_t& NumeroCliente() { return FCliente.Numero(); }

 protected:
  TSalidaAlmacen();

 private:
  TReferenciaCliente FCliente;
};
