// The seller record of the seller list with rights: one key table gives the keys
// in the order the clients read them, the column of the list's query each comes
// from and, for the 27 rights, the permission of the seller's profile and the
// alias of the query's join that reads it.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "json/json_valores.h"

class TIBCustomStatement;

struct TClaveVendedor {
  TClaveJSON clave;
  // Rights only: PERF_PERM.PERMISO_ and the join alias; empty for other keys.
  std::string_view permiso = {};
  std::string_view alias = {};
  // The password: sent scrambled.
  bool cifrada = false;

  bool EsDerecho() const { return !permiso.empty(); }
};

std::span<const TClaveVendedor> ClavesVendedor();

// Scrambles a password for the clients (the server's Encriptar with its seed).
using TCifrarPass = std::function<std::string(std::string_view)>;

// The current row of the seller list as a new JSON object: every key of
// ClavesVendedor, in order, read from its column. Raises EIBError for a column
// the row lacks.
nlohmann::ordered_json VendedorDerechosToJSON(TIBCustomStatement& fila, const TCifrarPass& cifrar);
