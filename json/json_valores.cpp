#include "json/json_valores.h"

#include <nlohmann/json.hpp>

#include "platform/db/ib_field.h"
#include "platform/rtl/number_text.h"

std::string TextoDecimal(double valor) { return FloatToStr(valor); }

nlohmann::ordered_json ValorJSON(const TField& campo, TTipoValorJSON tipo) {
  switch (tipo) {
    case TTipoValorJSON::Texto:
      return campo.AsString();
    case TTipoValorJSON::Decimal:
      return TextoDecimal(campo.AsDouble());
    case TTipoValorJSON::EnteroTexto:
      return IntToStr(campo.AsInt64());
    case TTipoValorJSON::Entero:
      return campo.AsInt64();
  }
  return nullptr;
}

std::optional<std::string> TextoClaveJSON(const nlohmann::ordered_json& objeto, std::string_view clave) {
  if (!objeto.is_object()) return std::nullopt;
  const auto it = objeto.find(clave);
  if (it == objeto.end()) return std::nullopt;
  if (it->is_string()) return it->get<std::string>();
  if (it->is_null()) return std::string();
  return it->dump();
}
