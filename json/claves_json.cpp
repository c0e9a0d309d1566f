#include "json/claves_json.h"

#include <cmath>

#include "platform/rtl/datetime.h"
#include "platform/rtl/datetime_text.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/number_text.h"
#include "platform/rtl/text_helpers.h"

namespace claves_json {

std::string Requerida(const nlohmann::ordered_json& json, const char* clave) {
  std::optional<std::string> texto = TextoClaveJSON(json, clave);
  if (!texto) throw EClaveJSON("Falta la clave " + std::string(clave) + " en el JSON");
  return *texto;
}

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
    throw EClaveJSON("Valor no válido para la clave " + std::string(clave) + ": '" + *texto + "'");
  }
}

void AplicarRequerida(const nlohmann::ordered_json& json, const char* clave,
                      const std::function<void(const std::string&)>& aplicar) {
  Requerida(json, clave);
  Aplicar(json, clave, aplicar);
}

const nlohmann::ordered_json& Arreglo(const nlohmann::ordered_json& json, const char* clave) {
  Requerida(json, clave);
  const nlohmann::ordered_json& valor = json.at(clave);
  if (!valor.is_array()) throw EClaveJSON("Valor no válido en \"" + std::string(clave) + "\": " + valor.dump());
  return valor;
}

void CodigoPositivo(const std::string& texto, std::int32_t& codigo) {
  std::int32_t valor = 0;
  if (TryStrToInt(texto, valor) && valor > 0) codigo = valor;
}

double Decimal(const std::string& texto) {
  if (texto.find(',') != std::string::npos) throw EConvertError("'" + texto + "' is not a valid floating point value");
  return StrToFloat(texto);
}

std::int64_t EnteroCortado(const std::string& texto) {
  const double valor = std::trunc(Decimal(texto));
  // Beyond an integer column's range the cut has no value.
  if (!(valor >= -2147483648.0 && valor <= 2147483647.0)) throw EConvertError("'" + texto + "' is not a valid integer value");
  return static_cast<std::int64_t>(valor);
}

TDateTime FechaHora(const std::string& texto) { return StrToDateTime(texto); }

TDateTime FechaHoraPosteriorA1900(const std::string& texto) { return PosteriorA1900(FechaHora(texto)); }

TDateTime PosteriorA1900(TDateTime fecha) { return DecodeDateTime(fecha).year <= 1900 ? 0 : fecha; }

bool Booleano(const std::string& texto) {
  const std::string t = LowerCase(Trim(texto));
  if (t == "true") return true;
  if (t == "false") return false;
  double numero = 0;
  if (texto.find(',') == std::string::npos && TryStrToFloat(texto, numero)) return numero != 0;
  throw EConvertError("'" + texto + "' is not a valid boolean value");
}

}  // namespace claves_json
