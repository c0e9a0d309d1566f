// TPaginaVenta: what the documents of one page (TAlbaranVenta::CargarPagina, the
// production reports' and formulas') share while they load: the articles their
// lines read (TArticulosPagina, and the breakdowns of the production lines), and
// the objects their headers and lines name (series, customers, warehouses,
// sellers, VAT types, sub-accounts, units, articles), each read once per page
// and copied into every document that names it. The objects a page asks for
// first (Pedir) are read together, one kind at a time, in a few statements
// (TObjetoGestion::ConsultarPagina); any other by its own Consultar.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "business/documents/articulos_pagina.h"

class TArticulo;
class TArticuloConObjetos;
class TCliente;
class TDesglose;
class TIBQuery;
class TObjetoGestion;

class TPaginaVenta {
 public:
  TPaginaVenta();
  ~TPaginaVenta();
  TPaginaVenta(const TPaginaVenta&) = delete;
  TPaginaVenta& operator=(const TPaginaVenta&) = delete;

  TArticulosPagina& Articulos() { return FArticulos; }
  // The stored breakdowns the page's lines selected, whose stock is read for
  // all of them once the lines are read (TDesglose::CargarStockPagina).
  std::vector<TDesglose*>& DesglosesConStock() { return FDesglosesConStock; }

  // Marks `destino`'s object (its kind and code) to be read with the others
  // the page asks for, before any Cargar takes one.
  template <class T>
  void Pedir(const T& destino) {
    std::unique_ptr<TObjetoGestion>& pedido = FObjetos[Codigo(destino)];
    if (pedido) return;
    pedido = Nuevo(destino);
    FPedidos[typeid(T)].push_back(pedido.get());
  }
  // Reads the objects asked for and not read yet, set-based per kind.
  void LeerPedidos(TIBQuery& query);
  // An object of a document (a line's offer) read in place, with the others of
  // its class the page's documents ask for, by LeerEnSitio.
  void PedirEnSitio(TObjetoGestion& objeto);
  void LeerEnSitio(TIBQuery& query);

  // `destino` (holding only its code) as its Consultar leaves it; read with
  // the objects asked for, or by the first document of the page that names it.
  template <class T>
  void Cargar(T& destino, TIBQuery& query) {
    destino.Copiar(Leido(destino, query));
  }
  // The same for a customer, with its contacts and the fields a customer's
  // copy keeps of its own (not its notes nor its attached files); answers the
  // page's customer.
  const TCliente& Cargar(TCliente& destino, TIBQuery& query);
  // `destino` (holding its code) as ConsultarCompleto(query, sinGenerar) leaves
  // it, its classification objects (VAT type among them) copied too.
  void ArticuloCompleto(TArticulo& destino, TIBQuery& query, bool sinGenerar = true);
  // The article's properties and, when it has some, its stored breakdowns
  // (TConjuntoDesgloses::Cargar with `sinGenerar`), as the article would load
  // them, read once per page for each code.
  void PropiedadesYDesgloses(TArticulo& articulo, bool sinGenerar, TIBQuery& query);

 private:
  // The page's object of `destino`'s kind and code (a sub-account's code is its
  // customer's and its own).
  template <class T>
  const T& Leido(const T& destino, TIBQuery& query) {
    if (!FPedidos.empty()) LeerPedidos(query);
    std::unique_ptr<TObjetoGestion>& leido = FObjetos[Codigo(destino)];
    if (!leido) {
      auto nuevo = Nuevo(destino);
      nuevo->Consultar(query);
      leido = std::move(nuevo);
    }
    return static_cast<const T&>(*leido);
  }
  template <class T>
  static std::string Codigo(const T& destino) {
    std::string codigo = std::string(typeid(T).name()) + '\x1f' + destino.GetCodigo().AsString();
    if constexpr (requires { destino.NumeroCliente(); }) codigo += '\x1f' + std::to_string(destino.NumeroCliente());
    return codigo;
  }
  // The object to read for `destino`: a copy of it, so that what its read
  // does not set is as `destino` had it.
  template <class T>
  static std::unique_ptr<T> Nuevo(const T& destino) {
    auto nuevo = std::make_unique<T>();
    if constexpr (requires { nuevo->NumeroCliente(); }) nuevo->NumeroCliente() = destino.NumeroCliente();
    nuevo->Copiar(destino);
    return nuevo;
  }
  TArticulosPagina FArticulos;
  std::vector<TDesglose*> FDesglosesConStock;
  std::map<std::string, std::unique_ptr<TObjetoGestion>> FObjetos;
  std::map<std::type_index, std::vector<TObjetoGestion*>> FPedidos;  // asked for, not read yet
  std::map<std::type_index, std::vector<TObjetoGestion*>> FEnSitio;  // not owned
  std::map<std::string, std::unique_ptr<TArticulo>> FDesgloses;
  std::map<std::string, std::unique_ptr<TArticuloConObjetos>> FCompletos;
};

// `destino` read by its own Consultar, or once for the page `pagina` when there
// is one (TPaginaVenta::Cargar).
template <class T>
void CargarDePagina(TPaginaVenta* pagina, T& destino, TIBQuery& query) {
  if (pagina != nullptr)
    pagina->Cargar(destino, query);
  else
    destino.Consultar(query);
}
