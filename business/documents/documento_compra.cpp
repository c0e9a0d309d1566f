#include "business/documents/documento_compra.h"

TDocumentoCompra::TDocumentoCompra() : FProveedor(std::make_unique<TProveedor>()) {
  SetEsFactura(true);
  SetClassName("TDocumentoCompra");
}

TDocumentoCompra::~TDocumentoCompra() = default;
