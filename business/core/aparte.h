// TAparte<D>: values few records of a class hold, kept apart and made on their
// first write, so that a record without them holds one pointer. Read, a holder
// never made holds D's defaults, and reading never makes it; a value equal to
// its default written through Poner leaves an unmade holder unmade. A copy is a
// deep copy (an unmade holder copies as unmade).
//
//   struct TDatosLinea { TAparte<TDatosTPVLinea> TPV; };
//   if (d.TPV->CodBarras.empty()) …        // read: never makes it
//   d.TPV.Cambiar().CodBarras = codigo;    // write: makes it
//   d.TPV.Poner(&TDatosTPVLinea::Cita, 0);  // the default: leaves it unmade
#pragma once

#include <cmath>
#include <memory>
#include <type_traits>
#include <utility>

template <class D>
class TAparte {
 public:
  using Datos = D;

  TAparte() = default;
  TAparte(const TAparte& otro) : FDatos(otro.FDatos ? std::make_unique<D>(*otro.FDatos) : nullptr) {}
  TAparte& operator=(const TAparte& otro) {
    if (this != &otro) FDatos = otro.FDatos ? std::make_unique<D>(*otro.FDatos) : nullptr;
    return *this;
  }
  TAparte(TAparte&&) noexcept = default;
  TAparte& operator=(TAparte&&) noexcept = default;

  const D& operator*() const { return FDatos ? *FDatos : Vacio(); }
  const D* operator->() const { return &**this; }
  // To write: made when not yet.
  D& Cambiar() {
    if (!FDatos) FDatos = std::make_unique<D>();
    return *FDatos;
  }
  // Sets one member; a value equal to its default leaves an unmade holder unmade.
  template <class V>
  void Poner(V D::*miembro, std::type_identity_t<V> valor) {
    if (FDatos || !Igual(valor, Vacio().*miembro)) Cambiar().*miembro = std::move(valor);
  }
  bool Hecho() const { return FDatos != nullptr; }
  // Unmade again: every value its default.
  void Soltar() { FDatos.reset(); }
  // What an unmade holder reads.
  static const D& Vacio() {
    static const D vacio{};
    return vacio;
  }

  // The same value, a double's sign too (-0 is not the default 0).
  template <class V>
  static bool Igual(const V& a, const V& b) {
    if constexpr (std::is_floating_point_v<V>)
      return a == b && std::signbit(a) == std::signbit(b);
    else
      return a == b;
  }

 private:
  std::unique_ptr<D> FDatos;
};
