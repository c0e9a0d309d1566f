// TPaginaObjetos: what the records of one page share while they load: the
// objects their headers and lines name (series, customers, warehouses, sellers,
// VAT types, sub-accounts, units, articles…), each read once per page and copied
// into every record that names it. The objects a page asks for first (Pedir)
// are read together, one kind at a time, in a few statements
// (TObjetoGestion::ConsultarPagina); any other by its own Consultar. A higher
// area's memo adds what its pages read besides (the documents' articles:
// TPaginaDocumentos).
//
// A declaration names the objects of a record that a page reads this way
// (TRegistroBase::Nombra); PedirNombrados and CargarNombrados walk them.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

#include "business/core/objeto_gestion.h"

class TDeclaracion;
class TIBQuery;
class TPortadorDatos;
template <class T>
class TMaestroCompartido;

class TPaginaObjetos {
 public:
  TPaginaObjetos();
  virtual ~TPaginaObjetos();
  TPaginaObjetos(const TPaginaObjetos&) = delete;
  TPaginaObjetos& operator=(const TPaginaObjetos&) = delete;

  // Marks `destino`'s object (its kind and code) to be read with the others
  // the page asks for, before any Cargar takes one.
  template <class T>
  void Pedir(const T& destino) {
    if (FPorSuCuenta.contains(Codigo(destino))) return;
    std::shared_ptr<TObjetoGestion>& pedido = FObjetos[Codigo(destino)];
    if (pedido) return;
    pedido = Nuevo(destino);
    FPedidos[typeid(T)].push_back(pedido.get());
  }
  // Reads the objects asked for and not read yet, set-based per kind. Where a
  // kind's read fails, each record then reads its object of that kind by its
  // own Consultar, as its single load does (a failure reaching the record).
  void LeerPedidos(TIBQuery& query);
  // An object of a record (a line's offer) read in place, with the others of
  // its class the page's records ask for, by LeerEnSitio.
  void PedirEnSitio(TObjetoGestion& objeto);
  void LeerEnSitio(TIBQuery& query);

  // `destino` (holding only its code) as its Consultar leaves it; read with
  // the objects asked for, or by the first record of the page that names it.
  // A class whose Copiar keeps some of what a load sets (a customer's contacts)
  // takes them by its CopiarLeido. Answers the page's object.
  template <class T>
  const T& Cargar(T& destino, TIBQuery& query) {
    if (PorSuCuenta(destino, query)) {
      destino.Consultar(query);
      return destino;
    }
    const T& leido = Leido(destino, query);
    if constexpr (requires { destino.CopiarLeido(leido); })
      destino.CopiarLeido(leido);
    else
      destino.Copiar(leido);
    return leido;
  }
  // The page's object of `destino`'s kind and code, as Cargar would copy it,
  // kept for as long as the caller holds it (a copy made only when asked for).
  template <class T>
  std::shared_ptr<const T> Compartido(const T& destino, TIBQuery& query) {
    Leido(destino, query);
    return std::static_pointer_cast<const T>(FObjetos[Codigo(destino)]);
  }
  // A holder of a shared object (maestro_compartido.h): asked for by its
  // code, and loaded as the page's object itself, shared with every holder
  // of that kind and code.
  template <class T>
  void Pedir(const TMaestroCompartido<T>& destino) {
    Pedir(destino.Leer());
  }
  template <class T>
  void Cargar(TMaestroCompartido<T>& destino, TIBQuery& query) {
    destino.Compartir(Compartido(destino.Leer(), query));
  }
  // As Cargar, answering what `destino`'s Consultar answers: 1 for an object
  // the page read; one it did not find is looked up alone by that Consultar.
  template <class T>
  int Consultar(T& destino, TIBQuery& query) {
    if (PorSuCuenta(destino, query) || !Leido(destino, query).GetCargado()) return destino.Consultar(query);
    Cargar(destino, query);
    return 1;
  }

  // --- Objects made once for the records that name them -----------------------------------
  // The page's object of kind T and code `codigo`: `hacer` makes it (into a
  // new T) for the first record that names it, from that record's row or by a
  // read of its own; every record after that shares the same object. Apart
  // from the objects read by their Consultar above.
  template <class T, class Hacer>
  std::shared_ptr<const T> Comun(std::string_view codigo, Hacer&& hacer) {
    std::shared_ptr<const void>& hecho = FComunes[{std::type_index(typeid(T)), std::string(codigo)}];
    if (!hecho) {
      auto nuevo = std::make_shared<T>();
      hacer(*nuevo);
      hecho = std::move(nuevo);
    }
    return std::static_pointer_cast<const T>(hecho);
  }

 protected:
  // The page's object of `destino`'s kind and code (a sub-account's code is its
  // customer's and its own).
  template <class T>
  const T& Leido(const T& destino, TIBQuery& query) {
    if (!FPedidos.empty()) LeerPedidos(query);
    std::shared_ptr<TObjetoGestion>& leido = FObjetos[Codigo(destino)];
    if (!leido) {
      auto nuevo = Nuevo(destino);
      nuevo->Consultar(query);
      leido = std::move(nuevo);
    }
    return static_cast<const T&>(*leido);
  }

 private:
  // Whether `destino`'s kind failed its read as a page (LeerPedidos), once
  // the objects asked for are read.
  template <class T>
  bool PorSuCuenta(const T& destino, TIBQuery& query) {
    if (!FPedidos.empty()) LeerPedidos(query);
    return !FPorSuCuenta.empty() && FPorSuCuenta.contains(Codigo(destino));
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

  std::map<std::string, std::shared_ptr<TObjetoGestion>> FObjetos;
  std::map<std::type_index, std::vector<TObjetoGestion*>> FPedidos;  // asked for, not read yet
  std::set<std::string> FPorSuCuenta;  // asked for, their kind's page read failed
  std::map<std::type_index, std::vector<TObjetoGestion*>> FEnSitio;  // not owned
  std::map<std::pair<std::type_index, std::string>, std::shared_ptr<const void>> FComunes;  // by kind and code (Comun)
};

// The objects `objeto` names by its declaration `d` (its Nombra entries, those
// whose condition holds), asked for to `pagina`.
void PedirNombrados(TPaginaObjetos& pagina, const TDeclaracion& d, TPortadorDatos& objeto);
// The same objects, each as its Consultar leaves it: from `pagina`, or, without
// one, by its own Consultar on `query`.
void CargarNombrados(TPaginaObjetos* pagina, const TDeclaracion& d, TPortadorDatos& objeto, TIBQuery& query);
