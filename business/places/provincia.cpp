/*
 * Reads a province and, through its community, the country it belongs to. FPais serves both ways:
 * its code is half of the key a load searches by, and the row read then replaces it. Single and
 * page loads select the same columns and search by the same two codes.
 */
#include "business/places/provincia.h"

const TRegistro<TProvincia>& TProvincia::Declaracion() {
  using D = TDatosProvincia;
  static const auto d =
      TRegistro<TProvincia>({.nombre = "Provincia", .codigoEntidad = "PROV"}, "")
          .Entero("PROVINCIA_", &D::Provincia)
          .Texto("PROVINCIA", &D::Nombre).EsDescripcion()
          .Texto("NUT_III", &D::NutIII)
          .Entero("AUTONOMIA_", &D::Autonomia)
          .Entero("PAIS_", [](auto& p) -> auto& { return p.GetPais().Datos().Pais; })
          .Texto("PAIS", [](auto& p) -> auto& { return p.GetPais().Datos().Nombre; })
          .Texto("AUTONOMIA", &D::NombreAutonomia);
  return d;
}

int TProvincia::LimpiarMunicipios() {
  const int cuantos = static_cast<int>(FMunicipios.size());
  FMunicipios.clear();
  return cuantos;
}

void TProvincia::LeerDeDataSet(TIBCustomStatement& dataset) {
  // Clearing first also returns the country to its defaults before the row fills it.
  Limpiar();
  TObjetoGestion::LeerDeDataSet(dataset);
}

namespace {

// The province's row: its country through its community.
constexpr const char* kCampos = "SELECT PR.PROVINCIA_, PR.PROVINCIA, A.AUTONOMIA_, A.AUTONOMIA, P.PAIS_, P.PAIS, PR.NUT_III";
// The country is joined on the community's PAIS_, not on the province's, so the two can differ.
constexpr const char* kDesde =
    "FROM PROVINCIA PR LEFT OUTER JOIN AUTONOMIA A ON PR.AUTONOMIA_=A.AUTONOMIA_ LEFT OUTER JOIN PAIS P ON "
    "P.PAIS_=A.PAIS_";

}  // namespace

int TProvincia::Consultar(TIBQuery& query) {
  query.Close();
  query.SQL().Clear();
  query.SQL().Add(kCampos);
  query.SQL().Add(kDesde);
  query.SQL().Add("WHERE PR.PROVINCIA_=:PROVINCIA_ AND PR.PAIS_=:PAIS_");
  query.SQL().Add("ORDER BY PR.PROVINCIA_ ASC");
  query.ParamByName("PROVINCIA_").SetAsInteger(Datos().Provincia);
  query.ParamByName("PAIS_").SetAsInteger(FPais.Datos().Pais);
  const int filas = LeerPrimeraFila(query);
  // FPais still holds the code searched for, since only the province's own fields are reset.
  if (filas == 0) NoEncontradoEnPagina();
  return filas;
}

// The key is the province's own country (PAIS_ of its row), which the row
// names apart from the country it reads.
TObjetoGestion::TFilaPagina TProvincia::FilaPagina() const {
  // A province stored under country 724 but without a community reads country 0; PAIS_PROVINCIA
  // still gives 724, which matches the key asked for.
  return {std::string(kCampos) + ", PR.PAIS_ AS PAIS_PROVINCIA " + kDesde + " ",
          {"PR.PROVINCIA_", "PR.PAIS_"},
          {"PROVINCIA_", "PAIS_PROVINCIA"}};
}

// Same order as the key columns in FilaPagina: province, then country.
std::vector<TValorSQL> TProvincia::ClavePagina() const {
  return {TValorSQL::Entero(Datos().Provincia), TValorSQL::Entero(FPais.Datos().Pais)};
}
