/*
 * Turns a class's declared columns into SQL statements and moves values between its objects and
 * those statements. A declaration is first built by adding columns, details and links, with each
 * option applied to the entry added or selected last, which FUltimo and the index range track.
 * Afterwards Sentencias writes the statements once per table variant and caches them, Enlazar
 * binds an object's values by declared column name, and LeerFila fills an object from a row.
 * Changing the columns replaces the cache. Its mutex guards only the cached texts, so the
 * declaration must be complete before threads share it.
 */
#include "business/core/declaracion.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <stdexcept>

#include "platform/db/ib_statement.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/text_helpers.h"

namespace declaracion_detail {

// Only a blank Codigo or an empty Blob becomes NULL: "  " is NULL as a code but stays as it is in
// a blob. A code with content keeps its surrounding spaces, and other kinds store an empty text as
// text.
TValorCampo TextoAValor(const std::string& v, TTipoColumna tipo) {
  switch (tipo) {
    case TTipoColumna::Codigo: return Trim(v).empty() ? TValorCampo() : TValorCampo(v);
    case TTipoColumna::Blob: return v.empty() ? TValorCampo() : TValorCampo(v);
    default: return v;
  }
}

// For CodigoEntero, 0 and negatives mean no code and become NULL, while a plain Entero keeps them.
TValorCampo EnteroAValor(std::int64_t v, TTipoColumna tipo) {
  if (tipo == TTipoColumna::CodigoEntero && v <= 0) return {};
  if (tipo == TTipoColumna::Doble) return static_cast<double>(v);
  return v;
}

TValorCampo LetraAValor(char v) { return v == '\0' ? TValorCampo() : TValorCampo(std::string(1, v)); }

// Keeps only the first byte, so "SI" reads as 'S'; an empty text gives '\0', the same mark
// LetraAValor writes as NULL.
char LetraDeValor(const TValorCampo& valor) {
  const std::string t = TextoDeValor(valor);
  return t.empty() ? '\0' : t.front();
}

TValorCampo DobleAValor(double v, TTipoColumna tipo) {
  // Day 0 means no date, so a time alone such as 0.5 also becomes NULL.
  if ((tipo == TTipoColumna::Fecha || tipo == TTipoColumna::FechaHora) && std::trunc(v) == 0) return {};
  // The cast drops the fraction towards zero: 2.9 is stored as 2.
  if (tipo == TTipoColumna::Entero) return static_cast<std::int64_t>(v);
  if (tipo == TTipoColumna::CodigoEntero) return v <= 0 ? TValorCampo() : TValorCampo(static_cast<std::int64_t>(v));
  return v;
}

TValorCampo LogicoAValor(bool v, TTipoColumna tipo) {
  if (tipo == TTipoColumna::Flag10 || tipo == TTipoColumna::FlagNoCero) return std::int64_t{v ? 1 : 0};
  return std::string(v ? "S" : "N");
}

// The two integer kinds differ beyond 0 and 1: a stored 5 is false for Flag10 and true for
// FlagNoCero. For the other kinds only an exact capital "S" is true.
bool LogicoDeValor(const TValorCampo& valor, TTipoColumna tipo) {
  if (tipo == TTipoColumna::Flag10) return EnteroDeValor(valor) == 1;
  if (tipo == TTipoColumna::FlagNoCero) return EnteroDeValor(valor) != 0;
  return TextoDeValor(valor) == "S";
}

}  // namespace declaracion_detail

// The texts that need a key stay empty when the declaration has none, and ConClave turns that into
// an error on use.
struct TDeclaracion::TSentencias {
  std::string insertar, modificar, consultar, eliminar, existe, bloquear;
};

struct TDeclaracion::TCache {
  std::mutex mutex;
  std::map<int, TSentencias> porVariante;  // nodes stay where they are
};

// An empty `solo` means present in every variant, so code that narrows the list must not leave it
// empty to mean nowhere.
bool TPresencia::EstaEn(int variante) const {
  if (solo.empty()) return true;
  for (int v : solo)
    if (v == variante) return true;
  return false;
}

// The result refers either to the stored rename or to the argument itself, so `nombre` must
// outlive it; a temporary would leave it dangling.
const std::string& TPresencia::NombreEn(int variante, const std::string& nombre) const {
  for (const auto& [v, otro] : como)
    if (v == variante) return otro;
  return nombre;
}

TDeclaracion::TDeclaracion(TIdentidadObjeto identidad, std::string tabla) : FIdentidad(std::move(identidad)) {
  FIdentidad.tabla = std::move(tabla);
  // Key data passed in with the identity is discarded, because MarcarClave rebuilds it from the
  // columns actually marked.
  FIdentidad.columnaClave.clear();
  FIdentidad.claveEntera = false;
  FTablas.emplace_back(0, FIdentidad.tabla);
  Invalidar();
}

TDeclaracion::TDeclaracion(TIdentidadObjeto identidad, std::initializer_list<TVarianteTabla> variantes)
    : TDeclaracion(std::move(identidad), std::string()) {
  if (variantes.size() == 0) throw std::logic_error(FIdentidad.nombre + ": a declaration of variants names none");
  // Drops the single entry left by the delegated constructor, so that the first declared variant
  // becomes the main one.
  FTablas.clear();
  FConVariantes = true;
  for (const TVarianteTabla& v : variantes) FTablas.emplace_back(v.valor, v.tabla);
  FIdentidad.tabla = FTablas.front().second;
}

// Installs a new cache instead of emptying the old one, so a call still holding the old pointer
// can finish with it. References obtained earlier from the Sql methods must not be kept across a
// change to the columns.
void TDeclaracion::Invalidar() { FCache = std::make_shared<TCache>(); }

int TDeclaracion::Variante(int variante) const {
  // Without variants every request becomes 0, so a single cache entry serves all of them.
  if (!FConVariantes) return 0;
  return variante == kVariantePrincipal ? FTablas.front().first : variante;
}

const std::string& TDeclaracion::Tabla(int variante) const {
  // One table serves every variant of its owners.
  if (!FConVariantes) return FIdentidad.tabla;
  const int v = Variante(variante);
  for (const auto& [valor, tabla] : FTablas)
    if (valor == v) return tabla;
  throw std::logic_error(FIdentidad.nombre + ": no table for variant " + std::to_string(v));
}

// Opens a group that covers whatever columns are added next; the largest size_t as its end means
// up to the last column. It must run before the columns are added, since it records their starting
// index.
void TDeclaracion::NuevaEntrada() {
  FInicioUltima = FColumnas.size();
  FFinUltima = static_cast<std::size_t>(-1);
  FUltimo = TUltimo::Columnas;
}

void TDeclaracion::SeleccionarColumna(std::string_view nombre) {
  for (std::size_t i = 0; i < FColumnas.size(); ++i)
    if (SameTextAscii(FColumnas[i].nombre, nombre)) {
      // Narrows the range to this one column, so the options that follow apply to it and not to
      // those after it.
      FInicioUltima = i;
      FFinUltima = i + 1;
      FUltimo = TUltimo::Columnas;
      return;
    }
  throw std::logic_error("TDeclaracion: no column " + std::string(nombre) + " to select");
}

void TDeclaracion::QuitarColumna(std::string_view nombre) {
  // The description is held as an index, which shifts when an earlier column goes, so its name is
  // remembered and looked up again after the erase. If the description column itself is dropped,
  // the index stays at -1.
  const std::string descripcion = FDescripcion >= 0 ? FColumnas[static_cast<std::size_t>(FDescripcion)].nombre : "";
  const auto fin = std::remove_if(FColumnas.begin(), FColumnas.end(), [&](const TColumna& c) {
    return SameTextAscii(c.nombre, nombre);
  });
  if (fin == FColumnas.end()) throw std::logic_error("TDeclaracion: no column " + std::string(nombre) + " to drop");
  FColumnas.erase(fin, FColumnas.end());
  FDescripcion = -1;
  for (std::size_t i = 0; i < FColumnas.size() && !descripcion.empty(); ++i)
    if (FColumnas[i].nombre == descripcion) FDescripcion = static_cast<int>(i);
  // The recorded range no longer fits the shortened list, so a column option given now raises
  // until another column is added or selected.
  FUltimo = TUltimo::Nada;
  Invalidar();
}

void TDeclaracion::Agregar(TColumna columna) {
  const bool clave = columna.clave;
  // The mark is cleared first because MarcarClave returns early on a column already marked, which
  // would leave its name out of FIdentidad.columnaClave.
  columna.clave = false;
  FColumnas.push_back(std::move(columna));
  FUltimo = TUltimo::Columnas;
  // MarcarClave works on the current group and requires it to hold exactly one column, so a key
  // column needs a NuevaEntrada of its own beforehand.
  if (clave) MarcarClave();
  Invalidar();
}

void TDeclaracion::AgregarConstante(std::string columna, std::string literal) {
  TColumna c;
  c.nombre = std::move(columna);
  // The literal is copied into the statements as written, so it must be complete SQL, quotes
  // included, such as 0 or 'S'. An empty one would make the column count as an ordinary bound
  // column.
  c.constante = std::move(literal);
  c.soloEscritura = true;
  // The column is never read from a row and its value is never bound, but both functions are set
  // so that a call to either does nothing instead of raising.
  c.leer = [](TPortadorDatos&, const TValorCampo&) {};
  c.escribir = [](const TPortadorDatos&) { return TValorCampo(); };
  Agregar(std::move(c));
}

void TDeclaracion::AgregarDetalle(TDetalle detalle) {
  // Assigned on every addition, so a detail copied from a fragment does not go on using the
  // fragment's cache.
  detalle.cache = declaracion_detail::NuevaCacheDetalle();
  FDetalles.push_back(std::move(detalle));
  FUltimo = TUltimo::Detalle;
}

void TDeclaracion::AgregarVinculo(TVinculo vinculo) {
  FVinculos.push_back(std::move(vinculo));
  FUltimo = TUltimo::Vinculo;
}

void TDeclaracion::IncluirFragmento(const TDeclaracion& fragmento, const std::vector<int>& solo) {
  const int desplazamiento = static_cast<int>(FColumnas.size());
  for (TColumna c : fragmento.FColumnas) {
    // Present where both the column and the inclusion are.
    if (!solo.empty() && c.presencia.solo.empty()) {
      c.presencia.solo = solo;
    } else if (!solo.empty()) {
      // Keeps only the variants in both lists: a column for 2 and 3 included for 1 and 2 remains
      // for 2 alone.
      std::erase_if(c.presencia.solo, [&](int v) { return std::find(solo.begin(), solo.end(), v) == solo.end(); });
      // The column is skipped because an empty list would make it present in every variant.
      if (c.presencia.solo.empty()) continue;
    }
    // Each column gets its own group, so that a key among them can be marked by Agregar.
    NuevaEntrada();
    Agregar(std::move(c));
  }
  if (fragmento.FDescripcion >= 0) FDescripcion = desplazamiento + fragmento.FDescripcion;
  for (const TDetalle& d : fragmento.FDetalles) AgregarDetalle(d);
  for (const TVinculo& v : fragmento.FVinculos) AgregarVinculo(v);
  for (const TNombrado& n : fragmento.FNombrados) AgregarNombrado(n);
  // An option placed right after the inclusion raises instead of silently changing the fragment's
  // last entry.
  FUltimo = TUltimo::Nada;
}

std::vector<TColumna*> TDeclaracion::Ultimas() {
  if (FUltimo != TUltimo::Columnas || FInicioUltima >= FColumnas.size())
    throw std::logic_error("TDeclaracion: column option without a column");
  // Callers receive pointers they can write through, so the cached texts are dropped beforehand.
  // The pointers themselves last only until columns are added or removed.
  Invalidar();
  std::vector<TColumna*> ultimas;
  for (std::size_t i = FInicioUltima; i < std::min(FFinUltima, FColumnas.size()); ++i) ultimas.push_back(&FColumnas[i]);
  return ultimas;
}

TColumna& TDeclaracion::Ultima() {
  const std::vector<TColumna*> ultimas = Ultimas();
  if (ultimas.size() != 1) throw std::logic_error("TDeclaracion: option of a single column on a group");
  return *ultimas.front();
}

TDetalle& TDeclaracion::UltimoDetalle() {
  if (FUltimo != TUltimo::Detalle) throw std::logic_error("TDeclaracion: detail option without a detail");
  return FDetalles.back();
}

TDetalle& TDeclaracion::DetalleDeItem(const TDeclaracion& item) {
  // The detail just added wins even if another one shares its item. Otherwise the item must
  // identify a single detail, and items are matched by address, not by content.
  if (FUltimo == TUltimo::Detalle && FDetalles.back().item == &item) return FDetalles.back();
  TDetalle* hallado = nullptr;
  for (TDetalle& d : FDetalles) {
    if (d.item != &item) continue;
    if (hallado != nullptr) throw std::logic_error("TDeclaracion: more than one detail of " + item.Tabla());
    hallado = &d;
  }
  if (hallado == nullptr) throw std::logic_error("TDeclaracion: no detail of " + item.Tabla());
  return *hallado;
}

TPresencia& TDeclaracion::UltimaPresencia() {
  if (FUltimo == TUltimo::Vinculo) return FVinculos.back().presencia;
  if (FUltimo == TUltimo::Detalle) return FDetalles.back().presencia;
  return Ultima().presencia;
}

void TDeclaracion::MarcarClave() {
  TColumna& c = Ultima();
  // Marking a column twice must not repeat its name in the key list.
  if (c.clave) return;
  c.clave = true;
  // Composite keys are joined with semicolons in the order they are marked, as in "A;B".
  if (!FIdentidad.columnaClave.empty()) FIdentidad.columnaClave += ';';
  FIdentidad.columnaClave += c.nombre;
  // With a composite key this reflects the last column marked, but Clave and SetClave consult it
  // only when the key is a single column.
  FIdentidad.claveEntera = c.tipo == TTipoColumna::Entero;
}

void TDeclaracion::MarcarDescripcion() {
  Ultima();
  FDescripcion = static_cast<int>(FColumnas.size()) - 1;
}

// Ignores ASCII case and returns nullptr for an unknown name. The pointer refers into FColumnas,
// so it does not survive adding or dropping columns.
const TColumna* TDeclaracion::Columna(std::string_view nombre) const {
  for (const TColumna& c : FColumnas)
    if (SameTextAscii(c.nombre, nombre)) return &c;
  return nullptr;
}

std::vector<const TColumna*> TDeclaracion::ColumnasClave() const {
  std::vector<const TColumna*> claves;
  for (const TColumna& c : FColumnas)
    if (c.clave) claves.push_back(&c);
  return claves;
}

std::string TDeclaracion::ListaColumnas(std::string_view alias) const {
  std::string lista;
  for (const TColumna& c : FColumnas) {
    if (!lista.empty()) lista += ", ";
    if (!alias.empty()) lista.append(alias).append(".");
    lista += c.nombre;
  }
  return lista;
}

namespace {

// " WHERE A = :A AND B = :B" over `columnas` (names of `variante` against the
// parameters of their declared names).
std::string Where(const std::vector<const TColumna*>& columnas, int variante) {
  // The column takes its name in the variant but the parameter keeps the declared one: A renamed
  // to B gives "B = :A". Enlazar can therefore bind by declared name whatever the variant.
  std::string where;
  for (const TColumna* c : columnas) {
    if (!c->EstaEn(variante)) continue;
    where += where.empty() ? " WHERE " : " AND ";
    where += c->NombreEn(variante) + " = :" + c->nombre;
  }
  return where;
}

bool Contiene(const std::vector<std::string>& nombres, const std::string& nombre) {
  for (const std::string& n : nombres)
    if (SameTextAscii(n, nombre)) return true;
  return false;
}

}  // namespace

std::string TDeclaracion::TextoInsertar(int variante, const std::vector<std::string>& previas) const {
  variante = Variante(variante);
  std::string cols, vals;
  const auto agregar = [&](const std::string& col, const std::string& val) {
    if (!cols.empty()) {
      cols += ", ";
      vals += ", ";
    }
    cols += col;
    vals += val;
  };
  // `previas` adds columns the declaration does not know, each with a parameter of its own name.
  // Those it does know are skipped, as the loop below would name them a second time. Enlazar walks
  // only declared columns, so the caller must bind the extra parameters.
  for (const std::string& p : previas)
    if (Columna(p) == nullptr) agregar(p, ":" + p);
  for (const TColumna& c : FColumnas) {
    if (c.soloLectura || !c.EstaEn(variante)) continue;
    if (!c.constante.empty())
      agregar(c.NombreEn(variante), c.constante);
    else
      agregar(c.NombreEn(variante), c.mayusculas ? "UPPER(:" + c.nombre + ")" : ":" + c.nombre);
  }
  return "INSERT INTO " + Tabla(variante) + " (" + cols + ") VALUES (" + vals + ")";
}

std::string TDeclaracion::TextoModificar(int variante, const std::vector<std::string>& donde,
                                         const TPortadorDatos* objeto) const {
  variante = Variante(variante);
  std::string sets;
  for (const TColumna& c : FColumnas) {
    // Columns used in the WHERE clause are left out of SET, whether they are the declared key or
    // come from `donde`.
    if (c.soloLectura || c.soloInsertar || c.clave || !c.EstaEn(variante) || Contiene(donde, c.nombre)) continue;
    // Without an object the condition cannot be evaluated, so the shared text built by Sentencias
    // leaves conditional columns out.
    if (c.modificarSi && (objeto == nullptr || !c.modificarSi(*objeto))) continue;
    if (!sets.empty()) sets += ", ";
    sets += c.NombreEn(variante) + (c.constante.empty() ? " = :" + c.nombre : " = " + c.constante);
  }
  std::string where;
  if (donde.empty()) {
    // With no key column there would be no WHERE clause, and the update would reach every row of
    // the table.
    if (ColumnasClave().empty()) throw std::logic_error(FIdentidad.nombre + ": la clase no tiene una tabla con clave");
    where = Where(ColumnasClave(), variante);
  } else {
    for (const std::string& d : donde) where += (where.empty() ? " WHERE " : " AND ") + d + " = :" + d;
  }
  // A record of keys only still updates its row (the count says whether it exists).
  if (sets.empty()) {
    // SET cannot be empty, so the first key column is assigned to itself, as in "SET A = A".
    const std::string& primera = donde.empty() ? ColumnasClave().front()->NombreEn(variante) : donde.front();
    sets = primera + " = " + primera;
  }
  return "UPDATE " + Tabla(variante) + " SET " + sets + where;
}

std::string TDeclaracion::TextoModificarColumnas(int variante, const std::vector<std::string>& columnas) const {
  variante = Variante(variante);
  std::string sets;
  for (const std::string& nombre : columnas) {
    const TColumna* c = Columna(nombre);
    // Unlike TextoModificar, which passes over columns it may not change, this raises, because the
    // caller asked for each one by name.
    if (c == nullptr || c->soloLectura || c->soloInsertar || c->clave || !c->EstaEn(variante))
      throw std::logic_error(FIdentidad.nombre + ": " + nombre + " no es una columna que se modifique");
    if (!sets.empty()) sets += ", ";
    sets += c->NombreEn(variante) + (c->constante.empty() ? " = :" + c->nombre : " = " + c->constante);
  }
  // An empty list would leave "SET" with nothing after it.
  if (sets.empty()) throw std::logic_error(FIdentidad.nombre + ": ninguna columna que modificar");
  if (ColumnasClave().empty()) throw std::logic_error(FIdentidad.nombre + ": la clase no tiene una tabla con clave");
  return "UPDATE " + Tabla(variante) + " SET " + sets + Where(ColumnasClave(), variante);
}

const TDeclaracion::TSentencias& TDeclaracion::Sentencias(int variante) const {
  variante = Variante(variante);
  // This copy keeps the cache and its mutex alive until the call ends, even if Invalidar replaces
  // FCache meanwhile.
  const std::shared_ptr<TCache> cache = FCache;
  // The lock stays held while the texts are built, so each variant is written once. The mutex is
  // not recursive: nothing called from here may come back through Sentencias or the Sql methods,
  // or it would deadlock.
  std::lock_guard<std::mutex> bloqueo(cache->mutex);
  auto it = cache->porVariante.find(variante);
  if (it != cache->porVariante.end()) return it->second;
  TSentencias s;
  const std::string& tabla = Tabla(variante);
  // An insert needs no key, so it is the only text filled in for a table without one.
  s.insertar = TextoInsertar(variante, {});
  if (!ColumnasClave().empty()) {
    const std::string where = Where(ColumnasClave(), variante);
    std::string claves;
    for (const TColumna* c : ColumnasClave())
      if (c->EstaEn(variante)) claves += (claves.empty() ? "" : ", ") + c->NombreEn(variante);
    s.modificar = TextoModificar(variante, {});
    s.consultar = "SELECT * FROM " + tabla + where;
    s.eliminar = "DELETE FROM " + tabla + where;
    s.existe = "SELECT " + claves + " FROM " + tabla + where;
    // Firebird's WITH LOCK holds the selected row until the transaction ends.
    s.bloquear = s.existe + " WITH LOCK";
  }
  return cache->porVariante.emplace(variante, std::move(s)).first->second;
}

namespace {

const std::string& ConClave(const std::string& sql, const TIdentidadObjeto& identidad) {
  if (sql.empty()) throw std::logic_error(identidad.nombre + ": la clase no tiene una tabla con clave");
  return sql;
}

}  // namespace

const std::string& TDeclaracion::SqlInsertar(int variante) const { return Sentencias(variante).insertar; }
const std::string& TDeclaracion::SqlModificar(int variante) const {
  return ConClave(Sentencias(variante).modificar, FIdentidad);
}
std::string TDeclaracion::SqlModificar(const TPortadorDatos& objeto, int variante) const {
  const std::string& comun = SqlModificar(variante);
  // One conditional column that applies to this object is enough to need a text of its own, which
  // is built on each call and not cached. Otherwise the shared text already fits.
  for (const TColumna& c : FColumnas)
    if (c.modificarSi && c.modificarSi(objeto)) return TextoModificar(variante, {}, &objeto);
  return comun;
}
const std::string& TDeclaracion::SqlConsultar(int variante) const {
  return ConClave(Sentencias(variante).consultar, FIdentidad);
}
const std::string& TDeclaracion::SqlEliminar(int variante) const {
  return ConClave(Sentencias(variante).eliminar, FIdentidad);
}
const std::string& TDeclaracion::SqlExiste(int variante) const {
  return ConClave(Sentencias(variante).existe, FIdentidad);
}
const std::string& TDeclaracion::SqlBloquear(int variante) const {
  return ConClave(Sentencias(variante).bloquear, FIdentidad);
}

const std::vector<TField*>& TDeclaracion::Campos(TIBCustomStatement& dataset, std::string_view prefijo,
                                                 int variante) const {
  bool nueva = false;
  // The dataset keeps one table per declaration, variant and prefix, so names are looked up once
  // and not for each row. Entries match FColumnas by position, so columns must not be added or
  // dropped while such a table is in use.
  std::vector<TField*>& campos = dataset.FieldTable(this, variante, prefijo, nueva);
  if (nueva) {
    campos.assign(FColumnas.size(), nullptr);
    std::string nombre(prefijo);
    for (std::size_t i = 0; i < FColumnas.size(); ++i) {
      const TColumna& c = FColumnas[i];
      if (c.soloEscritura || !c.EstaEn(variante)) continue;
      if (!c.alias.empty()) {
        nombre.resize(prefijo.size());
        // The alias is tried before the column name, both behind the prefix: with prefix "P_",
        // alias X and name Y, it looks for P_X and then P_Y.
        campos[i] = dataset.FindField(nombre += c.alias);
      }
      nombre.resize(prefijo.size());
      nombre += c.NombreEn(variante);
      if (campos[i] == nullptr) campos[i] = dataset.FindField(nombre);
    }
  }
  return campos;
}

void TDeclaracion::Leer(TPortadorDatos& objeto, TIBCustomStatement& dataset, std::string_view prefijo,
                        int variante) const {
  LeerFila(objeto, dataset, prefijo, variante, false);
}

// Columns missing from the row are skipped even when they are required, so the object keeps the
// values it had for them.
void TDeclaracion::LeerPresentes(TPortadorDatos& objeto, TIBCustomStatement& dataset, int variante) const {
  LeerFila(objeto, dataset, {}, variante, true);
}

void TDeclaracion::LeerFila(TPortadorDatos& objeto, TIBCustomStatement& dataset, std::string_view prefijo,
                            int variante, bool presentes) const {
  variante = Variante(variante);
  const std::vector<TField*>& campos = Campos(dataset, prefijo, variante);
  for (std::size_t i = 0; i < FColumnas.size(); ++i) {
    const TColumna& c = FColumnas[i];
    if (c.soloEscritura || !c.EstaEn(variante)) continue;
    TField* campo = campos[i];
    if (campo == nullptr) {
      if (presentes) continue;
      // The two ways of tolerating an absent field differ: nuloSiAusente resets the object's value
      // to NULL, while opcional leaves it untouched.
      if (c.nuloSiAusente) {
        c.leer(objeto, TValorCampo());
        continue;
      }
      if (c.opcional) continue;
      dataset.FieldByName(std::string(prefijo) + c.NombreEn(variante));  // raises naming the column
    }
    // A value that does not convert is noted on the object and the remaining columns are still
    // read; any other exception ends the read.
    try {
      c.leer(objeto, LeerCampo(*campo, c.tipo));
    } catch (const EConvertError& e) {
      objeto.MarcarErrorLectura(FIdentidad.nombre + " " + c.nombre + ": " + e.what());
    }
  }
}

std::optional<std::uint64_t> TDeclaracion::ColumnasNulas(TIBCustomStatement& dataset) const {
  // The mask has one bit per column, so a longer declaration cannot use it. An empty result tells
  // the caller to read the row in the normal way.
  if (FColumnas.size() > 64) return std::nullopt;
  const int variante = Variante(kVariantePrincipal);
  const std::vector<TField*>& campos = Campos(dataset, {}, variante);
  std::uint64_t nulas = 0;
  for (std::size_t i = 0; i < FColumnas.size(); ++i) {
    const TColumna& c = FColumnas[i];
    if (c.soloEscritura || !c.EstaEn(variante)) continue;
    if (const TField* campo = campos[i]) {
      // A single value that is not NULL is enough to rule out the shortcut.
      if (!campo->IsNull()) return std::nullopt;
    } else if (!c.nuloSiAusente) {
      if (!c.opcional) return std::nullopt;
      continue;
    }
    // Bits follow the column's position: if columns 0 and 2 are NULL and column 1 is optional and
    // absent, the mask is 5.
    nulas |= std::uint64_t{1} << i;
  }
  return nulas;
}

void TDeclaracion::LeerNulos(TPortadorDatos& objeto, std::uint64_t columnas) const {
  // Gives the object what LeerFila would for such a row, without touching the dataset. The mask
  // must come from ColumnasNulas on the same columns, because the bits are positions and a shift
  // of 64 or more is undefined.
  for (std::size_t i = 0; i < FColumnas.size(); ++i)
    if (columnas & (std::uint64_t{1} << i)) FColumnas[i].leer(objeto, TValorCampo());
}

bool TDeclaracion::TieneColumnas(TIBCustomStatement& dataset, int variante) const {
  variante = Variante(variante);
  for (const TColumna& c : FColumnas) {
    // Skips the columns whose absence LeerFila tolerates, so true means that an unprefixed read of
    // this variant will not raise for a missing field.
    if (c.soloEscritura || c.opcional || c.nuloSiAusente || !c.EstaEn(variante)) continue;
    if (dataset.FindField(c.NombreEn(variante)) == nullptr &&
        (c.alias.empty() || dataset.FindField(c.alias) == nullptr))
      return false;
  }
  return true;
}

namespace {

// What a kind stores as NULL (a blank code, an integer code of 0 or less, no
// bytes, a date of day 0) is NULL whichever writer gave it.
TValorCampo NuloSiVacio(TValorCampo v, TTipoColumna tipo) {
  // The type actually held decides which rule applies: a text "  " for a Codigo or an integer 0
  // for a CodigoEntero becomes NULL. Any other pairing passes through unchanged.
  if (const auto* texto = std::get_if<std::string>(&v)) {
    if (tipo == TTipoColumna::Codigo || tipo == TTipoColumna::Blob)
      return declaracion_detail::TextoAValor(*texto, tipo);
  } else if (const auto* entero = std::get_if<std::int64_t>(&v)) {
    if (tipo == TTipoColumna::CodigoEntero) return declaracion_detail::EnteroAValor(*entero, tipo);
  } else if (const auto* doble = std::get_if<double>(&v)) {
    if (tipo == TTipoColumna::FechaHora || tipo == TTipoColumna::Fecha) return declaracion_detail::DobleAValor(*doble, tipo);
  }
  return v;
}

}  // namespace

void declaracion_detail::EnlazarColumna(TIBCustomStatement& statement, const TColumna& columna, TValorCampo valor,
                                        std::string_view parametro) {
  // An empty `parametro` means the parameter carries the column's declared name.
  EnlazarCampo(statement.ParamByName(parametro.empty() ? std::string_view(columna.nombre) : parametro),
               NuloSiVacio(std::move(valor), columna.tipo), columna.tipo);
}

void TDeclaracion::Enlazar(const TPortadorDatos& objeto, TIBCustomStatement& statement, bool insertar) const {
  for (const TColumna& c : FColumnas) {
    // A read-only key is still bound, because the WHERE clause needs it, whereas a constant is
    // already written into the text and has no parameter.
    if ((c.soloLectura && !c.clave) || !c.constante.empty()) continue;
    TParam* p = statement.FindParam(c.nombre);
    // Parameters the statement lacks are passed over, which lets the same loop serve inserts,
    // updates and statements that carry only the key.
    if (p == nullptr) continue;
    const auto& escribir = insertar && c.escribirAlInsertar ? c.escribirAlInsertar : c.escribir;
    EnlazarCampo(*p, NuloSiVacio(escribir(objeto), c.tipo), c.tipo);
  }
}

std::vector<TValorSQL> TDeclaracion::ValoresClave(const TPortadorDatos& objeto) const {
  std::vector<TValorSQL> valores;
  // Values follow the order in which the key columns are declared, the order ColumnasClave also
  // gives, so both can be paired by position.
  for (const TColumna* c : ColumnasClave()) valores.push_back({c->escribir(objeto), c->tipo});
  return valores;
}

TVariant TDeclaracion::Clave(const TPortadorDatos& objeto) const {
  const std::vector<const TColumna*> claves = ColumnasClave();
  // A composite or missing key has no single value to give, so the result is an empty variant;
  // ValoresClave covers composite keys.
  if (claves.size() != 1) return {};
  const TValorCampo v = claves[0]->escribir(objeto);
  if (FIdentidad.claveEntera) return TVariant(EnteroDeValor(v));
  return TVariant(TextoDeValor(v));
}

void TDeclaracion::SetClave(TPortadorDatos& objeto, const TVariant& valor) const {
  const std::vector<const TColumna*> claves = ColumnasClave();
  if (claves.size() != 1) return;
  if (FIdentidad.claveEntera)
    claves[0]->leer(objeto, valor.IsNull() || valor.IsUnassigned() ? TValorCampo() : TValorCampo(valor.AsInt64()));
  else
    claves[0]->leer(objeto, valor.AsString());
}

std::string TDeclaracion::Descripcion(const TPortadorDatos& objeto) const {
  if (FDescripcion < 0) return {};
  // `escribir` is the function that takes a column's value out of the object, so the description
  // comes from memory and needs no query.
  return TextoDeValor(FColumnas[static_cast<std::size_t>(FDescripcion)].escribir(objeto));
}
