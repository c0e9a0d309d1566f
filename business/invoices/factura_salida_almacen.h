// TFacturaSalidaAlmacen: a sales invoice (table FACTURA, kind 11) and
// TFacturaSalidaRectificativa, the corrective invoice (kind 29), as the
// receivables hold them: number (FACTURA_), series, closing date, customer and the
// shift's register, and the link between an invoice and the corrective invoice
// that corrects it. Neither link is owned.
#pragma once

#include "business/documents/documento_clave.h"
#include "business/documents/documento_venta.h"

class TFacturaSalidaRectificativa;

class TFacturaSalidaAlmacen : public TDocumentoClave<TDocumentoVenta> {
 public:
  static constexpr std::int32_t kTipoDocumento = 11;

  TFacturaSalidaAlmacen();

  // The corrective invoice that corrects this one; null when none.
  TFacturaSalidaRectificativa* GetRectificativa() const { return FRectificativa; }
  void SetRectificativa(TFacturaSalidaRectificativa* rectificativa) { FRectificativa = rectificativa; }

 private:
  TFacturaSalidaRectificativa* FRectificativa = nullptr;
};

class TFacturaSalidaRectificativa : public TFacturaSalidaAlmacen {
 public:
  static constexpr std::int32_t kTipoDocumento = 29;

  TFacturaSalidaRectificativa();

  // The invoice this one corrects; null when none.
  TFacturaSalidaAlmacen* GetRectificada() const { return FRectificada; }
  void SetRectificada(TFacturaSalidaAlmacen* rectificada) { FRectificada = rectificada; }

 private:
  TFacturaSalidaAlmacen* FRectificada = nullptr;
};
