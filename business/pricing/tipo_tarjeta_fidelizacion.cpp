/*
 * Stores a card type with its rules and finds the rule that applies to a sale line. The type's own
 * columns go through the declaration, while the rules are read, deleted and inserted by the type's
 * number in a second table. Reading a type by query, inserting it and updating it reach the rules
 * through the Tras hooks. BuscarDetalle ignores the rules in memory and asks the database, so it
 * sees only what has been written there.
 */
#include "business/pricing/tipo_tarjeta_fidelizacion.h"

#include "business/core/lectura_filas.h"

namespace {

using T = TTipoTarjetaFidelizacion;
using D = TDatosTipoTarjetaFidelizacion;

// An amount stored NULL when it is 0 or less.
TRegistro<T>& Importe(TRegistro<T>& r, const char* columna, double D::*miembro) {
  // Only writing filters the value: 2.5 is stored as 2.5, while 0 and -5 become NULL. Returns the
  // registry so that the caller can go on chaining columns.
  return r
      .Propia(columna, TTipoColumna::Doble, [miembro](T& o, const TValorCampo& v) { o.Datos().*miembro = DobleDeValor(v); },
              [miembro](const T& o) {
                const double importe = o.Datos().*miembro;
                return importe > 0 ? TValorCampo(importe) : TValorCampo();
              })
      .Opcional();
}

// The outer joins keep a rule that names no article, subfamily or brand; its name columns then
// come back NULL.
constexpr const char* kSqlReglas =
    "SELECT T.*, A.NOMBRE AS NOMBRE_ART, S.NOMBRE AS NOMBRE_SUBF, M.MARCA AS NOMBRE_MARCA "
    "FROM FIDE_DETALLE_TIPO_TARJETA T "
    "LEFT OUTER JOIN ARTICULO A ON A.ARTICULO_=T.FIDE_TT_ARTICULO_ "
    "LEFT OUTER JOIN SUBFAMILIA S ON S.SUBFAMILIA_=T.FIDE_TT_SUBFAMILIA_ "
    "LEFT OUTER JOIN MARCA M ON M.MARCA_=T.FIDE_TT_MARCA_ "
    "WHERE T.FIDE_TT_TIPO_=:FIDE_TT_TIPO_";

// The rule lookup's six conditions, in order of priority.
constexpr const char* kPrioridades[] = {
    "D.FIDE_TT_ARTICULO_=:ART AND :HORA_LINEA BETWEEN D.FIDE_TT_INICIO AND D.FIDE_TT_FIN",
    "D.FIDE_TT_MARCA_=:MARCA AND :HORA_LINEA BETWEEN D.FIDE_TT_INICIO AND D.FIDE_TT_FIN",
    "D.FIDE_TT_SUBFAMILIA_=:SUBF AND :HORA_LINEA BETWEEN D.FIDE_TT_INICIO AND D.FIDE_TT_FIN",
    "D.FIDE_TT_ARTICULO_=:ART AND D.FIDE_TT_INICIO IS NULL AND D.FIDE_TT_FIN IS NULL",
    "D.FIDE_TT_SUBFAMILIA_=:SUBF AND D.FIDE_TT_INICIO IS NULL AND D.FIDE_TT_FIN IS NULL",
    "D.FIDE_TT_MARCA_=:MARCA AND D.FIDE_TT_INICIO IS NULL AND D.FIDE_TT_FIN IS NULL",
};

// Joins one SELECT per condition and numbers them from 1 in array order, so moving an entry of
// kPrioridades changes which rule wins. The same rule could not win by ORDER BY on its own
// columns, hence the PRIORIDAD constant in front.
std::string SqlBuscarDetalle() {
  std::string sql;
  int prioridad = 0;
  for (const char* condicion : kPrioridades) {
    if (!sql.empty()) sql += " UNION ALL ";
    sql += "SELECT " + std::to_string(++prioridad) +
           " AS PRIORIDAD, D.*, A.NOMBRE AS NOMBRE_ART, S.NOMBRE AS NOMBRE_SUBF, M.MARCA AS NOMBRE_MARCA "
           "FROM FIDE_DETALLE_TIPO_TARJETA D "
           "LEFT OUTER JOIN ARTICULO A ON A.ARTICULO_=D.FIDE_TT_ARTICULO_ "
           "LEFT OUTER JOIN MARCA M ON M.MARCA_=D.FIDE_TT_MARCA_ "
           "LEFT OUTER JOIN SUBFAMILIA S ON S.SUBFAMILIA_=D.FIDE_TT_SUBFAMILIA_ "
           "WHERE D.FIDE_TT_TIPO_=:TIPO_ AND " +
           std::string(condicion);
  }
  // Column 1 is PRIORIDAD; it must stay the first column of every SELECT.
  return sql + " ORDER BY 1";
}

}  // namespace

// Columns in the order of the ERP's own insert.
const TRegistro<T>& T::Declaracion() {
  // Built once, on first use. The chain is broken at each amount because Importe is a free
  // function that takes the registry.
  static const auto d = [] {
    TRegistro<T> r({.nombre = "Tipo tarjeta fidelización", .codigoEntidad = "TTFID"}, "FIDE_TIPO_TARJETA");
    r.ClaveEntera("FIDE_TT_TIPO_", &D::Tipo).Opcional()
        .Codigo("FIDE_TT_DESCRIPCION", &D::Descripcion).EsDescripcion().Opcional()
        .Codigo("FIDE_TT_CTA_CONTABLE", &D::CtaContable).Opcional()
        .CodigoEntero("FIDE_TT_PUNTOS_ACUM", &D::PuntosAcum).Opcional();
    Importe(r, "FIDE_TT_IMPORTE_ACUM", &D::ImporteAcum)
        .FlagSN("FIDE_TT_TODOS_ART", &D::TodosArt).Opcional()
        .CodigoEntero("FIDE_TT_PUNTOS_META", &D::PuntosMeta).Opcional()
        .FlagSN("FIDE_TT_CANJE_DTO", &D::CanjeDto).Opcional();
    Importe(r, "FIDE_TT_IMP_DTO", &D::ImpDto)
        .CodigoEntero("FIDE_TT_PUNTOS_DTO", &D::PuntosDto).Opcional()
        .FlagSN("FIDE_TT_CANJE_ART", &D::CanjeArt).Opcional()
        .CodigoEntero("FIDE_TT_EQUIV_PUNTOS", &D::EquivPuntos).Opcional();
    Importe(r, "FIDE_TT_EQUIV_IMPORTE", &D::EquivImporte)
        .Codigo("FIDE_TT_OBSERVACIONES", &D::Observaciones).Opcional()
        .FlagSN("FIDE_TT_SINCRONIZADO", &D::Sincronizado).Opcional()
        .FlagSN("FIDE_TT_TODOS_ART_CANJ", &D::TodosArtCanj).Opcional()
        .FlagSN("FIDE_TT_APLI_COSTE_ART", &D::ApliCosteArt).Opcional()
        .CodigoEntero("FIDE_TT_EQUIV_COSTE_PTOS", &D::EquivCostePtos).Opcional();
    Importe(r, "FIDE_TT_EQUIV_COSTE_IMP", &D::EquivCosteImp)
        .FlagSN("FIDE_TT_SUP_SALDO_CANJE", &D::SupSaldoCanje).Opcional();
    Importe(r, "FIDE_TT_IMP_MIN_VENTA", &D::ImpMinVenta);
    return r;
  }();
  return d;
}

T::TTipoTarjetaFidelizacion() { Datos().CanjeArt = true; }

T::~TTipoTarjetaFidelizacion() = default;

bool T::Leer(TIBCustomStatement& dataset) {
  // The qualified call matters: this class's own LeerDeDataSet calls Leer, so an unqualified one
  // would recurse without end.
  return LeerSinFallo(*this, [&] { TObjetoGestion::LeerDeDataSet(dataset); });
}

void T::CopiarObjetos(const T& origen) {
  // Copying a type onto itself would otherwise empty the list before it is read.
  if (&origen == this) return;
  LimpiarDetalles();
  // Going through NuevoDetalle makes each copy start out pointing to this type, not to the source.
  for (const auto& detalle : origen.FDetalles) NuevoDetalle().Copiar(*detalle);
}

TDetalleTjtaFidelizacion& T::NuevoDetalle() {
  TDetalleTjtaFidelizacion& detalle = FDetalles.Agregar(std::make_unique<TDetalleTjtaFidelizacion>());
  detalle.SetTipoTarjeta(this);
  return detalle;
}

int T::CargarDetalles(TIBQuery& query) {
  // The old rules go before the query runs, so a query that throws leaves the type with none.
  LimpiarDetalles();
  query.Close();
  query.SQL().SetText(kSqlReglas);
  query.ParamByName("FIDE_TT_TIPO_").SetAsInteger(Datos().Tipo);
  query.Open();
  int filas = 0;
  for (; !query.Eof(); query.Next(), ++filas) NuevoDetalle().LeerDeDataSet(query);
  query.Close();
  return filas;
}

// Deletes the stored rules by the type's number; the ones in memory stay, which lets TrasInsertar
// write them back.
int T::EliminarDetalles(TIBSQL& sql) const {
  sql.Close();
  sql.SQL().SetText("DELETE FROM FIDE_DETALLE_TIPO_TARJETA WHERE FIDE_TT_TIPO_=:FIDE_TT_TIPO_");
  sql.ParamByName("FIDE_TT_TIPO_").SetAsInteger(Datos().Tipo);
  return EjecutarSentencia(sql);
}

void T::InsertarDetalles(TIBSQL& sql) const {
  for (const auto& detalle : FDetalles) detalle->Insertar(sql);
}

void T::TrasInsertar(TIBSQL& sql) {
  // Also runs on update, where the stored rules would otherwise remain beside the new ones. On
  // insert it removes rules left behind by a deleted type that had the same number.
  EliminarDetalles(sql);
  InsertarDetalles(sql);
}

std::unique_ptr<TDetalleTjtaFidelizacion> T::BuscarDetalle(TIBQuery& query, const std::string& articulo,
                                                           const std::string& subfamilia, const std::string& marca,
                                                           TDateTime momento) const {
  static const std::string sql = SqlBuscarDetalle();
  query.Close();
  query.SQL().SetText(sql);
  query.ParamByName("TIPO_").SetAsInteger(Datos().Tipo);
  query.ParamByName("ART").SetAsString(articulo);
  query.ParamByName("MARCA").SetAsString(marca);
  query.ParamByName("SUBF").SetAsString(subfamilia);
  // Bound as a date, so a sale at 18:30 still falls within a window that ends that day.
  query.ParamByName("HORA_LINEA").SetAsDate(momento);
  query.Open();
  std::unique_ptr<TDetalleTjtaFidelizacion> detalle;
  if (!query.IsEmpty()) {
    // The first row has the lowest PRIORIDAD: a brand rule with a matching window (2) beats an
    // article rule without one (4). Between two rules of equal priority the SQL sets no order.
    query.First();
    detalle = std::make_unique<TDetalleTjtaFidelizacion>();
    detalle->LeerDeDataSet(query);
  }
  query.Close();
  return detalle;
}
