/*
 * Walks an ordered result beside a counter: a row below the counter is passed over, an equal one
 * advances it, a higher one ends the walk, so 1, 2, 2, 4 gives 3.
 */
#include "business/core/lectura_filas.h"

#include <stdexcept>

std::int32_t PrimerNumeroLibre(TIBQuery& query, const std::string& sql, std::int32_t ultimo, const char* agotados) {
  query.Close();
  query.SQL().SetText(sql);
  query.Open();
  std::int32_t candidato = 1;
  for (; !query.Eof() && candidato <= ultimo; query.Next()) {
    const std::int32_t usado = query.Fields(0).AsInteger();
    if (usado == candidato)
      ++candidato;
    else if (usado > candidato)
      break;
  }
  query.Close();
  if (candidato > ultimo) throw std::runtime_error(agotados);
  return candidato;
}
