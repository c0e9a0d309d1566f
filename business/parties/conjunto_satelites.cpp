/*
 * Runs the SQL behind the satellite lists, which pass in the declaration, the owner's column and
 * the owner's key value. Table, column and order names are spliced into the text from the
 * declarations, while key values are bound as parameters with their column's type. Abrir leaves
 * its query open for the caller to walk and close; the two deletes close theirs once they have the
 * row count.
 */
#include "business/parties/conjunto_satelites.h"

#include <stdexcept>
#include <string>

#include "business/core/consulta.h"

namespace satelites_detail {

const TColumna& Columna(const TDeclaracion& declaracion, const char* nombre) {
  const TColumna* c = declaracion.Columna(nombre);
  // A missing name is a mistake in the declaration, not in the data, hence logic_error. The column
  // itself is returned, not a copy, because ClavePropia recognises the owner's column by its
  // address.
  if (c == nullptr) throw std::logic_error(declaracion.Tabla() + ": no column " + nombre);
  return *c;
}

void Abrir(TIBQuery& query, const TDeclaracion& declaracion, const TColumna& propietario, const TValorCampo& clave,
           const char* orden) {
  query.Close();
  query.SQL().Clear();
  query.SQL().Add("SELECT *");
  query.SQL().Add("FROM " + declaracion.Tabla());
  query.SQL().Add("WHERE " + propietario.nombre + " = :" + propietario.nombre);
  query.SQL().Add(std::string("ORDER BY ") + orden);
  EnlazarCampo(query.ParamByName(propietario.nombre), clave, propietario.tipo);
  query.Open();
}

int Eliminar(TIBSQL& sql, const TDeclaracion& declaracion, const TColumna& propietario, const TValorCampo& clave) {
  sql.Close();
  sql.SQL().SetText("DELETE FROM " + declaracion.Tabla() + " WHERE " + propietario.nombre + " = :" + propietario.nombre);
  EnlazarCampo(sql.ParamByName(propietario.nombre), clave, propietario.tipo);
  sql.ExecQuery();
  const int filas = static_cast<int>(sql.RowsAffected());
  sql.Close();
  return filas;
}

const TColumna& ClavePropia(const TDeclaracion& declaracion, const TColumna& propietario) {
  const TColumna* propia = nullptr;
  for (const TColumna* c : declaracion.ColumnasClave()) {
    // Compared by address, so `propietario` must be the declaration's own column, as Columna
    // returns it; an equal copy would be counted as one more key.
    if (c == &propietario) continue;
    if (propia != nullptr) throw std::logic_error(declaracion.Tabla() + ": more than one key of its own");
    propia = c;
  }
  if (propia == nullptr) throw std::logic_error(declaracion.Tabla() + ": no key of its own");
  return *propia;
}

int EliminarOtras(TIBSQL& sql, const TDeclaracion& declaracion, const TColumna& propietario, const TValorCampo& clave,
                  const std::vector<TValorCampo>& claves) {
  const TColumna& propia = ClavePropia(declaracion, propietario);
  TConsulta c;
  c.Linea("DELETE FROM " + declaracion.Tabla() + " WHERE " + propietario.nombre + " = :?", {{clave, propietario.tipo}});
  // With items holding keys 2 and 5, the owner's other rows go and those two stay. With no items
  // the condition is left out, since an empty NOT IN list is not valid SQL, and every row of the
  // owner is deleted.
  if (!claves.empty()) {
    std::vector<TValorSQL> valores;
    for (const TValorCampo& v : claves) valores.push_back({v, propia.tipo});
    c.Lista(" AND " + propia.nombre + " NOT IN (", valores, ")");
  }
  sql.Close();
  c.Preparar(sql);
  sql.ExecQuery();
  const int filas = static_cast<int>(sql.RowsAffected());
  sql.Close();
  return filas;
}

}  // namespace satelites_detail
