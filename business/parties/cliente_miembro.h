// TMiembroCliente<T>: an object a customer owns (its discount table, seller,
// collection account and bank, ledger), made the first time it is asked for,
// so that a customer read for a list costs its row and what is asked of it.
// Until then it is as a new T would be, cleared when Limpiar was asked of it
// meanwhile (done to the new T as it is made). A column read into an unmade
// object leaves it unmade when the value is the one it holds (LeidoSinHacer).
#pragma once

#include <memory>
#include <utility>

template <class T, class Borrar = std::default_delete<T>>
class TMiembroCliente {
 public:
  using TPuntero = std::unique_ptr<T, Borrar>;

  bool Hecho() const { return FObjeto != nullptr; }
  // The object, made now by hacer() (a TPuntero) and cleared by limpiar(T&)
  // when a Limpiar waits.
  template <class Hacer, class Limpieza>
  T& Get(Hacer&& hacer, Limpieza&& limpiar) const {
    if (!FObjeto) {
      FObjeto = hacer();
      if (FLimpio) limpiar(*FObjeto);
    }
    return *FObjeto;
  }
  // The object's Limpiar: now when made, else as it is made.
  template <class Limpieza>
  void Limpiar(Limpieza&& limpiar) {
    if (FObjeto)
      limpiar(*FObjeto);
    else
      FLimpio = true;
  }
  // Whether a copy from `origen` can leave both unmade: the same unmade state,
  // which a copy of one onto the other leaves as it is.
  bool IgualSinHacer(const TMiembroCliente& origen) const {
    return !FObjeto && !origen.FObjeto && FLimpio == origen.FLimpio;
  }
  // What an unmade object holds: a new T, cleared when a Limpiar waits
  // (not to be asked of a made one).
  const T& SinHacer() const {
    // Kept for the life of the program, never destroyed.
    static const T* const nuevo = new T();
    static const T* const limpio = [] {
      T* t = new T();
      t->Limpiar();
      return t;
    }();
    return FLimpio ? *limpio : *nuevo;
  }

 private:
  mutable TPuntero FObjeto;
  bool FLimpio = false;
};
