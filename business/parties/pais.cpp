#include "business/parties/pais.h"

#include "business/core/columnas.h"
#include "business/parties/provincia.h"

struct TPaisColumnas {
  static const TColumnas<TPais>& Get() {
    static const TColumnas<TPais> columnas = TColumnas<TPais>("PAIS")
                                                 .ClaveEntera("PAIS_", &TPais::FPais)
                                                 .Texto("ISO3166_3", &TPais::FIso3)
                                                 .Texto("ISO3166_2", &TPais::FIso2)
                                                 .Texto("PAIS", &TPais::FNombre);
    return columnas;
  }
};

TPais::TPais()
    : TObjetoGestion({.nombre = "País",
                      .codigoEntidad = "PAIS",
                      .tabla = "PAIS",
                      .columnaClave = "PAIS_",
                      .claveEntera = true,
                      .longitudCodigo = 0}) {
  Limpiar();
}

TPais::~TPais() = default;

void TPais::Limpiar() {
  FPais = kCodigoDefecto;
  FNombre = "España";
  FIso2 = "ES";
  FIso3 = "ESP";
  FProvincias.clear();
  MarcarLimpio();
}

void TPais::LeerDeDataSet(TIBCustomStatement& dataset) {
  TPaisColumnas::Get().Leer(*this, dataset);
  MarcarCargado();
}

int TPais::Consultar(TIBQuery& query) {
  const std::int32_t codigo = FPais;
  query.Close();
  query.SQL().Clear();
  query.SQL().Add("SELECT P.PAIS_, P.ISO3166_3, P.ISO3166_2, PAIS, R.PROVINCIA_, R.PROVINCIA, R.AUTONOMIA_, R.NUT_III, A.AUTONOMIA");
  query.SQL().Add("FROM PAIS P ");
  query.SQL().Add("LEFT OUTER JOIN PROVINCIA R ON P.PAIS_=R.PAIS_");
  query.SQL().Add("LEFT OUTER JOIN AUTONOMIA A ON A.AUTONOMIA_=R.AUTONOMIA_");
  query.SQL().Add("WHERE P.PAIS_=:PAIS_");
  query.SQL().Add("ORDER BY P.PAIS ASC, R.PROVINCIA_ ASC");
  query.ParamByName("PAIS_").SetAsInteger(codigo);
  query.Open();
  const int encontrados = query.RecordCount();
  if (encontrados == 0) {
    Limpiar();
  } else {
    FProvincias.clear();
    query.First();
    LeerDeDataSet(query);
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

TPais& TPais::Copiar(const TPais& origen) {
  FPais = origen.FPais;
  FNombre = origen.FNombre;
  FIso2 = origen.FIso2;
  FIso3 = origen.FIso3;
  return *this;
}
