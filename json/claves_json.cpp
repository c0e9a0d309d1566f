/*
 * Reads typed values out of a client's JSON and refuses bad ones with a message that names the
 * key. Requerida and Aplicar fetch a key's text, and converters such as Decimal, FechaDocumento
 * and NumeroDocumento turn text into values, raising EFueraDeRango for what is out of range and
 * EConvertError for other bad text. NumeroDe joins the two for the functions that take a key,
 * rewording the out-of-range case as EClaveJSON. The checks on length, the array access and the
 * list of distinct codes use the same error type or skip what does not fit.
 */
#include "json/claves_json.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <unordered_set>

#include "business/core/declaracion.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/datetime_text.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/number_text.h"
#include "platform/rtl/text_helpers.h"

namespace claves_json {

// An empty text counts as present; the converters decide whether to accept it.
std::string Requerida(const nlohmann::ordered_json& json, const char* clave) {
  std::optional<std::string> texto = TextoClaveJSON(json, clave);
  if (!texto) throw EClaveJSON("Falta la clave " + std::string(clave) + " en el JSON");
  return *texto;
}

// Without the key the callback does not run, so the target keeps the value it had.
void Aplicar(const nlohmann::ordered_json& json, const char* clave,
             const std::function<void(const std::string&)>& aplicar) {
  std::optional<std::string> texto = TextoClaveJSON(json, clave);
  if (!texto) return;
  const auto it = json.find(clave);
  if (it->is_object() || it->is_array())
    throw EClaveJSON("Valor no válido en \"" + std::string(clave) + "\": " + *texto);
  try {
    aplicar(*texto);
  } catch (const EConvertError&) {
    // EFueraDeRango is an EConvertError too, so both end in this message; other exceptions from
    // the callback pass through as they are.
    throw EClaveJSON("Valor no válido para la clave " + std::string(clave) + ": '" + *texto + "'");
  }
}

void AplicarRequerida(const nlohmann::ordered_json& json, const char* clave,
                      const std::function<void(const std::string&)>& aplicar) {
  // Called only for its exception when the key is missing; Aplicar fetches the text again.
  Requerida(json, clave);
  Aplicar(json, clave, aplicar);
}

namespace {

// The number `leer` reads from the required key's text. A number no column
// holds is refused naming the key; a text that is no number keeps its
// conversion error.
template <class F>
auto NumeroDe(const nlohmann::ordered_json& json, const char* clave, F leer) {
  const std::string texto = Requerida(json, clave);
  if (const auto it = json.find(clave); it->is_object() || it->is_array())
    throw EClaveJSON("Valor no válido en \"" + std::string(clave) + "\": " + texto);
  try {
    return leer(texto);
  } catch (const EFueraDeRango&) {
    throw EClaveJSON(ValorNoValido(clave, texto));
  }
}

// A 32-bit integer; digits beyond its range raise EFueraDeRango, any other
// text that is no integer the conversion error.
std::int32_t Entero32(const std::string& texto) {
  std::int32_t valor = 0;
  if (TryStrToInt(texto, valor)) return valor;
  const std::string_view t = Trim(texto);
  const std::size_t signo = !t.empty() && (t[0] == '-' || t[0] == '+') ? 1 : 0;
  // std::all_of is true for an empty range, so the size test keeps a lone "-" from passing as a
  // number. "3000000000" is all digits and raises EFueraDeRango, while "12a" falls through to
  // StrToInt for its conversion error.
  if (t.size() > signo && std::all_of(t.begin() + static_cast<std::ptrdiff_t>(signo), t.end(),
                                      [](char c) { return c >= '0' && c <= '9'; }))
    throw EFueraDeRango(texto);
  return StrToInt(texto);
}

}  // namespace

double DecimalDe(const nlohmann::ordered_json& json, const char* clave) { return NumeroDe(json, clave, Decimal); }

TDateTime FechaDocumentoDe(const nlohmann::ordered_json& json, const char* clave) {
  return NumeroDe(json, clave, FechaDocumento);
}

TDateTime MarcaTiempoDe(const nlohmann::ordered_json& json, const char* clave) {
  return NumeroDe(json, clave, MarcaTiempo);
}

double Porcentaje(const std::string& texto) {
  const double valor = Decimal(texto);
  // Both ends are allowed: "0" and "100" pass, "100.01" raises.
  if (!(valor >= 0 && valor <= 100)) throw EFueraDeRango(texto);
  return valor;
}

std::int32_t NumeroDocumento(const std::string& texto) {
  const std::int32_t numero = Entero32(texto);
  // Zero is accepted; "-5" reads as an integer and is refused here as out of range.
  if (numero < 0) throw EFueraDeRango(texto);
  return numero;
}

double PorcentajeDe(const nlohmann::ordered_json& json, const char* clave) { return NumeroDe(json, clave, Porcentaje); }

std::int32_t EnteroDe(const nlohmann::ordered_json& json, const char* clave) {
  return NumeroDe(json, clave, Entero32);
}

std::int32_t NumeroDocumentoDe(const nlohmann::ordered_json& json, const char* clave) {
  return NumeroDe(json, clave, NumeroDocumento);
}

// Counts UTF-8 characters by leaving out continuation bytes, whose top bits are 10: "albarán" has
// 8 bytes and counts as 7.
std::size_t Caracteres(std::string_view texto) {
  return static_cast<std::size_t>(
      std::count_if(texto.begin(), texto.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

bool CodigoCabe(const std::string& codigo, const TIdentidadObjeto& identidad) {
  // A length of 0 in the identity means no limit; a code of exactly the limit fits.
  return identidad.longitudCodigo == 0 || Caracteres(codigo) <= identidad.longitudCodigo;
}

void ExigirCodigo(const char* clave, const std::string& codigo, const TIdentidadObjeto& identidad) {
  if (!CodigoCabe(codigo, identidad)) throw EClaveJSON(ValorNoValido(clave, codigo));
}

void ExigirLargo(const char* clave, const std::string& texto, const TColumna& columna) {
  if (columna.largo != 0 && Caracteres(texto) > columna.largo) throw EClaveJSON(ValorNoValido(clave, texto));
}

const nlohmann::ordered_json& Arreglo(const nlohmann::ordered_json& json, const char* clave) {
  // An array present needs no text: a document's lines are not written out to be found.
  if (const auto it = json.find(clave); it != json.end() && it->is_array()) return *it;
  // Reached when the key is missing or is no array: this call raises for the first case, and the
  // test below for the second.
  Requerida(json, clave);
  const nlohmann::ordered_json& valor = json.at(clave);
  if (!valor.is_array()) throw EClaveJSON("Valor no válido en \"" + std::string(clave) + "\": " + valor.dump());
  return valor;
}

std::vector<std::string> CodigosDistintos(const nlohmann::ordered_json& lineas, const char* clave) {
  std::vector<std::string> codigos;
  // The views point at the strings inside lineas, which stay put. Views into codigos would dangle
  // when the vector grows and moves its strings.
  std::unordered_set<std::string_view> vistos;
  for (const nlohmann::ordered_json& l : lineas) {
    const auto c = l.is_object() ? l.find(clave) : l.end();
    // A line that is no object, lacks the key or holds something other than a string is skipped
    // without an error.
    if (c == l.end() || !c->is_string()) continue;
    const std::string& codigo = c->get_ref<const std::string&>();
    // The first appearance decides the order: A, B, A gives A, B.
    if (vistos.insert(codigo).second) codigos.push_back(codigo);
  }
  return codigos;
}

// Zero, a negative number or unreadable text leaves codigo as it was, so the caller's earlier
// value serves as the default.
void CodigoPositivo(const std::string& texto, std::int32_t& codigo) {
  std::int32_t valor = 0;
  if (TryStrToInt(texto, valor) && valor > 0) codigo = valor;
}

EFueraDeRango::EFueraDeRango(const std::string& texto) : EConvertError("'" + texto + "' is out of range") {}

double DecimalAdmitido(double valor, const std::string& texto) {
  // The limit itself is refused. Zero has its own test because it is not FP_NORMAL, the class
  // required in order to turn away denormal values.
  const bool admitido = std::isfinite(valor) && std::fabs(valor) < kLimiteDecimal &&
                        (valor == 0 || std::fpclassify(valor) == FP_NORMAL);
  if (!admitido) throw EFueraDeRango(texto);
  return valor;
}

namespace {

// A decimal text with "." as separator, as a double of any size; a number the
// reader does not take, yet a number ("NaN", "Infinity", one beyond a double),
// raises EFueraDeRango, any other text EConvertError.
double LeerDecimal(const std::string& texto) {
  const std::string_view t = Trim(texto);
  double valor = 0;
  // The comma is tested first, so "1,5" skips both readers and ends in the conversion error.
  if (texto.find(',') == std::string::npos && TryStrToFloat(texto, valor)) return valor;
  // A number the reader does not take, yet a number ("NaN", "Infinity", one
  // beyond the range of a double): out of range, not a mistyped text.
  const std::string c(t);
  char* fin = nullptr;
  if (!c.empty() && c.find(',') == std::string::npos) {
    // Only the place where the parse stops matters, and the value is dropped: "NaN" is read to its
    // end and is out of range, while "12x" stops at the x.
    std::strtod(c.c_str(), &fin);
    if (fin == c.c_str() + c.size()) throw EFueraDeRango(texto);
  }
  throw EConvertError("'" + texto + "' is not a valid floating point value");
}

}  // namespace

double Decimal(const std::string& texto) { return DecimalAdmitido(LeerDecimal(texto), texto); }

std::int64_t EnteroCortado(const std::string& texto) {
  // Cuts toward zero, so "3.9" gives 3 and "-3.9" gives -3. The range is tested after the cut,
  // which lets "2147483647.9" pass.
  const double valor = std::trunc(LeerDecimal(texto));
  // Beyond an integer column's range the cut has no value.
  if (!(valor >= -2147483648.0 && valor <= 2147483647.0)) throw EConvertError("'" + texto + "' is not a valid integer value");
  return static_cast<std::int64_t>(valor);
}

TDateTime FechaHora(const std::string& texto) { return StrToDateTime(texto); }

TDateTime FechaDocumento(const std::string& texto) {
  // Tested before the conversion, so that a blank date raises EFueraDeRango, which NumeroDe turns
  // into an error naming the key.
  if (Trim(texto).empty()) throw EFueraDeRango(texto);  // a null or an empty text: no day
  return FechaDocumentoAdmitida(FechaHora(texto), texto);
}

TDateTime FechaDocumentoAdmitida(TDateTime fecha, const std::string& texto) {
  const int ano = DecodeDateTime(fecha).year;
  // Years 1901 to 2100 pass; 1900 itself does not.
  if (ano <= 1900 || ano > 2100) throw EFueraDeRango(texto);
  return fecha;
}

TDateTime MarcaTiempo(const std::string& texto) { return MarcaTiempoAdmitida(FechaHora(texto), texto); }

TDateTime MarcaTiempoAdmitida(TDateTime marca, const std::string& texto) {
  // A TDateTime counts days, so a stamp may run up to 24 hours ahead of the clock. Old stamps have
  // no limit here.
  if (marca > RelojActual().Now() + 1) throw EFueraDeRango(texto);
  return marca;
}

TDateTime FechaHoraPosteriorA1900(const std::string& texto) { return PosteriorA1900(FechaHora(texto)); }

// Gives 0 where FechaDocumentoAdmitida would raise: 31/12/1900 becomes 0 and 01/01/1901 stays.
TDateTime PosteriorA1900(TDateTime fecha) { return DecodeDateTime(fecha).year <= 1900 ? 0 : fecha; }

bool Booleano(const std::string& texto) {
  const std::string t = LowerCase(Trim(texto));
  if (t == "true") return true;
  if (t == "false") return false;
  double numero = 0;
  // Any number but zero is true: "0.0" gives false, "2" and "-1" give true. A text with a comma is
  // refused.
  if (texto.find(',') == std::string::npos && TryStrToFloat(texto, numero)) return numero != 0;
  throw EConvertError("'" + texto + "' is not a valid boolean value");
}

}  // namespace claves_json
