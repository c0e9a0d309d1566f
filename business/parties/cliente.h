// TCliente: a customer (table CLIENTE, integer key CLIENTE_). Every sales document
// holds one.
#pragma once

#include <cstdint>

#include "business/core/objeto_gestion.h"

class TCliente : public TObjetoGestion {
 public:
  TCliente();

  // Code 0; flags new.
  void Limpiar() override;
  // Reads CLIENTE_.
  void LeerDeDataSet(TIBCustomStatement& dataset) override;
  TVariant GetCodigo() const override { return TVariant(FCliente); }
  void SetCodigo(const TVariant& codigo) override { FCliente = codigo.AsInteger(); }

  std::int32_t GetCliente() const { return FCliente; }
  void SetCliente(std::int32_t value) { FCliente = value; }

 private:
  std::int32_t FCliente = 0;
};
