// A declared column's value as a pinned dump writes it: NULL, 'text', an
// integer, or a real with every digit it holds.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <variant>

#include "platform/db/valor_campo.h"

inline std::string TextoValorCampo(const TValorCampo& v) {
  if (std::holds_alternative<std::monostate>(v)) return "NULL";
  if (const auto* t = std::get_if<std::string>(&v)) return "'" + *t + "'";
  if (const auto* e = std::get_if<std::int64_t>(&v)) return std::to_string(*e);
  char texto[40];
  std::snprintf(texto, sizeof texto, "%.17g", std::get<double>(v));
  return texto;
}
