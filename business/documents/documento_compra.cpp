/*
 * Construction and destruction of the purchase base.
 */
#include "business/documents/documento_compra.h"

// GetProveedor dereferences FProveedor unchecked, so it must be created here.
TDocumentoCompra::TDocumentoCompra() : FProveedor(std::make_unique<TProveedor>()) { SetClassName("TDocumentoCompra"); }

TDocumentoCompra::~TDocumentoCompra() = default;
