// TArticuloConObjetos: an article that owns its classification objects (subfamily,
// family, unit, sales VAT and supplier), for holders that keep whole article
// copies of their own, such as a kit's article and its components. The subfamily
// shares the article's family object, so a family code set on the article is the
// one its writes store in FAMILIA_.
#pragma once

#include "business/catalogue/articulo.h"
#include "business/catalogue/objetos_articulo.h"
#include "business/catalogue/subfamilia.h"

class TArticuloConObjetos {
 public:
  TArticuloConObjetos() {
    FObjetos.Adjuntar(FArticulo);
    FObjetos.SubFamilia().SetFamilia(&FObjetos.Familia());
  }
  TArticuloConObjetos(const TArticuloConObjetos&) = delete;
  TArticuloConObjetos& operator=(const TArticuloConObjetos&) = delete;

  TArticulo& Articulo() { return FArticulo; }
  const TArticulo& Articulo() const { return FArticulo; }
  // A shared one copied into a holder's own (TMaestroCompartido): the article
  // with its flags.
  void CopiarCompartido(const TArticuloConObjetos& origen) {
    FArticulo.Copiar(origen.FArticulo);
    FArticulo.SetNuevo(origen.FArticulo.GetNuevo());
    FArticulo.SetModificado(origen.FArticulo.GetModificado());
    FArticulo.SetCargado(origen.FArticulo.GetCargado());
  }

 private:
  TObjetosArticulo FObjetos;  // before the article: freed after it
  TArticulo FArticulo;
};
