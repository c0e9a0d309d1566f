/*
 * Turns stored values into the JSON sent to clients, and takes texts out of the JSON they send. A
 * field is first read by LeerCampo as the column type its kind needs, then goes through the same
 * switch as a value already held. In the other direction TextoClaveJSON gives a key's text, or
 * raises EClaveJSON with the message ValorNoValido builds.
 */
#include "json/json_valores.h"

#include <cmath>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "platform/db/ib_field.h"
#include "platform/rtl/datetime_text.h"
#include "platform/rtl/number_text.h"

std::string TextoDecimal(double valor) { return FloatToStr(valor); }

std::int32_t ColorRGB(std::int64_t color) {
  // Unsigned, so that the shifts work on plain bits. For example 0x00FF8000 gives 0 from the
  // lowest byte, keeps 0x8000 in the middle and brings 0xFF down, which makes 0x000080FF.
  const auto c = static_cast<std::uint32_t>(color);
  return static_cast<std::int32_t>(((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF));
}

namespace {

// A whole number of a stored value; a decimal one rounded to the nearest.
std::int64_t Entero(const TValorCampo& valor) {
  // llround takes halves away from zero: 2.5 gives 3 and -2.5 gives -3.
  if (const auto* d = std::get_if<double>(&valor)) return std::llround(*d);
  return EnteroDeValor(valor);
}

}  // namespace

nlohmann::ordered_json ValorJSON(const TValorCampo& valor, TTipoValorJSON tipo, const TCifrarJSON& cifrar) {
  switch (tipo) {
    case TTipoValorJSON::Texto: return TextoDeValor(valor);
    case TTipoValorJSON::Decimal: return TextoDecimal(DobleDeValor(valor));
    case TTipoValorJSON::EnteroTexto: return IntToStr(Entero(valor));
    case TTipoValorJSON::Entero: return Entero(valor);
    case TTipoValorJSON::Cifrado:
      if (!cifrar) throw std::logic_error("ValorJSON: a password key without a scrambler");
      return cifrar(TextoDeValor(valor));
    case TTipoValorJSON::FechaHora: return DateTimeToStr(DobleDeValor(valor));
    case TTipoValorJSON::Fecha: return DateToStr(DobleDeValor(valor));
    case TTipoValorJSON::Hora: return TimeToStr(DobleDeValor(valor));
    case TTipoValorJSON::ColorRGB: return IntToStr(ColorRGB(EnteroDeValor(valor)));
    case TTipoValorJSON::Ninguno: break;
  }
  // Ninguno ends here and gives a JSON null.
  return nullptr;
}

nlohmann::ordered_json ValorJSON(const TField& campo, TTipoValorJSON tipo, const TCifrarJSON& cifrar) {
  // Text stays the reading for the kinds not named below: Texto, Cifrado and Ninguno.
  TTipoColumna lectura = TTipoColumna::Texto;
  if (tipo == TTipoValorJSON::Decimal) lectura = TTipoColumna::Doble;
  if (tipo == TTipoValorJSON::EnteroTexto || tipo == TTipoValorJSON::Entero || tipo == TTipoValorJSON::ColorRGB)
    lectura = TTipoColumna::Entero;
  if (tipo == TTipoValorJSON::FechaHora || tipo == TTipoValorJSON::Fecha || tipo == TTipoValorJSON::Hora)
    lectura = TTipoColumna::FechaHora;
  return ValorJSON(LeerCampo(campo, lectura), tipo, cifrar);
}

std::string ValorNoValido(std::string_view clave, std::string_view texto) {
  std::string mostrado;
  for (const char c : texto) {
    if (c == '\0') {
      mostrado += "\\0";
    } else {
      mostrado += c;
    }
  }
  return "Valor no válido para la clave " + std::string(clave) + ": '" + mostrado + "'";
}

std::optional<std::string> TextoClaveJSON(const nlohmann::ordered_json& objeto, std::string_view clave) {
  if (!objeto.is_object()) return std::nullopt;
  const auto it = objeto.find(clave);
  if (it == objeto.end()) return std::nullopt;
  if (it->is_string()) {
    const std::string& texto = it->get_ref<const std::string&>();
    if (texto.find('\0') != std::string::npos) throw EClaveJSON(ValorNoValido(clave, texto));
    return texto;
  }
  if (it->is_null()) return std::string();
  // Arrays and objects also get here and come back as their JSON text, not as an error.
  return it->dump();
}
