/*
 * Reads a country together with its provinces from a join that repeats the country's columns on
 * each province row. The first row fills the country, then a walk over the adjacent rows with the
 * same code adds the provinces. Single and page loads share that walk, so both queries must keep a
 * country's rows together.
 */
#include "business/places/pais.h"

#include "business/places/provincia.h"

const TRegistro<TPais>& TPais::Declaracion() {
  using D = TDatosPais;
  static const auto d = TRegistro<TPais>({.nombre = "País", .codigoEntidad = "PAIS"}, "")
                            .Entero("PAIS_", &D::Pais)
                            .Texto("ISO3166_3", &D::Iso3)
                            .Texto("ISO3166_2", &D::Iso2)
                            .Texto("PAIS", &D::Nombre).EsDescripcion();
  return d;
}

TPais::TPais() = default;

TPais::~TPais() = default;

int TPais::LimpiarProvincias() { return FProvincias.Limpiar(); }

// Needs the country already read from the current row, as its code decides where the walk ends.
// With rows 724/1, 724/2, 250/1 it adds two provinces and stops on the third row.
template <class Cursor>
void TPais::LeerProvincias(Cursor& cursor) {
  while (!cursor.Eof() && cursor.FieldByName("PAIS_").AsInteger() == Datos().Pais) {
    const TField* provincia = cursor.FindField("PROVINCIA_");
    if (provincia != nullptr && !provincia->IsNull()) {
      // The province reads its own seven columns from this same row, so kCampos has to select them
      // all, the community's name included.
      FProvincias.Agregar(std::make_unique<TProvincia>()).LeerDeDataSet(cursor);
    }
    cursor.Next();
  }
}

void TPais::LeerDeDataSet(TIBCustomStatement& dataset) {
  Limpiar();
  TObjetoGestion::LeerDeDataSet(dataset);
}

void TPais::LeerDeDataSet(TIBQuery& query) {
  // The cast picks the base overload; without it this method would call itself without end.
  LeerDeDataSet(static_cast<TIBCustomStatement&>(query));
  LeerProvincias(query);
}

void TPais::LeerDeDataSet(TIBSQL& sql) {
  LeerDeDataSet(static_cast<TIBCustomStatement&>(sql));
  LeerProvincias(sql);
}

namespace {

constexpr const char* kCampos =
    "SELECT P.PAIS_, P.ISO3166_3, P.ISO3166_2, PAIS, R.PROVINCIA_, R.PROVINCIA, R.AUTONOMIA_, R.NUT_III, A.AUTONOMIA";
constexpr const char* kDesde = "FROM PAIS P ";
// An outer join, so that a country without provinces still gives one row.
constexpr const char* kProvincias = "LEFT OUTER JOIN PROVINCIA R ON P.PAIS_=R.PAIS_";
constexpr const char* kAutonomias = "LEFT OUTER JOIN AUTONOMIA A ON A.AUTONOMIA_=R.AUTONOMIA_";

}  // namespace

int TPais::Consultar(TIBQuery& query) {
  query.Close();
  query.SQL().Clear();
  query.SQL().Add(kCampos);
  query.SQL().Add(kDesde);
  query.SQL().Add(kProvincias);
  query.SQL().Add(kAutonomias);
  query.SQL().Add("WHERE P.PAIS_=:PAIS_");
  query.SQL().Add("ORDER BY P.PAIS ASC, R.PROVINCIA_ ASC");
  query.ParamByName("PAIS_").SetAsInteger(Datos().Pais);
  query.Open();
  const int filas = query.RecordCount();
  if (filas == 0) {
    NoEncontradoEnPagina();
  } else {
    query.First();
    LeerDeDataSet(query);  // walks the provinces
    // The walk stops past the last row, whose values the dataset still holds.
    Datos().Pais = query.FieldByName("PAIS_").AsInteger();
    Datos().Nombre = query.FieldByName("PAIS").AsString();
  }
  query.Close();
  return filas;
}

// Each country's rows together, its provinces in code order, as Consultar
// reads them.
TObjetoGestion::TFilaPagina TPais::FilaPagina() const {
  // Ordering by P.PAIS_ first keeps each country's rows adjacent; the walk would otherwise stop
  // early and lose provinces.
  return {std::string(kCampos) + " " + kDesde + kProvincias + " " + kAutonomias + " ",
          {"P.PAIS_"},
          {},
          " ORDER BY P.PAIS_, R.PROVINCIA_"};
}

std::vector<TValorSQL> TPais::ClavePagina() const { return {TValorSQL::Entero(Datos().Pais)}; }

bool TPais::LeerDePagina(TIBSQL& filas) {
  // Takes all the country's rows, leaving the cursor on the next country's first row or at the
  // end.
  LeerDeDataSet(filas);
  return true;
}
