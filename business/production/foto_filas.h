// TFotoFilas: the values a set of declared rows would be written with, each
// column as its declaration binds it on update, to tell whether a computation
// changed any of them (a booking's totals) and the rows must be written again.
// The columns a write stamps with its own moment (a line's HORA) are left out:
// they differ between any two writes.
#pragma once

#include <algorithm>
#include <iterator>
#include <string_view>
#include <vector>

#include "business/core/declaracion.h"

class TFotoFilas {
 public:
  TFotoFilas& Fila(const TDeclaracion& d, const TPortadorDatos& fila, int variante = kVariantePrincipal) {
    for (const TColumna& c : d.Columnas())
      if (c.EstaEn(variante) && std::find(std::begin(kMomento), std::end(kMomento), c.nombre) == std::end(kMomento))
        FValores.push_back(c.escribir ? c.escribir(fila) : TValorCampo());
    return *this;
  }
  bool operator==(const TFotoFilas&) const = default;

 private:
  static constexpr std::string_view kMomento[] = {"HORA"};
  std::vector<TValorCampo> FValores;
};
