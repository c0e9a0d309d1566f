// TFotoFilas: the values a set of declared rows would be written with, each
// column as its declaration binds it on update, to tell whether a computation
// changed any of them (a booking's totals) and the rows must be written again,
// or what an object changed since it last matched its rows.
// The columns a write stamps with its own moment (a line's HORA) are left out:
// they differ between any two writes.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "business/core/conjunto_detalle.h"
#include "business/core/declaracion.h"

class TFotoFilas {
 public:
  TFotoFilas& Fila(const TDeclaracion& d, const TPortadorDatos& fila, int variante = kVariantePrincipal) {
    for (const TColumna& c : d.Columnas())
      if (c.EstaEn(variante) && c.nombre != kMomento) Anotar(c.escribir ? c.escribir(fila) : TValorCampo());
    return *this;
  }
  // `objeto`'s row, then the rows of each of its details (in `variante`): each
  // list's count and its items, each with its own details.
  TFotoFilas& Registro(const TDeclaracion& d, const TPortadorDatos& objeto, int variante = kVariantePrincipal) {
    Fila(d, objeto, variante);
    return Detalles(d, objeto, variante);
  }
  TFotoFilas& Detalles(const TDeclaracion& d, const TPortadorDatos& objeto, int variante = kVariantePrincipal) {
    for (const TDetalle& detalle : d.Detalles()) {
      if (!detalle.presencia.EstaEn(variante) || detalle.item == nullptr) continue;
      const TConjuntoDetalleBase& lista = detalle.listaConst(objeto);
      Anotar(static_cast<std::int64_t>(lista.GetCount()));
      for (int i = 0; i < lista.GetCount(); ++i)
        Registro(*detalle.item, lista.Portador(i), detalle.VarianteItems(variante));
    }
    return *this;
  }
  // One value, as a row's column is taken.
  TFotoFilas& Valor(const TValorCampo& v) {
    Anotar(v);
    return *this;
  }
  // Equal when every value is: NaN equals nothing, 0 equals -0.
  bool operator==(const TFotoFilas& otra) const { return !FNaN && !otra.FNaN && FValores == otra.FValores; }

 private:
  static constexpr std::string_view kMomento = "HORA";
  // Each value as its kind and its bytes, one after another: no object per value.
  void Anotar(const TValorCampo& v) {
    FValores += static_cast<char>(v.index());
    if (const auto* texto = std::get_if<std::string>(&v)) {
      const std::uint64_t largo = texto->size();
      Bytes(&largo, sizeof largo);
      FValores += *texto;
    } else if (const auto* entero = std::get_if<std::int64_t>(&v)) {
      Bytes(entero, sizeof *entero);
    } else if (const auto* doble = std::get_if<double>(&v)) {
      FNaN = FNaN || std::isnan(*doble);
      const double d = *doble == 0 ? 0.0 : *doble;
      Bytes(&d, sizeof d);
    }
  }
  void Bytes(const void* p, std::size_t n) { FValores.append(static_cast<const char*>(p), n); }
  std::string FValores;
  bool FNaN = false;
};
