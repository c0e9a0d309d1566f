// TRegistrosPorCodigo<T>: the records of one table that the rows of a list page
// name, each read once in a call. The codes are gathered first (Pedir), then read
// in one statement per IN list of codes (Cargar: "<select> WHERE <key> IN (…)", see
// TConsulta::Tramos), each row into the T of its code by `leer` (a code whose key
// several rows share, as a province number in several countries, reads them all
// into one T); Buscar gives the T of a code, null when no row has it. A code asked
// again, in the same or a later Cargar, is not read again.
//
// Codes compare as the database compares the key: integers as numbers, texts
// without their trailing blanks. A text longer than the table's code length
// (TObjetoGestion::CodigoFueraDeMedida) is never sent and names nothing, as a
// load by that code finds nothing.
//
//   TRegistrosPorCodigo<TCanalCERM> canales("SELECT * FROM CERM_CANAL", TCanalCERM::Declaracion().Identidad());
//   for (const auto& a : acciones) canales.Pedir(a->GetCanal().Datos().Codigo);
//   canales.Cargar(sql);
//   if (const TCanalCERM* c = canales.Buscar(codigo)) …
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "business/core/consulta.h"
#include "business/core/declaracion.h"

class TIBCustomStatement;
class TIBSQL;

// What every TRegistrosPorCodigo does whatever its T: the codes asked and the
// statements that read them.
class TCodigosPedidos {
 public:
  // `select` up to its WHERE; `clave`: the key column as the select names it (the
  // rows call it by its name without the table's alias); `identidad`: the
  // table's code length.
  TCodigosPedidos(std::string select, std::string clave, const TIdentidadObjeto& identidad);

  // A text code, or an integer one: one table's codes are all of one kind.
  void Pedir(const std::string& codigo);
  void Pedir(std::int64_t codigo);

  // The code as the records are found by.
  static std::string Clave(std::string_view codigo);
  static std::string Clave(std::int64_t codigo) { return std::to_string(codigo); }

 protected:
  // Runs the statements of the codes asked since the last call on `sql`; `fila`
  // for every row, with the row's code.
  void Leer(TIBSQL& sql, const std::function<void(const std::string& clave, TIBCustomStatement& fila)>& fila);

 private:
  std::string FSelect, FColumna;
  TIdentidadObjeto FIdentidad;
  bool FEnteros = false;
  std::set<std::string> FPedidos;
  std::vector<TValorSQL> FPendientes;
};

template <class T>
class TRegistrosPorCodigo : public TCodigosPedidos {
 public:
  using TLector = std::function<void(T&, TIBCustomStatement&)>;

  // `leer` fills a T from a row; by default T's own LeerDeDataSet.
  TRegistrosPorCodigo(std::string select, std::string clave, const TIdentidadObjeto& identidad = {},
                      TLector leer = LeerRegistro)
      : TCodigosPedidos(std::move(select), std::move(clave), identidad), FLeer(std::move(leer)) {}
  // The table, key and code length of a declared class.
  TRegistrosPorCodigo(std::string select, const TIdentidadObjeto& identidad, TLector leer = LeerRegistro)
      : TRegistrosPorCodigo(std::move(select), identidad.columnaClave, identidad, std::move(leer)) {}

  void Cargar(TIBSQL& sql) {
    Leer(sql, [this](const std::string& clave, TIBCustomStatement& fila) {
      std::unique_ptr<T>& registro = FRegistros[clave];
      if (!registro) registro = std::make_unique<T>();
      FLeer(*registro, fila);
    });
  }

  const T* Buscar(const std::string& codigo) const { return Encontrado(Clave(codigo)); }
  const T* Buscar(std::int64_t codigo) const { return Encontrado(Clave(codigo)); }

 private:
  static void LeerRegistro(T& registro, TIBCustomStatement& fila) {
    static_assert(requires { registro.LeerDeDataSet(fila); }, "a T without its own reader needs `leer`");
    registro.LeerDeDataSet(fila);
  }
  const T* Encontrado(const std::string& clave) const {
    const auto i = FRegistros.find(clave);
    return i == FRegistros.end() ? nullptr : i->second.get();
  }

  TLector FLeer;
  std::unordered_map<std::string, std::unique_ptr<T>> FRegistros;
};
