// TProveedor: a supplier (table PROVEEDOR, text key PROVEEDOR_). Every purchase
// document owns one.
#pragma once

#include <string>

#include "business/core/objeto_gestion.h"

class TProveedor : public TObjetoGestion {
 public:
  TProveedor();

  // Empty code; flags new.
  void Limpiar() override;
  // Reads PROVEEDOR_.
  void LeerDeDataSet(TIBCustomStatement& dataset) override;
  TVariant GetCodigo() const override { return TVariant(FProveedor); }
  void SetCodigo(const TVariant& codigo) override { FProveedor = codigo.AsString(); }

  const std::string& GetProveedor() const { return FProveedor; }
  void SetProveedor(std::string value) { FProveedor = std::move(value); }

 private:
  std::string FProveedor;
};
