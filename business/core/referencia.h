// TReferencia<T, Codigo>: a record that another one names, held by its code until
// the record itself is asked for: Get builds it then, holding the code, so that a
// list of many rows builds no whole record for each name it only carries. Once
// built, the object's code (Codigo of the object) is the code.
//
// T may be incomplete where the holder is declared; it must be complete where
// Get, Limpiar, Copiar and the holder's destructor are used.
#pragma once

#include <memory>
#include <type_traits>
#include <utility>

template <class T, auto Codigo>
class TReferencia {
 public:
  using TCodigo = std::remove_reference_t<decltype(Codigo(std::declval<T&>()))>;

  TReferencia() = default;
  TReferencia(const TReferencia&) = delete;
  TReferencia& operator=(const TReferencia&) = delete;

  TCodigo& GetCodigo() { return FObjeto ? Codigo(*FObjeto) : FCodigo; }
  const TCodigo& GetCodigo() const { return FObjeto ? Codigo(*FObjeto) : FCodigo; }
  // The object, built now (with the code) if it was not.
  T& Get() const {
    if (!FObjeto) {
      FObjeto = std::make_unique<T>();
      Codigo(*FObjeto) = FCodigo;
    }
    return *FObjeto;
  }
  bool Construido() const { return FObjeto != nullptr; }

  // The code cleared, and the object when it was built.
  void Limpiar() {
    FCodigo = TCodigo{};
    if (FObjeto) FObjeto->Limpiar();
  }
  // Another holder's record, as a copy of its object would leave this one: its
  // object copied when it built one; else its code, into a new object when this
  // holder had built one (which stays the same object).
  void Copiar(const TReferencia& origen) {
    if (origen.FObjeto) {
      Get().Copiar(*origen.FObjeto);
    } else if (FObjeto) {
      TReferencia nuevo;
      nuevo.FCodigo = origen.FCodigo;
      FObjeto->Copiar(nuevo.Get());
    } else {
      FCodigo = origen.FCodigo;
    }
  }

 private:
  TCodigo FCodigo{};
  mutable std::unique_ptr<T> FObjeto;
};
