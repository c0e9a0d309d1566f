// The one declaration of a business class: its identity (display name, entity
// code, code length, table and key) and its columns, each with its stored kind,
// its options and, where the record travels to the clients, its JSON key and
// kind. Reading a row, the SELECT list, the INSERT, UPDATE, DELETE and existence
// statements with their bound values, the key as a variant, the description and
// the JSON mapping (json/registro_json.h) all derive from it. The defaults of a
// record (what Limpiar sets) are those of its value type (objeto_declarado.h).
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
// the object both const and not (for values of embedded objects).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "business/core/tipo_json.h"
#include "platform/db/valor_campo.h"
#include "platform/rtl/variant.h"

class TIBCustomStatement;
class TObjetoGestion;

// The identity of a class of business objects.
struct TIdentidadObjeto {
  std::string nombre{};         // display name ("Departamento")
  std::string codigoEntidad{};  // short entity code ("DPTO")
  std::uint16_t longitudCodigo = 0;  // maximum length of a text key
  // Filled from the declaration: the ERP table, the key column(s) joined by ";"
  // ("ENTIDAD;SUCURSAL") and whether the key is an integer allocated as the first
  // free number.
  std::string tabla{};
  std::string columnaClave{};
  bool claveEntera = false;
};

struct TColumna {
  std::string nombre;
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
  std::string claveJSON;
  TTipoValorJSON tipoJSON = TTipoValorJSON::Ninguno;
  std::function<void(TObjetoGestion&, const TValorCampo&)> leer;
  std::function<TValorCampo(const TObjetoGestion&)> escribir;
  // The value the INSERT binds, where it differs from the UPDATE's (escribir).
  std::function<TValorCampo(const TObjetoGestion&)> escribirAlInsertar;
};

class TDeclaracion {
 public:
  const TIdentidadObjeto& Identidad() const { return FIdentidad; }
  const std::string& Tabla() const { return FIdentidad.tabla; }
  const std::vector<TColumna>& Columnas() const { return FColumnas; }
  // Null when no column has that name (compared without regard to case).
  const TColumna* Columna(std::string_view nombre) const;
  // The key columns, in declaration order.
  std::vector<const TColumna*> ColumnasClave() const;

  // "A, B, C" over every column (read-only ones included), each prefixed with
  // `alias` and a dot when one is given.
  std::string ListaColumnas(std::string_view alias = {}) const;
  std::string SqlInsertar() const;
  std::string SqlModificar() const;
  std::string SqlConsultar() const;
  std::string SqlEliminar() const;
  std::string SqlExiste() const;

  // Fills `objeto` from the current row, each column by name (the first column of
  // a name that a joined row repeats). A required column missing from the dataset
  // raises EIBError; optional ones are skipped. A value that does not
  // convert leaves its member as it was and marks the object with the reading
  // error (TObjetoGestion::GetErrorLectura); the other columns are still read.
  // With a `prefijo`, each column is read from the result column of that prefix
  // and the column's name ("PERM_" + "NOMBRE").
  void Leer(TObjetoGestion& objeto, TIBCustomStatement& dataset, std::string_view prefijo = {}) const;
  // Binds every written column whose parameter (named as the column) the
  // statement has; other parameters are the caller's. `insertar`: the values of
  // the INSERT (AlInsertar).
  void Enlazar(const TObjetoGestion& objeto, TIBCustomStatement& statement, bool insertar = false) const;

  // The value of a single-column key as a variant (an integer key as an integer,
  // a text key as text); unassigned without a single key.
  TVariant Clave(const TObjetoGestion& objeto) const;
  void SetClave(TObjetoGestion& objeto, const TVariant& valor) const;
  // The text of the column marked as the description; empty without one.
  std::string Descripcion(const TObjetoGestion& objeto) const;

 protected:
  TDeclaracion(TIdentidadObjeto identidad, std::string tabla);
  void Agregar(TColumna columna);
  void AgregarConstante(std::string columna, std::string literal);
  TColumna& Ultima();
  void MarcarClave();
  void MarcarDescripcion();

 private:
  std::string WhereClave() const;

  TIdentidadObjeto FIdentidad;
  std::vector<TColumna> FColumnas;
  int FDescripcion = -1;
};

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
char LetraDeValor(const TValorCampo& valor);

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
  if constexpr (std::is_same_v<V, std::string>)
    v = TextoDeValor(valor);
  else if constexpr (std::is_same_v<V, char>)
    v = LetraDeValor(valor);
  else if constexpr (std::is_same_v<V, bool>)
    v = LogicoDeValor(valor, tipo);
  else if constexpr (std::is_integral_v<V> || std::is_enum_v<V>)
    v = static_cast<V>(EnteroDeValor(valor));
  else
    v = static_cast<V>(DobleDeValor(valor));
}

}  // namespace declaracion_detail

template <class T>
class TRegistro : public TDeclaracion {
 public:
  TRegistro(TIdentidadObjeto identidad, std::string tabla) : TDeclaracion(std::move(identidad), std::move(tabla)) {}

  // Key columns: in the INSERT, in the WHERE of UPDATE, DELETE and the loads.
  template <class M> TRegistro& Clave(std::string col, M m) { return Columna(std::move(col), TTipoColumna::Texto, m, true); }
  template <class M> TRegistro& ClaveEntera(std::string col, M m) { return Columna(std::move(col), TTipoColumna::Entero, m, true); }

  template <class M> TRegistro& Texto(std::string col, M m) { return Columna(std::move(col), TTipoColumna::Texto, m); }
  template <class M> TRegistro& Codigo(std::string col, M m) { return Columna(std::move(col), TTipoColumna::Codigo, m); }
  template <class M> TRegistro& Entero(std::string col, M m) { return Columna(std::move(col), TTipoColumna::Entero, m); }
  template <class M> TRegistro& CodigoEntero(std::string col, M m) { return Columna(std::move(col), TTipoColumna::CodigoEntero, m); }
  template <class M> TRegistro& Doble(std::string col, M m) { return Columna(std::move(col), TTipoColumna::Doble, m); }
  template <class M> TRegistro& FlagSN(std::string col, M m) { return Columna(std::move(col), TTipoColumna::FlagSN, m); }
  template <class M> TRegistro& Flag10(std::string col, M m) { return Columna(std::move(col), TTipoColumna::Flag10, m); }
  template <class M> TRegistro& FlagNoCero(std::string col, M m) { return Columna(std::move(col), TTipoColumna::FlagNoCero, m); }
  template <class M> TRegistro& FechaHora(std::string col, M m) { return Columna(std::move(col), TTipoColumna::FechaHora, m); }
  template <class M> TRegistro& Fecha(std::string col, M m) { return Columna(std::move(col), TTipoColumna::Fecha, m); }
  template <class M> TRegistro& Blob(std::string col, M m) { return Columna(std::move(col), TTipoColumna::Blob, m); }
  template <class M> TRegistro& Letra(std::string col, M m) { return Columna(std::move(col), TTipoColumna::Letra, m); }
  template <class M> TRegistro& Hora(std::string col, M m) { return Columna(std::move(col), TTipoColumna::Hora, m); }
  template <class M> TRegistro& Real(std::string col, M m) { return Columna(std::move(col), TTipoColumna::Real, m); }
  template <class M> TRegistro& FechaCero(std::string col, M m) { return Columna(std::move(col), TTipoColumna::FechaCero, m); }
  template <class M> TRegistro& FechaHoraCero(std::string col, M m) { return Columna(std::move(col), TTipoColumna::FechaHoraCero, m); }

  // A column whose value is the SQL literal `literal` ("'E'", "NULL") in the
  // INSERT and the UPDATE (with SoloInsertar, in the INSERT only); never bound,
  // never read.
  TRegistro& Constante(std::string col, std::string literal) {
    AgregarConstante(std::move(col), std::move(literal));
    return *this;
  }

  // A column with forms of its own (names held by other objects, computed values):
  // `leer` gets the stored value, `escribir` gives it.
  TRegistro& Propia(std::string col, TTipoColumna tipo, std::function<void(T&, const TValorCampo&)> leer,
                    std::function<TValorCampo(const T&)> escribir) {
    TColumna c;
    c.nombre = std::move(col);
    c.tipo = tipo;
    c.leer = [leer = std::move(leer)](TObjetoGestion& o, const TValorCampo& v) { leer(static_cast<T&>(o), v); };
    c.escribir = [escribir = std::move(escribir)](const TObjetoGestion& o) {
      return escribir(static_cast<const T&>(o));
    };
    Agregar(std::move(c));
    return *this;
  }

  // Options of the last column.
  TRegistro& Opcional() { Ultima().opcional = true; return *this; }
  TRegistro& SoloLectura() { Ultima().soloLectura = true; return *this; }
  TRegistro& SoloInsertar() { Ultima().soloInsertar = true; return *this; }
  TRegistro& MayusculasAlInsertar() { Ultima().mayusculas = true; return *this; }
  // Makes the last column part of the key (a key held by another object: a
  // Propia column).
  TRegistro& EsClave() { MarcarClave(); return *this; }
  // Read from `alias` when the dataset has a column of that name (the alias of a
  // join that selects the column under another name), else from the column itself.
  TRegistro& Alias(std::string alias) { Ultima().alias = std::move(alias); return *this; }
  TRegistro& SoloEscritura() { Ultima().soloEscritura = true; return *this; }
  TRegistro& NuloSiAusente() { Ultima().nuloSiAusente = true; return *this; }
  TRegistro& EsDescripcion() { MarcarDescripcion(); return *this; }
  // The INSERT binds `escribir`'s value instead of the column's own (the UPDATE
  // keeps it).
  TRegistro& AlInsertar(std::function<TValorCampo(const T&)> escribir) {
    Ultima().escribirAlInsertar = [escribir = std::move(escribir)](const TObjetoGestion& o) {
      return escribir(static_cast<const T&>(o));
    };
    return *this;
  }
  // The key and kind of the last column in the clients' JSON records.
  TRegistro& Json(std::string clave, TTipoValorJSON tipo) {
    Ultima().claveJSON = std::move(clave);
    Ultima().tipoJSON = tipo;
    return *this;
  }

 private:
  template <class O, class M>
  static decltype(auto) Ref(O& objeto, const M& m) {
    if constexpr (std::is_invocable_v<const M&, O&>)
      return std::invoke(m, objeto);
    else
      return (objeto.Datos().*m);
  }

  template <class M>
  TRegistro& Columna(std::string col, TTipoColumna tipo, M m, bool clave = false) {
    TColumna c;
    c.nombre = std::move(col);
    c.tipo = tipo;
    c.clave = clave;
    c.leer = [m, tipo](TObjetoGestion& o, const TValorCampo& v) {
      declaracion_detail::DeValor(Ref(static_cast<T&>(o), m), v, tipo);
    };
    c.escribir = [m, tipo](const TObjetoGestion& o) {
      return declaracion_detail::AValor(Ref(static_cast<const T&>(o), m), tipo);
    };
    Agregar(std::move(c));
    return *this;
  }
};

