#include "business/documents/pagina_documentos.h"

#include "business/catalogue/articulo.h"
#include "business/catalogue/articulo_con_objetos.h"
#include "business/core/objeto_gestion.h"

TPaginaDocumentos::TPaginaDocumentos() = default;
TPaginaDocumentos::~TPaginaDocumentos() = default;

void TPaginaDocumentos::ArticuloCompleto(TArticulo& destino, TIBQuery& query, bool sinGenerar) {
  std::unique_ptr<TArticuloConObjetos>& leido =
      FCompletos[destino.Datos().Articulo + (sinGenerar ? "\x1f" "1" : "\x1f" "0")];
  if (!leido) {
    leido = std::make_unique<TArticuloConObjetos>();
    leido->Articulo().Datos().Articulo = destino.Datos().Articulo;
    leido->Articulo().ConsultarCompleto(query, sinGenerar);
  }
  destino.Copiar(leido->Articulo());
}

void TPaginaDocumentos::PropiedadesYDesgloses(TArticulo& articulo, bool sinGenerar, TIBQuery& query) {
  std::unique_ptr<TArticulo>& leido = FDesgloses[articulo.Datos().Articulo + (sinGenerar ? "\x1f" "1" : "\x1f" "0")];
  if (!leido) {
    // A copy of the first line's article: generating combinations reads its subfamily.
    leido = std::make_unique<TArticulo>();
    leido->Copiar(articulo);
    leido->CargarPropiedades(query);
    if (leido->GetPropiedades().GetCount() > 0) leido->GetDesgloses().Cargar(query, sinGenerar);
  }
  articulo.GetPropiedades().Copiar(leido->GetPropiedades());
  articulo.GetDesgloses().Copiar(leido->GetDesgloses());
  articulo.GetDesgloses().SetArticulo(&articulo);
}
