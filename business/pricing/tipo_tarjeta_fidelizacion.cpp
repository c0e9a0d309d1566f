#include "business/pricing/tipo_tarjeta_fidelizacion.h"

namespace {

constexpr const char* kVentana = "D.FIDE_TT_INICIO <= :DIA AND D.FIDE_TT_FIN >= :DIA";
constexpr const char* kSinVentana = "D.FIDE_TT_INICIO IS NULL AND D.FIDE_TT_FIN IS NULL";

struct TPrioridad {
  const char* columna;
  const char* parametro;
  const char* ventana;
};

// In order of priority.
constexpr TPrioridad kPrioridades[] = {
    {"FIDE_TT_ARTICULO_", "ART", kVentana},    {"FIDE_TT_MARCA_", "MARCA", kVentana},
    {"FIDE_TT_SUBFAMILIA_", "SUBF", kVentana}, {"FIDE_TT_ARTICULO_", "ART", kSinVentana},
    {"FIDE_TT_SUBFAMILIA_", "SUBF", kSinVentana}, {"FIDE_TT_MARCA_", "MARCA", kSinVentana},
};

std::string SqlBuscarDetalle() {
  std::string sql;
  int prioridad = 0;
  for (const TPrioridad& p : kPrioridades) {
    if (!sql.empty()) sql += " UNION ALL ";
    sql += "SELECT " + std::to_string(++prioridad) +
           " AS PRIORIDAD, D.FIDE_TT_PTOS_ACUM, D.FIDE_TT_IMP_ACUM FROM FIDE_DETALLE_TIPO_TARJETA D"
           " WHERE D.FIDE_TT_TIPO_ = :TIPO AND D." + p.columna + " = :" + p.parametro + " AND " + p.ventana;
  }
  return sql + " ORDER BY 1";
}

}  // namespace

std::unique_ptr<TDetalleTjtaFidelizacion> TTipoTarjetaFidelizacion::BuscarDetalle(
    TIBQuery& query, const std::string& articulo, const std::string& subfamilia, const std::string& marca,
    TDateTime momento) const {
  static const std::string sql = SqlBuscarDetalle();
  query.Close();
  query.SQL().SetText(sql);
  query.ParamByName("TIPO").SetAsInteger(FDatos.Tipo);
  query.ParamByName("ART").SetAsString(articulo);
  query.ParamByName("SUBF").SetAsString(subfamilia);
  query.ParamByName("MARCA").SetAsString(marca);
  query.ParamByName("DIA").SetAsDate(momento);
  query.Open();
  std::unique_ptr<TDetalleTjtaFidelizacion> detalle;
  if (!query.IsEmpty()) {
    query.First();
    detalle = std::make_unique<TDetalleTjtaFidelizacion>();
    detalle->SetPtosAcum(query.FieldByName("FIDE_TT_PTOS_ACUM").AsInteger());
    detalle->SetImpAcum(query.FieldByName("FIDE_TT_IMP_ACUM").AsDouble());
  }
  query.Close();
  return detalle;
}
