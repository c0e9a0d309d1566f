// The one declaration of a class that holds a row (declaracion of a business
// object, a document header or a document line): its identity (display name,
// entity code, code length, table and key), its columns, each with its stored
// kind, its options and, where the record travels to the clients, its JSON key
// and kind, and the lists of rows it owns. Reading a row, the SELECT list, the
// INSERT, UPDATE, DELETE, existence and lock statements with their bound values,
// the key, the description and the JSON mapping (json/registro_json.h) all derive
// from it. The defaults of a record are those of its value type.
//
//   const TRegistro<TDepartamento>& TDepartamento::Declaracion() {
//     using D = TDatosDepartamento;
//     static const auto d = TRegistro<TDepartamento>({.nombre = "Departamento",
//                                                     .codigoEntidad = "DPTO",
//                                                     .longitudCodigo = 4}, "DEPARTAMENTO")
//         .Clave("DEPARTAMENTO_", &D::Departamento)
//         .Texto("DESCRIPCION", &D::Descripcion).Descripcion()
//         .Texto("OBSERVACIONES", &D::Observaciones);
//     return d;
//   }
//
// A member is named by a pointer to a member of the class's value type or of the
// class itself, or by a callable returning a reference to the value, called with
// the object both const and not (for values of embedded objects), or, for a
// member of a holder made on first write (core/aparte.h), by Aparte(holder, member).
//
// What documents add, all in declaration order:
//   - fragments: a base class declares its columns once (TRegistro<B>::Fragmento(),
//     no table) and each kind begins with them (.Incluir(B::Columnas()));
//   - table variants: one declaration over several tables, chosen in code by an
//     enumeration (TRegistro<T>(identidad, {{TLado::Venta, "LINEASALIDA"}, …})); a
//     column says where it is present (.Solo(v…)) and its name where it differs
//     (.Como(v, "FACTORC"), still bound as the parameter of its declared name);
//     a key column absent from a variant is no part of that variant's key;
//   - repeated groups: .Grupo("BASE", 1, 3, &D::Bases) maps BASE1…BASE3 to a
//     std::array, each element a column (and a JSON key) of its own;
//   - details (conjunto_detalle.h): lists of rows the record owns (.Detalle, stored
//     in the owner's variant of the item's tables or in one of them, .EnVariante),
//     the rows an item holds (.Hijas) and the rows of other tables that name an
//     item by its key (.Vinculadas);
//   - named objects: the objects a record names by their codes (a header's
//     series, warehouse, seller…: .Nombra), which a page of records reads
//     together, one kind at a time (pagina_objetos.h).
// Options (.Opcional(), .Json(…), .Solo(…) …) apply to the last column, group,
// detail or link declared. Statements are built once per variant and kept; no
// table or column name ever comes from data.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "business/core/aparte.h"
#include "business/core/consulta.h"
#include "business/core/portador_datos.h"
#include "business/core/tipo_json.h"
#include "platform/db/valor_campo.h"
#include "platform/rtl/variant.h"

class TIBCustomStatement;
class TIBQuery;
class TConjuntoDetalleBase;
class TPaginaObjetos;
class TDeclaracion;
template <class T>
class TConjuntoDetalle;
struct TCacheDetalle;

// The variant of a declaration that names no other: its first table.
inline constexpr int kVariantePrincipal = -1;

// The identity of a class of business objects.
struct TIdentidadObjeto {
  std::string nombre{};         // display name ("Departamento")
  std::string codigoEntidad{};  // short entity code ("DPTO")
  std::uint16_t longitudCodigo = 0;  // maximum length of a text key
  // Filled from the declaration: the principal table, the key column(s) joined
  // by ";" ("ENTIDAD;SUCURSAL") and whether the key is an integer allocated as
  // the first free number.
  std::string tabla{};
  std::string columnaClave{};
  bool claveEntera = false;
};

// One table of a declaration, chosen by a value of the kind's enumeration.
struct TVarianteTabla {
  template <class E>
    requires std::is_enum_v<E>
  TVarianteTabla(E variante, std::string nombre) : valor(static_cast<int>(variante)), tabla(std::move(nombre)) {}
  int valor;
  std::string tabla;
};

// Where a column or a linked table is present, and its name where it differs.
struct TPresencia {
  std::vector<int> solo;                          // the variants it is in; empty: all
  std::vector<std::pair<int, std::string>> como;  // its name in a variant

  bool EstaEn(int variante) const;
  const std::string& NombreEn(int variante, const std::string& nombre) const;
};

struct TColumna {
  std::string nombre;  // the declared name: its parameter, and its column unless Como says otherwise
  TTipoColumna tipo = TTipoColumna::Texto;
  bool clave = false;
  bool opcional = false;      // read only when the dataset has it (older schemas)
  bool soloLectura = false;   // read, never written
  bool soloInsertar = false;  // written by the INSERT, never updated
  bool mayusculas = false;    // the INSERT stores the value upper-cased (UPPER(:col))
  std::string alias;          // read from this result column when the dataset has it
  bool soloEscritura = false;  // written, never read (a name the row holds for another object)
  bool nuloSiAusente = false;  // a dataset without the column reads as NULL
  std::string constante;       // an SQL literal written instead of a parameter; never read
  TPresencia presencia;
  std::string claveJSON;
  TTipoValorJSON tipoJSON = TTipoValorJSON::Ninguno;
  std::string claveEntrada;  // the incoming JSON key, where the clients send another
  // The values its incoming key may hold, both included: the member's range for
  // an integer member, narrower where an option says so (Porcentaje, NoNegativo);
  // none: the kind's own bound (json/registro_json.h).
  struct TLimites {
    double minimo;
    double maximo;
  };
  std::optional<TLimites> limites;
  // The most characters its incoming text may have (a code without an existence
  // check, which the column could not store); 0: any.
  std::size_t largo = 0;
  std::string sufijoGrupo;   // "1", "2"… for a column of a repeated group
  std::function<void(TPortadorDatos&, const TValorCampo&)> leer;
  std::function<TValorCampo(const TPortadorDatos&)> escribir;
  // The value the INSERT binds, where it differs from the UPDATE's (escribir).
  std::function<TValorCampo(const TPortadorDatos&)> escribirAlInsertar;
  // Where set, the object's UPDATE writes the column only while it holds.
  std::function<bool(const TPortadorDatos&)> modificarSi;

  bool EstaEn(int variante) const { return presencia.EstaEn(variante); }
  // Its column in `variante`.
  const std::string& NombreEn(int variante) const { return presencia.NombreEn(variante, nombre); }
  // The incoming JSON key: claveEntrada, else claveJSON.
  const std::string& ClaveEntradaJSON() const { return claveEntrada.empty() ? claveJSON : claveEntrada; }
};

// Rows of another table that name an item of a detail by its key (references
// between lines): never written by the item; moved when its number changes and
// deleted with it.
struct TVinculo {
  std::string tabla;
  // The columns holding the item's key: its owner's key columns, then its position.
  std::vector<std::string> columnas;
  std::string condicion;  // a fixed SQL fragment ("ES_REF = 'S'"); empty for none
  TPresencia presencia;   // its table per variant
};

// How a detail list is written.
enum class TGuardadoDetalle : std::uint8_t {
  // Items numbered 0…n-1 in list order; stored rows updated at their number,
  // the rest inserted, the rows numbered n and above deleted (document lines).
  PorPosicion,
  // The owner's rows deleted and the list inserted, numbered from 1 (or the
  // detail's first number) when it numbers by position.
  BorrarEInsertar,
  // Rows kept by the item's own key: the others deleted, each updated or inserted.
  EnSitio,
  // Written by the owner's own hooks, which key the rows otherwise (a ticket's
  // lines over its three places): read as declared; the generic save, insert
  // and delete pass it by.
  Aparte,
};

// One row of a detail's own load (TLecturaDetalle::leer).
struct TFilaDetalle {
  TPortadorDatos* dueno;  // the owner being loaded; null for lists of no owner record
  TPortadorDatos& item;   // the item the row feeds
  TIBCustomStatement& fila;
  int variante;
  bool primera;  // the item's first row; the further rows of its position are joined child rows
};

// A detail's own load (TRegistroBase::LecturaDetalle), in place of "SELECT *" of
// the item's table read by the item's declaration: a statement that joins the
// item's table with others and a reader of its rows. The generic loads keep
// their form (one statement per slice of owners' keys, TPaginaClaves) and add to
// `select` the owners' keys and the ORDER BY, the key columns named under
// `alias`. Rows of one position feed one item (the reader sees the first with
// `primera`); the item's child rows are the reader's (its joins), not read by
// statements of their own, except the child details that declare a load of their
// own (a LecturaDetalle of the item's declaration): each of those is read by one
// statement per slice of owners, its reader given the item as the owner, rows of
// one child (its position, else its HijasPor column) feeding it, and only when
// some owner has items; its `terminar` runs once per item. The item's `terminar`
// runs after them.
struct TLecturaDetalle {
  std::string select;  // up to its WHERE
  std::vector<std::pair<int, std::string>> selectEn;  // the select in a variant where it differs
  std::string alias;   // the item's table in `select`
  std::string orden;   // what the ORDER BY takes after the owners' key; empty: the position
  // What the ORDER BY of a read of many owners takes after their key in place
  // of `orden` (and of a child's owning item): its item's rows together in the
  // order of the table's key alone, which the key's index gives without sorting
  // the joined rows; the reader orders what `orden` ordered. Empty: `orden`.
  std::string ordenVarios;
  std::function<void(const TFilaDetalle&)> leer;
  // Per owner, once its items are read (what the owner derives from them); for
  // the load of one owner, true keeps the statement open on its last row.
  std::function<bool(TPortadorDatos& dueno)> terminar;
  // The item's child rows are read by statements of their own, as a load of
  // the item's table reads them, not joined by `select` (HijasAparte).
  bool hijasAparte = false;
  // Whether a row continues the owner's last item, fed to it as a further row,
  // rather than starting one (Continua): with it, rows of one position are no
  // longer joined by their position alone.
  std::function<bool(TPortadorDatos* dueno, TPortadorDatos& ultimo, TIBCustomStatement& fila)> continua;

  // The select of the owner's variant `variante` (its items' tables).
  const std::string& Select(int variante) const {
    for (const auto& [v, texto] : selectEn)
      if (v == variante) return texto;
    return select;
  }
};

// A list of rows that a record owns (conjunto_detalle.h).
struct TDetalle {
  // The item's columns that hold the owner's key, in the order of the owner's
  // key. Empty for the rows an item holds (Hijas): the item's own key as its
  // detail names it (the owner's columns, then its position).
  std::vector<std::string> propietario;
  std::string posicion;  // the item's position column; empty when it has none
  std::string orden;     // ORDER BY of a load; empty: the position, else the item's key
  // Which rows of a table shared with others are the detail's own (a formula's
  // product lines beside its steps' lines, an intrastat row of either side): the
  // fixed SQL fragment they meet, in terms of the item's columns ("TIPO_ <> 0"),
  // added to every load, delete and move of them (an own load's joins name the
  // item's columns under its alias); empty for none. An insert writes what the
  // item holds.
  std::string condicion;
  TPresencia presencia;  // the owner's variants the rows an item holds are in
  // The variant of the item's declaration its rows are stored in, whatever the
  // owner's (a document that stores each line on both sides declares one detail
  // per side over one list); none: the owner's.
  std::optional<int> variante;
  TGuardadoDetalle guardado = TGuardadoDetalle::PorPosicion;
  // The number of the first item where it numbers by position, if not the
  // form's own (0 by position, 1 by delete and insert).
  std::optional<int> primera;
  // Its rows complete the items an earlier detail over the same list loaded
  // (Completa): the list is not emptied, and a row feeds the item stored at
  // its position (a position no item holds makes a new item); with its own
  // load only.
  bool completa = false;
  // The item's integer column its child rows (Hijas) name it by where it is
  // not its position (a step's process code, a raw material's NUM_LIN, whose
  // value rows an own read joins); empty: the position.
  std::string claveHijas;
  std::string claveJSON;  // the JSON array of its items; empty where it does not travel
  const TDeclaracion* item = nullptr;
  std::function<TConjuntoDetalleBase&(TPortadorDatos&)> lista;
  std::function<const TConjuntoDetalleBase&(const TPortadorDatos&)> listaConst;
  std::shared_ptr<TCacheDetalle> cache;  // its statements, built on first use
  std::shared_ptr<const TLecturaDetalle> lectura;  // its own load; null: the item's table read by its declaration

  // The variant its items are stored in for an owner in `delDueno`.
  int VarianteItems(int delDueno) const { return variante.value_or(delDueno); }
};

// An object a record names by its code (pagina_objetos.h): asked for to a
// page, and loaded from it or, without one, by its own Consultar.
struct TNombrado {
  std::function<void(TPaginaObjetos&, TPortadorDatos&)> pedir;
  std::function<void(TPaginaObjetos*, TPortadorDatos&, TIBQuery&)> cargar;
};

class TDeclaracion {
 public:
  const TIdentidadObjeto& Identidad() const { return FIdentidad; }
  // The principal table (the first variant's).
  const std::string& Tabla() const { return FIdentidad.tabla; }
  // The table of `variante`; std::logic_error for a variant it does not declare.
  // A declaration of one table answers it for every variant (a child row of an
  // owner with variants that keeps one table).
  const std::string& Tabla(int variante) const;
  // kVariantePrincipal as the first variant's value; other values as they are
  // (0 for a declaration of one table).
  int Variante(int variante) const;
  const std::vector<TColumna>& Columnas() const { return FColumnas; }
  // Null when no column has that name (compared without regard to case).
  const TColumna* Columna(std::string_view nombre) const;
  // The key columns, in declaration order.
  std::vector<const TColumna*> ColumnasClave() const;
  const std::vector<TDetalle>& Detalles() const { return FDetalles; }
  const std::vector<TVinculo>& Vinculos() const { return FVinculos; }
  const std::vector<TNombrado>& Nombrados() const { return FNombrados; }

  // "A, B, C" over every column (read-only ones included), each prefixed with
  // `alias` and a dot when one is given.
  std::string ListaColumnas(std::string_view alias = {}) const;
  // The statements of a variant, built on first use and kept. Consultar selects
  // the whole row ("SELECT * …") so that optional columns read where they exist;
  // Bloquear selects the key WITH LOCK.
  const std::string& SqlInsertar(int variante = kVariantePrincipal) const;
  const std::string& SqlModificar(int variante = kVariantePrincipal) const;
  // The UPDATE of `objeto`: SqlModificar with the conditional columns (ModificarSi)
  // whose condition holds for it.
  std::string SqlModificar(const TPortadorDatos& objeto, int variante = kVariantePrincipal) const;
  const std::string& SqlConsultar(int variante = kVariantePrincipal) const;
  const std::string& SqlEliminar(int variante = kVariantePrincipal) const;
  const std::string& SqlExiste(int variante = kVariantePrincipal) const;
  const std::string& SqlBloquear(int variante = kVariantePrincipal) const;
  // The INSERT with `previas` (columns the record does not declare, bound as
  // parameters of their names) before the declared ones, and the UPDATE of the
  // row whose `donde` columns equal their parameters (the key columns when
  // empty): for the items of a detail, whose owner's key the list binds.
  std::string TextoInsertar(int variante, const std::vector<std::string>& previas) const;
  // Conditional columns are left out unless `objeto` is given and their
  // condition holds for it.
  std::string TextoModificar(int variante, const std::vector<std::string>& donde,
                             const TPortadorDatos* objeto = nullptr) const;
  // The UPDATE of the row by its key that writes `columnas` alone (declared names,
  // each written as the UPDATE writes it); std::logic_error for a name that is no
  // column the UPDATE of `variante` writes.
  std::string TextoModificarColumnas(int variante, const std::vector<std::string>& columnas) const;

  // Fills `objeto` from the current row, each column by its name in `variante`
  // (the first column of a name that a joined row repeats). A required column
  // missing from the dataset raises EIBError; optional ones are skipped. A value
  // that does not convert leaves its member as it was and marks the object with
  // the reading error; the other columns are still read. With a `prefijo`, each
  // column is read from the result column of that prefix and its name
  // ("PERM_" + "NOMBRE").
  void Leer(TPortadorDatos& objeto, TIBCustomStatement& dataset, std::string_view prefijo = {},
            int variante = kVariantePrincipal) const;
  // The same of the columns the row holds alone (no prefix): a row of some of
  // the columns leaves the others as they were.
  void LeerPresentes(TPortadorDatos& objeto, TIBCustomStatement& dataset, int variante = kVariantePrincipal) const;
  // The columns a read of the current row (Leer, no prefix, the principal
  // variant) takes, as bits of their positions in Columnas(), when it takes each
  // as NULL (present and NULL, or absent and read as NULL); none when one holds
  // a value, when a required column is missing or past 64 columns.
  std::optional<std::uint64_t> ColumnasNulas(TIBCustomStatement& dataset) const;
  // Reads NULL into the columns of `columnas` (as ColumnasNulas gives them): what
  // Leer does with a row whose columns they are, each NULL.
  void LeerNulos(TPortadorDatos& objeto, std::uint64_t columnas) const;
  // True when the dataset has every column a read needs (those neither optional
  // nor read as NULL when absent) in `variante`: a row that carries the record.
  bool TieneColumnas(TIBCustomStatement& dataset, int variante = kVariantePrincipal) const;
  // Binds every written column whose parameter (its declared name) the
  // statement has; other parameters are the caller's. `insertar`: the values of
  // the INSERT (AlInsertar).
  void Enlazar(const TPortadorDatos& objeto, TIBCustomStatement& statement, bool insertar = false) const;

  // The key's values in key order, as bound.
  std::vector<TValorSQL> ValoresClave(const TPortadorDatos& objeto) const;
  // The value of a single-column key as a variant (an integer key as an integer,
  // a text key as text); unassigned without a single key.
  TVariant Clave(const TPortadorDatos& objeto) const;
  void SetClave(TPortadorDatos& objeto, const TVariant& valor) const;
  // The text of the column marked as the description; empty without one.
  std::string Descripcion(const TPortadorDatos& objeto) const;

 protected:
  TDeclaracion(TIdentidadObjeto identidad, std::string tabla);
  TDeclaracion(TIdentidadObjeto identidad, std::initializer_list<TVarianteTabla> variantes);

  void Agregar(TColumna columna);
  void AgregarConstante(std::string columna, std::string literal);
  void AgregarDetalle(TDetalle detalle);
  void AgregarVinculo(TVinculo vinculo);
  void AgregarNombrado(TNombrado nombrado) { FNombrados.push_back(std::move(nombrado)); }
  // Appends the columns, details and links of `fragmento`; with `solo`, its
  // columns are present in those variants only (and where they already were).
  void IncluirFragmento(const TDeclaracion& fragmento, const std::vector<int>& solo = {});
  // The columns of the last column entry (several for a group); std::logic_error
  // when the last entry is not a column.
  std::vector<TColumna*> Ultimas();
  TColumna& Ultima();
  TDetalle& UltimoDetalle();
  // The last detail declared where `item` declares its items, else the one
  // detail whose items it declares; std::logic_error for none or more.
  TDetalle& DetalleDeItem(const TDeclaracion& item);
  // The presence of the last column, link or detail.
  TPresencia& UltimaPresencia();
  void MarcarClave();
  void MarcarDescripcion();
  // Marks the start of a new entry whose columns follow.
  void NuevaEntrada();
  // Makes the declared column `nombre` (one a fragment brought) the last entry,
  // for options; std::logic_error when there is none.
  void SeleccionarColumna(std::string_view nombre);
  // Every column of that name; std::logic_error when there is none.
  void QuitarColumna(std::string_view nombre);

 private:
  enum class TUltimo : std::uint8_t { Nada, Columnas, Detalle, Vinculo };
  struct TSentencias;
  struct TCache;

  const TSentencias& Sentencias(int variante) const;
  void Invalidar();
  // Leer, or with `presentes` LeerPresentes.
  void LeerFila(TPortadorDatos& objeto, TIBCustomStatement& dataset, std::string_view prefijo, int variante,
                bool presentes) const;
  // Each column's field in `dataset` as a read of `variante` with `prefijo`
  // finds it (null: absent), looked up on the first row of the results only.
  const std::vector<TField*>& Campos(TIBCustomStatement& dataset, std::string_view prefijo, int variante) const;

  TIdentidadObjeto FIdentidad;
  std::vector<std::pair<int, std::string>> FTablas;  // variant, table; the first is the principal
  bool FConVariantes = false;
  std::vector<TColumna> FColumnas;
  std::vector<TDetalle> FDetalles;
  std::vector<TVinculo> FVinculos;
  std::vector<TNombrado> FNombrados;
  int FDescripcion = -1;
  std::size_t FInicioUltima = 0;
  std::size_t FFinUltima = static_cast<std::size_t>(-1);  // the end of the last entry; -1: the last column
  TUltimo FUltimo = TUltimo::Nada;
  std::shared_ptr<TCache> FCache;
};

namespace declaracion_detail {
// The empty statement cache of a new detail (conjunto_detalle.cpp).
std::shared_ptr<TCacheDetalle> NuevaCacheDetalle();
// Binds `valor` to the parameter of `columna`'s declared name (or `parametro`,
// where given) as Enlazar binds the column's own value (an empty code or a day
// 0 as NULL).
void EnlazarColumna(TIBCustomStatement& statement, const TColumna& columna, TValorCampo valor,
                    std::string_view parametro = {});
}  // namespace declaracion_detail

namespace declaracion_detail {

// The member as the stored value of `tipo`, and back. Members are texts, booleans
// (FlagSN, Flag10, FlagNoCero), letters (char: NUL is no letter, written NULL),
// integers or doubles (numbers, dates; a double stored as an integer loses its
// fraction toward zero, so account numbers above 2^31 keep every digit).
TValorCampo TextoAValor(const std::string& v, TTipoColumna tipo);
TValorCampo LetraAValor(char v);
char LetraDeValor(const TValorCampo& valor);
TValorCampo EnteroAValor(std::int64_t v, TTipoColumna tipo);
TValorCampo DobleAValor(double v, TTipoColumna tipo);
TValorCampo LogicoAValor(bool v, TTipoColumna tipo);
bool LogicoDeValor(const TValorCampo& valor, TTipoColumna tipo);

template <class V>
TValorCampo AValor(const V& v, TTipoColumna tipo) {
  if constexpr (std::is_same_v<V, std::string>)
    return TextoAValor(v, tipo);
  else if constexpr (std::is_same_v<V, char>)
    return LetraAValor(v);
  else if constexpr (std::is_same_v<V, bool>)
    return LogicoAValor(v, tipo);
  else if constexpr (std::is_integral_v<V> || std::is_enum_v<V>)
    return EnteroAValor(static_cast<std::int64_t>(v), tipo);
  else
    return DobleAValor(static_cast<double>(v), tipo);
}

template <class V>
void DeValor(V& v, const TValorCampo& valor, TTipoColumna tipo) {
  if constexpr (std::is_same_v<V, std::string>) {
    // A stored text is copied into the member as it is, with no text in between.
    if (const auto* texto = std::get_if<std::string>(&valor))
      v.assign(*texto);
    else
      v = TextoDeValor(valor);
  } else if constexpr (std::is_same_v<V, char>)
    v = LetraDeValor(valor);
  else if constexpr (std::is_same_v<V, bool>)
    v = LogicoDeValor(valor, tipo);
  else if constexpr (std::is_integral_v<V> || std::is_enum_v<V>)
    v = static_cast<V>(EnteroDeValor(valor));
  else
    v = static_cast<V>(DobleDeValor(valor));
}

// A named object asked for to, or loaded from, a page (TRegistroBase::Nombra);
// templates, so that the page's class is complete where they are used.
template <class P, class O>
void PedirEnPagina(P& pagina, O& objeto) {
  pagina.Pedir(objeto);
}
template <class P, class O, class Q>
void CargarDePagina(P* pagina, O& objeto, Q& query) {
  if (pagina != nullptr)
    pagina->Cargar(objeto, query);
  else
    objeto.Consultar(query);
}

// The stored kind of a group's elements by their type.
template <class V>
constexpr TTipoColumna TipoDeElemento() {
  if constexpr (std::is_same_v<V, std::string>)
    return TTipoColumna::Texto;
  else if constexpr (std::is_same_v<V, bool>)
    return TTipoColumna::FlagSN;
  else if constexpr (std::is_integral_v<V>)
    return TTipoColumna::Entero;
  else
    return TTipoColumna::Doble;
}

}  // namespace declaracion_detail

// A member of a holder made on first write (core/aparte.h), as a column binds it:
// .Doble("DTO2", Aparte(&D::Comercial, &TDatosComerciales::Dto2)). Written, the
// holder's value (its default while unmade); read, a stored value equal to the
// default leaves an unmade holder unmade.
template <class H, class M>
struct TMiembroAparte {
  H aparte;
  M miembro;
};
template <class H, class M>
constexpr TMiembroAparte<H, M> Aparte(H aparte, M miembro) {
  return {aparte, miembro};
}

namespace declaracion_detail {
template <class M>
inline constexpr bool kEsMiembroAparte = false;
template <class H, class M>
inline constexpr bool kEsMiembroAparte<TMiembroAparte<H, M>> = true;
}  // namespace declaracion_detail

// The chained declaration of T; Self is the declaration type the chain returns
// (TRegistro<T>, or a richer one such as the documents' TRegistroDocumento<T>)
// and Decl the declaration class it builds (TDeclaracion or one derived from it).
template <class T, class Self, class Decl = TDeclaracion>
class TRegistroBase : public Decl {
 public:
  // Key columns: in the INSERT, in the WHERE of UPDATE, DELETE and the loads.
  template <class M> Self& Clave(std::string col, M m) { return AgregarColumna(std::move(col), TTipoColumna::Texto, m, true); }
  template <class M> Self& ClaveEntera(std::string col, M m) { return AgregarColumna(std::move(col), TTipoColumna::Entero, m, true); }

  template <class M> Self& Texto(std::string col, M m) { return AgregarColumna(std::move(col), TTipoColumna::Texto, m); }
  template <class M> Self& Codigo(std::string col, M m) { return AgregarColumna(std::move(col), TTipoColumna::Codigo, m); }
  template <class M> Self& Entero(std::string col, M m) { return AgregarColumna(std::move(col), TTipoColumna::Entero, m); }
  template <class M> Self& CodigoEntero(std::string col, M m) { return AgregarColumna(std::move(col), TTipoColumna::CodigoEntero, m); }
  template <class M> Self& Doble(std::string col, M m) { return AgregarColumna(std::move(col), TTipoColumna::Doble, m); }
  template <class M> Self& FlagSN(std::string col, M m) { return AgregarColumna(std::move(col), TTipoColumna::FlagSN, m); }
  template <class M> Self& Flag10(std::string col, M m) { return AgregarColumna(std::move(col), TTipoColumna::Flag10, m); }
  template <class M> Self& FlagNoCero(std::string col, M m) { return AgregarColumna(std::move(col), TTipoColumna::FlagNoCero, m); }
  template <class M> Self& FechaHora(std::string col, M m) { return AgregarColumna(std::move(col), TTipoColumna::FechaHora, m); }
  template <class M> Self& Fecha(std::string col, M m) { return AgregarColumna(std::move(col), TTipoColumna::Fecha, m); }
  template <class M> Self& Blob(std::string col, M m) { return AgregarColumna(std::move(col), TTipoColumna::Blob, m); }
  template <class M> Self& Letra(std::string col, M m) { return AgregarColumna(std::move(col), TTipoColumna::Letra, m); }
  template <class M> Self& Hora(std::string col, M m) { return AgregarColumna(std::move(col), TTipoColumna::Hora, m); }
  template <class M> Self& Real(std::string col, M m) { return AgregarColumna(std::move(col), TTipoColumna::Real, m); }
  template <class M> Self& FechaCero(std::string col, M m) { return AgregarColumna(std::move(col), TTipoColumna::FechaCero, m); }
  template <class M> Self& FechaHoraCero(std::string col, M m) { return AgregarColumna(std::move(col), TTipoColumna::FechaHoraCero, m); }

  // `prefijo` + desde … `prefijo` + hasta as the elements of a std::array member,
  // in order, each stored as its element type stores (double: Doble), or as `tipo`.
  template <class M>
  Self& Grupo(std::string prefijo, int desde, int hasta, M m, std::optional<TTipoColumna> tipo = std::nullopt) {
    using A = std::remove_cvref_t<decltype(Ref(std::declval<T&>(), m))>;
    using V = std::remove_cvref_t<decltype(std::declval<A&>()[0])>;
    static_assert(std::tuple_size_v<A> > 0, "a group maps a std::array");
    if (hasta - desde + 1 != static_cast<int>(std::tuple_size_v<A>))
      throw std::logic_error("TRegistro::Grupo " + prefijo + ": the range does not match the array");
    const TTipoColumna t = tipo.value_or(declaracion_detail::TipoDeElemento<V>());
    this->NuevaEntrada();
    for (int n = desde; n <= hasta; ++n) {
      const auto k = static_cast<std::size_t>(n - desde);
      TColumna c = ColumnaDe(prefijo + std::to_string(n), t, [m, k](auto& o) -> auto& { return Ref(o, m)[k]; });
      c.sufijoGrupo = std::to_string(n);
      this->Agregar(std::move(c));
    }
    return Yo();
  }

  // A column whose value is the SQL literal `literal` ("'E'", "NULL") in the
  // INSERT and the UPDATE (with SoloInsertar, in the INSERT only); never bound,
  // never read.
  Self& Constante(std::string col, std::string literal) {
    this->NuevaEntrada();
    this->AgregarConstante(std::move(col), std::move(literal));
    return Yo();
  }

  // A column with forms of its own (names held by other objects, computed values):
  // `leer` gets the stored value, `escribir` gives it.
  Self& Propia(std::string col, TTipoColumna tipo, std::function<void(T&, const TValorCampo&)> leer,
               std::function<TValorCampo(const T&)> escribir) {
    TColumna c;
    c.nombre = std::move(col);
    c.tipo = tipo;
    // An INTEGER column unless an option narrows it.
    if (tipo == TTipoColumna::Entero || tipo == TTipoColumna::CodigoEntero)
      c.limites = TColumna::TLimites{static_cast<double>(std::numeric_limits<std::int32_t>::min()),
                                     static_cast<double>(std::numeric_limits<std::int32_t>::max())};
    c.leer = [leer = std::move(leer)](TPortadorDatos& o, const TValorCampo& v) { leer(static_cast<T&>(o), v); };
    c.escribir = [escribir = std::move(escribir)](const TPortadorDatos& o) {
      return escribir(static_cast<const T&>(o));
    };
    this->NuevaEntrada();
    this->Agregar(std::move(c));
    return Yo();
  }

  // A column written from what `valor` gives for the object and never read: a
  // value computed or held by another object. `valor` answers a value as a
  // member would hold it, stored as `tipo` stores it, or a TValorCampo as it is
  // (NULL where the row takes none).
  template <class F>
  Self& Calculada(std::string col, TTipoColumna tipo, F valor) {
    Propia(
        std::move(col), tipo, [](T&, const TValorCampo&) {},
        [tipo, valor = std::move(valor)](const T& o) -> TValorCampo {
          using V = std::remove_cvref_t<decltype(valor(o))>;
          if constexpr (std::is_same_v<V, TValorCampo>)
            return valor(o);
          else
            return declaracion_detail::AValor(valor(o), tipo);
        });
    return SoloEscritura();
  }

  // The columns, details and links of a base class's fragment, where T derives it.
  template <class B, class S, class D>
    requires std::is_base_of_v<B, T>
  Self& Incluir(const TRegistroBase<B, S, D>& fragmento) {
    this->IncluirFragmento(fragmento);
    return Yo();
  }
  // The same, the fragment's columns present in `variantes` only.
  template <class B, class S, class D, class... E>
    requires(std::is_base_of_v<B, T> && sizeof...(E) > 0 && (std::is_enum_v<E> && ...))
  Self& Incluir(const TRegistroBase<B, S, D>& fragmento, E... variantes) {
    this->IncluirFragmento(fragmento, {static_cast<int>(variantes)...});
    return Yo();
  }

  // A list of rows that T owns, reached by `lista` (a member returning the
  // TConjuntoDetalle): `propietario` names the item's columns holding T's key (in
  // the order of T's key), `posicion` its position column.
  template <class C, class L>
    requires std::is_base_of_v<C, T>
  Self& Detalle(TConjuntoDetalle<L>& (C::*lista)(), std::vector<std::string> propietario, std::string posicion,
                TGuardadoDetalle guardado = TGuardadoDetalle::PorPosicion) {
    TDetalle d = DetalleDe(lista);
    d.propietario = std::move(propietario);
    d.posicion = std::move(posicion);
    d.guardado = guardado;
    this->AgregarDetalle(std::move(d));
    return Yo();
  }
  // The rows an item holds (its child rows), keyed by the item's key as its
  // detail names it; written, deleted and moved with the item, in T's variant.
  // `posicion` numbers them from 1 in list order, where they have one; the
  // fixed `condicion` tells them from rows of the same table that other items
  // hold. .Solo(…) after it: the variants that have them.
  template <class C, class L>
    requires std::is_base_of_v<C, T>
  Self& Hijas(TConjuntoDetalle<L>& (C::*lista)(), std::string posicion = {}, std::string condicion = {}) {
    TDetalle d = DetalleDe(lista);
    d.posicion = std::move(posicion);
    d.condicion = std::move(condicion);
    d.guardado = TGuardadoDetalle::BorrarEInsertar;
    this->AgregarDetalle(std::move(d));
    return Yo();
  }
  // The rows of `tabla` that name an item of T by its key in `columnas` (the
  // owner's key columns, then the position), under the fixed `condicion`.
  Self& Vinculadas(std::string tabla, std::vector<std::string> columnas, std::string condicion = {}) {
    this->AgregarVinculo({std::move(tabla), std::move(columnas), std::move(condicion), {}});
    return Yo();
  }
  // An object T names by its code (its series, warehouse, seller…), answered by
  // `objeto` (a member function of T or a callable taking T&); with `si`, only
  // while it holds for the record. A page of records asks for all of them and
  // reads each kind together (PedirNombrados, CargarNombrados).
  template <class F>
  Self& Nombra(F objeto, std::function<bool(const T&)> si = {}) {
    TNombrado n;
    n.pedir = [objeto, si](TPaginaObjetos& pagina, TPortadorDatos& o) {
      T& t = static_cast<T&>(o);
      if (!si || si(t)) declaracion_detail::PedirEnPagina(pagina, std::invoke(objeto, t));
    };
    n.cargar = [objeto, si](TPaginaObjetos* pagina, TPortadorDatos& o, TIBQuery& query) {
      T& t = static_cast<T&>(o);
      if (!si || si(t)) declaracion_detail::CargarDePagina(pagina, std::invoke(objeto, t), query);
    };
    this->AgregarNombrado(std::move(n));
    return Yo();
  }
  // An included column as the last entry, so that the options that follow
  // change it (a kind taking a base's column read only).
  Self& Ajustar(std::string_view nombre) {
    this->SeleccionarColumna(nombre);
    return Yo();
  }
  // Drops included columns a kind does not keep (a base's fragment shared by
  // kinds that write different subsets of one table).
  Self& Sin(std::initializer_list<std::string_view> nombres) {
    for (std::string_view nombre : nombres) this->QuitarColumna(nombre);
    return Yo();
  }
  // The last detail's items are stored in `variante` of their declaration.
  template <class E>
    requires std::is_enum_v<E>
  Self& EnVariante(E variante) {
    this->UltimoDetalle().variante = static_cast<int>(variante);
    return Yo();
  }
  // The last detail's items are named by their child rows by `columna`, a
  // column of their own, instead of their position.
  Self& HijasPor(std::string columna) {
    this->UltimoDetalle().claveHijas = std::move(columna);
    return Yo();
  }
  // The detail of items L (the last declared where it holds them, else the one
  // declared here or brought by a fragment) loads with its own statement and reader (TLecturaDetalle): `select` up to its WHERE,
  // naming L's table `alias`; `orden` what the ORDER BY takes after the owners'
  // key (empty: the position); `leer(dueno, item, fila, primera)` fills the item
  // from each of its rows (`dueno` null for lists of no owner record);
  // `terminar(dueno)`, where given, runs per owner once its items are read.
  //
  //   .LecturaDetalle<TLineaAlmacen>("SELECT L.*, F.* FROM LINEASALIDA L LEFT JOIN …", "L",
  //                                  "L.NUM_LIN, V.PROPIEDAD_", &LeerFilaLinea, &TrasLeerLineas)
  template <class L>
  Self& LecturaDetalle(std::string select, std::string alias, std::string orden,
                       std::function<void(T*, L&, TIBCustomStatement&, bool)> leer,
                       std::function<bool(T&)> terminar = {}) {
    auto l = std::make_shared<TLecturaDetalle>();
    l->select = std::move(select);
    l->alias = std::move(alias);
    l->orden = std::move(orden);
    l->leer = [leer = std::move(leer)](const TFilaDetalle& f) {
      leer(static_cast<T*>(f.dueno), static_cast<L&>(f.item), f.fila, f.primera);
    };
    if (terminar)
      l->terminar = [terminar = std::move(terminar)](TPortadorDatos& dueno) { return terminar(static_cast<T&>(dueno)); };
    this->DetalleDeItem(L::Declaracion()).lectura = std::move(l);
    return Yo();
  }
  // The select of the load LecturaDetalle<L> declared, for the owner's
  // `variante` where its items' table differs (child rows of a declaration over
  // several tables).
  template <class L, class E>
    requires std::is_enum_v<E>
  Self& LecturaDetalleEn(E variante, std::string select) {
    TDetalle& d = this->DetalleDeItem(L::Declaracion());
    if (!d.lectura) throw std::logic_error("TDeclaracion: LecturaDetalleEn before LecturaDetalle");
    auto l = std::make_shared<TLecturaDetalle>(*d.lectura);
    l->selectEn.emplace_back(static_cast<int>(variante), std::move(select));
    d.lectura = std::move(l);
    return Yo();
  }
  // The load LecturaDetalle<L> declared orders a read of many owners by their
  // key and `orden` (TLecturaDetalle::ordenVarios).
  template <class L>
  Self& OrdenVarios(std::string orden) {
    TDetalle& d = this->DetalleDeItem(L::Declaracion());
    if (!d.lectura) throw std::logic_error("TDeclaracion: OrdenVarios before LecturaDetalle");
    auto l = std::make_shared<TLecturaDetalle>(*d.lectura);
    l->ordenVarios = std::move(orden);
    d.lectura = std::move(l);
    return Yo();
  }
  // The load LecturaDetalle<L> declared leaves the item's child rows to
  // statements of their own, as a load of the item's table reads them
  // (TLecturaDetalle::hijasAparte): a select that joins what the item names
  // (its article) and not the rows it holds.
  template <class L>
  Self& HijasAparte() {
    TDetalle& d = this->DetalleDeItem(L::Declaracion());
    if (!d.lectura) throw std::logic_error("TDeclaracion: HijasAparte before LecturaDetalle");
    auto l = std::make_shared<TLecturaDetalle>(*d.lectura);
    l->hijasAparte = true;
    d.lectura = std::move(l);
    return Yo();
  }
  // The load LecturaDetalle<L> declared feeds a row to the owner's last item
  // while `continua(dueno, ultimo, fila)` holds, and starts an item with any
  // other row, whatever its position: items spanning rows of several numbers
  // (a ticket line, its set menu's dish rows and the extras rows that point
  // back to it by NUM_LIN_REF).
  template <class L>
  Self& Continua(std::function<bool(T*, L&, TIBCustomStatement&)> continua) {
    TDetalle& d = this->DetalleDeItem(L::Declaracion());
    if (!d.lectura) throw std::logic_error("TDeclaracion: Continua before LecturaDetalle");
    auto l = std::make_shared<TLecturaDetalle>(*d.lectura);
    l->continua = [continua = std::move(continua)](TPortadorDatos* dueno, TPortadorDatos& ultimo,
                                                   TIBCustomStatement& fila) {
      return continua(static_cast<T*>(dueno), static_cast<L&>(ultimo), fila);
    };
    d.lectura = std::move(l);
    return Yo();
  }
  // The last detail's rows complete the items an earlier detail over the same
  // list loaded, by position (TDetalle::completa): a list whose items are each
  // stored as one row in two tables, read by two own loads (LecturaDetalle,
  // which after a detail declares that detail's).
  Self& Completa() {
    this->UltimoDetalle().completa = true;
    return Yo();
  }
  // The last detail's items are numbered from `primera` (a delete-and-insert
  // list whose rows number from 0).
  Self& DesdePosicion(int primera) {
    this->UltimoDetalle().primera = primera;
    return Yo();
  }
  // The last detail's rows are those of its table that meet `condicion`, in
  // terms of its item's columns (TDetalle::condicion): a table it shares with
  // other details.
  Self& Donde(std::string condicion) {
    this->UltimoDetalle().condicion = std::move(condicion);
    return Yo();
  }
  // The ORDER BY of the last detail's loads.
  Self& Orden(std::string orden) {
    this->UltimoDetalle().orden = std::move(orden);
    return Yo();
  }

  // Options of the last column (every column of a group).
  Self& Opcional() { return Cada([](TColumna& c) { c.opcional = true; }); }
  Self& SoloLectura() { return Cada([](TColumna& c) { c.soloLectura = true; }); }
  Self& SoloInsertar() { return Cada([](TColumna& c) { c.soloInsertar = true; }); }
  Self& MayusculasAlInsertar() { return Cada([](TColumna& c) { c.mayusculas = true; }); }
  Self& SoloEscritura() { return Cada([](TColumna& c) { c.soloEscritura = true; }); }
  Self& NuloSiAusente() { return Cada([](TColumna& c) { c.nuloSiAusente = true; }); }
  // The last column read by envolver(leer), `leer` being its own reading.
  template <class F>
  Self& EnvolverLectura(F envolver) {
    return Cada([&](TColumna& c) { c.leer = envolver(std::move(c.leer)); });
  }
  // Makes the last column part of the key (a key held by another object: a
  // Propia column).
  Self& EsClave() { this->MarcarClave(); return Yo(); }
  // Read from `alias` when the dataset has a column of that name (the alias of a
  // join that selects the column under another name), else from the column itself.
  Self& Alias(std::string alias) { this->Ultima().alias = std::move(alias); return Yo(); }
  Self& EsDescripcion() { this->MarcarDescripcion(); return Yo(); }
  // The INSERT binds `escribir`'s value instead of the column's own (the UPDATE
  // keeps it).
  Self& AlInsertar(std::function<TValorCampo(const T&)> escribir) {
    this->Ultima().escribirAlInsertar = [escribir = std::move(escribir)](const TPortadorDatos& o) {
      return escribir(static_cast<const T&>(o));
    };
    return Yo();
  }
  // The object's UPDATE writes the last column only while `condicion` holds (the
  // INSERT always writes it).
  Self& ModificarSi(std::function<bool(const T&)> condicion) {
    this->Ultima().modificarSi = [condicion = std::move(condicion)](const TPortadorDatos& o) {
      return condicion(static_cast<const T&>(o));
    };
    return Yo();
  }
  // The key and kind of the last column in the clients' JSON records (a group:
  // the key followed by each element's number).
  Self& Json(std::string clave, TTipoValorJSON tipo) {
    return Cada([&](TColumna& c) {
      c.claveJSON = clave + c.sufijoGrupo;
      c.tipoJSON = tipo;
    });
  }
  // The JSON array of the last detail's items.
  Self& Json(std::string clave) {
    this->UltimoDetalle().claveJSON = std::move(clave);
    return Yo();
  }
  // The key the clients send for the last column, where it differs from the one
  // they read; only that key is read on the way in.
  Self& Entrada(std::string clave) {
    return Cada([&](TColumna& c) { c.claveEntrada = clave + c.sufijoGrupo; });
  }
  // Its incoming key holds values from `minimo` to `maximo` (a SMALLINT column).
  Self& Entre(double minimo, double maximo) {
    return Cada([=](TColumna& c) { c.limites = TColumna::TLimites{minimo, maximo}; });
  }
  // Its incoming text has at most `caracteres` characters (what a VARCHAR of
  // that size stores).
  Self& Largo(std::size_t caracteres) {
    return Cada([=](TColumna& c) { c.largo = caracteres; });
  }
  // Its incoming key is a percentage: from 0 to 100.
  Self& Porcentaje() { return Cada([](TColumna& c) { c.limites = TColumna::TLimites{0, 100}; }); }
  // Its incoming key is never below 0 (a document's number: 0 asks for one).
  Self& NoNegativo() {
    return Cada([](TColumna& c) {
      c.limites = TColumna::TLimites{0, c.limites ? c.limites->maximo : std::numeric_limits<double>::max()};
    });
  }
  // The last column, link or detail is present in these variants only.
  template <class... E>
    requires(std::is_enum_v<E> && ...)
  Self& Solo(E... variantes) {
    this->UltimaPresencia().solo = {static_cast<int>(variantes)...};
    return Yo();
  }
  // The name of the last column (or the table of the last link) in `variante`.
  template <class E>
    requires std::is_enum_v<E>
  Self& Como(E variante, std::string nombre) {
    this->UltimaPresencia().como.emplace_back(static_cast<int>(variante), std::move(nombre));
    return Yo();
  }

 protected:
  using Decl::Decl;

  Self& Yo() { return static_cast<Self&>(*this); }

 private:
  template <class O, class M>
  static decltype(auto) Ref(O& objeto, const M& m) {
    if constexpr (declaracion_detail::kEsMiembroAparte<M>)
      return ((*(std::as_const(objeto).Datos().*m.aparte)).*m.miembro);
    else if constexpr (std::is_invocable_v<const M&, O&>)
      return std::invoke(m, objeto);
    else
      return (objeto.Datos().*m);
  }

  template <class F>
  Self& Cada(F f) {
    for (TColumna* c : this->Ultimas()) f(*c);
    return Yo();
  }

  template <class M>
  static TColumna ColumnaDe(std::string col, TTipoColumna tipo, M m) {
    TColumna c;
    c.nombre = std::move(col);
    c.tipo = tipo;
    using V = std::remove_cvref_t<decltype(Ref(std::declval<T&>(), m))>;
    if constexpr (std::is_integral_v<V> && !std::is_same_v<V, bool> && !std::is_same_v<V, char>)
      c.limites = TColumna::TLimites{static_cast<double>(std::numeric_limits<V>::min()),
                                     static_cast<double>(std::numeric_limits<V>::max())};
    c.leer = [m, tipo](TPortadorDatos& o, const TValorCampo& v) {
      if constexpr (declaracion_detail::kEsMiembroAparte<M>) {
        auto& aparte = static_cast<T&>(o).Datos().*m.aparte;
        V valor = (*aparte).*m.miembro;
        declaracion_detail::DeValor(valor, v, tipo);
        aparte.Poner(m.miembro, std::move(valor));
      } else {
        declaracion_detail::DeValor(Ref(static_cast<T&>(o), m), v, tipo);
      }
    };
    c.escribir = [m, tipo](const TPortadorDatos& o) {
      return declaracion_detail::AValor(Ref(static_cast<const T&>(o), m), tipo);
    };
    return c;
  }

  template <class M>
  Self& AgregarColumna(std::string col, TTipoColumna tipo, M m, bool clave = false) {
    TColumna c = ColumnaDe(std::move(col), tipo, m);
    c.clave = clave;
    this->NuevaEntrada();
    this->Agregar(std::move(c));
    return Yo();
  }

  // The list accessors of a detail; the const one calls the same member on the
  // object it is given (the lists are the object's own).
  template <class C, class L>
  static TDetalle DetalleDe(TConjuntoDetalle<L>& (C::*lista)()) {
    TDetalle d;
    d.item = &L::Declaracion();
    d.lista = [lista](TPortadorDatos& o) -> TConjuntoDetalleBase& { return (static_cast<T&>(o).*lista)(); };
    d.listaConst = [lista](const TPortadorDatos& o) -> const TConjuntoDetalleBase& {
      return (const_cast<T&>(static_cast<const T&>(o)).*lista)();
    };
    return d;
  }
};

template <class T>
class TRegistro : public TRegistroBase<T, TRegistro<T>> {
 public:
  TRegistro(TIdentidadObjeto identidad, std::string tabla)
      : TRegistroBase<T, TRegistro<T>>(std::move(identidad), std::move(tabla)) {}
  // One declaration over several tables: the first is the principal.
  TRegistro(TIdentidadObjeto identidad, std::initializer_list<TVarianteTabla> variantes)
      : TRegistroBase<T, TRegistro<T>>(std::move(identidad), variantes) {}

  // The columns a base class declares once for the kinds that derive it; it has
  // no table of its own.
  static TRegistro Fragmento() { return TRegistro({}, std::string()); }
};
