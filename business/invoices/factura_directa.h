// TFacturaDirecta: a direct invoice, a document that wraps the invoice it issues
// (TFacturaDirectaSalida, TFacturaDirectaEntrada).
#pragma once

#include <memory>

#include "business/core/documento.h"

template <class TFactura>
class TFacturaDirecta : public TDocumento {
 public:
  // The wrapped invoice, owned; null until the concrete class sets it.
  TFactura* GetFactura() const { return FFactura.get(); }
  void SetFactura(std::unique_ptr<TFactura> factura) { FFactura = std::move(factura); }

  // Clears the wrapped invoice's signature as well.
  void LimpiarFirma() override {
    TDocumento::LimpiarFirma();
    if (FFactura) FFactura->LimpiarFirma();
  }

 protected:
  TFacturaDirecta() { SetTipo(11); }

 private:
  std::unique_ptr<TFactura> FFactura;
};
