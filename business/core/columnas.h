// TColumnas<T>: the one declaration of a business class's columns, from which
// reading a row and binding the parameters of its INSERT and UPDATE derive.
//
//   static const TColumnas<TDepartamento> kColumnas = TColumnas<TDepartamento>("DEPARTAMENTO")
//       .Clave("DEPARTAMENTO_", &TDepartamento::FCodigo)
//       .Texto("DESCRIPCION", &TDepartamento::FDescripcion)
//       .Texto("OBSERVACIONES", &TDepartamento::FObservaciones);
//
// A member is named by a pointer to member or by a generic callable returning a
// reference to the value, called with the object both const and not (for values
// inside owned objects: `[](auto& v) -> auto& { return v.FDepartamento->FCodigo; }`).
//
// Kinds and their stored forms:
//   Clave / ClaveEntera  key column(s): in the INSERT, in the WHERE of UPDATE/DELETE
//   Texto                text, written as it is (empty, never NULL)
//   Codigo               text code of a foreign key, NULL when empty after trimming
//   CodigoEntero         integer foreign key, NULL when 0 or less
//   Entero, Doble        numbers; NULL reads as 0
//   FlagSN               bool stored as 'S'/'N' (anything but 'S' reads false)
//   Flag10               bool stored as 1/0 (only 1 reads true)
//   FechaHora            TDateTime stored as a timestamp, NULL when its day part is 0
//   Fecha                the same stored as a date
//   Blob                 bytes, NULL when empty
// Options: Opcional() after a column reads it only when the dataset has it (older
// schemas); SoloLectura() reads it and never writes it; SoloInsertar() writes it
// when the row is inserted and never updates it.
#pragma once

#include <cmath>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/db/ibx.h"
#include "platform/rtl/datetime.h"

namespace columnas_detail {

inline bool CodigoVacio(const std::string& codigo) {
  return codigo.find_first_not_of(" \t\r\n") == std::string::npos;
}

inline bool FechaNula(TDateTime valor) { return std::trunc(valor) == 0; }

}  // namespace columnas_detail

template <class T>
class TColumnas {
 public:
  using Lector = std::function<void(T&, const TField&)>;
  using Escritor = std::function<void(const T&, TParam&)>;

  struct Columna {
    std::string nombre;
    Lector leer;
    Escritor escribir;
    bool clave = false;
    bool opcional = false;
    bool soloLectura = false;
    bool soloInsertar = false;
  };

  explicit TColumnas(std::string tabla) : tabla_(std::move(tabla)) {}

  template <class M> TColumnas& Clave(std::string col, M m) { return Texto(std::move(col), m).MarcarClave(); }
  template <class M> TColumnas& ClaveEntera(std::string col, M m) { return Entero(std::move(col), m).MarcarClave(); }

  template <class M>
  TColumnas& Texto(std::string col, M m) {
    return Agregar(std::move(col), [m](T& o, const TField& f) { Ref(o, m) = f.AsString(); },
                   [m](const T& o, TParam& p) { p.SetAsString(Ref(o, m)); });
  }
  template <class M>
  TColumnas& Codigo(std::string col, M m) {
    return Agregar(std::move(col), [m](T& o, const TField& f) { Ref(o, m) = f.AsString(); },
                   [m](const T& o, TParam& p) {
                     const std::string& v = Ref(o, m);
                     columnas_detail::CodigoVacio(v) ? p.Clear() : p.SetAsString(v);
                   });
  }
  template <class M>
  TColumnas& CodigoEntero(std::string col, M m) {
    return Agregar(std::move(col), [m](T& o, const TField& f) { Ref(o, m) = f.AsInteger(); },
                   [m](const T& o, TParam& p) {
                     const auto v = Ref(o, m);
                     v <= 0 ? p.Clear() : p.SetAsInt64(v);
                   });
  }
  template <class M>
  TColumnas& Entero(std::string col, M m) {
    return Agregar(std::move(col),
                   [m](T& o, const TField& f) {
                     using V = std::remove_reference_t<decltype(Ref(o, m))>;
                     Ref(o, m) = static_cast<V>(f.AsInt64());
                   },
                   [m](const T& o, TParam& p) { p.SetAsInt64(Ref(o, m)); });
  }
  template <class M>
  TColumnas& Doble(std::string col, M m) {
    return Agregar(std::move(col), [m](T& o, const TField& f) { Ref(o, m) = f.AsDouble(); },
                   [m](const T& o, TParam& p) { p.SetAsDouble(Ref(o, m)); });
  }
  template <class M>
  TColumnas& FlagSN(std::string col, M m) {
    return Agregar(std::move(col), [m](T& o, const TField& f) { Ref(o, m) = f.AsString() == "S"; },
                   [m](const T& o, TParam& p) { p.SetAsString(Ref(o, m) ? "S" : "N"); });
  }
  template <class M>
  TColumnas& Flag10(std::string col, M m) {
    return Agregar(std::move(col), [m](T& o, const TField& f) { Ref(o, m) = f.AsInteger() == 1; },
                   [m](const T& o, TParam& p) { p.SetAsInteger(Ref(o, m) ? 1 : 0); });
  }
  template <class M>
  TColumnas& FechaHora(std::string col, M m) {
    return Agregar(std::move(col), [m](T& o, const TField& f) { Ref(o, m) = f.AsDateTime(); },
                   [m](const T& o, TParam& p) {
                     const TDateTime v = Ref(o, m);
                     columnas_detail::FechaNula(v) ? p.Clear() : p.SetAsDateTime(v);
                   });
  }
  template <class M>
  TColumnas& Fecha(std::string col, M m) {
    return Agregar(std::move(col), [m](T& o, const TField& f) { Ref(o, m) = f.AsDateTime(); },
                   [m](const T& o, TParam& p) {
                     const TDateTime v = Ref(o, m);
                     columnas_detail::FechaNula(v) ? p.Clear() : p.SetAsDate(v);
                   });
  }
  template <class M>
  TColumnas& Blob(std::string col, M m) {
    return Agregar(std::move(col), [m](T& o, const TField& f) { Ref(o, m) = f.AsBytes(); },
                   [m](const T& o, TParam& p) {
                     const std::string& v = Ref(o, m);
                     v.empty() ? p.Clear() : p.SetAsBlob(v);
                   });
  }
  // A column with its own forms (names held by other objects, computed values).
  TColumnas& Propia(std::string col, Lector leer, Escritor escribir) {
    return Agregar(std::move(col), std::move(leer), std::move(escribir));
  }

  TColumnas& Opcional() { columnas_.back().opcional = true; return *this; }
  TColumnas& SoloLectura() { columnas_.back().soloLectura = true; return *this; }
  TColumnas& SoloInsertar() { columnas_.back().soloInsertar = true; return *this; }

  const std::string& Tabla() const { return tabla_; }
  const std::vector<Columna>& Columnas() const { return columnas_; }

  // Fills `objeto` from the current row. A required column missing from the dataset
  // raises EIBError; optional ones are skipped.
  void Leer(T& objeto, TIBCustomStatement& dataset) const {
    for (const Columna& c : columnas_) {
      TField* campo = dataset.FindField(c.nombre);
      if (campo == nullptr) {
        if (c.opcional) continue;
        campo = &dataset.FieldByName(c.nombre);  // raises naming the column
      }
      c.leer(objeto, *campo);
    }
  }

  // Binds every written column whose parameter (named as the column) the statement
  // has; other parameters are the caller's.
  void Enlazar(const T& objeto, TIBCustomStatement& statement) const {
    for (const Columna& c : columnas_) {
      if (c.soloLectura) continue;
      if (TParam* p = statement.FindParam(c.nombre)) c.escribir(objeto, *p);
    }
  }

  // "INSERT INTO T (A, B) VALUES (:A, :B)" over the written columns.
  std::string SqlInsertar() const {
    std::string cols, vals;
    for (const Columna& c : columnas_) {
      if (c.soloLectura) continue;
      if (!cols.empty()) { cols += ", "; vals += ", "; }
      cols += c.nombre;
      vals += ":" + c.nombre;
    }
    return "INSERT INTO " + tabla_ + " (" + cols + ") VALUES (" + vals + ")";
  }
  // "UPDATE T SET A = :A, … WHERE K = :K" over the written non-key columns.
  std::string SqlModificar() const {
    std::string sets;
    for (const Columna& c : columnas_) {
      if (c.soloLectura || c.soloInsertar || c.clave) continue;
      if (!sets.empty()) sets += ", ";
      sets += c.nombre + " = :" + c.nombre;
    }
    return "UPDATE " + tabla_ + " SET " + sets + WhereClave();
  }
  std::string SqlConsultar() const { return "SELECT * FROM " + tabla_ + WhereClave(); }
  std::string SqlEliminar() const { return "DELETE FROM " + tabla_ + WhereClave(); }

  // Sets `sql` on the statement, binds the object and executes it; returns the rows
  // affected and leaves the statement closed.
  int Ejecutar(const T& objeto, TIBSQL& statement, const std::string& sql) const {
    statement.Close();
    statement.SQL().SetText(sql);
    Enlazar(objeto, statement);
    statement.ExecQuery();
    const int filas = static_cast<int>(statement.RowsAffected());
    statement.Close();
    return filas;
  }
  int Insertar(const T& objeto, TIBSQL& statement) const { return Ejecutar(objeto, statement, SqlInsertar()); }
  int Modificar(const T& objeto, TIBSQL& statement) const { return Ejecutar(objeto, statement, SqlModificar()); }
  int Eliminar(const T& objeto, TIBSQL& statement) const { return Ejecutar(objeto, statement, SqlEliminar()); }

  // Loads the row with the object's key into it; returns the records found (0
  // leaves the object as it was) and leaves the query closed.
  int Consultar(T& objeto, TIBQuery& query) const {
    query.Close();
    query.SQL().SetText(SqlConsultar());
    Enlazar(objeto, query);
    query.Open();
    const int encontrados = query.RecordCount();
    if (encontrados > 0) {
      query.First();
      objeto.LeerDeDataSet(query);
    }
    query.Close();
    return encontrados;
  }

 private:
  template <class O, class M>
  static decltype(auto) Ref(O& objeto, const M& m) {
    return std::invoke(m, objeto);
  }

  TColumnas& Agregar(std::string col, Lector leer, Escritor escribir) {
    columnas_.push_back({std::move(col), std::move(leer), std::move(escribir)});
    return *this;
  }
  TColumnas& MarcarClave() { columnas_.back().clave = true; return *this; }

  std::string WhereClave() const {
    std::string where;
    for (const Columna& c : columnas_) {
      if (!c.clave) continue;
      where += where.empty() ? " WHERE " : " AND ";
      where += c.nombre + " = :" + c.nombre;
    }
    return where;
  }

  std::string tabla_;
  std::vector<Columna> columnas_;
};
