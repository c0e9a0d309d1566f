// TOrdenReparacion: a repair order (kind 24) as an advance names the document it
// was taken on: number, series and the customer.
#pragma once

#include "business/documents/documento_clave.h"
#include "business/parties/referencia_cliente.h"

class TCliente;

class TOrdenReparacion : public TDocumentoClave<TDocumento> {
 public:
  static constexpr std::int32_t kTipoDocumento = 24;

  TOrdenReparacion();
  ~TOrdenReparacion() override;

  TCliente& GetCliente() const { return FCliente.Get(); }
  std::int32_t& NumeroCliente() { return FCliente.Numero(); }

 private:
  TReferenciaCliente FCliente;
};
