// TPaginaClientes: the customers of a list page with what their answer reads, in
// a few statements for the whole page instead of one customer loaded per row,
// each by the page's numbers or codes (one statement per 256 of them):
//   - the customer rows, joined as the single load joins them (TCliente::SqlFila)
//     but without the notes of the customer's group, which no list answers;
//   - the provinces and the countries their codes name;
//   - their sellers (TCodigosVendedor);
//   - their contacts, sub-accounts and vehicles.
// Each customer comes out as its single read (TCliente::Consultar, then its
// seller, sub-accounts and vehicles) leaves what the answer reads of it: its row,
// read by the customer's own reader; its province code, cleared when its country
// has no such province, and its country code, the default country when no country
// has it; its seller's stored code; and one item in each satellite list per
// stored row, holding its key only (the answer tells whether there are any).
// Shipping addresses, notes, centres, banks' details and attached files are not
// read. Single reads and writes keep the single load.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "business/core/registros_por_codigo.h"

class TCliente;
class TIBSQL;

class TPaginaClientes {
 public:
  TPaginaClientes();
  ~TPaginaClientes();

  // Loads the customers numbered `numeros` (once for the object), running every
  // statement on `sql`.
  void Cargar(TIBSQL& sql, const std::vector<std::int32_t>& numeros);
  // The customer numbered `numero`; null when it has no row.
  const TCliente* Cliente(std::int32_t numero) const;

 private:
  // A customer's first row: the province's join repeats a customer whose
  // province number several countries have, and its single load reads the first.
  struct TFila {
    TFila();
    ~TFila();
    std::unique_ptr<TCliente> cliente;
  };
  TRegistrosPorCodigo<TFila> FClientes;
};
