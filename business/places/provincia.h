// TProvincia: a province (table PROVINCIA, numbered within its country). It owns
// a country of its own, whose PAIS_ completes the province's key; that country is
// a separate object from the country its holder embeds, and a list of
// municipalities that no load fills. The system only reads provinces: the class
// has no table identity and no write of its own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "business/core/objeto_declarado.h"
#include "business/places/municipio.h"
#include "business/places/pais.h"

struct TDatosProvincia {
  std::int32_t Provincia = 0;
  std::string Nombre;
  std::int32_t Autonomia = 0;
  std::string NombreAutonomia;
  std::string NutIII;
};

class TProvincia : public TObjetoDeclarado<TProvincia, TDatosProvincia> {
 public:
  static const TRegistro<TProvincia>& Declaracion();

  // Clears the province (its country becomes Spain) and reads PROVINCIA_,
  // PROVINCIA, NUT_III, AUTONOMIA_, PAIS_ and PAIS (into the country), AUTONOMIA;
  // all seven are required, NULL reads as 0 or empty.
  void LeerDeDataSet(TIBCustomStatement& dataset) override;
  // Loads the province by its code and its country's code. The country comes
  // through the province's community, so a province without one gets country 0
  // and no name. A province that is not stored clears the province's own fields,
  // leaves its country alone and returns 0; otherwise returns 1.
  int Consultar(TIBQuery& query) override;
  // A page of provinces (TObjetoGestion::ConsultarPagina) reads as Consultar.
  TFilaPagina FilaPagina() const override;
  std::vector<TValorSQL> ClavePagina() const override;
  void NoEncontradoEnPagina() override { Datos() = TDatosProvincia{}; }

  TPais& GetPais() { return FPais; }
  const TPais& GetPais() const { return FPais; }

  // The municipalities: kept by Limpiar, not copied by Copiar; LimpiarMunicipios
  // empties the list and returns how many it held.
  std::vector<TMunicipio>& Municipios() { return FMunicipios; }
  const std::vector<TMunicipio>& Municipios() const { return FMunicipios; }
  int LimpiarMunicipios();

 protected:
  void TrasLimpiar() override { FPais.Limpiar(); }

 private:
  TPais FPais;
  std::vector<TMunicipio> FMunicipios;
};
