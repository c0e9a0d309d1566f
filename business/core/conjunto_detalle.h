// TConjuntoDetalle<T>: the one list of the rows an owner holds in another table —
// a document's lines, a line's child rows, a customer's contacts — saved, loaded
// and deleted from a declared detail (TDetalle, declaracion.h) inside the
// caller's transaction. The list owns its items; an item keeps its address while
// others are added, and remembers the number it was stored at, so that the rows
// of other tables that name it follow it when it moves.
//
// Saved as the detail says:
//   - by position (document lines): the items are numbered 0…n-1 in list order;
//     the stored numbers are read once; a stored row that no item holds any more
//     (an item keeps its stored number, a new item takes over the unheld row at
//     its position) is deleted with the rows that name it, after the item's
//     AntesDeEliminar has seen it as stored; an item whose number changes moves
//     with its own row and the rows that name it through negative numbers, so
//     that whatever its row keeps beyond what the item writes follows it and a
//     reordered list meets no key collision (one statement per table for each run
//     of consecutive numbers moved by one distance: a line removed from the
//     middle moves the rest at once); each item is then updated at its number or
//     inserted, and its children are written again (one delete per child table
//     for the owner, before any row moves, then their inserts);
//   - by delete and insert (numbered from 1, or the detail's first number,
//     where it numbers by position);
//   - in place by the item's own key: the rows no item holds are deleted, each
//     item updated or, without a row, inserted.
// Loaded in one query ordered by the position (or the detail's order), each child
// table in one query for the whole owner (or page of owners); after a detail's
// own read (TLecturaDetalle), only the child details with an own read of their
// own (declared on the item's declaration: the item is their rows' owner). An item read only
// in part marks its owner with the same reading error. Deleted by the owner's key,
// one statement per table, children first; the rows naming the items go only when
// asked (the owner itself is deleted).
//
// Hooks of T, found where T has them: TrasInsertar(sql), TrasModificar(sql),
// AntesDeEliminar(sql) (on the item as stored), Numerar(posicion) (satellites that
// number themselves). Nothing is caught: database errors reach the caller.
//
// A list may also stand alone as the satellites of a customer or a supplier: its
// owner's key is a value or a function (SetPropietario) and T names its owner
// column (T::kPropietario) and its load order (T::kOrden).
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "business/core/consulta.h"
#include "business/core/declaracion.h"
#include "platform/db/ibx.h"

class TRecorridoTramos;
struct TSentenciasDetalle;

// The owner's key as its rows hold it: one value per owner column of the detail.
using TClaveDetalle = std::vector<TValorSQL>;

// An owner of a page load: the record and its key.
struct TDuenoDetalle {
  TPortadorDatos* portador;
  TClaveDetalle clave;
};

class TConjuntoDetalleBase {
 public:
  virtual ~TConjuntoDetalleBase();
  TConjuntoDetalleBase(const TConjuntoDetalleBase&) = delete;
  TConjuntoDetalleBase& operator=(const TConjuntoDetalleBase&) = delete;

  int GetCount() const { return static_cast<int>(FItems.size()); }
  // Room for `count` items in all, so that a list filled from a known count of
  // rows takes its place once rather than doubling (and copying) as it grows.
  void Reservar(std::size_t count) { FItems.reserve(count); }
  // The item as the holder of its row; std::out_of_range outside 0..GetCount()-1.
  TPortadorDatos& Portador(int index) const;
  // Appends a new item; returns it.
  TPortadorDatos& NuevoPortador();
  // A new item of the list's kind, not in the list.
  std::unique_ptr<TPortadorDatos> NuevoItem() const { return Crear(); }
  // Replaces the items by `items` (of the list's kind), all new.
  void Reemplazar(std::vector<std::unique_ptr<TPortadorDatos>> items);
  // The number the item is stored at (as loaded or last saved); -1 for a new one.
  int NumeroGuardado(int index) const { return Entrada(index).guardado; }
  // Frees every item; returns how many there were.
  int Limpiar();
  // Loaded (or saved) since built, cleared or marked otherwise.
  bool GetCargado() const { return FCargado; }
  void SetCargado(bool cargado) { FCargado = cargado; }

  // The operations on a declared detail `d` of the owner whose key is `clave`, in
  // the tables of `variante`.
  //
  // Writes the items as the detail's form says; returns the rows written.
  int Guardar(TIBSQL& sql, const TDetalle& d, const TClaveDetalle& clave, int variante);
  // Inserts every item with its children for an owner that has no rows yet.
  int InsertarTodos(TIBSQL& sql, const TDetalle& d, const TClaveDetalle& clave, int variante);
  // Deletes the owner's rows and their children (and with `vinculadas` the rows
  // that name them); returns the rows of the list's table deleted. The items stay.
  int Eliminar(TIBSQL& sql, const TDetalle& d, const TClaveDetalle& clave, int variante, bool vinculadas);
  // Replaces the items by the owner's rows with their children; returns the rows
  // read (with a detail's own load, TLecturaDetalle, the rows of its statement:
  // an item of several rows counts each). An item read only in part marks
  // `propietario` (when given). A detail that completes (TDetalle::completa)
  // keeps the items and feeds each the rows of its stored number.
  int Cargar(TIBQuery& query, const TDetalle& d, TPortadorDatos* propietario, const TClaveDetalle& clave,
             int variante);
  // The same for a page of owners: one query for the detail's rows of all of
  // them, one per child table; with `recorrido`, the rows of the page's slice
  // of the read's statements (TRecorridoTramos).
  static void CargarPagina(TIBQuery& query, const TDetalle& d, std::span<const TDuenoDetalle> duenos, int variante,
                           TRecorridoTramos* recorrido = nullptr);
  // The same for lists of no owner record: `listas[i]` holds the rows of owner
  // key `claves[i]`.
  static void CargarPagina(TIBQuery& query, const TDetalle& d, std::span<TConjuntoDetalleBase* const> listas,
                           std::span<const TClaveDetalle> claves, int variante);

  // The rows that `item`, stored at `posicion` in detail `d` of the owner `clave`,
  // holds (its declared Hijas present in `variante`; with `hija`, that child
  // detail of d's item alone): EliminarHijasItem deletes the stored ones and
  // answers how many; InsertarHijasItem inserts those of the item's lists and
  // answers how many. For one item written on its own, outside a list's save.
  static int EliminarHijasItem(TIBSQL& sql, const TDetalle& d, const TClaveDetalle& clave, int posicion,
                               int variante, const TDetalle* hija = nullptr);
  static int InsertarHijasItem(TIBSQL& sql, const TDetalle& d, const TClaveDetalle& clave, int posicion,
                               int variante, TPortadorDatos& item, const TDetalle* hija = nullptr);

 protected:
  TConjuntoDetalleBase() = default;

  struct TEntradaDetalle {
    std::unique_ptr<TPortadorDatos> item;
    int guardado = -1;
  };

  const TEntradaDetalle& Entrada(int index) const;
  void MarcarGuardado(int index, int guardado);
  TPortadorDatos& AgregarPortador(std::unique_ptr<TPortadorDatos> item, int index);
  std::unique_ptr<TPortadorDatos> ExtraerPortador(int index);
  void MoverEntrada(int desde, int hasta);

  // What the item type gives (TConjuntoDetalle<T>).
  virtual std::unique_ptr<TPortadorDatos> Crear() const = 0;
  virtual void LeerItem(TPortadorDatos& item, TIBCustomStatement& fila, int variante) const = 0;
  virtual void TrasInsertar(TPortadorDatos&, TIBSQL&) {}
  virtual void TrasModificar(TPortadorDatos&, TIBSQL&) {}
  virtual bool TieneAntesDeEliminar() const { return false; }
  virtual void AntesDeEliminar(TPortadorDatos&, TIBSQL&) {}
  virtual void Numerar(TPortadorDatos&, int) {}

 private:
  struct TEscritura;
  struct TCarga;

  // Returns the rows of the detail's own statements.
  static int CargarListas(TIBQuery& query, const TDetalle& d, std::vector<TCarga>& cargas, int variante,
                          TRecorridoTramos* recorrido = nullptr);
  // The child rows of the items of `cargas` (with `soloPropias`, only the child
  // details with a load of their own), each child table in one statement per
  // slice of owners.
  static void CargarHijas(TIBQuery& query, const TDetalle& d, const TSentenciasDetalle& s,
                          std::vector<TCarga>& cargas, int variante, bool soloPropias,
                          TRecorridoTramos* recorrido = nullptr);
  int GuardarPorPosicion(TEscritura& e);
  int BorrarEInsertar(TEscritura& e);
  int GuardarEnSitio(TEscritura& e);
  // Inserts the item at `posicion` (the number it is stored at) with its children.
  int InsertarItem(TEscritura& e, int index, int posicion);
  void EscribirHijas(TEscritura& e, TPortadorDatos& item, int posicion);
  // The rows of child detail `h` that `item` (stored at `posicion`) holds.
  static int EscribirHija(TEscritura& e, const TDetalle& h, TPortadorDatos& item, int posicion);
  // The stored items of the owner, as stored, for AntesDeEliminar (only the
  // numbers in `numeros` when given).
  void AntesDeEliminarGuardados(TEscritura& e, const std::vector<int>* numeros);

  std::vector<TEntradaDetalle> FItems;
  bool FCargado = false;
};

template <class T>
class TConjuntoDetalle : public TConjuntoDetalleBase {
 public:
  TConjuntoDetalle() = default;
  ~TConjuntoDetalle() override = default;

  // std::out_of_range outside 0..GetCount()-1.
  T& GetItem(int index) const { return static_cast<T&>(Portador(index)); }
  // The list takes ownership; returns the item added (std::invalid_argument for none).
  T& Agregar(std::unique_ptr<T> item) { return AgregarEn(GetCount(), std::move(item)); }
  // Inserts at `index` (0..GetCount()).
  T& AgregarEn(int index, std::unique_ptr<T> item) {
    return static_cast<T&>(AgregarPortador(std::move(item), index));
  }
  // Appends an item its owner read itself from its row stored at `guardado`.
  T& AgregarLeido(std::unique_ptr<T> item, int guardado) {
    T& agregado = Agregar(std::move(item));
    MarcarGuardado(GetCount() - 1, guardado);
    return agregado;
  }
  // Takes the item out of the list: its stored row goes at the next save.
  std::unique_ptr<T> Extraer(int index) {
    return std::unique_ptr<T>(static_cast<T*>(ExtraerPortador(index).release()));
  }
  // Moves the item at `desde` to `hasta`; it keeps its stored number, so the rows
  // naming it follow it at the next save.
  void Mover(int desde, int hasta) { MoverEntrada(desde, hasta); }

  // The items in list order for a range-for, each as a handle that acts as a
  // pointer to it (->, *, get()), as an owning list's elements do.
  struct TManejador {
    T* p;
    T* get() const { return p; }
    T* operator->() const { return p; }
    T& operator*() const { return *p; }
  };
  class TIterador {
   public:
    TIterador(const TConjuntoDetalle* lista, int indice) : FLista(lista), FIndice(indice) {}
    TManejador operator*() const { return {&FLista->GetItem(FIndice)}; }
    const TManejador* operator->() const {
      FActual = **this;
      return &FActual;
    }
    TIterador& operator++() {
      ++FIndice;
      return *this;
    }
    bool operator==(const TIterador& otro) const { return FIndice == otro.FIndice; }

   private:
    const TConjuntoDetalle* FLista;
    int FIndice;
    mutable TManejador FActual{nullptr};
  };
  TIterador begin() const { return {this, 0}; }
  TIterador end() const { return {this, GetCount()}; }

  using TConjuntoDetalleBase::Cargar;
  using TConjuntoDetalleBase::Eliminar;
  using TConjuntoDetalleBase::Guardar;

  // The standalone satellites' form (see above). The owner's key is read at each
  // call from the function given, or is the value given.
  void SetPropietario(TValorCampo clave) {
    FPropietario = [clave = std::move(clave)] { return clave; };
  }
  void SetPropietario(std::function<TValorCampo()> clave) { FPropietario = std::move(clave); }
  TValorCampo GetPropietario() const { return FPropietario ? FPropietario() : TValorCampo(); }
  // Frees the items and adds one per row of the owner in T::kOrden; returns the
  // rows read.
  int Cargar(TIBQuery& query) { return Cargar(query, Satelites(), nullptr, ClaveSatelites(), kVariantePrincipal); }
  // Cargar of the lists of a page of owners, in one query.
  static void CargarSatelitesPagina(TIBQuery& query, std::span<TConjuntoDetalle* const> listas) {
    std::vector<TConjuntoDetalleBase*> bases(listas.begin(), listas.end());
    std::vector<TClaveDetalle> claves;
    claves.reserve(listas.size());
    for (const TConjuntoDetalle* l : listas) claves.push_back(l->ClaveSatelites());
    CargarPagina(query, Satelites(), bases, claves, kVariantePrincipal);
  }
  // Deletes the owner's rows and inserts the items (Numerar(1…n) where T numbers
  // by position); returns the rows inserted.
  int Guardar(TIBSQL& sql) { return Guardar(sql, Satelites(), ClaveSatelites(), kVariantePrincipal); }
  // Deletes the owner's rows; returns how many. The items stay.
  int Eliminar(TIBSQL& sql) { return Eliminar(sql, Satelites(), ClaveSatelites(), kVariantePrincipal, false); }
  // Inserts the items as Guardar does, deleting nothing.
  int Insertar(TIBSQL& sql) { return InsertarTodos(sql, Satelites(), ClaveSatelites(), kVariantePrincipal); }
  // Saves in place by T's own key (the key column besides the owner's): rows no
  // item holds are deleted, each item updated or inserted. Columns T does not
  // declare keep their stored values.
  int GuardarEnSitio(TIBSQL& sql) {
    return Guardar(sql, Satelites(TGuardadoDetalle::EnSitio), ClaveSatelites(), kVariantePrincipal);
  }

 protected:
  std::unique_ptr<TPortadorDatos> Crear() const override { return std::make_unique<T>(); }

  void LeerItem(TPortadorDatos& item, TIBCustomStatement& fila, int variante) const override {
    T& t = static_cast<T&>(item);
    if constexpr (requires { t.LeerDeDataSet(fila); })
      t.LeerDeDataSet(fila);
    else if constexpr (requires { T::Declaracion(); })
      T::Declaracion().Leer(t, fila, {}, variante);
    else
      throw std::logic_error("TConjuntoDetalle: an item without a declaration is not read from rows");
  }
  void TrasInsertar(TPortadorDatos& item, TIBSQL& sql) override {
    if constexpr (requires(T& t) { t.TrasInsertar(sql); }) static_cast<T&>(item).TrasInsertar(sql);
  }
  void TrasModificar(TPortadorDatos& item, TIBSQL& sql) override {
    if constexpr (requires(T& t) { t.TrasModificar(sql); }) static_cast<T&>(item).TrasModificar(sql);
  }
  bool TieneAntesDeEliminar() const override {
    return requires(T& t, TIBSQL& s) { t.AntesDeEliminar(s); };
  }
  void AntesDeEliminar(TPortadorDatos& item, TIBSQL& sql) override {
    if constexpr (requires(T& t) { t.AntesDeEliminar(sql); }) static_cast<T&>(item).AntesDeEliminar(sql);
  }
  void Numerar(TPortadorDatos& item, int posicion) override {
    if constexpr (requires(T& t) { t.Numerar(posicion); }) static_cast<T&>(item).Numerar(posicion);
  }

 private:
  // The detail of the standalone form, one per form.
  static const TDetalle& Satelites(TGuardadoDetalle guardado = TGuardadoDetalle::BorrarEInsertar) {
    static const auto detalle = [](TGuardadoDetalle g) {
      TDetalle d;
      d.propietario = {T::kPropietario};
      d.orden = T::kOrden;
      d.guardado = g;
      d.item = &T::Declaracion();
      d.cache = declaracion_detail::NuevaCacheDetalle();
      return d;
    };
    static const TDetalle borrar = detalle(TGuardadoDetalle::BorrarEInsertar);
    static const TDetalle enSitio = detalle(TGuardadoDetalle::EnSitio);
    return guardado == TGuardadoDetalle::EnSitio ? enSitio : borrar;
  }
  TClaveDetalle ClaveSatelites() const {
    const TColumna* c = T::Declaracion().Columna(T::kPropietario);
    if (c == nullptr) throw std::logic_error(T::Declaracion().Tabla() + ": no column " + T::kPropietario);
    return {{GetPropietario(), c->tipo}};
  }

  std::function<TValorCampo()> FPropietario;
};
