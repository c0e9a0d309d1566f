// TCompraPosibleProveedor: the purchase documents that may be addressed to a
// prospect supplier instead of a supplier — the order (TPedidoCompra) and the
// proposal (TPropuestaCompra). The prospect is owned, its code is stored in
// POSIBLEPROVEEDOR_ (empty text without one) and, while it has a code, its name
// is the NOMPROVEEDOR the document writes; the header read loads it (the
// purchase note's declaration names it).
#pragma once

#include <memory>

#include "business/documents/albaran_compra.h"

class TCompraPosibleProveedor : public TAlbaranCompra {
 public:
  // POSIBLEPROVEEDOR_, for the kinds' declarations.
  static const TRegistroDocumento<TCompraPosibleProveedor>& Columnas();

  ~TCompraPosibleProveedor() override;

  TPosibleProveedor* GetPosibleProveedor() const override { return FPosibleProveedor.get(); }

 protected:
  TCompraPosibleProveedor();

 private:
  std::unique_ptr<TPosibleProveedor> FPosibleProveedor;
};
