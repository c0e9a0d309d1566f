// TReferenciaCliente: the customer a sub-account, a vehicle, an action or a sales
// document belongs to, held as its number; the customer object is built when
// first asked for (with that number), so that a list of many rows does not build
// a whole customer each. Once built, the object's number is the number.
//
// What a holder does to a customer it has not built (Ajustar: a document's
// printed customer data, a page's loaded customer copied in) waits, in order,
// until the object is built, and is done to it then: the object is as if it had
// been built at the first Ajustar. A change of the number (Numero, Copiar,
// Limpiar) builds it first; an adjustment never changes the number.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "business/core/referencia.h"

class TCliente;

namespace referencia_detail {
std::int32_t& NumeroCliente(TCliente& cliente);
}  // namespace referencia_detail

class TReferenciaCliente : public TReferencia<TCliente, &referencia_detail::NumeroCliente> {
 public:
  TReferenciaCliente();
  ~TReferenciaCliente();

  // The customer's number (CLIENTE_).
  std::int32_t& Numero() { return GetCodigo(); }
  const std::int32_t& Numero() const { return TReferencia::GetCodigo(); }
  std::int32_t& GetCodigo();
  // The customer object, built now if it was not (its adjustments done).
  TCliente& Get() const;
  // `ajuste` done to the customer: now when it is built, else once it is.
  void Ajustar(std::function<void(TCliente&)> ajuste);

  // The customer cleared (number 0), or copied from another holder's (the number
  // alone while neither built the object nor has an adjustment waiting).
  void Limpiar();
  void Copiar(const TReferenciaCliente& origen);

 private:
  mutable std::vector<std::function<void(TCliente&)>> FAjustes;
};
