/*
 * Creates an article and a TObjetosArticulo held for the same lifetime, attaches one to the other,
 * then sets the code.
 */
#include "business/parties/articulo_propio.h"

#include "business/catalogue/articulo.h"
#include "business/catalogue/objetos_articulo.h"

TArticuloPropio::TArticuloPropio(const std::string& codigo)
    : FObjetos(std::make_unique<TObjetosArticulo>()), FArticulo(std::make_unique<TArticulo>()) {
  FObjetos->Adjuntar(*FArticulo);
  FArticulo->Datos().Articulo = codigo;
}

TArticuloPropio::~TArticuloPropio() = default;
