// The SQL condition of a seller that has not left: no leaving date (NULL or the
// "none" date 30/12/1899) or one after today. Columns of VENDEDOR unqualified, or
// prefixed with `alias` ("V"). Used by the login and by the seller list.
#pragma once

#include <string>

inline std::string SqlVendedorEnActivo(const std::string& alias = {}) {
  const std::string c = (alias.empty() ? std::string() : alias + ".") + "FECHABAJA";
  return "(" + c + " IS NULL OR " + c + " = '12/30/1899' OR " + c + " > CAST('Now' AS DATE))";
}
