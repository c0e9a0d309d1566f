// TPais: a country (table PAIS). A new or cleared country is Spain, the ERP's
// default. The country owns the provinces that its Consultar loads with it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "business/core/objeto_gestion.h"

class TProvincia;

class TPais : public TObjetoGestion {
 public:
  static constexpr std::int32_t kCodigoDefecto = 724;

  TPais();
  ~TPais() override;

  // Code 724, "España", "ES", "ESP"; no provinces; flags new.
  void Limpiar() override;
  void LeerDeDataSet(TIBCustomStatement& dataset) override;
  // Loads the country with the code set and its provinces (by code). When no row
  // has the code the object becomes the default country. Returns the rows found
  // (one per province, one for a country without provinces). Database errors raise.
  int Consultar(TIBQuery& query) override;
  TVariant GetCodigo() const override { return TVariant(FPais); }
  void SetCodigo(const TVariant& codigo) override { FPais = codigo.AsInteger(); }
  std::string GetDescripcion() const override { return FNombre; }

  std::int32_t GetPais() const { return FPais; }
  void SetPais(std::int32_t value) { FPais = value; }
  const std::string& GetNombre() const { return FNombre; }
  void SetNombre(std::string value) { FNombre = std::move(value); }
  const std::string& GetIso2() const { return FIso2; }
  void SetIso2(std::string value) { FIso2 = std::move(value); }
  const std::string& GetIso3() const { return FIso3; }
  void SetIso3(std::string value) { FIso3 = std::move(value); }

  // The provinces loaded by Consultar; owned by the country.
  int GetCountProvincias() const { return static_cast<int>(FProvincias.size()); }
  const TProvincia& GetProvincia(int index) const { return *FProvincias.at(index); }

  // Code, name and ISO codes; the provinces are not copied.
  TPais& Copiar(const TPais& origen);

 private:
  friend struct TPaisColumnas;

  std::int32_t FPais = kCodigoDefecto;
  std::string FNombre;
  std::string FIso2;
  std::string FIso3;
  std::vector<std::unique_ptr<TProvincia>> FProvincias;
};
