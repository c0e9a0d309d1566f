/*
 * Loads and stores the files attached to an owner, one table row per file. The base class builds
 * the SQL and keeps the list with its loaded and changed marks; the derived classes supply only
 * the key columns, their binding and their values. Saving rewrites the owner's rows as a whole:
 * delete, then insert the list. A page of owners can be read together, either along a walk shared
 * with the main read or in queries sliced by key, and its rows are then dealt out to the sets they
 * belong to.
 */
#include "business/core/ficheros.h"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <variant>

#include "business/core/objeto_gestion.h"
#include "business/core/pagina_claves.h"
#include "business/core/recorrido_tramos.h"

namespace {

// "A, B, " for the columns A and B.
std::string Lista(const std::vector<std::string>& columnas) {
  std::string texto;
  for (const std::string& c : columnas) texto += c + ", ";
  return texto;
}

}  // namespace

void TFicheroAdjunto::LeerDeDataSet(TIBCustomStatement& dataset) {
  if (TField* f = dataset.FindField("DESCRIPCION")) FDescripcion = f->AsString();
  if (TField* f = dataset.FindField("PATH")) FPath = f->AsString();
  if (TField* f = dataset.FindField("DOCUMENTO")) {
    if (f->IsNull())
      FContenido.reset();
    else
      FContenido = f->AsBytes();
  }
  if (TField* f = dataset.FindField("FECHA")) FFecha = f->AsDateTime();
}

TConjuntoFicherosAdjuntos::~TConjuntoFicherosAdjuntos() { Limpiar(); }

TFicheroAdjunto& TConjuntoFicherosAdjuntos::Agregar(std::unique_ptr<TFicheroAdjunto> fichero) {
  if (!fichero) throw std::invalid_argument("TConjuntoFicherosAdjuntos::Agregar: fichero vacío");
  FFicheros.push_back(std::move(fichero));
  FCambiado = true;
  // Each file has its own allocation, so this reference survives growth of the list and ends only
  // when the file is removed.
  return *FFicheros.back();
}

int TConjuntoFicherosAdjuntos::Limpiar() {
  const int n = GetCount();
  FFicheros.clear();
  // Emptying a list that is already empty is no change, so it does not cause a rewrite.
  if (n > 0) FCambiado = true;
  return n;
}

void TConjuntoFicherosAdjuntos::CopiarDe(const TConjuntoFicherosAdjuntos& origen) {
  // Without this check, clearing the list would destroy the files about to be copied.
  if (&origen == this) return;
  FFicheros.clear();
  // The files are copied one by one, so later edits on either side stay separate; this set keeps
  // its own table and key.
  for (const auto& fichero : origen.FFicheros) FFicheros.push_back(std::make_unique<TFicheroAdjunto>(*fichero));
  FCargado = origen.FCargado;
  FCambiado = origen.FCambiado;
}

// For a document's key and the alias "F." the result is "WHERE F.TIPO_=:TIPO_ AND F.SERIE_=:SERIE_
// AND F.NUMERO_=:NUMERO_".
std::string TConjuntoFicherosAdjuntos::WhereClave(const std::string& alias) const {
  std::string where;
  for (const ColumnaClave& c : ColumnasClave()) {
    where += where.empty() ? "WHERE " : " AND ";
    where += alias + c.columna + "=:" + c.parametro;
  }
  return where;
}

void TConjuntoFicherosAdjuntos::Guardar(TIBSQL& sql) {
  // Both lists keep their trailing comma because the fixed file columns follow them. They must
  // grow in step, or values would land in the wrong columns.
  std::string columnas, valores;
  for (const ColumnaClave& c : ColumnasClave()) {
    columnas += c.columna + ",";
    valores += ":" + c.parametro + ",";
  }
  for (const auto& fichero : FFicheros) {
    sql.Close();
    sql.SQL().Clear();
    sql.SQL().Add("INSERT INTO " + FTabla + " (" + columnas + "DESCRIPCION,PATH,DOCUMENTO,FECHA)");
    sql.SQL().Add("VALUES (" + valores + ":DESCRIPCION,:PATH,:DOCUMENTO,:FECHA)");
    EnlazarClave(sql);
    sql.ParamByName("DESCRIPCION").SetAsString(fichero->GetDescripcion());
    sql.ParamByName("PATH").SetAsString(fichero->GetPath());
    if (fichero->TieneContenido())
      sql.ParamByName("DOCUMENTO").SetAsBlob(*fichero->GetContenido());
    else
      sql.ParamByName("DOCUMENTO").Clear();
    sql.ParamByName("FECHA").SetAsDateTime(fichero->GetFecha());
    sql.ExecQuery();
  }
  sql.Close();
  // Reached only once every insert has succeeded; a database error leaves both marks as they were.
  FCargado = true;
  FCambiado = false;
}

void TConjuntoFicherosAdjuntos::Eliminar(TIBSQL& sql) {
  sql.Close();
  sql.SQL().Clear();
  // DELETE names the table without an alias, hence the empty prefix. The list and its marks are
  // untouched, so Guardar can write the same files afterwards.
  sql.SQL().Add("DELETE FROM " + FTabla + " " + WhereClave(""));
  EnlazarClave(sql);
  sql.ExecQuery();
  sql.Close();
}

void TConjuntoFicherosAdjuntos::GuardarCambios(TIBSQL& sql) {
  // A set that was never loaded does not know which rows are stored, and rewriting from it would
  // delete files it has not seen.
  if (!FCargado || !FCambiado) return;
  // Deletion must come first: it goes by the owner's key alone and would also remove rows just
  // inserted.
  Eliminar(sql);
  Guardar(sql);
}

int TConjuntoFicherosAdjuntos::Cargar(TIBQuery& query) {
  Limpiar();
  query.Close();
  query.SQL().Clear();
  query.SQL().Add("SELECT PATH,DESCRIPCION, DOCUMENTO, FECHA FROM " + FTabla + " F");
  query.SQL().Add(WhereClave("F."));
  EnlazarClave(query);
  query.Open();
  for (; !query.Eof(); query.Next()) {
    auto fichero = std::make_unique<TFicheroAdjunto>();
    fichero->LeerDeDataSet(query);
    FFicheros.push_back(std::move(fichero));
  }
  query.Close();
  FCargado = true;
  // Limpiar may have set this mark at the start, though the list now matches the table.
  FCambiado = false;
  return GetCount();
}

namespace {

// How a page of attachment sets keyed by `columnas` (aliased "F.") with the
// values `claves` walks the read's statement whose key columns are `delRecorrido`:
// the walk's columns in its order, their names in the rows, and the condition
// on the sets' one column more ("WHERE F.TIPO_ = 26 AND"). Null where the sets'
// key does not hold the walk's columns, or its other column has more than one
// value or one of no integer.
struct TRecorridoFicheros {
  std::vector<std::string> columnas, campos;
  std::string conector = "WHERE";
};
std::optional<TRecorridoFicheros> RecorridoFicheros(const std::vector<std::string>& columnas,
                                                    const std::vector<std::vector<TValorSQL>>& claves,
                                                    const std::vector<std::string>& delRecorrido) {
  // With no walk columns given, or as many as the key has, the key's own columns are used;
  // substr(2) drops the alias, turning "F.NUMERO_" into "NUMERO_".
  if (delRecorrido.empty() || delRecorrido.size() == columnas.size()) {
    TRecorridoFicheros r{columnas, {}};
    for (const std::string& c : columnas) r.campos.push_back(c.substr(2));
    return r;
  }
  if (delRecorrido.size() + 1 != columnas.size()) return std::nullopt;
  TRecorridoFicheros r;
  std::vector<bool> tomada(columnas.size(), false);
  // Columns are taken in the walk's order, not the key's. For a walk over SERIE_ and NUMERO_, the
  // key TIPO_, SERIE_, NUMERO_ leaves TIPO_ untaken at index 0.
  for (const std::string& nombre : delRecorrido) {
    const auto i = std::find(columnas.begin(), columnas.end(), "F." + nombre);
    if (i == columnas.end()) return std::nullopt;
    tomada[static_cast<std::size_t>(i - columnas.begin())] = true;
    r.columnas.push_back(*i);
    r.campos.push_back(nombre);
  }
  // One column is left over as long as the walk names none twice. `claves` must not be empty for
  // front(), which CargarPagina ensures by returning early.
  const std::size_t otra = static_cast<std::size_t>(std::find(tomada.begin(), tomada.end(), false) - tomada.begin());
  const std::int64_t* valor = std::get_if<std::int64_t>(&claves.front()[otra].valor);
  if (valor == nullptr) return std::nullopt;
  // The condition carries a single constant for the whole page, so one differing key rules the
  // walk out.
  for (const std::vector<TValorSQL>& clave : claves) {
    const std::int64_t* v = std::get_if<std::int64_t>(&clave[otra].valor);
    if (v == nullptr || *v != *valor) return std::nullopt;
  }
  r.conector = "WHERE " + columnas[otra] + " = " + std::to_string(*valor) + " AND";
  return r;
}

}  // namespace

void TConjuntoFicherosAdjuntos::CargarPagina(TIBQuery& query, std::span<TConjuntoFicherosAdjuntos* const> conjuntos,
                                             TRecorridoTramos* recorrido,
                                             const std::vector<std::string>& columnasRecorrido) {
  if (conjuntos.empty()) return;
  // The first set supplies the table and key columns for the whole page, so all sets must share
  // them.
  const TConjuntoFicherosAdjuntos& primero = *conjuntos.front();
  std::vector<std::string> columnas;
  for (const ColumnaClave& c : primero.ColumnasClave()) columnas.push_back("F." + c.columna);
  std::vector<std::vector<TValorSQL>> claves;
  for (TConjuntoFicherosAdjuntos* c : conjuntos) {
    c->Limpiar();
    // Keys are added in the order of `conjuntos`, so an owner index given back by `pagina` is also
    // the index of its set.
    claves.push_back(c->ValoresClave());
  }
  // Must run before `claves` is moved into `pagina` on the next statement.
  const std::optional<TRecorridoFicheros> recorre =
      recorrido != nullptr ? RecorridoFicheros(columnas, claves, columnasRecorrido) : std::nullopt;
  const TPaginaClaves pagina(columnas, std::move(claves));
  // Sets may share an owner: each takes the owner's files.
  const auto leer = [&](TIBCustomStatement& fila) {
    for (const int i : pagina.Duenos(fila)) {
      auto fichero = std::make_unique<TFicheroAdjunto>();
      fichero->LeerDeDataSet(fila);
      conjuntos[static_cast<std::size_t>(i)]->FFicheros.push_back(std::move(fichero));
    }
  };
  const std::string cabeza =
      "SELECT " + Lista(columnas) + "PATH, DESCRIPCION, DOCUMENTO, FECHA FROM " + primero.FTabla + " F";
  // When the walk cannot be used, the page is read by its keys instead, and both paths hand their
  // rows to `leer`.
  if (recorre) {
    recorrido->Filas(query, recorre->columnas, recorre->campos, cabeza, recorre->conector,
                     TRecorridoTramos::Orden(recorre->columnas), leer);
  } else {
    for (const TConsulta& consulta : pagina.Consultas(cabeza, "WHERE", "")) {
      consulta.Abrir(query);
      for (; !query.Eof(); query.Next()) leer(query);
      query.Close();
    }
  }
  // Sets that received no rows are marked too: they are known to be empty, so files added later
  // will be saved by GuardarCambios.
  for (TConjuntoFicherosAdjuntos* c : conjuntos) {
    c->FCargado = true;
    c->FCambiado = false;
  }
}

TConjuntoFicherosObjeto::TConjuntoFicherosObjeto(const TObjetoGestion& propietario, std::string tabla,
                                                 std::string columnaClave)
    : TConjuntoFicherosAdjuntos(std::move(tabla)),
      FPropietario(propietario),
      FColumnaClave(std::move(columnaClave)) {}

std::vector<TConjuntoFicherosAdjuntos::ColumnaClave> TConjuntoFicherosObjeto::ColumnasClave() const {
  // The parameter name is fixed whatever the column is called, so EnlazarClave can bind it without
  // knowing the column.
  return {{FColumnaClave, "KEYVALUE"}};
}

void TConjuntoFicherosObjeto::EnlazarClave(TIBCustomStatement& statement) const {
  // The code is read at each call, so a key assigned after the set was created is the one bound. A
  // code of no handled type is bound as NULL, which an equality condition never matches.
  const TVariant codigo = FPropietario.GetCodigo();
  TParam& p = statement.ParamByName("KEYVALUE");
  if (codigo.IsInteger())
    p.SetAsInt64(codigo.AsInt64());
  else if (codigo.IsDouble())
    p.SetAsDouble(codigo.AsDouble());
  else if (codigo.IsText())
    p.SetAsString(codigo.AsString());
  else
    p.Clear();
}

std::vector<TValorSQL> TConjuntoFicherosObjeto::ValoresClave() const {
  const TVariant codigo = FPropietario.GetCodigo();
  if (codigo.IsInteger()) return {TValorSQL::Entero(codigo.AsInt64())};
  return {TValorSQL::Texto(codigo.AsString())};
}

TConjuntoFicherosDocumento::TConjuntoFicherosDocumento(std::function<TClaveDocumento()> clave, std::string tabla)
    : TConjuntoFicherosAdjuntos(std::move(tabla)), FClave(std::move(clave)) {}

std::vector<TConjuntoFicherosAdjuntos::ColumnaClave> TConjuntoFicherosDocumento::ColumnasClave() const {
  return {{"TIPO_", "TIPO_"}, {"SERIE_", "SERIE_"}, {"NUMERO_", "NUMERO_"}};
}

void TConjuntoFicherosDocumento::EnlazarClave(TIBCustomStatement& statement) const {
  // One call yields all three parts, so they belong to the same moment.
  const TClaveDocumento clave = FClave();
  statement.ParamByName("TIPO_").SetAsInteger(clave.tipo);
  statement.ParamByName("SERIE_").SetAsInteger(clave.serie);
  statement.ParamByName("NUMERO_").SetAsInteger(clave.numero);
}

std::vector<TValorSQL> TConjuntoFicherosDocumento::ValoresClave() const {
  const TClaveDocumento clave = FClave();
  // Values pair with ColumnasClave by position, so both lists must keep the same order.
  return {TValorSQL::Entero(clave.tipo), TValorSQL::Entero(clave.serie), TValorSQL::Entero(clave.numero)};
}
