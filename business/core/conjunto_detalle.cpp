/*
 * Saves, deletes and loads the detail rows of an owner through SQL texts built from the detail's
 * declaration. Each operation takes its texts from Sentencias, which builds them once per variant
 * and owner columns and keeps them in the detail's cache, then binds the owner's key and any range
 * of numbers by parameter name. Saving branches by the detail's way of saving, and inserting an
 * item writes its child rows after it. The loads all meet in CargarListas, which hands each row to
 * its owners' lists and then lets CargarHijas do the same one level down. The number an item is
 * stored at ties the two halves: a load notes it in the entry, and a save by position uses it to
 * find the item's row again. Statements are closed before their text changes, because one
 * statement object serves a whole save.
 */
#include "business/core/conjunto_detalle.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <unordered_map>

#include "business/core/pagina_claves.h"
#include "business/core/recorrido_tramos.h"
#include "platform/db/ib_statement.h"

namespace {

// Parameters of the list's own statements; no ERP column is named so.
constexpr const char* kDesde = "DET_DESDE";
// The range is bound with BETWEEN, so both ends belong to it.
constexpr const char* kHasta = "DET_HASTA";
// The distance is a parameter too, so one cached text serves both passes of a move and runs of any
// distance.
constexpr const char* kDelta = "DET_DELTA";

// Conditions on the first `cuantas` columns, which must not exceed the list. Callers pass fewer
// than all to leave out a trailing number column: (A, B, N) with 2 gives " WHERE A = :A AND B =
// :B". With 0 the text is empty, and a later " AND …" would have no WHERE to follow.
std::string Where(const std::vector<std::string>& columnas, std::size_t cuantas) {
  std::string where;
  for (std::size_t i = 0; i < cuantas; ++i) where += (i == 0 ? " WHERE " : " AND ") + columnas[i] + " = :" + columnas[i];
  return where;
}

// `condicion` with each name of a column of `item` under `alias` ("TIPO_ <> 0"
// gives "L.TIPO_ <> 0"), literals and names already qualified as they are.
std::string Calificar(const std::string& condicion, const TDeclaracion& item, const std::string& alias) {
  // The cast matters because isalnum is undefined for a negative char, which an accented letter
  // can be.
  const auto letra = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '$'; };
  std::string texto;
  for (std::size_t i = 0; i < condicion.size();) {
    std::size_t fin = i + 1;
    // A quoted literal is skipped whole, so a word inside it is not taken for a column. A doubled
    // quote inside a literal reads as two literals side by side, which copies the same text; an
    // unclosed one runs to the end.
    if (condicion[i] == '\'') {
      fin = condicion.find('\'', i + 1);
      fin = fin == std::string::npos ? condicion.size() : fin + 1;
    } else if (letra(condicion[i]) && (i == 0 || !letra(condicion[i - 1]))) {
      while (fin < condicion.size() && letra(condicion[fin])) ++fin;
      // A whole word, digits included. Keywords, functions and numbers get no alias because the
      // item declares no column of that name. In "X.TIPO_ = 1" the X is not a column and TIPO_
      // follows a dot, so both stay as they are.
      const std::string nombre = condicion.substr(i, fin - i);
      if ((i == 0 || condicion[i - 1] != '.') && item.Columna(nombre) != nullptr) texto += alias + ".";
    }
    // The piece is a literal, a word or a single other character. `fin` is at least i + 1, so the
    // loop moves on with every turn.
    texto.append(condicion, i, fin - i);
    i = fin;
  }
  return texto;
}

// The comma-separated text serves both as ORDER BY list and as part of the cache key in
// Sentencias; an empty list gives an empty text.
std::string Unir(const std::vector<std::string>& columnas) {
  std::string texto;
  for (const std::string& c : columnas) texto += (texto.empty() ? "" : ", ") + c;
  return texto;
}

}  // namespace

// The statements of a detail for one variant and one naming of its owner's key.
struct TSentenciasDetalle {
  std::string tabla;
  std::vector<std::string> propietario;  // as resolved: the item's columns holding the owner's key
  // Empty when the item's rows have no position column; `modificar`, `numeros`, `moverPropias` and
  // `eliminarTramo` are then empty too.
  std::string posicion;
  std::string claveHijas;  // TDetalle::claveHijas
  std::string orden;  // the ORDER BY of its loads
  std::string condicion;  // " AND (…)" of the detail's fixed condition, or empty
  std::string condicionLectura;  // the same under the alias of its own load
  // `modificar` finds the row by owner and position, `modificarPorClave` by the item's own key
  // columns. The second is empty when the item declares no key.
  std::string insertar, modificar, modificarPorClave, numeros, eliminar;
  // The list's own rows numbered DET_DESDE..DET_HASTA: moved to -number - 1 +
  // DET_DELTA (as the linked rows, below), or deleted.
  std::string moverPropias, eliminarTramo;
  // Rows of another table that name an item by its owner's key and its number. They have to follow
  // the item when its number changes.
  struct TVinculado {
    // The owner's key columns in the order of the key, then the number column last. EnlazarClave
    // binds only as many as the key has values, so the number is left to the range parameters.
    std::vector<std::string> columnas;
    // mover: the rows numbered DESDE..HASTA to -number - 1 + DELTA (a move
    // through negative numbers is two of them); eliminarTramo: those rows.
    std::string mover, eliminarTramo, eliminarTodos;
  };
  std::vector<TVinculado> vinculados;
};

// The mutex guards the map, not the entries: an entry does not change once it is in, so the
// references Sentencias gives out are read without the lock. They stay valid while other entries
// are added, which a vector or an unordered container of values would need care to match.
struct TCacheDetalle {
  std::mutex mutex;
  std::map<std::string, TSentenciasDetalle> sentencias;  // nodes stay where they are
};

// The shared_ptr takes its deleter here, where the type is complete, so its holders can release
// the cache knowing only the type's name.
std::shared_ptr<TCacheDetalle> declaracion_detail::NuevaCacheDetalle() { return std::make_shared<TCacheDetalle>(); }

namespace {

// The texts for these owner columns and variant, built on the first request. The reference lasts
// as long as the detail's cache. A declaration error throws before anything is stored, so the next
// call meets the same error instead of a half-built entry.
const TSentenciasDetalle& Sentencias(const TDetalle& d, const std::vector<std::string>& propietario, int variante) {
  const TDeclaracion& item = *d.item;
  variante = item.Variante(variante);
  // The resolved variant goes into the key, so requests that resolve alike share one entry.
  // Variant 2 with owner columns A and B gives "2|A, B". The owner columns are needed because
  // child rows may get theirs from the parent.
  const std::string clave = std::to_string(variante) + "|" + Unir(propietario);
  // Held through the build as well, so two threads asking for the same entry build it once.
  std::lock_guard<std::mutex> bloqueo(d.cache->mutex);
  if (auto it = d.cache->sentencias.find(clave); it != d.cache->sentencias.end()) return it->second;

  TSentenciasDetalle s;
  s.tabla = item.Tabla(variante);
  s.propietario = propietario;
  s.posicion = d.posicion;
  s.claveHijas = d.claveHijas;
  // The columns that place a row: the owner's key, then the position if there is one. The insert
  // and the update by position are built around them, and the savers bind them by these names
  // after the record's own values.
  std::vector<std::string> fila = propietario;
  if (!d.posicion.empty()) fila.push_back(d.posicion);
  // A declared order wins, then the position, then the item's key columns, so that rows without
  // either still load in a repeatable order where a key exists.
  if (!d.orden.empty()) {
    s.orden = d.orden;
  } else if (!d.posicion.empty()) {
    s.orden = d.posicion;
  } else {
    for (const TColumna* c : item.ColumnasClave()) s.orden += (s.orden.empty() ? "" : ", ") + c->NombreEn(variante);
  }
  if (!d.condicion.empty()) {
    // The parentheses keep an OR inside the condition from reaching past the owner's key: "X = 1
    // OR X = 2" without them would match rows of other owners.
    s.condicion = " AND (" + d.condicion + ")";
    s.condicionLectura = d.lectura ? " AND (" + Calificar(d.condicion, item, d.lectura->alias) + ")" : s.condicion;
  }
  // The texts below append " AND …" directly to this, so they count on the owner's key having at
  // least one column.
  const std::string dueno = Where(propietario, propietario.size());
  s.insertar = item.TextoInsertar(variante, fila);
  if (!d.posicion.empty()) s.modificar = item.TextoModificar(variante, fila);
  if (!item.ColumnasClave().empty()) s.modificarPorClave = item.SqlModificar(variante);
  if (!d.posicion.empty()) {
    // The fixed condition is here and in the moves and deletes alike, so rows of the same table
    // outside it are neither counted, renumbered nor deleted by this detail.
    s.numeros = "SELECT " + d.posicion + " FROM " + s.tabla + dueno + s.condicion;
    const std::string tramo = " AND " + d.posicion + " BETWEEN :" + kDesde + " AND :" + kHasta;
    // With delta 0 row 5 goes to -5 - 1 = -6; a second run over -6 with delta -1 gives 6 - 1 - 1 =
    // 4. The extra 1 is what takes number 0 to -1, since negating it alone would leave it in
    // place.
    s.moverPropias = "UPDATE " + s.tabla + " SET " + d.posicion + " = -" + d.posicion + " - 1 + :" + kDelta + dueno +
                     tramo + s.condicion;
    s.eliminarTramo = "DELETE FROM " + s.tabla + dueno + tramo + s.condicion;
  }
  s.eliminar = "DELETE FROM " + s.tabla + dueno + s.condicion;
  for (const TVinculo& v : item.Vinculos()) {
    if (!v.presencia.EstaEn(variante)) continue;
    // A link must give one column per owner column plus the number. A mismatch stops here, before
    // the last column could be taken for the number or a key column left unbound.
    if (v.columnas.size() != propietario.size() + 1)
      throw std::logic_error(v.tabla + ": the link names the item by " + std::to_string(propietario.size() + 1) +
                             " columns");
    const std::string tabla = v.presencia.NombreEn(variante, v.tabla);
    const std::string& numero = v.columnas.back();
    const std::string cond = v.condicion.empty() ? "" : " AND (" + v.condicion + ")";
    const std::string suyo = Where(v.columnas, propietario.size());
    TSentenciasDetalle::TVinculado t;
    t.columnas = v.columnas;
    const std::string tramo = " AND " + numero + " BETWEEN :" + kDesde + " AND :" + kHasta;
    t.mover = "UPDATE " + tabla + " SET " + numero + " = -" + numero + " - 1 + :" + kDelta + suyo + tramo + cond;
    t.eliminarTramo = "DELETE FROM " + tabla + suyo + tramo + cond;
    t.eliminarTodos = "DELETE FROM " + tabla + suyo + cond;
    s.vinculados.push_back(std::move(t));
  }
  // The text is moved into the map, and the reference returned is to the stored entry, not to the
  // local one.
  return d.cache->sentencias.emplace(clave, std::move(s)).first->second;
}

// The children's owner columns: their own, else the item's key as its detail
// names it.
std::vector<std::string> PropietarioHijas(const TDetalle& hijas, const TSentenciasDetalle& padre) {
  // Columns given by the child detail are used as they are, but must be exactly one more than the
  // parent's: the owner's key followed by the item's number. CargarHijas relies on that last place
  // to find its parent number.
  if (!hijas.propietario.empty()) {
    if (hijas.propietario.size() != padre.propietario.size() + 1)
      throw std::logic_error(padre.tabla + ": child rows name their item by its owner's key and its position");
    return hijas.propietario;
  }
  // Without a position or a column named for the children there is no value that would tell the
  // rows of one item from those of another.
  if (padre.posicion.empty() && padre.claveHijas.empty())
    throw std::logic_error(padre.tabla + ": child rows of an item without position");
  std::vector<std::string> p = padre.propietario;
  // The column named for the children wins over the position. Owner columns (A, B) with position N
  // give (A, B, N).
  p.push_back(padre.claveHijas.empty() ? padre.posicion : padre.claveHijas);
  return p;
}

// Closed first because the previous use may have left the statement open, as the reading of the
// stored numbers does while it runs.
void Preparar(TIBSQL& sql, const std::string& texto) {
  sql.Close();
  sql.SQL().SetText(texto);
}

// Runs over the values and not the columns, so `columnas` may be longer: linked tables carry a
// number column at the end, and deleting the children of all items binds only the owner's part. It
// must not be shorter than `clave`.
void EnlazarClave(TIBCustomStatement& s, const std::vector<std::string>& columnas, const TClaveDetalle& clave) {
  for (std::size_t i = 0; i < clave.size(); ++i) EnlazarCampo(s.ParamByName(columnas[i]), clave[i].valor, clave[i].tipo);
}

void Ejecutar(TIBSQL& sql) {
  sql.ExecQuery();
  sql.Close();
}

int EjecutarContando(TIBSQL& sql) {
  sql.ExecQuery();
  // The count is taken while the statement still holds its result, before closing it.
  const int filas = static_cast<int>(sql.RowsAffected());
  sql.Close();
  return filas;
}

TValorSQL Numero(int n) { return TValorSQL::Entero(n); }

// The number `item` of detail `d` is named by in its child rows where it is not
// its position (TDetalle::claveHijas).
int NumeroHijas(const TDetalle& d, const TPortadorDatos& item) {
  // The value comes through the column's writing form, so it is the number as it would be stored,
  // taken from the item in memory and not from the database.
  const TColumna* c = d.item->Columna(d.claveHijas);
  if (c == nullptr) throw std::logic_error(d.item->Tabla() + ": no column " + d.claveHijas);
  return static_cast<int>(EnteroDeValor(c->escribir(item)));
}

// The owners' keys of a load, in the order of its owners.
template <class C>
std::vector<std::vector<TValorSQL>> ClavesDe(const std::vector<C>& cargas) {
  std::vector<std::vector<TValorSQL>> claves;
  claves.reserve(cargas.size());
  for (const C& c : cargas) claves.push_back(*c.clave);
  return claves;
}

// Consecutive stored numbers desde..hasta that move by one same distance.
struct TTramo {
  // Stored rows 2, 3 and 4 going to 1, 2 and 3 are {2, 4, -1}. Removed rows use the same type with
  // delta 0.
  int desde, hasta, delta;
};

// The moves (from, to; in increasing `to`) as runs of consecutive numbers, so that
// a line removed from the middle moves the rest in one statement per role.
std::vector<TTramo> Tramos(const std::vector<std::pair<int, int>>& movidos) {
  std::vector<TTramo> tramos;
  for (const auto& [de, a] : movidos) {
    // A move joins the last run only if both its ends follow on. (2,1), (3,2), (4,3) become one
    // run {2, 4, -1}; (2,1), (4,2) stay two, since 4 does not follow 2. Equal pairs such as (3,3),
    // (4,4), (7,7) give 3..4 and 7..7.
    if (!tramos.empty() && tramos.back().hasta + 1 == de && tramos.back().hasta + tramos.back().delta + 1 == a)
      ++tramos.back().hasta;
    else
      tramos.push_back({de, de, a - de});
  }
  return tramos;
}

// `desde` must be the lower end, also for negative numbers, as BETWEEN matches nothing when its
// ends are reversed.
void EnlazarTramo(TIBSQL& sql, int desde, int hasta) {
  EnlazarCampo(sql.ParamByName(kDesde), std::int64_t{desde}, TTipoColumna::Entero);
  EnlazarCampo(sql.ParamByName(kHasta), std::int64_t{hasta}, TTipoColumna::Entero);
}

}  // namespace

// What one save passes among its steps. It holds references only, so the key and the detail given
// must outlive it; EscribirHija keeps its longer key in a local for that reason.
struct TConjuntoDetalleBase::TEscritura {
  TIBSQL& sql;
  const TDetalle& d;
  const TClaveDetalle& clave;
  int variante;
  const TSentenciasDetalle& s;
};

// One owner in a load; its index in the vector is the owner number that the page of keys gives
// back for a row. `dueno` is null when lists are loaded without their owners, so it is tested
// before errors are passed up to it.
struct TConjuntoDetalleBase::TCarga {
  TConjuntoDetalleBase* lista;
  TPortadorDatos* dueno;
  const TClaveDetalle* clave;
};

TConjuntoDetalleBase::~TConjuntoDetalleBase() = default;

// The one range check for stored entries. Several methods call it only for its exception, before
// they index the vector directly.
const TConjuntoDetalleBase::TEntradaDetalle& TConjuntoDetalleBase::Entrada(int index) const {
  if (index < 0 || index >= GetCount()) throw std::out_of_range("Índice de lista fuera de límites");
  return FItems[static_cast<std::size_t>(index)];
}

TPortadorDatos& TConjuntoDetalleBase::Portador(int index) const { return *Entrada(index).item; }

TPortadorDatos& TConjuntoDetalleBase::NuevoPortador() { return AgregarPortador(Crear(), GetCount()); }

// Records that the item stands in the database at this number, so the next save by position
// updates or moves that row instead of choosing one by index.
void TConjuntoDetalleBase::MarcarGuardado(int index, int guardado) {
  Entrada(index);
  FItems[static_cast<std::size_t>(index)].guardado = guardado;
  FCargado = true;
}

// `index` may equal the count, which appends. The entry starts with stored number -1, meaning no
// row yet. The reference survives later growth of the vector, because the item itself lives behind
// a unique_ptr.
TPortadorDatos& TConjuntoDetalleBase::AgregarPortador(std::unique_ptr<TPortadorDatos> item, int index) {
  if (!item) throw std::invalid_argument("TConjuntoDetalle: elemento vacío");
  if (index < 0 || index > GetCount()) throw std::out_of_range("Índice de lista fuera de límites");
  return *FItems.insert(FItems.begin() + index, TEntradaDetalle{std::move(item), -1})->item;
}

// Ownership passes to the caller and the stored number is lost with the entry. An item put back
// with AgregarPortador therefore counts as new; to reorder an item and keep its row, use
// MoverEntrada.
std::unique_ptr<TPortadorDatos> TConjuntoDetalleBase::ExtraerPortador(int index) {
  Entrada(index);
  std::unique_ptr<TPortadorDatos> item = std::move(FItems[static_cast<std::size_t>(index)].item);
  FItems.erase(FItems.begin() + index);
  return item;
}

// `hasta` is the index the item ends up at, counted after it has been taken out: in A B C D,
// moving 0 to 2 gives B C A D. The whole entry moves, so the stored number goes along and the save
// can move the row.
void TConjuntoDetalleBase::MoverEntrada(int desde, int hasta) {
  Entrada(desde);
  Entrada(hasta);
  TEntradaDetalle e = std::move(FItems[static_cast<std::size_t>(desde)]);
  FItems.erase(FItems.begin() + desde);
  FItems.insert(FItems.begin() + hasta, std::move(e));
}

// The new entries are built aside, so an empty item throws while the list still has its old
// contents. All of them start without a stored row.
void TConjuntoDetalleBase::Reemplazar(std::vector<std::unique_ptr<TPortadorDatos>> items) {
  std::vector<TEntradaDetalle> nuevas;
  nuevas.reserve(items.size());
  for (auto& item : items) {
    if (!item) throw std::invalid_argument("TConjuntoDetalle: elemento vacío");
    nuevas.push_back({std::move(item), -1});
  }
  FItems = std::move(nuevas);
}

// Empties memory only. Guardar on the emptied list then removes the owner's stored rows, except
// for a detail saved apart.
int TConjuntoDetalleBase::Limpiar() {
  const int n = GetCount();
  FItems.clear();
  return n;
}

// Writing ---------------------------------------------------------------------------------

int TConjuntoDetalleBase::Guardar(TIBSQL& sql, const TDetalle& d, const TClaveDetalle& clave, int variante) {
  // A detail saved apart is left alone before any statement is built for it.
  if (d.guardado == TGuardadoDetalle::Aparte) return 0;
  TEscritura e{sql, d, clave, variante, Sentencias(d, d.propietario, variante)};
  switch (d.guardado) {
    case TGuardadoDetalle::PorPosicion: return GuardarPorPosicion(e);
    case TGuardadoDetalle::BorrarEInsertar: return BorrarEInsertar(e);
    case TGuardadoDetalle::EnSitio: return GuardarEnSitio(e);
    case TGuardadoDetalle::Aparte: break;
  }
  return 0;
}

// Inserts every item without looking at what is stored, so the owner must have no rows in the way:
// it is new, or they have just been deleted.
int TConjuntoDetalleBase::InsertarTodos(TIBSQL& sql, const TDetalle& d, const TClaveDetalle& clave, int variante) {
  if (d.guardado == TGuardadoDetalle::Aparte) return 0;
  TEscritura e{sql, d, clave, variante, Sentencias(d, d.propietario, variante)};
  // Saving by position numbers from 0 so that a number equals its index, which GuardarPorPosicion
  // relies on. Otherwise numbering starts at 1, and a declared first number overrides both: with
  // 5, three items get 5, 6 and 7.
  const int desde = d.primera.value_or(d.guardado == TGuardadoDetalle::PorPosicion ? 0 : 1);
  for (int i = 0; i < GetCount(); ++i) InsertarItem(e, i, i + desde);
  FCargado = true;
  return GetCount();
}

// Writes one item and its children. The owner's key and number go into the item before binding, so
// the object in memory agrees with its row; the hook runs on the closed statement, and the
// children come last because their key may include a number read from the item.
int TConjuntoDetalleBase::InsertarItem(TEscritura& e, int index, int posicion) {
  TEntradaDetalle& entrada = FItems[static_cast<std::size_t>(index)];
  TPortadorDatos& item = *entrada.item;
  const TDeclaracion& declaracion = *e.d.item;
  // Items saved in place are known by their own key, so their position member is left as it is and
  // Numerar is not called.
  const bool numerada = e.d.guardado != TGuardadoDetalle::EnSitio;
  // The owner's key and the position into the members that declare them, then
  // bound over whatever the record binds.
  for (std::size_t i = 0; i < e.clave.size(); ++i)
    if (const TColumna* c = declaracion.Columna(e.s.propietario[i])) c->leer(item, e.clave[i].valor);
  if (numerada && !e.s.posicion.empty()) {
    if (const TColumna* c = declaracion.Columna(e.s.posicion)) c->leer(item, std::int64_t{posicion});
  } else if (numerada) {
    Numerar(item, posicion);
  }
  Preparar(e.sql, e.s.insertar);
  declaracion.Enlazar(item, e.sql, true);
  // After Enlazar, so the owner's key prevails over what the record bound, and is also set when
  // the item declares no member for those columns.
  EnlazarClave(e.sql, e.s.propietario, e.clave);
  if (!e.s.posicion.empty()) EnlazarCampo(e.sql.ParamByName(e.s.posicion), std::int64_t{posicion}, TTipoColumna::Entero);
  Ejecutar(e.sql);
  TrasInsertar(item, e.sql);
  // From here on the entry is tied to its row, so a second save finds it there.
  entrada.guardado = posicion;
  EscribirHijas(e, item, posicion);
  return 1;
}

// Inserts only. Rows of these children already stored have to be deleted beforehand, as
// GuardarPorPosicion and Eliminar do through EliminarHijas.
void TConjuntoDetalleBase::EscribirHijas(TEscritura& e, TPortadorDatos& item, int posicion) {
  for (const TDetalle& h : e.d.item->Detalles())
    if (h.presencia.EstaEn(e.variante)) EscribirHija(e, h, item, posicion);
}

int TConjuntoDetalleBase::EscribirHija(TEscritura& e, const TDetalle& h, TPortadorDatos& item, int posicion) {
  TClaveDetalle clave = e.clave;
  // The children's key is the owner's plus the item's number: owner (7) and item 2 give (7, 2).
  // With a column named for the children, the number is read from the item and `posicion` plays no
  // part.
  clave.push_back(Numero(e.d.claveHijas.empty() ? posicion : NumeroHijas(e.d, item)));
  TConjuntoDetalleBase& hijas = h.lista(item);
  const int variante = h.VarianteItems(e.variante);
  TEscritura eh{e.sql, h, clave, variante, Sentencias(h, PropietarioHijas(h, e.s), variante)};
  // Child rows are numbered from 1 under each item. InsertarItem in turn writes the children of
  // each child, so deeper levels follow by recursion.
  for (int i = 0; i < hijas.GetCount(); ++i) hijas.InsertarItem(eh, i, i + 1);
  hijas.FCargado = true;
  return hijas.GetCount();
}

// Deletes the children of every item of the owner (or, with `posicion`, of the
// item stored at that number; with `solo`, of that child detail alone), one
// statement per child table. Returns the rows deleted.
static int EliminarHijas(TIBSQL& sql, const TDetalle& d, const TSentenciasDetalle& s, const TClaveDetalle& clave,
                         int variante, std::optional<int> posicion = std::nullopt, const TDetalle* solo = nullptr) {
  // The key's length sets the reach. For child columns (A, N), the owner's key alone gives WHERE A
  // = :A, the rows of all its items; with a number added, AND N = :N narrows it to one item.
  TClaveDetalle delItem = clave;
  if (posicion) delItem.push_back(Numero(*posicion));
  int filas = 0;
  for (const TDetalle& h : d.item->Detalles()) {
    // `solo` is compared by address, so it must point to the very detail held by the item's
    // declaration; an equal copy would match nothing and delete nothing.
    if (!h.presencia.EstaEn(variante) || (solo != nullptr && solo != &h)) continue;
    const TSentenciasDetalle& hs = Sentencias(h, PropietarioHijas(h, s), h.VarianteItems(variante));
    Preparar(sql, "DELETE FROM " + hs.tabla + Where(hs.propietario, delItem.size()) + hs.condicion);
    EnlazarClave(sql, hs.propietario, delItem);
    filas += EjecutarContando(sql);
  }
  return filas;
}

// `posicion` is compared as given with the last owner column of the child rows. Where the children
// name the item by another column than its position, the caller has to pass that number.
int TConjuntoDetalleBase::EliminarHijasItem(TIBSQL& sql, const TDetalle& d, const TClaveDetalle& clave, int posicion,
                                            int variante, const TDetalle* hija) {
  return EliminarHijas(sql, d, Sentencias(d, d.propietario, variante), clave, variante, posicion, hija);
}

// Adds rows without deleting earlier ones; EliminarHijasItem comes first when they are to be
// replaced. A null `hija` stands for all the item's child details, and the result counts child
// rows, not items.
int TConjuntoDetalleBase::InsertarHijasItem(TIBSQL& sql, const TDetalle& d, const TClaveDetalle& clave, int posicion,
                                            int variante, TPortadorDatos& item, const TDetalle* hija) {
  TEscritura e{sql, d, clave, variante, Sentencias(d, d.propietario, variante)};
  int filas = 0;
  for (const TDetalle& h : d.item->Detalles())
    if (h.presencia.EstaEn(variante) && (hija == nullptr || hija == &h))
      filas += EscribirHija(e, h, item, posicion);
  return filas;
}

// Rebuilds the items about to be deleted from their stored rows and runs their hook, so it must
// come before the deletes. Null `numeros` means all the owner's rows, an empty list none. The
// stored values are used because a removed item is no longer in the list.
void TConjuntoDetalleBase::AntesDeEliminarGuardados(TEscritura& e, const std::vector<int>* numeros) {
  if (!TieneAntesDeEliminar() || (numeros != nullptr && numeros->empty())) return;
  // A query of its own leaves `e.sql` free for the hooks, and the shared transaction lets it see
  // what this save has already written.
  TIBQuery query(e.sql.Database(), e.sql.Transaction());
  TConsulta c("SELECT * FROM " + e.s.tabla);
  c.Claves(" WHERE", e.s.propietario, {e.clave});
  if (!e.s.condicion.empty()) c.Linea(e.s.condicion);
  c.Abrir(query);
  std::vector<std::unique_ptr<TPortadorDatos>> guardados;
  for (; !query.Eof(); query.Next()) {
    if (numeros != nullptr &&
        std::find(numeros->begin(), numeros->end(), query.FieldByName(e.s.posicion).AsInteger()) == numeros->end())
      continue;
    guardados.push_back(Crear());
    LeerItem(*guardados.back(), query, e.variante);
  }
  // All rows are read and the query closed before the first hook runs, so a hook that changes the
  // table cannot disturb the reading.
  query.Close();
  for (auto& item : guardados) AntesDeEliminar(*item, e.sql);
}

// Makes the stored rows match the list with each item at its index, keeping existing rows. Stored
// 0..3 with item 1 removed: the items hold 0, 2 and 3, row 1 is deleted, and 2..3 moves by -1
// through -4..-3 to 1..2. Then each item is updated at its place, or inserted if it held no row.
// Returns the items in the list, not the rows changed.
int TConjuntoDetalleBase::GuardarPorPosicion(TEscritura& e) {
  if (e.s.posicion.empty()) throw std::logic_error(e.s.tabla + ": a list saved by position needs its position");
  // The stored numbers, once.
  std::set<int> guardados;
  Preparar(e.sql, e.s.numeros);
  EnlazarClave(e.sql, e.s.propietario, e.clave);
  e.sql.ExecQuery();
  for (; !e.sql.Eof(); e.sql.Next()) guardados.insert(e.sql.Fields(0).AsInteger());
  e.sql.Close();

  // Which stored row each item is: its own stored number, else the unheld row at
  // its position.
  const int n = GetCount();
  // The stored number of the row each item takes over; -1 remains for an item that has to be
  // inserted.
  std::vector<int> origen(static_cast<std::size_t>(n), -1);
  // A stored row goes to one item at most: `insert().second` is false for a second item claiming
  // the same number.
  std::set<int> tenidos;
  for (int i = 0; i < n; ++i) {
    const int g = FItems[static_cast<std::size_t>(i)].guardado;
    if (g >= 0 && guardados.count(g) != 0 && tenidos.insert(g).second) origen[static_cast<std::size_t>(i)] = g;
  }
  // Runs after all items have claimed their own rows, otherwise a new item could take one that a
  // later item holds. For a new item put before the one stored at 0, row 0 is already held, so the
  // new one is inserted and the old row moves to 1.
  for (int i = 0; i < n; ++i)
    if (origen[static_cast<std::size_t>(i)] < 0 && guardados.count(i) != 0 && tenidos.insert(i).second)
      origen[static_cast<std::size_t>(i)] = i;
  // Comes out in increasing order because the set is sorted, which Tramos needs to join
  // neighbours.
  std::vector<int> quitados;
  for (int g : guardados)
    if (tenidos.count(g) == 0) quitados.push_back(g);

  // Removed items: their hook, then the rows that name them.
  AntesDeEliminarGuardados(e, &quitados);
  std::vector<std::pair<int, int>> quitadosEnTramos;  // consecutive numbers delete in one statement
  for (int q : quitados) quitadosEnTramos.emplace_back(q, q);
  const std::vector<TTramo> tramosQuitados = Tramos(quitadosEnTramos);
  // Linked rows of removed items go before the others are renumbered; otherwise a moved row would
  // land on a number still in use and be taken for the removed item's.
  for (const TSentenciasDetalle::TVinculado& v : e.s.vinculados) {
    for (const TTramo& t : tramosQuitados) {
      Preparar(e.sql, v.eliminarTramo);
      EnlazarClave(e.sql, v.columnas, e.clave);
      EnlazarTramo(e.sql, t.desde, t.hasta);
      Ejecutar(e.sql);
    }
  }
  // Moved items: their rows and the rows that name them, through numbers the list
  // never uses (a number n goes to -n - 1, then to its place), so that every
  // column an item's update does not write (a picture, a rebate, a bought
  // quantity, whatever the ERP keeps on the row) stays with its item.
  std::vector<std::pair<int, int>> movidos;  // from, to
  // Walking by index gives the moves in increasing `to`. Items already in place are left out, so
  // an unchanged list moves nothing.
  for (int i = 0; i < n; ++i)
    if (origen[static_cast<std::size_t>(i)] >= 0 && origen[static_cast<std::size_t>(i)] != i)
      movidos.emplace_back(origen[static_cast<std::size_t>(i)], i);
  const std::vector<TTramo> tramos = Tramos(movidos);
  const auto mover = [&](const std::string& texto, const std::vector<std::string>& columnas) {
    // All runs go negative before any comes back, so no run lands on numbers another has yet to
    // leave. Swapping 0 and 1 sends 1 to -2 and 0 to -1, then -2 to 0 and -1 to 1; moving each
    // directly would make both rows share a number halfway.
    for (int paso = 0; paso < 2; ++paso)
      for (const TTramo& t : tramos) {
        Preparar(e.sql, texto);
        EnlazarClave(e.sql, columnas, e.clave);
        // Negating reverses the order, so the ends change places in the second pass: rows 2..3 now
        // stand at -4..-3.
        if (paso == 0)
          EnlazarTramo(e.sql, t.desde, t.hasta);
        else
          EnlazarTramo(e.sql, -t.hasta - 1, -t.desde - 1);
        EnlazarCampo(e.sql.ParamByName(kDelta), std::int64_t{paso == 0 ? 0 : t.delta}, TTipoColumna::Entero);
        Ejecutar(e.sql);
      }
  };
  for (const TSentenciasDetalle::TVinculado& v : e.s.vinculados) mover(v.mover, v.columnas);
  // Children are written again with their items; the removed rows go before the
  // list's own rows move into their numbers.
  EliminarHijas(e.sql, e.d, e.s, e.clave, e.variante);
  for (const TTramo& t : tramosQuitados) {
    Preparar(e.sql, e.s.eliminarTramo);
    EnlazarClave(e.sql, e.s.propietario, e.clave);
    EnlazarTramo(e.sql, t.desde, t.hasta);
    Ejecutar(e.sql);
  }
  // The target numbers are free by now: each row that stood there was either deleted above or is
  // itself moved.
  mover(e.s.moverPropias, e.s.propietario);
  // Every item held a row now stands at its number: updated there; the others
  // are inserted.
  const TDeclaracion& declaracion = *e.d.item;
  // Index and stored number are the same from here on. An insert at i meets no row, since a row
  // stored there was deleted or has moved away.
  for (int i = 0; i < n; ++i) {
    if (origen[static_cast<std::size_t>(i)] < 0) {
      InsertarItem(e, i, i);
      continue;
    }
    TEntradaDetalle& entrada = FItems[static_cast<std::size_t>(i)];
    TPortadorDatos& item = *entrada.item;
    for (std::size_t k = 0; k < e.clave.size(); ++k)
      if (const TColumna* c = declaracion.Columna(e.s.propietario[k])) c->leer(item, e.clave[k].valor);
    if (const TColumna* c = declaracion.Columna(e.s.posicion)) c->leer(item, std::int64_t{i});
    // Finds the row by owner and position, so it works only after the moves have put the row at i.
    Preparar(e.sql, e.s.modificar);
    declaracion.Enlazar(item, e.sql);
    EnlazarClave(e.sql, e.s.propietario, e.clave);
    EnlazarCampo(e.sql.ParamByName(e.s.posicion), std::int64_t{i}, TTipoColumna::Entero);
    Ejecutar(e.sql);
    TrasModificar(item, e.sql);
    entrada.guardado = i;
    EscribirHijas(e, item, i);
  }
  FCargado = true;
  return n;
}

// `false` keeps the linked rows: they name items by number, and the items are written again right
// after.
int TConjuntoDetalleBase::BorrarEInsertar(TEscritura& e) {
  Eliminar(e.sql, e.d, e.clave, e.variante, false);
  return InsertarTodos(e.sql, e.d, e.clave, e.variante);
}

// Rows are known by the one key column that is not part of the owner's key. Stored rows whose key
// is not in the list are deleted first, then each item is updated by key, or inserted when no such
// row exists.
int TConjuntoDetalleBase::GuardarEnSitio(TEscritura& e) {
  const TDeclaracion& declaracion = *e.d.item;
  const TColumna* propia = nullptr;
  for (const TColumna* c : declaracion.ColumnasClave()) {
    if (std::find(e.s.propietario.begin(), e.s.propietario.end(), c->nombre) != e.s.propietario.end()) continue;
    // One column is required because the delete compares a single value per row with the list's
    // keys.
    if (propia != nullptr) throw std::logic_error(e.s.tabla + ": more than one key of its own");
    propia = c;
  }
  if (propia == nullptr) throw std::logic_error(e.s.tabla + ": no key of its own");

  std::vector<TValorSQL> claves;
  for (const TEntradaDetalle& entrada : FItems) claves.push_back({propia->escribir(*entrada.item), propia->tipo});
  TConsulta borrar("DELETE FROM " + e.s.tabla);
  borrar.Claves(" WHERE", e.s.propietario, {e.clave});
  // With items of keys 4 and 9, the owner's rows other than those two go. An empty list leaves
  // this part out, so all the owner's rows under the condition are deleted.
  if (!claves.empty()) borrar.Lista(" AND " + propia->NombreEn(e.variante) + " NOT IN (", claves, ")");
  if (!e.s.condicion.empty()) borrar.Linea(e.s.condicion);
  e.sql.Close();
  borrar.Preparar(e.sql);
  Ejecutar(e.sql);

  int filas = 0;
  for (int i = 0; i < GetCount(); ++i) {
    TPortadorDatos& item = *FItems[static_cast<std::size_t>(i)].item;
    for (std::size_t k = 0; k < e.clave.size(); ++k)
      if (const TColumna* c = declaracion.Columna(e.s.propietario[k])) c->leer(item, e.clave[k].valor);
    Preparar(e.sql, e.s.modificarPorClave);
    declaracion.Enlazar(item, e.sql);
    // The affected rows tell whether the item was stored: 0 means no row has its key, so it is
    // inserted without a separate query.
    if (EjecutarContando(e.sql) > 0) {
      TrasModificar(item, e.sql);
      ++filas;
    } else {
      // These items have no number in the list's sense, so -1 is passed and remains as the stored
      // number.
      filas += InsertarItem(e, i, -1);
    }
  }
  FCargado = true;
  return filas;
}

// The hooks come first, while the stored rows can still be read, then the rows that refer to the
// items, and the items last. The result counts only the items' own rows.
int TConjuntoDetalleBase::Eliminar(TIBSQL& sql, const TDetalle& d, const TClaveDetalle& clave, int variante,
                                   bool vinculadas) {
  if (d.guardado == TGuardadoDetalle::Aparte) return 0;
  TEscritura e{sql, d, clave, variante, Sentencias(d, d.propietario, variante)};
  AntesDeEliminarGuardados(e, nullptr);
  EliminarHijas(sql, d, e.s, clave, variante);
  if (vinculadas) {
    for (const TSentenciasDetalle::TVinculado& v : e.s.vinculados) {
      Preparar(sql, v.eliminarTodos);
      EnlazarClave(sql, v.columnas, clave);
      Ejecutar(sql);
    }
  }
  Preparar(sql, e.s.eliminar);
  EnlazarClave(sql, e.s.propietario, clave);
  return EjecutarContando(sql);
}

// Loading ---------------------------------------------------------------------------------

int TConjuntoDetalleBase::Cargar(TIBQuery& query, const TDetalle& d, TPortadorDatos* propietario,
                                 const TClaveDetalle& clave, int variante) {
  std::vector<TCarga> cargas{{this, propietario, &clave}};
  return CargarListas(query, d, cargas, variante);
}

void TConjuntoDetalleBase::CargarPagina(TIBQuery& query, const TDetalle& d, std::span<const TDuenoDetalle> duenos,
                                       int variante, TRecorridoTramos* recorrido) {
  std::vector<TCarga> cargas;
  cargas.reserve(duenos.size());
  // Only pointers to the owners' keys are kept, so `duenos` has to stay in place until the load
  // ends.
  for (const TDuenoDetalle& dueno : duenos) cargas.push_back({&d.lista(*dueno.portador), dueno.portador, &dueno.clave});
  CargarListas(query, d, cargas, variante, recorrido);
}

// For lists loaded without their owners: reading errors stay on the items, and a load's `terminar`
// is not called for an owner.
void TConjuntoDetalleBase::CargarPagina(TIBQuery& query, const TDetalle& d,
                                       std::span<TConjuntoDetalleBase* const> listas,
                                       std::span<const TClaveDetalle> claves, int variante) {
  if (listas.size() != claves.size()) throw std::logic_error("CargarPagina: a key per list");
  std::vector<TCarga> cargas;
  cargas.reserve(listas.size());
  for (std::size_t i = 0; i < listas.size(); ++i) cargas.push_back({listas[i], nullptr, &claves[i]});
  CargarListas(query, d, cargas, variante);
}

// Loads the lists of one or many owners with shared queries. Rows are matched to owners by key,
// turned into new items or fed to existing ones, and the children follow. Lists are emptied first
// unless the detail completes items that are already there. Returns the rows that found an owner,
// which can exceed the items made, as joined rows may feed one item.
int TConjuntoDetalleBase::CargarListas(TIBQuery& query, const TDetalle& d, std::vector<TCarga>& cargas,
                                       int variante, TRecorridoTramos* recorrido) {
  const TLecturaDetalle* propia = d.lectura.get();
  if (d.completa && propia == nullptr) throw std::logic_error("CargarListas: a detail that completes has a load of its own");
  if (!d.completa)
    for (TCarga& c : cargas) c.lista->Limpiar();
  if (cargas.empty()) return 0;
  // Completing: per owner, its items by the number they are stored at, and the
  // number of the last row read.
  std::vector<std::unordered_map<int, TPortadorDatos*>> completadas(d.completa ? cargas.size() : 0);
  std::vector<std::optional<int>> ultimas(completadas.size());
  for (std::size_t i = 0; i < completadas.size(); ++i)
    for (const TEntradaDetalle& entrada : cargas[i].lista->FItems) completadas[i][entrada.guardado] = entrada.item.get();
  const TSentenciasDetalle& s = Sentencias(d, d.propietario, variante);
  // A walk of the read's rows passes by rows of no owner: it is never one owner's.
  const bool varios = cargas.size() > 1 || recorrido != nullptr;
  // Owner i is cargas[i]; owners may share a key: each of them takes the key's rows.
  const std::vector<std::vector<TValorSQL>> claves = ClavesDe(cargas);
  // For one owner each row is his and no key is compared. It is a named vector because the lambda
  // returns a reference that must outlive the call.
  const std::vector<int> todos{0};
  const auto duenosDe = [&](const TPaginaClaves& pagina, TIBCustomStatement& fila) -> const std::vector<int>& {
    return varios ? pagina.Duenos(fila) : todos;
  };

  // The owners' key columns as the statement names them.
  std::vector<std::string> columnas = s.propietario;
  if (propia != nullptr)
    for (std::string& c : columnas) c = propia->alias + "." + c;
  // Takes the names in both forms: under the alias of the load's own read, and bare as the item
  // declares them.
  const TPaginaClaves pagina(columnas, claves, s.propietario);
  // With several owners the key leads the order; for one it has a single value and is left out.
  std::string orden = !varios ? std::string() : Unir(recorrido != nullptr ? recorrido->Columnas(columnas) : columnas);
  const std::string& ordenPropio =
      propia == nullptr                              ? s.orden
      : varios && !propia->ordenVarios.empty()       ? propia->ordenVarios
      : propia->orden.empty() && !s.posicion.empty() ? propia->alias + "." + s.posicion
                                                     : propia->orden;
  if (!ordenPropio.empty()) orden += (orden.empty() ? "" : ", ") + ordenPropio;
  const std::string cola =
      (propia != nullptr ? s.condicionLectura : s.condicion) + (orden.empty() ? "" : " ORDER BY " + orden);
  // One owner's load with its own read may keep its statement open (TLecturaDetalle::terminar).
  const bool abiertaPosible = propia != nullptr && !varios;
  int filas = 0;
  const auto leerFila = [&](TIBCustomStatement& fila) {
    const std::vector<int>& duenos = duenosDe(pagina, fila);
    if (!duenos.empty()) ++filas;  // a row of a range that names no owner is passed by
    for (const int i : duenos) {
      TCarga& c = cargas[static_cast<std::size_t>(i)];
      // Without a position column the row gets the list's current count, so items are numbered
      // from 0 in reading order.
      const int numero = s.posicion.empty() ? c.lista->GetCount() : fila.FieldByName(s.posicion).AsInteger();
      if (d.completa) {
        auto& items = completadas[static_cast<std::size_t>(i)];
        std::optional<int>& ultima = ultimas[static_cast<std::size_t>(i)];
        // An empty optional differs from any number, so the owner's first row counts as the first
        // of its item. Rows numbered 3, 3, 4 give true, false, true.
        const bool primera = ultima != numero;
        ultima = numero;
        // A number no item is stored at falls through, and a new item is made below.
        if (const auto it = items.find(numero); it != items.end()) {
          propia->leer({c.dueno, *it->second, fila, variante, primera});
          if (primera && !it->second->GetErrorLectura().empty() && c.dueno != nullptr)
            c.dueno->MarcarErrorLectura(it->second->GetErrorLectura());
          continue;
        }
      }
      // A joined read may give several rows per item. `continua` decides if the load has one, else
      // an equal position does. Only the last item is looked at, so the rows of one item must come
      // together in the order.
      if (propia != nullptr && propia->continua) {
        if (!c.lista->FItems.empty() && propia->continua(c.dueno, *c.lista->FItems.back().item, fila)) {
          propia->leer({c.dueno, *c.lista->FItems.back().item, fila, variante, false});
          continue;
        }
      } else if (propia != nullptr && !s.posicion.empty() && !c.lista->FItems.empty() &&
                 c.lista->FItems.back().guardado == numero) {
        propia->leer({c.dueno, *c.lista->FItems.back().item, fila, variante, false});
        continue;
      }
      std::unique_ptr<TPortadorDatos> item = c.lista->Crear();
      if (propia != nullptr)
        propia->leer({c.dueno, *item, fila, variante, true});
      else
        c.lista->LeerItem(*item, fila, variante);
      if (!item->GetErrorLectura().empty() && c.dueno != nullptr)
        c.dueno->MarcarErrorLectura(item->GetErrorLectura());
      if (d.completa) completadas[static_cast<std::size_t>(i)][numero] = item.get();
      // The row's number is kept as the stored number, which is what a later save by position goes
      // by. The move empties `item`, so its pointer is noted for completing before this.
      c.lista->FItems.push_back({std::move(item), numero});
    }
  };
  const std::string cabeza = propia != nullptr ? propia->Select(variante) : "SELECT * FROM " + s.tabla;
  if (recorrido != nullptr) {
    recorrido->Filas(query, columnas, s.propietario, cabeza, " WHERE", cola, leerFila);
  } else {
    // The keys may take more than one query. Each is read to its end and closed before the next,
    // except where one owner's statement may have to stay open.
    for (const TConsulta& consulta : pagina.Consultas(cabeza, " WHERE", cola)) {
      consulta.Abrir(query);
      for (; !query.Eof(); query.Next()) leerFila(query);
      if (!abiertaPosible) query.Close();
    }
  }
  // Also for lists that got no rows: an empty list that was loaded differs from one not yet read.
  for (TCarga& c : cargas) c.lista->FCargado = true;

  if (propia != nullptr) {
    // The child rows are the reader's, but for those with a load of their own,
    // which take the statement: it cannot stay open on the owner's rows then.
    bool hijasPropias = false;
    for (const TDetalle& h : d.item->Detalles())
      hijasPropias = hijasPropias || (h.presencia.EstaEn(variante) && (h.lectura || propia->hijasAparte));
    // When the load's own reader fills the children, only those with a read of their own are
    // loaded here; with `hijasAparte` all of them are.
    CargarHijas(query, d, s, cargas, variante, !propia->hijasAparte, recorrido);
    bool abierta = false;
    // Called for each owner, with the last answer kept. The answer counts only in a load of one
    // owner, as the next test requires.
    for (TCarga& c : cargas)
      if (propia->terminar && c.dueno != nullptr) abierta = propia->terminar(*c.dueno);
    if (!(abiertaPosible && abierta && !hijasPropias)) query.Close();
    return filas;
  }
  CargarHijas(query, d, s, cargas, variante, false, recorrido);
  return filas;
}

// Reads each child table for all items of all owners at once, then sorts the rows by owner key and
// parent number. The items must carry their stored numbers by now, or their rows find no parent.
void TConjuntoDetalleBase::CargarHijas(TIBQuery& query, const TDetalle& d, const TSentenciasDetalle& s,
                                       std::vector<TCarga>& cargas, int variante, bool soloPropias,
                                       TRecorridoTramos* recorrido) {
  const std::size_t ancho = s.propietario.size();
  const std::vector<std::vector<TValorSQL>> claves = ClavesDe(cargas);
  const bool varios = cargas.size() > 1 || recorrido != nullptr;
  const std::vector<int> todos{0};
  const auto duenosDe = [&](const TPaginaClaves& pagina, TIBCustomStatement& fila) -> const std::vector<int>& {
    return varios ? pagina.Duenos(fila) : todos;
  };
  bool conItems = false;
  for (const TCarga& c : cargas) conItems = conItems || c.lista->GetCount() > 0;
  // Each child table in one query for every item of every owner.
  for (const TDetalle& h : d.item->Detalles()) {
    if (!h.presencia.EstaEn(variante)) continue;
    const TLecturaDetalle* propia = h.lectura.get();
    if (soloPropias && propia == nullptr) continue;
    // A load of its own reads nothing for owners without items.
    if (propia != nullptr && !conItems) continue;
    const int varianteHijas = h.VarianteItems(variante);
    const TSentenciasDetalle& hs = Sentencias(h, PropietarioHijas(h, s), varianteHijas);
    // A plain read fills one level only, so deeper rows would silently stay unread; the error
    // shows it at the first load.
    if (propia == nullptr && !h.item->Detalles().empty())
      throw std::logic_error(hs.tabla + ": child rows hold no rows of their own");
    // The column after the owner's key names the parent item; PropietarioHijas guarantees it is
    // there.
    const std::string& numeroPadre = hs.propietario[ancho];
    // Rows of one child feed it: those of its position, else, with a load of its
    // own, of the column its own child rows name it by (they are its joins).
    const std::string& numeroHija =
        !hs.posicion.empty() ? hs.posicion : (propia != nullptr ? h.claveHijas : hs.posicion);
    // Per owner, its items by the number they are stored at.
    std::vector<std::unordered_map<int, std::vector<TPortadorDatos*>>> padres(cargas.size());
    for (std::size_t i = 0; i < cargas.size(); ++i)
      for (const TEntradaDetalle& entrada : cargas[i].lista->FItems) {
        h.lista(*entrada.item).Limpiar();
        // A vector per number because items of one owner may share it; each of them then gets its
        // own copy of the child rows.
        padres[i][d.claveHijas.empty() ? entrada.guardado : NumeroHijas(d, *entrada.item)].push_back(
            entrada.item.get());
      }
    std::vector<std::string> prefijo(hs.propietario.begin(), hs.propietario.begin() + static_cast<long>(ancho));
    // The columns as the statement names them (under the alias of a load of its own).
    std::vector<std::string> columnas = prefijo;
    std::string numeroOrden = numeroPadre, ordenHijas = hs.orden;
    if (propia != nullptr) {
      for (std::string& c : columnas) c = propia->alias + "." + c;
      numeroOrden = propia->alias + "." + numeroPadre;
      ordenHijas = !propia->orden.empty()   ? propia->orden
                   : !hs.posicion.empty() ? propia->alias + "." + hs.posicion
                                          : std::string();
    }
    // Only the owner's part of the key goes into the query, so it brings the children of all
    // items, and `leerFila` separates them by parent number.
    const TPaginaClaves hijas(columnas, claves, prefijo);
    std::string cola = propia != nullptr ? hs.condicionLectura : hs.condicion;
    cola += " ORDER BY ";
    if (const std::string clave = !varios ? std::string()
                                  : Unir(recorrido != nullptr ? recorrido->Columnas(columnas) : columnas);
        !clave.empty())
      cola += clave + ", ";
    // The parent's number comes before the children's own order, so the rows of one item stay
    // together. Owner column A, parent number N and child order P give "A, N, P".
    cola += varios && propia != nullptr && !propia->ordenVarios.empty()
                ? propia->ordenVarios
                : numeroOrden + (ordenHijas.empty() ? std::string() : ", " + ordenHijas);
    const auto leerFila = [&](TIBCustomStatement& fila) {
      const int numero = fila.FieldByName(numeroPadre).AsInteger();
      for (const int i : duenosDe(hijas, fila)) {
        const auto it = padres[static_cast<std::size_t>(i)].find(numero);
        // A row whose parent is not in the list is passed by, for instance when the parent's load
        // left that item out.
        if (it == padres[static_cast<std::size_t>(i)].end()) continue;
        TCarga& carga = cargas[static_cast<std::size_t>(i)];
        for (TPortadorDatos* padre : it->second) {
          TConjuntoDetalleBase& lista = h.lista(*padre);
          const int posicion = numeroHija.empty() ? lista.GetCount() : fila.FieldByName(numeroHija).AsInteger();
          // A further row of the same child.
          if (propia != nullptr && !numeroHija.empty() && !lista.FItems.empty() &&
              lista.FItems.back().guardado == posicion) {
            propia->leer({padre, *lista.FItems.back().item, fila, varianteHijas, false});
            continue;
          }
          std::unique_ptr<TPortadorDatos> hija = lista.Crear();
          if (propia != nullptr)
            propia->leer({padre, *hija, fila, varianteHijas, true});
          else
            lista.LeerItem(*hija, fila, varianteHijas);
          // An error in a child row marks its parent and the owner, so whoever holds only the
          // owner still learns that the reading was incomplete.
          if (const std::string& error = hija->GetErrorLectura(); !error.empty()) {
            padre->MarcarErrorLectura(error);
            if (carga.dueno != nullptr) carga.dueno->MarcarErrorLectura(error);
          }
          lista.FItems.push_back({std::move(hija), posicion});
        }
      }
    };
    const std::string cabeza = propia != nullptr ? propia->Select(variante) : "SELECT * FROM " + hs.tabla;
    if (recorrido != nullptr) {
      recorrido->Filas(query, columnas, prefijo, cabeza, " WHERE", cola, leerFila);
    } else {
      for (const TConsulta& consulta : hijas.Consultas(cabeza, " WHERE", cola)) {
        consulta.Abrir(query);
        for (; !query.Eof(); query.Next()) leerFila(query);
        query.Close();
      }
    }
    // Marks the lists of all items, also those without child rows, so an empty one counts as read.
    for (const auto& deLaCarga : padres)
      for (const auto& [numero, items] : deLaCarga)
        for (TPortadorDatos* padre : items) h.lista(*padre).FCargado = true;
    // A load of its own ends once per item of the owners (its `terminar`).
    if (propia != nullptr && propia->terminar)
      for (const TCarga& c : cargas)
        for (const TEntradaDetalle& entrada : c.lista->FItems) propia->terminar(*entrada.item);
  }
}
