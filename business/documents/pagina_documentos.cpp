/*
 * Keeps one read copy of the articles, breakdown stock and offers that a page's lines share, and
 * hands out copies or const references. Articles and breakdowns are read on first request and kept
 * under their code plus the generation flag. Stock and offers are read in batches: the lines first
 * fill the list of breakdowns, then CargarStocks serves it, while LeerOfertasLectura must run
 * before OfertaDeLectura can find anything.
 */
#include "business/documents/pagina_documentos.h"

#include <algorithm>

#include "business/catalogue/articulo.h"
#include "business/catalogue/articulo_con_objetos.h"
#include "business/catalogue/desglose.h"
#include "business/catalogue/stock.h"
#include "business/core/consulta.h"
#include "business/core/objeto_gestion.h"
#include "business/core/pagina_claves.h"
#include "business/core/recorrido_tramos.h"
#include "business/parties/cliente.h"
#include "business/lines/oferta_linea.h"
#include "platform/db/ibx.h"
#include "platform/rtl/text_helpers.h"

TPaginaDocumentos::TPaginaDocumentos() = default;
TPaginaDocumentos::~TPaginaDocumentos() = default;

void TPaginaDocumentos::CargarStocks(TIBQuery& query) {
  // As the stock's rows name them: a code without its trailing blanks.
  const auto clave = [](const TDesglose& d) {
    // The separator keeps keys apart: without it, article "A1" with breakdown 2 and article "A"
    // with breakdown 12 would both give "A12".
    return WithoutTrailingSpaces(d.CodigoArticulo()) + '\x1f' + std::to_string(d.Datos().Desglose);
  };
  std::vector<TDesglose*> nuevos;
  for (TDesglose* d : FDesglosesConStock)
    if (!FStocks.contains(clave(*d))) nuevos.push_back(d);
  TDesglose::CargarStockPagina(query, nuevos);
  for (TDesglose* d : nuevos) {
    auto [leidos, nuevo] = FStocks.try_emplace(clave(*d));
    // Two lines may bring the same new key; both got their stock from the page read, so the memo
    // keeps the first one's rows.
    if (!nuevo) continue;
    for (int i = 0; i < d->Stocks().GetCount(); ++i) {
      auto copia = std::make_unique<TStock>();
      copia->Copiar(d->GetStock(i));
      leidos->second.push_back(std::move(copia));
    }
  }
  for (TDesglose* d : FDesglosesConStock) {
    // Those just read already hold their rows; the rest have a key in the memo, so at() finds it.
    if (std::find(nuevos.begin(), nuevos.end(), d) != nuevos.end()) continue;
    d->LimpiarStock();
    for (const std::unique_ptr<TStock>& stock : FStocks.at(clave(*d))) {
      auto copia = std::make_unique<TStock>();
      copia->Copiar(*stock);
      d->AgregarStock(std::move(copia));
    }
  }
  FDesglosesConStock.clear();
}

void TPaginaDocumentos::Recorrer(std::unique_ptr<TRecorridoTramos> recorrido) { FRecorrido = std::move(recorrido); }

void TPaginaDocumentos::ArticuloCompleto(TArticulo& destino, TIBQuery& query, bool sinGenerar) {
  // Each flag value has its own entry. The literals are split because "\x1f1" would be read as one
  // longer hexadecimal escape.
  std::unique_ptr<TArticuloConObjetos>& leido =
      FCompletos[destino.Datos().Articulo + (sinGenerar ? "\x1f" "1" : "\x1f" "0")];
  if (!leido) {
    leido = std::make_unique<TArticuloConObjetos>();
    leido->Articulo().Datos().Articulo = destino.Datos().Articulo;
    leido->Articulo().ConsultarCompleto(query, sinGenerar);
  }
  destino.Copiar(leido->Articulo());
}

// The same object is renumbered on each call, so use the reference before asking for another
// customer.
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

void TPaginaDocumentos::LeerOfertasLectura(TIBQuery& query, const TConsulta& codigos) {
  if (FOfertasLeidas) return;
  // Set before reading, so a read that fails is not repeated either.
  FOfertasLeidas = true;
  std::map<std::int32_t, std::vector<TObjetoGestion*>> porTipo;
  {
    TIBSQL filas(query.Database(), query.Transaction());
    codigos.Ejecutar(filas);
    for (; !filas.Eof(); filas.Next()) {
      const std::int32_t numero = filas.FieldByName("OFERTA_").AsInteger();
      const std::int32_t tipo = filas.FieldByName("TIPO_").AsInteger();
      std::unique_ptr<TOfertaLinea>& oferta = FOfertas[{tipo, numero}];
      // A repeated offer keeps its first object and is not queued twice.
      if (oferta) continue;
      // Every offer is a business object (pricing/oferta.h).
      oferta = NuevaOfertaLinea(tipo, numero);
      if (oferta) porTipo[tipo].push_back(&dynamic_cast<TObjetoGestion&>(*oferta));
    }
  }
  const TPaginaClaves::TLecturaUnica unica;
  for (const auto& [tipo, ofertas] : porTipo) TObjetoGestion::ConsultarPagina(query, ofertas);
}

std::unique_ptr<TOfertaLinea> TPaginaDocumentos::OfertaDeLectura(std::int32_t tipo, std::int32_t numero) const {
  const auto it = FOfertas.find({tipo, numero});
  // Null covers an offer not named, a kind without an object and an offer left unloaded.
  if (it == FOfertas.end() || !it->second || !dynamic_cast<const TObjetoGestion&>(*it->second).GetCargado())
    return nullptr;
  return it->second->CopiaEntera();
}
