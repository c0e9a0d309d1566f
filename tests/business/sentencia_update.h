// The parts of a one-row UPDATE's text that say what it writes: its table, the
// columns it sets in order and the columns of its condition (whatever their
// order, spacing or parameter names). A single-purpose write is pinned by them.
#pragma once

#include <algorithm>
#include <cctype>
#include <ostream>
#include <set>
#include <string>
#include <vector>

struct TPartesUpdate {
  std::string tabla;
  std::vector<std::string> columnas;
  std::set<std::string> condicion;

  bool operator==(const TPartesUpdate&) const = default;
};

inline void PrintTo(const TPartesUpdate& p, std::ostream* os) {
  *os << "UPDATE " << p.tabla << " SET";
  for (const std::string& c : p.columnas) *os << ' ' << c;
  *os << " WHERE";
  for (const std::string& c : p.condicion) *os << ' ' << c;
}

namespace sentencia_update_detail {

inline std::string Mayusculas(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return s;
}

inline std::string Recortar(const std::string& s) {
  const auto inicio = s.find_first_not_of(" \t\r\n");
  if (inicio == std::string::npos) return {};
  return s.substr(inicio, s.find_last_not_of(" \t\r\n") - inicio + 1);
}

// The left side of each "column = value" of `texto` split at `separador`.
inline std::vector<std::string> Izquierdas(const std::string& texto, const std::string& separador) {
  std::vector<std::string> columnas;
  std::size_t desde = 0;
  while (desde <= texto.size()) {
    const std::size_t hasta = std::min(texto.find(separador, desde), texto.size());
    const std::string parte = texto.substr(desde, hasta - desde);
    columnas.push_back(Recortar(parte.substr(0, parte.find('='))));
    desde = hasta + separador.size();
  }
  return columnas;
}

}  // namespace sentencia_update_detail

// The parts of `texto` ("UPDATE T SET a = :a, b = :b WHERE k = :k AND j = :j").
inline TPartesUpdate PartesUpdate(const std::string& texto) {
  using namespace sentencia_update_detail;
  std::string t = Mayusculas(texto);
  std::replace_if(t.begin(), t.end(), [](char c) { return c == '\n' || c == '\r' || c == '\t'; }, ' ');
  const std::size_t set = t.find(" SET ");
  const std::size_t where = t.find(" WHERE ");
  if (t.rfind("UPDATE ", 0) != 0 || set == std::string::npos || where == std::string::npos) return {t, {}, {}};
  const std::vector<std::string> condicion = Izquierdas(t.substr(where + 7), " AND ");
  return {Recortar(t.substr(7, set - 7)), Izquierdas(t.substr(set + 5, where - set - 5), ","),
          {condicion.begin(), condicion.end()}};
}
