// The columns an article and each of its breakdowns store under the same names:
// the six sales tariffs (in the order TARIFA1, TARIFA1S, TARIFA2, …) and the twelve
// margins (MARGENT1 … MARGENT3S, then MARGENCOMT1 … MARGENCOMT3S). Both value
// types name the members alike.
#pragma once

#include "business/core/declaracion.h"

template <class T>
TRegistro<T>& DeclararTarifas(TRegistro<T>& r) {
  using D = typename T::TDatos;
  return r.Doble("TARIFA1", &D::Tarifa1)
      .Doble("TARIFA1S", &D::Tarifa1S)
      .Doble("TARIFA2", &D::Tarifa2)
      .Doble("TARIFA2S", &D::Tarifa2S)
      .Doble("TARIFA3", &D::Tarifa3)
      .Doble("TARIFA3S", &D::Tarifa3S);
}

template <class T>
TRegistro<T>& DeclararMargenes(TRegistro<T>& r) {
  using D = typename T::TDatos;
  return r.Doble("MARGENT1", &D::MargenT1)
      .Doble("MARGENT2", &D::MargenT2)
      .Doble("MARGENT3", &D::MargenT3)
      .Doble("MARGENT1S", &D::MargenT1S)
      .Doble("MARGENT2S", &D::MargenT2S)
      .Doble("MARGENT3S", &D::MargenT3S)
      .Doble("MARGENCOMT1", &D::MargenComT1)
      .Doble("MARGENCOMT2", &D::MargenComT2)
      .Doble("MARGENCOMT3", &D::MargenComT3)
      .Doble("MARGENCOMT1S", &D::MargenComT1S)
      .Doble("MARGENCOMT2S", &D::MargenComT2S)
      .Doble("MARGENCOMT3S", &D::MargenComT3S);
}
