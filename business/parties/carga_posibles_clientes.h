// TPaginaPosiblesClientes: the prospects of a list with what their answer reads,
// in two statements for the whole list instead of one prospect and its seller
// loaded per row: the prospect rows (the list's own statement selects them
// whole), then their sellers' stored codes (TCodigosVendedor). Each prospect
// comes out as its single read (TPosibleCliente::Consultar, then its seller)
// leaves what the answer reads of it.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

class TIBSQL;
class TPosibleCliente;

class TPaginaPosiblesClientes {
 public:
  TPaginaPosiblesClientes();
  ~TPaginaPosiblesClientes();

  // A prospect for every row of `filas` (open, over whole POSIBLECLIENTE rows), in
  // their order; `filas` is closed and then runs the sellers' statement.
  void Cargar(TIBSQL& filas);

  std::size_t Tamano() const { return FPosibles.size(); }
  const TPosibleCliente& Posible(std::size_t i) const { return *FPosibles[i]; }

 private:
  std::vector<std::unique_ptr<TPosibleCliente>> FPosibles;
};
