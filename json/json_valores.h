// The values of the JSON records the service exchanges with the mobile clients:
// the number texts every mapper sends, the value of a column by its kind, and the
// text of a key of an object a client sent.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

class TField;

// A decimal number sent as text: the ERP's general form, rounded to 15 significant
// digits, no trailing zeros, "." as separator, no thousands separator; the
// exponent form only from 1E15 upward and below 1E-5 in magnitude ("12.5", "0",
// "0.00001", "1E15", "1E-6").
std::string TextoDecimal(double valor);

// How a column becomes the value of a key. NULL reads as the kind's empty value.
enum class TTipoValorJSON {
  Texto,        // JSON string; NULL is ""
  Decimal,      // JSON string in the TextoDecimal form; NULL is "0"
  EnteroTexto,  // JSON string of the integer; NULL is "0"
  Entero,       // JSON number; NULL is 0
};

// One key of a record: the key, the column of the row it comes from, its kind.
struct TClaveJSON {
  std::string_view clave;
  std::string_view columna;
  TTipoValorJSON tipo;
};

nlohmann::ordered_json ValorJSON(const TField& campo, TTipoValorJSON tipo);

// The text of `clave` in an object a client sent: a string as it is, a number or a
// boolean as its JSON text, null as "". nullopt when the key is missing or the
// value is not an object.
std::optional<std::string> TextoClaveJSON(const nlohmann::ordered_json& objeto, std::string_view clave);
