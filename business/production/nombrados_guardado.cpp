/*
 * Serves a saving document's lines their full articles: the constructor reads the rows for all
 * codes through FArticulos, and ConsultarArticulo builds one object per code in FCompletos and
 * copies it out.
 */
#include "business/production/nombrados_guardado.h"

#include <memory>

#include "business/catalogue/articulo.h"
#include "business/catalogue/articulo_con_objetos.h"
#include "business/catalogue/articulo_completo.h"

TNombradosGuardado::TNombradosGuardado(TIBQuery& query, const std::vector<std::string>& articulos,
                                       const std::string& perfil)
    : FPerfil(perfil), FArticulos(query, articulos, perfil) {}

TNombradosGuardado::~TNombradosGuardado() = default;

int TNombradosGuardado::ConsultarArticulo(TArticulo& articulo, const std::string& codigo, TIBQuery& query) {
  articulo.Datos().Articulo = codigo;
  // Rows read for FPerfil cannot serve another profile, so this article loads itself and stays out
  // of FCompletos.
  if (PerfilArticuloCompleto(articulo) != FPerfil) return articulo.ConsultarCompleto(query, true);
  std::unique_ptr<TArticuloConObjetos>& leido = FCompletos[codigo];
  if (!leido) {
    auto nuevo = std::make_unique<TArticuloConObjetos>();
    nuevo->Articulo().Datos().Articulo = codigo;
    if (FArticulos.Consultar(nuevo->Articulo(), codigo, query) == 0) {
      // The operator[] above left an empty entry for this code.
      FCompletos.erase(codigo);
      return 0;
    }
    leido = std::move(nuevo);
  }
  articulo.Copiar(leido->Articulo());
  articulo.SetNuevo(false);
  articulo.SetCargado(true);
  return 1;
}
