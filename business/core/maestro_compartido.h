// TMaestroCompartido<T>: the object a line or a job names (an operator, a
// machine, an item, an article). Read with a page's or load's memo, the holders
// that name the same object share one, made once for the first of them
// (Compartir, or Publicar: the first holder's own object, as it built it); any
// other builds its own object when first asked for it. Asking for the object to
// change it (Cambiar) gives a sharing holder its own copy first, flags included,
// so that no change reaches another. A class whose copy with its flags is more
// than Copiar and the three flags gives it by CopiarCompartido.
#pragma once

#include <memory>
#include <utility>

template <class T>
class TMaestroCompartido {
 public:
  const T& Leer() const { return FCompartido ? *FCompartido : Propio(); }
  T& Cambiar() {
    if (FCompartido) {
      auto propio = std::make_unique<T>();
      CopiarConEstado(*propio, *FCompartido);
      FPropio = std::move(propio);
      FCompartido.reset();
    }
    return Propio();
  }
  bool Compartido() const { return FCompartido != nullptr; }
  // The holder's object from now on: `objeto`, shared; its own one dropped.
  void Compartir(std::shared_ptr<const T> objeto) {
    FCompartido = std::move(objeto);
    FPropio.reset();
  }
  // The holder's own object (built when it had none), shared from now on with
  // whoever takes it; the holder keeps it as if given by Compartir.
  std::shared_ptr<const T> Publicar() {
    if (!FCompartido) {
      std::unique_ptr<T> propio = std::move(FPropio);
      if (!propio) propio = std::make_unique<T>();
      FCompartido = std::move(propio);
    }
    return FCompartido;
  }
  // Read by its own Consultar (a load without a page's memo): an object of
  // the holder's own.
  template <class Q>
  int Consultar(Q& query) {
    return Cambiar().Consultar(query);
  }

 private:
  static void CopiarConEstado(T& destino, const T& origen) {
    if constexpr (requires { destino.CopiarCompartido(origen); }) {
      destino.CopiarCompartido(origen);
    } else {
      // A class whose Copiar keeps some of what a load sets copies it by CopiarLeido.
      if constexpr (requires { destino.CopiarLeido(origen); })
        destino.CopiarLeido(origen);
      else
        destino.Copiar(origen);
      destino.SetNuevo(origen.GetNuevo());
      destino.SetModificado(origen.GetModificado());
      destino.SetCargado(origen.GetCargado());
    }
  }
  T& Propio() const {
    if (!FPropio) FPropio = std::make_unique<T>();
    return *FPropio;
  }

  std::shared_ptr<const T> FCompartido;
  mutable std::unique_ptr<T> FPropio;
};
