// TValorCampo: a column's value in the form the database stores it, apart from any
// business object: NULL, a text (or the bytes of a blob), an integer or a number
// (dates and times as TDateTime). Which of them a column holds, and how it is read
// and bound, follows its kind.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

class TField;
class TParam;

using TValorCampo = std::variant<std::monostate, std::string, std::int64_t, double>;

// The stored kinds of the columns the business objects declare.
enum class TTipoColumna : std::uint8_t {
  Texto,         // text, written as it is (empty, never NULL)
  Codigo,        // text code of a foreign key, NULL when empty after trimming
  Entero,        // integer; NULL reads as 0
  CodigoEntero,  // integer foreign key, NULL when 0 or less
  Doble,         // number; NULL reads as 0
  FlagSN,        // boolean stored as 'S'/'N' (anything but 'S' reads false)
  Flag10,        // boolean stored as 1/0 (only 1 reads true)
  FechaHora,     // TDateTime stored as a timestamp, NULL when its day part is 0
  Fecha,         // the same stored as a date
  Blob,          // bytes, NULL when empty
  Letra,         // one-letter code stored as a one-character text: the first
                 // character read, NUL for an empty or NULL text; NUL is NULL
  FechaCero,     // Fecha whose 0 is stored as the date zero (30/12/1899), never NULL
  FechaHoraCero, // FechaHora whose 0 is stored as the date zero, never NULL
  FlagNoCero,    // boolean stored as 1/0; any value but 0 reads true (NULL reads false)
  Hora,          // TDateTime stored as a time of day (the date part is dropped)
  Real,          // number bound as a single-precision float; NULL reads as 0
};

// The field's value read as `tipo` stores it (a text column read as an integer
// converts, raising EConvertError when it cannot).
TValorCampo LeerCampo(const TField& campo, TTipoColumna tipo);
// Binds `valor` as `tipo` stores it.
void EnlazarCampo(TParam& parametro, const TValorCampo& valor, TTipoColumna tipo);

// Conversions of a stored value: NULL reads as "", 0 or 0.0; an integer as text
// in decimal; a text that holds no number raises EConvertError.
std::string TextoDeValor(const TValorCampo& valor);
std::int64_t EnteroDeValor(const TValorCampo& valor);
double DobleDeValor(const TValorCampo& valor);
inline bool EsNulo(const TValorCampo& valor) { return std::holds_alternative<std::monostate>(valor); }
// The text as it is, NULL when empty (not trimmed, unlike Codigo).
inline TValorCampo TextoONulo(const std::string& texto) { return texto.empty() ? TValorCampo() : TValorCampo(texto); }
