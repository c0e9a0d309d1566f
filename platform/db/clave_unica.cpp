/*
 * Reads a table's unique indexes from the system tables, one row per index column, gathers the
 * rows by index and returns the names of those whose column list equals the requested one.
 */
#include "platform/db/clave_unica.h"

#include <map>

#include "platform/db/ib_query.h"

namespace {

// System names can come padded with blanks, which would defeat the comparison with the caller's
// columns.
std::string SinBlancos(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

}  // namespace

std::vector<std::string> NombresDeClave(TIBQuery& query, std::string_view tabla,
                                        const std::vector<std::string>& columnas) {
  query.Close();
  query.SQL().SetText(
      "SELECT I.RDB$INDEX_NAME, RC.RDB$CONSTRAINT_NAME, S.RDB$FIELD_NAME "
      "FROM RDB$INDICES I "
      "JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = I.RDB$INDEX_NAME "
      "LEFT JOIN RDB$RELATION_CONSTRAINTS RC ON RC.RDB$INDEX_NAME = I.RDB$INDEX_NAME "
      "AND RC.RDB$CONSTRAINT_TYPE IN ('PRIMARY KEY', 'UNIQUE') "
      "WHERE I.RDB$RELATION_NAME = :TABLA AND I.RDB$UNIQUE_FLAG = 1 "
      "ORDER BY I.RDB$INDEX_NAME, S.RDB$FIELD_POSITION");
  query.ParamByName("TABLA").SetAsString(std::string(tabla));
  struct TIndice {
    std::string nombre;
    std::vector<std::string> columnas;
  };
  std::map<std::string, TIndice> indices;
  // Rows arrive by segment position, so appending rebuilds each index's column order.
  for (query.Open(); !query.Eof(); query.Next()) {
    TIndice& i = indices[SinBlancos(query.Fields(0).AsString())];
    const std::string restriccion = SinBlancos(query.Fields(1).AsString());
    // The left join gives no constraint name for a plain unique index.
    if (i.nombre.empty()) i.nombre = restriccion.empty() ? SinBlancos(query.Fields(0).AsString()) : restriccion;
    i.columnas.push_back(SinBlancos(query.Fields(2).AsString()));
  }
  query.Close();
  std::vector<std::string> nombres;
  for (const auto& [indice, i] : indices)
    if (i.columnas == columnas) nombres.push_back(i.nombre);
  return nombres;
}
