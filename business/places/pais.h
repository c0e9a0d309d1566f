// TPais: a country (table PAIS, integer code PAIS_), Spain (724) when new or
// cleared. Every holder of an address embeds one; the system only reads countries.
//
// The class has no table identity: it has no write of its own and the base's
// generic operations do not apply to it (GetCodigo is unassigned).
#pragma once

#include <cstdint>
#include <string>

#include "business/core/lista_propia.h"
#include "business/core/objeto_declarado.h"

class TProvincia;

struct TDatosPais {
  static constexpr std::int32_t kCodigoDefecto = 724;

  std::int32_t Pais = kCodigoDefecto;
  std::string Iso3 = "ESP";
  std::string Iso2 = "ES";
  std::string Nombre = "España";
};

class TPais : public TObjetoDeclarado<TPais, TDatosPais> {
 public:
  static const TRegistro<TPais>& Declaracion();

  TPais();
  ~TPais() override;

  // Clears the country and reads PAIS_, PAIS, ISO3166_2 and ISO3166_3 (all
  // required). Given a dataset that moves, it then walks the rows of the same
  // country, adding one province per row that carries one (a row whose PROVINCIA_
  // is NULL, a country without provinces, adds none), and leaves the dataset on
  // the first row of the next country, or at its end.
  void LeerDeDataSet(TIBCustomStatement& dataset) override;
  void LeerDeDataSet(TIBQuery& query);
  void LeerDeDataSet(TIBSQL& sql);
  // Loads the country with its provinces in code order. A code that is not stored
  // makes the country Spain, leaves the province list as it was and returns 0;
  // otherwise returns the rows read (one per province, at least one).
  int Consultar(TIBQuery& query) override;
  // A page of countries (TObjetoGestion::ConsultarPagina) reads as Consultar:
  // each country with its provinces.
  TFilaPagina FilaPagina() const override;
  std::vector<TValorSQL> ClavePagina() const override;
  bool LeerDePagina(TIBSQL& filas) override;
  void NoEncontradoEnPagina() override { Datos() = TDatosPais{}; }

  // Frees the provinces; returns how many there were.
  int LimpiarProvincias();
  int GetCountProvincias() const { return FProvincias.GetCount(); }
  // Raises std::out_of_range outside 0..GetCountProvincias()-1.
  const TProvincia& GetProvincia(int index) const { return FProvincias.GetItem(index); }

 protected:
  void TrasLimpiar() override { LimpiarProvincias(); }

 private:
  template <class Cursor>
  void LeerProvincias(Cursor& cursor);

  TListaPropia<TProvincia> FProvincias;
};
