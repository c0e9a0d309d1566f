// TReferenciaCliente: the customer a sub-account or a vehicle belongs to, held
// as its number; the customer object is built when first asked for (with that
// number), so that a list of many rows does not build a whole customer each.
// Once built, the object's number is the number.
#pragma once

#include <cstdint>
#include <memory>

class TCliente;

class TReferenciaCliente {
 public:
  TReferenciaCliente();
  ~TReferenciaCliente();
  TReferenciaCliente(const TReferenciaCliente&) = delete;
  TReferenciaCliente& operator=(const TReferenciaCliente&) = delete;

  // The customer's number (CLIENTE_).
  std::int32_t& Numero();
  const std::int32_t& Numero() const;
  // The customer object, built now if it was not.
  TCliente& Get() const;
  bool Construido() const { return FCliente != nullptr; }

  // The customer cleared (number 0), or copied from another holder's (the number
  // alone while neither built the object).
  void Limpiar();
  void Copiar(const TReferenciaCliente& origen);

 private:
  std::int32_t FNumero = 0;
  mutable std::unique_ptr<TCliente> FCliente;
};
