// TMaestroLinea<T>: the operator, machine or item a cost line names. A line read
// with a page's or load's memo shares the object of every line of it that names
// the same code (read once, from the first such line's row: Compartir); any
// other line builds its own object when first asked for it. Asking for the
// object to change it (Cambiar) gives a sharing line its own copy first, flags
// included, so that no change reaches another line.
#pragma once

#include <memory>

template <class T>
class TMaestroLinea {
 public:
  const T& Leer() const { return FCompartido ? *FCompartido : Propio(); }
  T& Cambiar() {
    if (FCompartido) {
      auto propio = std::make_unique<T>();
      propio->Copiar(*FCompartido);
      propio->SetNuevo(FCompartido->GetNuevo());
      propio->SetModificado(FCompartido->GetModificado());
      propio->SetCargado(FCompartido->GetCargado());
      FPropio = std::move(propio);
      FCompartido.reset();
    }
    return Propio();
  }
  // The line's object from now on: `objeto`, shared; its own one dropped.
  void Compartir(std::shared_ptr<const T> objeto) {
    FCompartido = std::move(objeto);
    FPropio.reset();
  }
  bool Compartido() const { return FCompartido != nullptr; }

 private:
  T& Propio() const {
    if (!FPropio) FPropio = std::make_unique<T>();
    return *FPropio;
  }

  std::shared_ptr<const T> FCompartido;
  mutable std::unique_ptr<T> FPropio;
};
