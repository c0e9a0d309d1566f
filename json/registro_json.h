// The JSON records the clients exchange: the keys in order, each from a column
// with its JSON kind, mapped from a row of a query (the fast road of lists and
// exports, no object built), from an object, or back into an object. A declared
// business class gives its keys with its declaration (declaracion.h); a record
// that only an export reads is its key table.
//
//   static const TFormatoJSON f = TFormatoJSON(TDepartamento::Declaracion());
//   for (; !sql.Eof(); sql.Next()) lista.push_back(f.DeFila(sql));
//
//   static const TFormatoJSON ruta({{"ruta_", "RUTA_"}, {"nombre", "NOMBRE"}});
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "json/json_valores.h"

class TDeclaracion;
class TIBCustomStatement;
class TObjetoGestion;
struct TColumna;

struct TCampoJSON {
  // The short forms of a key table name what they leave out: {"ruta_", "RUTA_"},
  // {"precio", "PRECIO", T::Decimal}, {"id", "ID", T::Texto, "<expression>"}.
  TCampoJSON(std::string clave, std::string columna, TTipoValorJSON tipo = TTipoValorJSON::Texto,
             std::string expresion = {}, const TColumna* declarada = nullptr, bool omitirNulo = false)
      : clave(std::move(clave)),
        columna(std::move(columna)),
        tipo(tipo),
        expresion(std::move(expresion)),
        declarada(declarada),
        omitirNulo(omitirNulo) {}
  // A key left out of a row whose column is NULL.
  static TCampoJSON OmitidoSiNulo(std::string clave, std::string columna, TTipoValorJSON tipo) {
    return {std::move(clave), std::move(columna), tipo, {}, nullptr, true};
  }

  std::string clave;
  std::string columna;  // the result column it is read from
  TTipoValorJSON tipo = TTipoValorJSON::Texto;
  // The SELECT expression of a value a query adds ("p_costes.valor"); empty for a
  // column of the record's own table.
  std::string expresion;
  // The declared column, for the mapping from and to objects; null for values a
  // query adds (joins, aggregates).
  const TColumna* declarada = nullptr;
  // The key is left out of a row whose column is NULL.
  bool omitirNulo = false;
};

class TFormatoJSON {
 public:
  // The columns of `declaracion` that have a JSON key, in declaration order.
  explicit TFormatoJSON(const TDeclaracion& declaracion);
  // A record without a business class: its keys in order. A key without column
  // takes a value the call gives (DeFila with `deLlamada`).
  explicit TFormatoJSON(std::vector<TCampoJSON> campos);

  // Inserts `campos` right after the key `clave` (std::logic_error when absent).
  TFormatoJSON& InsertarTras(std::string_view clave, std::vector<TCampoJSON> campos);

  const std::vector<TCampoJSON>& Campos() const { return FCampos; }

  // The current row as a new object: every key in order, read from its column
  // (EIBError for a column the row lacks).
  nlohmann::ordered_json DeFila(TIBCustomStatement& fila, const TCifrarJSON& cifrar = {}) const;
  // The same with the values of the keys without column, the same for every row
  // of one call, taken from `deLlamada` (json::out_of_range when it lacks one).
  nlohmann::ordered_json DeFila(TIBCustomStatement& fila, const nlohmann::ordered_json& deLlamada) const;

  // The SELECT list of the keys read from a row, in key order: an expression with
  // its column as name, or the column of the table `alias` ("A.ARTICULO_"), or
  // the bare column when `alias` is empty.
  std::string ListaSelect(std::string_view alias = {}) const;
  // The object as a new JSON object (the keys of declared columns only).
  nlohmann::ordered_json DeObjeto(const TObjetoGestion& objeto, const TCifrarJSON& cifrar = {}) const;
  // Sets each declared column whose key `json` holds; other members stay.
  void AObjeto(const nlohmann::ordered_json& json, TObjetoGestion& objeto) const;

 private:
  nlohmann::ordered_json Fila(TIBCustomStatement& fila, const TCifrarJSON& cifrar,
                              const nlohmann::ordered_json* deLlamada) const;

  std::vector<TCampoJSON> FCampos;
};
