// TTablaComision: a seller commission table (table COMISIONVENDEDOR, one row per
// line under the table's number). A seller owns one and uses its code (0 = none).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "business/core/objeto_gestion.h"

// One line of a commission table (NUM_LIN).
struct TLineaTablaComision {
  std::int32_t numLinea = 0;
};

class TTablaComision : public TObjetoGestion {
 public:
  TTablaComision();

  // Code 0, no lines; flags new.
  void Limpiar() override;
  void LeerDeDataSet(TIBCustomStatement& dataset) override;
  TVariant GetCodigo() const override { return TVariant(static_cast<int>(FTablaComision)); }
  void SetCodigo(const TVariant& codigo) override { FTablaComision = static_cast<std::int16_t>(codigo.AsInteger()); }

  std::int16_t GetTablaComision() const { return FTablaComision; }
  void SetTablaComision(std::int16_t value) { FTablaComision = value; }

  const std::vector<TLineaTablaComision>& GetLineas() const { return FLineas; }
  void AgregarLinea(const TLineaTablaComision& linea) { FLineas.push_back(linea); }

  // The code and a copy of every line (the target's lines are replaced).
  TTablaComision& Copiar(const TTablaComision& origen);

 private:
  std::int16_t FTablaComision = 0;
  std::vector<TLineaTablaComision> FLineas;
};
