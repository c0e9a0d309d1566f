// TReferenciaCliente: the customer a sub-account, a vehicle or an action belongs
// to, held as its number; the customer object is built when first asked for (with
// that number), so that a list of many rows does not build a whole customer each.
// Once built, the object's number is the number.
#pragma once

#include <cstdint>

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
  const std::int32_t& Numero() const { return GetCodigo(); }
  // The customer object, built now if it was not.
  TCliente& Get() const;

  // The customer cleared (number 0), or copied from another holder's (the number
  // alone while neither built the object).
  void Limpiar();
  void Copiar(const TReferenciaCliente& origen);
};
