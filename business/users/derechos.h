// The rights of a seller that the clients receive with the seller list: each is
// the value (PERF_PERM.VALOR) that the seller's profile grants one permission, 0
// without a row. Read by one left join of PERF_PERM per right, under the join's
// alias, into a result column of its own.
#pragma once

#include <span>
#include <string_view>

#include "business/core/tipo_json.h"

struct TDerecho {
  std::string_view permiso;  // PERMISO_
  std::string_view columna;  // the result column
  std::string_view alias;    // the alias of its join
  std::string_view claveJSON;
  TTipoValorJSON tipoJSON = TTipoValorJSON::EnteroTexto;
};

// The 27 rights in the clients' order.
std::span<const TDerecho> DerechosVendedor();
