// TSalidaAlmacen: an outgoing sales stock document (table SALIDAALMACEN), an order
// (kind 9) or a delivery note (kind 10), as an advance names the document it was
// taken on: kind, number, series, date and the customer.
#pragma once

#include "business/documents/documento_clave.h"
#include "business/documents/documento.h"
#include "business/parties/referencia_cliente.h"

class TCliente;

class TSalidaAlmacen : public TDocumentoClave<TDocumento> {
 public:
  static constexpr std::int32_t kTipoPedido = 9;
  static constexpr std::int32_t kTipoAlbaran = 10;

  TSalidaAlmacen();
  ~TSalidaAlmacen() override;

  TCliente& GetCliente() const { return FCliente.Get(); }
  std::int32_t& NumeroCliente() { return FCliente.Numero(); }

 private:
  TReferenciaCliente FCliente;
};
