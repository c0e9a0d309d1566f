// TMaestroCompartido<T>: the master record a cost line or a job names (an
// operator, a machine, an item, a job's article). Read with a page's or load's
// memo, the lines or jobs that name the same code share one object, made once
// for the first of them (Compartir); any other builds its own object when first
// asked for it. Asking for the object to change it (Cambiar) gives a sharing
// holder its own copy first, flags included, so that no change reaches another.
#pragma once

#include <memory>

#include "business/catalogue/articulo_con_objetos.h"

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
  // The holder's object from now on: `objeto`, shared; its own one dropped.
  void Compartir(std::shared_ptr<const T> objeto) {
    FCompartido = std::move(objeto);
    FPropio.reset();
  }
  // Read by its own Consultar (a load without a page's memo): an object of
  // the holder's own.
  template <class Q>
  int Consultar(Q& query) {
    return Cambiar().Consultar(query);
  }

 private:
  template <class O>
  static void CopiarConEstado(O& destino, const O& origen) {
    // A class whose Copiar keeps some of what a load sets copies it by CopiarLeido.
    if constexpr (requires { destino.CopiarLeido(origen); })
      destino.CopiarLeido(origen);
    else
      destino.Copiar(origen);
    destino.SetNuevo(origen.GetNuevo());
    destino.SetModificado(origen.GetModificado());
    destino.SetCargado(origen.GetCargado());
  }
  // A job's article: copied into the new holder's own article and objects.
  static void CopiarConEstado(TArticuloConObjetos& destino, const TArticuloConObjetos& origen) {
    CopiarConEstado(destino.Articulo(), origen.Articulo());
  }
  T& Propio() const {
    if (!FPropio) FPropio = std::make_unique<T>();
    return *FPropio;
  }

  std::shared_ptr<const T> FCompartido;
  mutable std::unique_ptr<T> FPropio;
};
