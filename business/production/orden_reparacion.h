// TOrdenReparacion: a repair order (kind 24) as an advance names the document it
// was taken on: number, series and the customer.
#pragma once

#include <memory>

#include "business/documents/documento_clave.h"
#include "business/documents/documento.h"

class TCliente;

class TOrdenReparacion : public TDocumentoClave<TDocumento> {
 public:
  static constexpr std::int32_t kTipoDocumento = 24;

  TOrdenReparacion();
  ~TOrdenReparacion() override;

  TCliente& GetCliente() const { return *FCliente; }

 private:
  std::unique_ptr<TCliente> FCliente;
};
