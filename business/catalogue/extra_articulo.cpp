/*
 * Builds, copies and frees an extra's article and comment. Each Crear method replaces only its own
 * part, so one does not remove the other, and GetDescripcion then prefers the article.
 */
#include "business/catalogue/extra_articulo.h"

#include "business/catalogue/articulo.h"
#include "business/catalogue/objetos_articulo.h"

TExtraArticulo::TExtraArticulo() = default;

TExtraArticulo::~TExtraArticulo() = default;

void TExtraArticulo::LiberarArticulo() {
  FArticulo.reset();
  FObjetos.reset();
}

TArticulo& TExtraArticulo::CrearArticulo() {
  LiberarArticulo();
  FObjetos = std::make_unique<TObjetosArticulo>();
  FArticulo = std::make_unique<TArticulo>();
  FObjetos->Adjuntar(*FArticulo);
  return *FArticulo;
}

TComentario& TExtraArticulo::CrearComentario(std::string texto) {
  FComentario = std::make_unique<TComentario>(TComentario{std::move(texto)});
  return *FComentario;
}

void TExtraArticulo::Copiar(const TExtraArticulo& origen) {
  FDatos = origen.FDatos;
  // `origen` must be another object: copying an extra onto itself would free its article and
  // comment here, before they are read.
  LiberarArticulo();
  FComentario.reset();
  if (origen.FArticulo) CrearArticulo().Copiar(*origen.FArticulo);
  if (origen.FComentario) CrearComentario(origen.FComentario->Texto);
}

std::string TExtraArticulo::GetDescripcion() const {
  if (FArticulo) return FArticulo->Datos().Nombre;
  if (FComentario) return FComentario->Texto;
  return {};
}
