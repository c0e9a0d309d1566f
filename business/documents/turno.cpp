/*
 * Builds the register and each seller inside const getters, through mutable pointers, the first
 * time they are asked for; later calls return the same object.
 */
#include "business/documents/turno.h"

#include <stdexcept>

#include "business/documents/caja.h"
#include "business/users/vendedor.h"

TTurno::TTurno() = default;

// Defined here because the header only forward-declares TCaja and TVendedor, whose full types
// unique_ptr needs to delete them.
TTurno::~TTurno() = default;

TCaja& TTurno::GetCaja() const {
  if (!FCaja) FCaja = std::make_unique<TCaja>();
  return *FCaja;
}

TVendedor& TTurno::GetVendedor(int indice) const {
  if (indice < 0 || indice > 1) throw std::out_of_range("TTurno::GetVendedor: " + std::to_string(indice));
  auto& vendedor = FVendedores[static_cast<std::size_t>(indice)];
  if (!vendedor) vendedor = std::make_unique<TVendedor>();
  return *vendedor;
}
