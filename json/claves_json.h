// Key tables of the records that the clients exchange as business objects with
// embedded parts (customers, prospects, contacts, sub-accounts): each key once,
// with how its text is taken from the object and how an incoming text is applied.
// Every outgoing value is a JSON string; every incoming value is read as the JSON
// value's text (TextoClaveJSON), in table order, so that a failing key leaves the
// keys before it applied.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "json/json_valores.h"
#include "platform/remote/json_writer.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/exceptions.h"

struct TColumna;
struct TIdentidadObjeto;

template <class T>
struct TClaveSalida {
  const char* clave;
  std::function<std::string(const T&)> valor;
};

template <class T>
struct TClaveEntrada {
  const char* clave;
  bool requerida;
  std::function<void(T&, const std::string&)> aplicar;
};


// The object of the keys, built as a tree (Objeto JsonTreeObject) or written
// (JsonTextObject: an element of a list).
template <class Objeto = JsonTreeObject, class T>
nlohmann::ordered_json EscribirClaves(const std::vector<TClaveSalida<T>>& claves, const T& objeto) {
  Objeto json;
  for (const TClaveSalida<T>& c : claves) json.Text(c.clave, c.valor(objeto));
  return std::move(json).Take();
}

// A key that is missing raises EClaveJSON when required and is skipped otherwise.
template <class T>
void LeerClaves(const std::vector<TClaveEntrada<T>>& claves, const nlohmann::ordered_json& json, T& objeto) {
  for (const TClaveEntrada<T>& c : claves) {
    std::optional<std::string> texto = TextoClaveJSON(json, c.clave);
    if (!texto) {
      if (c.requerida) throw EClaveJSON("Falta la clave " + std::string(c.clave) + " en el JSON");
      continue;
    }
    c.aplicar(objeto, *texto);
  }
}

namespace claves_json {

// The text of a key the object must have (EClaveJSON "Falta la clave <k> en el
// JSON" otherwise).
std::string Requerida(const nlohmann::ordered_json& json, const char* clave);

// Applies the text of `clave` through `aplicar` when the object holds it. An
// object or array there raises EClaveJSON `Valor no válido en "<k>": <texto>`; a
// text that does not parse (EConvertError) EClaveJSON "Valor no válido para la
// clave <k>: '<texto>'".
void Aplicar(const nlohmann::ordered_json& json, const char* clave,
             const std::function<void(const std::string&)>& aplicar);
// The same for a key the object must hold.
void AplicarRequerida(const nlohmann::ordered_json& json, const char* clave,
                      const std::function<void(const std::string&)>& aplicar);

// A percentage: a Decimal from 0 to 100 (EFueraDeRango beyond).
double Porcentaje(const std::string& texto);
// A document's number: a 32-bit integer, 0 or above (0 asks the series for one;
// a number below 0 is never stored; EFueraDeRango).
std::int32_t NumeroDocumento(const std::string& texto);

// The numbers of a key the object must hold: a decimal (Decimal), a percentage
// (a decimal from 0 to 100), a 32-bit integer, and a document's number (a
// 32-bit integer, 0 or above: 0 asks the series for one; a number below 0 is
// never stored). A number no column holds, or outside that range, raises
// EClaveJSON (ValorNoValido, naming the key); a text that is no number, its
// conversion error (EConvertError); an object or an array, EClaveJSON.
double DecimalDe(const nlohmann::ordered_json& json, const char* clave);
double PorcentajeDe(const nlohmann::ordered_json& json, const char* clave);
std::int32_t EnteroDe(const nlohmann::ordered_json& json, const char* clave);
std::int32_t NumeroDocumentoDe(const nlohmann::ordered_json& json, const char* clave);
// A record's own day (FechaDocumento) and a client's stamp (MarcaTiempo) of a
// key the object must hold, read as those numbers are: a date the rule does not
// admit, a null or an empty text raise EClaveJSON (ValorNoValido, naming the
// key); a text that is no date, its conversion error.
TDateTime FechaDocumentoDe(const nlohmann::ordered_json& json, const char* clave);
TDateTime MarcaTiempoDe(const nlohmann::ordered_json& json, const char* clave);

// The characters of a UTF-8 text (what a VARCHAR of that size stores).
std::size_t Caracteres(std::string_view texto);
// Whether a code of `identidad`'s class fits its column: a longer one names no
// row of the class.
bool CodigoCabe(const std::string& codigo, const TIdentidadObjeto& identidad);
// A code of `identidad`'s class that a record names without an existence check:
// one longer than the class's code could not be stored, and is refused as the
// value of `clave` (EClaveJSON, ValorNoValido).
void ExigirCodigo(const char* clave, const std::string& codigo, const TIdentidadObjeto& identidad);

// A text of `clave` that a record stores in `columna`: one longer than the
// column's declared length (TColumna::largo) could not be stored, and is
// refused as the value of `clave` (EClaveJSON, ValorNoValido).
void ExigirLargo(const char* clave, const std::string& texto, const TColumna& columna);

// The array under `clave`, which the object must hold (EClaveJSON "Falta la
// clave …"; anything but an array `Valor no válido en "<k>": <texto>`).
const nlohmann::ordered_json& Arreglo(const nlohmann::ordered_json& json, const char* clave);
// The distinct texts the objects of the array `lineas` hold under `clave`, in
// the order first met: the codes a save reads once for all its lines.
std::vector<std::string> CodigosDistintos(const nlohmann::ordered_json& lineas, const char* clave);

// "S" or "N".
inline std::string SN(bool valor) { return valor ? "S" : "N"; }
// True exactly for "S".
inline bool EsS(const std::string& texto) { return texto == "S"; }
// An optional code: taken when the text is an integer above 0, otherwise ignored.
void CodigoPositivo(const std::string& texto, std::int32_t& codigo);
// The magnitude a decimal a client sends stays below: a DOUBLE column of the ERP
// keeps 15 significant digits, and a whole part within the 32-bit range (the
// whole units, boxes and points the ERP derives from quantities and amounts)
// leaves it five exact decimals.
inline constexpr double kLimiteDecimal = 2147483648.0;

// A number a client sent that no column of its kind can hold (NaN, infinite, a
// denormal, not below kLimiteDecimal, beyond the column's own limits): its readers name
// the key in every reading.
class EFueraDeRango : public EConvertError {
 public:
  explicit EFueraDeRango(const std::string& texto);
};

// `valor` (read from `texto`) when a DOUBLE column of the ERP holds it as sent:
// finite, 0 or of normal magnitude (a denormal keeps fewer digits than the
// column), below kLimiteDecimal in magnitude; EFueraDeRango otherwise.
double DecimalAdmitido(double valor, const std::string& texto);
// A decimal with "." as separator ("" and "1,5" raise EConvertError), held by a
// DOUBLE column ("1e308", "NaN", "Infinity", "1e-320" raise EFueraDeRango).
double Decimal(const std::string& texto);
// A whole number sent as a decimal, cut toward zero ("21.7" is 21; EConvertError
// as Decimal, and for a number beyond 32 bits).
std::int64_t EnteroCortado(const std::string& texto);
// "dd/mm/yyyy" with an optional " hh:nn:ss", parsed without the locale
// (EConvertError otherwise).
TDateTime FechaHora(const std::string& texto);
// A record's own day ("fecha"), "dd/mm/yyyy" with an optional " hh:nn:ss": a day
// of the years 1901 to 2100. An empty text (a null), or a year of 1900 or
// earlier (how the clients send no date), is no day, and one past 2100 no day
// of business: EFueraDeRango; a text that is no date, EConvertError.
TDateTime FechaDocumento(const std::string& texto);
// The same rule on a date already read from `texto`.
TDateTime FechaDocumentoAdmitida(TDateTime fecha, const std::string& texto);
// The stamp of a client's last edit ("timeupdate"), a date and time no later
// than a day past the server's clock (RelojActual): a stamp further ahead would
// win every synchronisation against the ERP's own edits (EFueraDeRango).
TDateTime MarcaTiempo(const std::string& texto);
// The same rule on a stamp already read from `texto`.
TDateTime MarcaTiempoAdmitida(TDateTime marca, const std::string& texto);
// FechaHora, where a year of 1900 or earlier means no date (0): how the clients
// send an optional date they leave empty.
TDateTime FechaHoraPosteriorA1900(const std::string& texto);
// The same rule on a date already read.
TDateTime PosteriorA1900(TDateTime fecha);
// A flag the clients send as text: "true" or "false" in any case, or a number
// (any but 0 is true); anything else raises EConvertError. The "S"/"N" flags are
// EsS's.
bool Booleano(const std::string& texto);

// The keys "provincia_" and "pais_" of any holder of a province and a country.
template <class T>
TClaveSalida<T> SalidaProvincia() {
  return {"provincia_", [](const T& o) { return std::to_string(o.GetProvincia().Datos().Provincia); }};
}
template <class T>
TClaveSalida<T> SalidaPais() {
  return {"pais_", [](const T& o) { return std::to_string(o.GetPais().Datos().Pais); }};
}
template <class T>
TClaveEntrada<T> EntradaProvincia() {
  return {"provincia_", false, [](T& o, const std::string& t) { CodigoPositivo(t, o.GetProvincia().Datos().Provincia); }};
}
template <class T>
TClaveEntrada<T> EntradaPais() {
  return {"pais_", false, [](T& o, const std::string& t) { CodigoPositivo(t, o.GetPais().Datos().Pais); }};
}

}  // namespace claves_json
