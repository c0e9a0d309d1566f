// The JSON records the clients exchange: the keys in order, each from a column
// with its JSON kind, mapped from a row of a query (the fast road of lists and
// exports, no object built), from an object, or back into an object. A declared
// class gives its keys with its declaration (declaracion.h, TFormatoJSON::De),
// its details included (a document's lines as an array of their records); a
// record that only an export reads is its key table.
//
//   static const TFormatoJSON f = TFormatoJSON::De(TDepartamento::Declaracion());
//   for (; !sql.Eof(); sql.Next()) lista.push_back(f.DeFila(sql));
//
//   static const TFormatoJSON ruta({{"ruta_", "RUTA_"}, {"nombre", "NOMBRE"}});
//
// Back into an object, every value is converted by its key's kind with the one
// reader of the form that kind writes: Texto as text; Decimal a JSON number or a
// text with "."; Entero and EnteroTexto a whole number or its text; Fecha,
// FechaHora and Hora "dd/mm/yyyy", "dd/mm/yyyy hh:nn:ss" and "hh:nn:ss" (the
// zero date "30/12/1899" is 0). Cifrado and ColorRGB go out only. A column with
// an incoming key of its own is read from that key alone. A missing required key raises
// EClaveJSON "Falta la clave <k> en el JSON" (anything but an object lacks every
// key), a value that does not convert EClaveJSON "Valor no válido para la clave
// <k>: '<texto>'", an object or an array where a value belongs EClaveJSON
// `Valor no válido en "<k>": <json>`; all before anything is set, so a refused
// record leaves the object as it was. A mapper whose clients were answered
// otherwise reads its values as texts (Lectura).
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "json/json_valores.h"

class JsonObjectWriter;
class TDeclaracion;
class TIBCustomStatement;
class TPortadorDatos;
struct TColumna;
struct TDetalle;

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

// The calls of JsonObjectWriter (Text, Value) over a tree: the code of a
// mapper's open keys written once for both forms.
struct TArbolClaves {
  nlohmann::ordered_json& j;
  void Text(std::string_view clave, std::string_view valor);
  void Value(std::string_view clave, nlohmann::ordered_json valor);
};

// What an object's mapping gives: its tree, or its text already written (a
// prewritten value that writes as the tree would; an answer's list elements).
enum class TFormaJSON : std::uint8_t { Arbol, Escrita };

// How a format reads the values of its declared keys.
enum class TLecturaJSON : std::uint8_t {
  // By kind (see above): null is the kind's empty value; a refusal names the
  // key; an object or array is refused as TextoSimple refuses it.
  PorTipo,
  // Every value as its text (null is "", an object or array its JSON text); a
  // refusal is the converter's own (EConvertError "'1,5' is not a valid
  // floating point value").
  Texto,
  // Every value as its text (null is ""); an object or array is refused
  // (EClaveJSON "Valor no válido en \"<k>\": <json>"), as is a value that does
  // not convert, naming the key.
  TextoSimple,
};

class TFormatoJSON {
 public:
  // What a mapper writes and reads of a key that no column holds (a state, a
  // count of files); the reader runs after the declared values are set.
  using TEscribirPropia = std::function<nlohmann::ordered_json(const TPortadorDatos&)>;
  using TLeerPropia = std::function<void(const nlohmann::ordered_json&, TPortadorDatos&)>;
  // Writes, at the place of a key of the mapper's own that the format leaves
  // open, what the call gives for it: no key, that key, or several.
  using TEscribirEnSitio = std::function<void(std::string_view clave, nlohmann::ordered_json& json)>;
  // The same into an object being written (Escribir).
  using TEscribirEnTexto = std::function<void(std::string_view clave, JsonObjectWriter& objeto)>;
  // `enSitio` as a writer of the same pairs into an object being written, in
  // the order it sets them; it holds `enSitio` by reference, for one writing.
  static TEscribirEnTexto EnTexto(const TEscribirEnSitio& enSitio);
  // The value a column takes from the text a client sent for its key; raises
  // EConvertError for a text it does not take.
  using TConvertirValor = std::function<TValorCampo(const std::string& texto)>;

  // The columns of `declaracion` that have a JSON key, in declaration order, then
  // its details that have one, each an array of its items' records.
  static TFormatoJSON De(const TDeclaracion& declaracion);
  // The keys `claves` in this order, each the key of a column or a detail of
  // `declaracion`; a key neither holds is the mapper's own, left open for the
  // call (DeObjeto with `enSitio`; AObjeto leaves it to the caller).
  static TFormatoJSON De(const TDeclaracion& declaracion, const std::vector<std::string_view>& claves);
  // A record without a business class: its keys in order. A key without column
  // takes a value the call gives (DeFila with `deLlamada`).
  explicit TFormatoJSON(std::vector<TCampoJSON> campos);
  // A braced key table, one key or more.
  explicit TFormatoJSON(std::initializer_list<TCampoJSON> campos) : TFormatoJSON(std::vector<TCampoJSON>(campos)) {}

  // Inserts `campos` right after the key `clave` (std::logic_error when absent).
  TFormatoJSON& InsertarTras(std::string_view clave, std::vector<TCampoJSON> campos);
  // A key of the object mapping that no column holds, right after the key
  // `tras` (at the end when empty; std::logic_error when absent).
  TFormatoJSON& Propia(std::string clave, TEscribirPropia escribir, TLeerPropia leer = {},
                       std::string_view tras = {});

  // The incoming value of the declared key `clave` is converted by `convertir`
  // instead of its kind's reader (std::logic_error for a key the format lacks
  // or one no column holds).
  TFormatoJSON& Convertir(std::string_view clave, TConvertirValor convertir);
  // How the declared keys' values are read (PorTipo unless set).
  TFormatoJSON& Lectura(TLecturaJSON lectura);

  // Marks the keys `claves` as required on input: a record without one of them
  // is refused (std::logic_error for a key the format lacks).
  TFormatoJSON& Requeridas(const std::vector<std::string_view>& claves);

  const std::vector<TCampoJSON>& Campos() const { return FCampos; }

  // The current row as a new object: every key in order, read from its column
  // (EIBError for a column the row lacks).
  nlohmann::ordered_json DeFila(TIBCustomStatement& fila, const TCifrarJSON& cifrar = {}) const;
  // The same row written straight to its text (a prewritten value, PrewrittenJson),
  // byte for byte as the object above is written, without a tree; for a format
  // whose keys are distinct.
  nlohmann::ordered_json DeFilaEscrita(TIBCustomStatement& fila, const TCifrarJSON& cifrar = {}) const;
  // The same with the values of the keys without column, the same for every row
  // of one call, taken from `deLlamada` (json::out_of_range when it lacks one).
  nlohmann::ordered_json DeFila(TIBCustomStatement& fila, const nlohmann::ordered_json& deLlamada) const;

  // The SELECT list of the keys read from a row, in key order: an expression with
  // its column as name, or the column of the table `alias` ("A.ARTICULO_"), or
  // the bare column when `alias` is empty.
  std::string ListaSelect(std::string_view alias = {}) const;
  // The object as a new JSON object: its declared columns, details and own keys.
  nlohmann::ordered_json DeObjeto(const TPortadorDatos& objeto, const TCifrarJSON& cifrar = {}) const;
  // The same with the open keys written by `enSitio` at their place.
  nlohmann::ordered_json DeObjeto(const TPortadorDatos& objeto, const TEscribirEnSitio& enSitio) const;
  // The same written straight to its text (a prewritten value, PrewrittenJson),
  // byte for byte as the object above is written, without a tree of its keys;
  // for a format whose keys, those `enSitio` writes included, are distinct.
  nlohmann::ordered_json DeObjetoEscrito(const TPortadorDatos& objeto, const TEscribirEnSitio& enSitio) const;
  // The object's keys written into `salida`, an object being written where its
  // text stays (an answer's list element), byte for byte as DeObjeto's tree is
  // written: no value or tree built for a text, a decimal or a date; the open
  // keys written by `enSitio` at their place. For a format whose keys, those
  // `enSitio` writes included, are distinct.
  void Escribir(const TPortadorDatos& objeto, JsonObjectWriter& salida, const TEscribirEnTexto& enSitio) const;
  // DeObjeto or DeObjetoEscrito, as `forma` asks.
  nlohmann::ordered_json DeObjeto(const TPortadorDatos& objeto, const TEscribirEnSitio& enSitio, TFormaJSON forma) const;
  // Sets each declared column whose key `json` holds and replaces each detail
  // whose key it holds by a new list of the items it sends (numbered as the list
  // numbers them); other members stay; an open key is only checked for
  // presence when required. Raises as said above.
  void AObjeto(const nlohmann::ordered_json& json, TPortadorDatos& objeto) const;

 private:
  // A key of the object mapping: a declared column, a detail or a key of the
  // mapper's own.
  struct TEntradaObjeto {
    std::string clave;
    const TColumna* columna = nullptr;
    const TDetalle* detalle = nullptr;
    std::shared_ptr<const TFormatoJSON> items{};  // a detail's item records
    TEscribirPropia escribir{};
    TLeerPropia leer{};
    TConvertirValor convertir{};
    bool requerida = false;
  };
  struct TPendiente;

  TFormatoJSON() = default;
  nlohmann::ordered_json Fila(TIBCustomStatement& fila, const TCifrarJSON& cifrar,
                              const nlohmann::ordered_json* deLlamada) const;
  // The object's keys through `salida` (a tree, its text, or a writer), the
  // open keys by `enSitio`.
  template <class Salida, class EnSitio>
  void Claves(const TPortadorDatos& objeto, const TCifrarJSON& cifrar, const EnSitio* enSitio, Salida& salida) const;
  // The key a record sends for the entry.
  static const std::string& ClaveEntrada(const TEntradaObjeto& e);
  // The entry of `clave`; std::logic_error when the format lacks it.
  TEntradaObjeto& Entrada(std::string_view clave);
  // A client's value of a declared column's key, as the format reads it.
  TValorCampo LeerValor(const nlohmann::ordered_json& v, const TEntradaObjeto& e) const;
  // Converts every value `json` holds for the object, setting nothing.
  void Convertir(const nlohmann::ordered_json& json, TPortadorDatos& objeto, TPendiente& pendiente) const;

  std::vector<TCampoJSON> FCampos;
  std::vector<TEntradaObjeto> FObjeto;
  TLecturaJSON FLectura = TLecturaJSON::PorTipo;
};
