#include "business/documents/pagina_documentos.h"

#include "business/catalogue/articulo.h"
#include "business/catalogue/articulo_con_objetos.h"
#include "business/core/objeto_gestion.h"
#include "business/parties/cliente.h"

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

TCliente& TPaginaDocumentos::Sonda(std::int32_t numero) {
  if (!FSonda) FSonda = std::make_unique<TCliente>();
  FSonda->Datos().Cliente = numero;
  return *FSonda;
}

void TPaginaDocumentos::PedirCliente(std::int32_t numero) { Pedir(Sonda(numero)); }

std::shared_ptr<const TCliente> TPaginaDocumentos::ClienteLeido(std::int32_t numero, TIBQuery& query) {
  return Compartido(Sonda(numero), query);
}

const TArticulo& TPaginaDocumentos::PropiedadesYDesgloses(const TArticulo& articulo, bool sinGenerar, TIBQuery& query) {
  std::unique_ptr<TArticulo>& leido = FDesgloses[articulo.Datos().Articulo + (sinGenerar ? "\x1f" "1" : "\x1f" "0")];
  if (!leido) {
    // A copy of the first line's article: generating combinations reads its subfamily.
    leido = std::make_unique<TArticulo>();
    leido->Copiar(articulo);
    leido->CargarPropiedades(query);
    if (leido->GetPropiedades().GetCount() > 0) leido->GetDesgloses().Cargar(query, sinGenerar);
  }
  return *leido;
}
