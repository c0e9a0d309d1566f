// TProvincia: a province (table PROVINCIA) with its autonomous community; every
// province owns a country object of its own.
#pragma once

#include <cstdint>
#include <string>

#include "business/core/objeto_gestion.h"
#include "business/parties/pais.h"

class TProvincia : public TObjetoGestion {
 public:
  TProvincia();

  // Code 0, texts empty, autonomous community 0, its country cleared; flags new.
  void Limpiar() override;
  // Reads PROVINCIA_ and PROVINCIA, and AUTONOMIA_, AUTONOMIA, NUT_III and PAIS_
  // (the country's code) when the dataset has them.
  void LeerDeDataSet(TIBCustomStatement& dataset) override;
  TVariant GetCodigo() const override { return TVariant(FProvincia); }
  void SetCodigo(const TVariant& codigo) override { FProvincia = codigo.AsInteger(); }
  std::string GetDescripcion() const override { return FNombre; }

  // The code alone; nothing is loaded. 0 means none.
  std::int32_t GetProvincia() const { return FProvincia; }
  void SetProvincia(std::int32_t value) { FProvincia = value; }
  const std::string& GetNombre() const { return FNombre; }
  void SetNombre(std::string value) { FNombre = std::move(value); }
  std::int32_t GetAutonomia() const { return FAutonomia; }
  void SetAutonomia(std::int32_t value) { FAutonomia = value; }
  const std::string& GetNombreAutonomia() const { return FNombreAutonomia; }
  void SetNombreAutonomia(std::string value) { FNombreAutonomia = std::move(value); }
  const std::string& GetNutIII() const { return FNutIII; }
  void SetNutIII(std::string value) { FNutIII = std::move(value); }

  TPais& GetPais() { return FPais; }
  const TPais& GetPais() const { return FPais; }

  // Code, name, autonomous community and NUTS III; the country is not copied.
  TProvincia& Copiar(const TProvincia& origen);

 private:
  friend struct TProvinciaColumnas;

  std::int32_t FProvincia = 0;
  std::string FNombre;
  std::int32_t FAutonomia = 0;
  std::string FNombreAutonomia;
  std::string FNutIII;
  TPais FPais;
};
