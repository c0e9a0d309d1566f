// TPais: a country (table PAIS, integer key PAIS_), Spain when new. Its load also
// lists its provinces.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "business/core/objeto_declarado.h"

class TProvincia;

struct TDatosPais {
  static constexpr std::int32_t kCodigoDefecto = 724;

  std::int32_t Pais = kCodigoDefecto;
  std::string Nombre = "España";
  std::string Iso2 = "ES";
  std::string Iso3 = "ESP";
};

class TPais : public TObjetoDeclarado<TPais, TDatosPais> {
 public:
  static const TRegistro<TPais>& Declaracion();

  TPais();
  ~TPais() override;

  // Loads the country with its provinces (ordered by code) in one query. A code
  // that is not stored clears the country (Spain again) and returns 0.
  int Consultar(TIBQuery& query) override;

  int GetCountProvincias() const { return static_cast<int>(FProvincias.size()); }
  const TProvincia& GetProvincia(int index) const { return *FProvincias.at(static_cast<std::size_t>(index)); }

 protected:
  void TrasLimpiar() override { FProvincias.clear(); }

 private:
  std::vector<std::unique_ptr<TProvincia>> FProvincias;
};
