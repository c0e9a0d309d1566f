// The values of the JSON records the service exchanges with the mobile clients:
// the number texts every mapper sends, the value of a column by its kind, and the
// text of a key of an object a client sent.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "business/core/tipo_json.h"
#include "platform/db/valor_campo.h"

class TField;

// A decimal number sent as text: the ERP's general form, rounded to 15 significant
// digits, no trailing zeros, "." as separator, no thousands separator; the
// exponent form only from 1E15 upward and below 1E-5 in magnitude ("12.5", "0",
// "0.00001", "1E15", "1E-6").
std::string TextoDecimal(double valor);

// A colour stored blue-green-red as the clients read it (red-green-blue): the
// lowest and third bytes exchanged, the highest byte dropped.
std::int32_t ColorRGB(std::int64_t color);

// Scrambles a password for the clients (the kind Cifrado).
using TCifrarJSON = std::function<std::string(std::string_view)>;

// The value of a key of kind `tipo` from a stored value, or from a field read as
// that kind stores it. NULL reads as the kind's empty value; a decimal value of
// an integer kind is rounded to the nearest; Cifrado needs `cifrar`
// (std::logic_error without it).
nlohmann::ordered_json ValorJSON(const TValorCampo& valor, TTipoValorJSON tipo, const TCifrarJSON& cifrar = {});
nlohmann::ordered_json ValorJSON(const TField& campo, TTipoValorJSON tipo, const TCifrarJSON& cifrar = {});

// A key a client's object lacks or holds a value it cannot take.
class EClaveJSON : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// "Valor no válido para la clave <clave>: '<texto>'": the refusal of a value, a
// NUL in it written "\0".
std::string ValorNoValido(std::string_view clave, std::string_view texto);

// The text of `clave` in an object a client sent: a string as it is, a number or a
// boolean as its JSON text, null as "". nullopt when the key is missing or the
// value is not an object. A string holding a NUL (which would end it wherever it
// is stored) raises EClaveJSON (ValorNoValido).
std::optional<std::string> TextoClaveJSON(const nlohmann::ordered_json& objeto, std::string_view clave);
