/*
 * Declares the country's columns and loads a country together with its provinces. One joined query
 * returns a row per province, each repeating the country's columns; the first row fills the
 * country and then every row is walked for its province.
 */
#include "business/parties/pais.h"

#include "business/parties/provincia.h"

const TRegistro<TPais>& TPais::Declaracion() {
  using D = TDatosPais;
  static const auto d = TRegistro<TPais>({.nombre = "País", .codigoEntidad = "PAIS"}, "PAIS")
                            .ClaveEntera("PAIS_", &D::Pais)
                            .Texto("ISO3166_3", &D::Iso3)
                            .Texto("ISO3166_2", &D::Iso2)
                            .Texto("PAIS", &D::Nombre).EsDescripcion();
  return d;
}

TPais::TPais() = default;

TPais::~TPais() = default;

int TPais::Consultar(TIBQuery& query) {
  const std::int32_t codigo = Datos().Pais;
  query.Close();
  query.SQL().Clear();
  query.SQL().Add("SELECT P.PAIS_, P.ISO3166_3, P.ISO3166_2, PAIS, R.PROVINCIA_, R.PROVINCIA, R.AUTONOMIA_, R.NUT_III, A.AUTONOMIA");
  query.SQL().Add("FROM PAIS P ");
  // The outer joins keep a country without provinces, and a province without an autonomous region,
  // in the result.
  query.SQL().Add("LEFT OUTER JOIN PROVINCIA R ON P.PAIS_=R.PAIS_");
  query.SQL().Add("LEFT OUTER JOIN AUTONOMIA A ON A.AUTONOMIA_=R.AUTONOMIA_");
  query.SQL().Add("WHERE P.PAIS_=:PAIS_");
  query.SQL().Add("ORDER BY P.PAIS ASC, R.PROVINCIA_ ASC");
  query.ParamByName("PAIS_").SetAsInteger(codigo);
  query.Open();
  const int encontrados = query.RecordCount();
  // Tells found from not found: a country without provinces still yields one row, so a nonzero
  // result does not mean that it has any.
  if (encontrados == 0) {
    Limpiar();
  } else {
    // Reading a row does not touch the list, so a second load would append to the first one's
    // provinces without this.
    FProvincias.clear();
    query.First();
    LeerDeDataSet(query);
    // The cursor is still on the first row, which holds the first province as well as the country.
    for (; !query.Eof(); query.Next()) {
      if (query.FieldByName("PROVINCIA_").IsNull()) continue;  // a country without provinces
      auto provincia = std::make_unique<TProvincia>();
      provincia->LeerDeDataSet(query);
      FProvincias.push_back(std::move(provincia));
    }
  }
  query.Close();
  return encontrados;
}
