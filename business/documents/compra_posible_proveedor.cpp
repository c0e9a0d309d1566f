/*
 * Ties the column POSIBLEPROVEEDOR_ to the code of the prospect supplier that the document owns,
 * as a fragment for the kinds' own declarations.
 */
#include "business/documents/compra_posible_proveedor.h"

#include "business/parties/posible_proveedor.h"

const TRegistroDocumento<TCompraPosibleProveedor>& TCompraPosibleProveedor::Columnas() {
  using C = TCompraPosibleProveedor;
  static const auto f = TRegistroDocumento<C>::Fragmento().Propia(
      "POSIBLEPROVEEDOR_", TTipoColumna::Texto,
      [](C& c, const TValorCampo& v) { c.FPosibleProveedor->Datos().PosibleProveedor = TextoDeValor(v); },
      [](const C& c) -> TValorCampo { return c.FPosibleProveedor->Datos().PosibleProveedor; });
  return f;
}

// Created with the document, since the column's accessors dereference it without a null check.
TCompraPosibleProveedor::TCompraPosibleProveedor() : FPosibleProveedor(std::make_unique<TPosibleProveedor>()) {}

TCompraPosibleProveedor::~TCompraPosibleProveedor() = default;
