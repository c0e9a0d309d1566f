#include "business/documents/articulos_pagina.h"

#include "business/catalogue/articulo.h"

TArticulosPagina::TArticulosPagina() = default;
TArticulosPagina::~TArticulosPagina() = default;

void TArticulosPagina::CargarPropiedades(TArticulo& articulo, TIBQuery& query) {
  auto [it, nuevo] = FPropiedades.try_emplace(articulo.Datos().Articulo);
  if (nuevo) {
    articulo.CargarPropiedades(query);
    it->second = std::make_unique<TConjuntoPropiedades>();
    it->second->Copiar(articulo.GetPropiedades());
  } else {
    articulo.GetPropiedades().Copiar(*it->second);
  }
}

std::unique_ptr<TPack> TArticulosPagina::Pack(const std::string& articulo, TIBQuery& query) {
  if (FSinPack.contains(articulo)) return nullptr;
  auto pack = std::make_unique<TPack>();
  pack->SetArticulo(articulo);
  if (!pack->Existe(query)) {
    FSinPack.insert(articulo);
    return nullptr;
  }
  pack->Consultar(query);
  return pack;
}
