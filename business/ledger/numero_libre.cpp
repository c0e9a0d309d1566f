/*
 * Walks the ordered rows beside a counter and stops at the first value above it: 1, 2, 4 give 3.
 */
#include "business/ledger/numero_libre.h"

#include <limits>

int PrimerNumeroLibre(TIBQuery& query) {
  query.Open();
  int contador = 1;
  for (; !query.Eof(); query.Next()) {
    if (static_cast<std::int64_t>(contador) < query.Fields(0).AsInt64()) break;
    if (contador == std::numeric_limits<int>::max()) break;
    ++contador;
  }
  query.Close();
  return contador;
}
