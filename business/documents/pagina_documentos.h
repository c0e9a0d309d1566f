// TPaginaDocumentos: the page memo (TPaginaObjetos) of documents whose lines
// name articles (the page loads of the sales notes and of the production
// reports and formulas): besides the objects their headers and lines name, the articles
// their lines read (TArticulosPagina, and the breakdowns of the production
// lines), each read once per page.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "business/core/pagina_objetos.h"
#include "business/documents/articulos_pagina.h"

class TArticulo;
class TArticuloConObjetos;
class TCliente;
class TConsulta;
class TDesglose;
class TOfertaLinea;
class TStock;
class TIBQuery;
class TRecorridoTramos;

class TPaginaDocumentos : public TPaginaObjetos {
 public:
  TPaginaDocumentos();
  ~TPaginaDocumentos() override;

  TArticulosPagina& Articulos() { return FArticulos; }
  // The walk of the read's statements its pages' details take their rows
  // from (TRecorridoTramos), when the read has one.
  TRecorridoTramos* Recorrido() const { return FRecorrido.get(); }
  void Recorrer(std::unique_ptr<TRecorridoTramos> recorrido);
  // The stored breakdowns the page's lines selected, whose stock is read for
  // all of them once the lines are read (TDesglose::CargarStockPagina).
  std::vector<TDesglose*>& DesglosesConStock() { return FDesglosesConStock; }
  // Their stock: read for those of an article and breakdown the memo has not
  // read yet, copied from what it read for the others; the list is emptied.
  void CargarStocks(TIBQuery& query);

  // `destino` (holding its code) as ConsultarCompleto(query, sinGenerar) leaves
  // it, its classification objects (VAT type among them) copied too.
  void ArticuloCompleto(TArticulo& destino, TIBQuery& query, bool sinGenerar = true);
  // The customer of number `numero` asked for with the page's other objects,
  // and the page's copy of it (what TPaginaObjetos::Cargar would copy), with no
  // customer of the asking document built.
  void PedirCliente(std::int32_t numero);
  std::shared_ptr<const TCliente> ClienteLeido(std::int32_t numero, TIBQuery& query);
  // The offers the lines of a whole walked read name: `codigos` gives each
  // offer's OFERTA_ and TIPO_ (one row each); they are read together, one
  // statement per table whatever their number, before the first slice's lines
  // (once: a later call reads nothing).
  // OfertaDeLectura: a line's own copy of the one of kind `tipo` and number
  // `numero`, or null where the read read none (the line reads its own).
  void LeerOfertasLectura(TIBQuery& query, const TConsulta& codigos);
  std::unique_ptr<TOfertaLinea> OfertaDeLectura(std::int32_t tipo, std::int32_t numero) const;

  // The page's article of `articulo`'s code with its properties and, when it
  // has some, its stored breakdowns (TConjuntoDesgloses::Cargar with
  // `sinGenerar`), as the article would load them, read once per page for each
  // code; a line copies from it what it selects.
  const TArticulo& PropiedadesYDesgloses(const TArticulo& articulo, bool sinGenerar, TIBQuery& query);

 private:
  TArticulosPagina FArticulos;
  std::vector<TDesglose*> FDesglosesConStock;
  std::map<std::string, std::vector<std::unique_ptr<TStock>>> FStocks;  // by article and breakdown
  std::map<std::string, std::unique_ptr<TArticulo>> FDesgloses;
  std::map<std::string, std::unique_ptr<TArticuloConObjetos>> FCompletos;
  // The customer a code is asked for by: a new one holding only its number.
  TCliente& Sonda(std::int32_t numero);
  std::unique_ptr<TCliente> FSonda;
  std::unique_ptr<TRecorridoTramos> FRecorrido;
  std::map<std::pair<std::int32_t, std::int32_t>, std::unique_ptr<TOfertaLinea>> FOfertas;  // by kind and number
  bool FOfertasLeidas = false;
};

// `destino` read by its own Consultar, or once for the page `pagina` when there
// is one (a customer with its contacts).
template <class T>
void CargarDePagina(TPaginaDocumentos* pagina, T& destino, TIBQuery& query) {
  if (pagina != nullptr)
    pagina->Cargar(destino, query);
  else
    destino.Consultar(query);
}
