/*
 * Loads a tariff's header and lines from one joined result and saves the lines by replacing the
 * stored ones. NuevaLinea creates every line here, whether read or copied, and ties it to its
 * tariff, from which Insertar later takes the number.
 */
#include "business/pricing/tarifa_venta.h"

#include "business/core/lectura_filas.h"

int TLineaTarifaVenta::Insertar(TIBSQL& sql) {
  // The number is taken at insertion, so lines added while the tariff was 0 are still stored under
  // 7 if it becomes 7 before saving.
  if (FTarifa != nullptr) Datos().Tarifa = FTarifa->Datos().Tarifa;
  return TFilaTarifaVenta::Insertar(sql);
}

void TLineaTarifaVenta::TrasLeer(TIBCustomStatement& dataset) {
  TFilaTarifaVenta::TrasLeer(dataset);
  CargarDesglose();
}

const TRegistro<TTarifaVenta>& TTarifaVenta::Declaracion() {
  using D = TDatosTarifaVenta;
  static const auto d = TRegistro<TTarifaVenta>({.nombre = "Tarifa venta", .codigoEntidad = "TARVEN"}, "TARIFAVENTA")
                            .ClaveEntera("TARIFA_", &D::Tarifa)
                            .Texto("DESCTARIFA", &D::DescTarifa).EsDescripcion();
  return d;
}

TLineaTarifaVenta& TTarifaVenta::NuevaLinea() {
  TLineaTarifaVenta& linea = FLineas.Agregar(std::make_unique<TLineaTarifaVenta>());
  linea.FTarifa = this;
  return linea;
}

void TTarifaVenta::CopiarObjetos(const TTarifaVenta& origen) {
  // Copying a tariff onto itself must stop here, or the clearing below would empty the source.
  if (&origen == this) return;
  LimpiarLineas();
  for (const auto& linea : origen.FLineas) NuevaLinea().Copiar(*linea);
}

void TTarifaVenta::LeerDeDataSet(TIBQuery& query) {
  TObjetoGestion::LeerDeDataSet(query);
  LimpiarLineas();
  // A result without NUMLIN_ carries the header only and leaves the tariff with no lines.
  if (query.FindField("NUMLIN_") == nullptr) return;
  // The outer join gives a tariff without lines one row with a null NUMLIN_, which must not become
  // a line.
  for (query.First(); !query.Eof() && !query.FieldByName("NUMLIN_").IsNull(); query.Next())
    NuevaLinea().LeerDeDataSet(query);
  MarcarCargado();
}

int TTarifaVenta::Consultar(TIBQuery& query) {
  query.Close();
  query.SQL().SetText(
      "SELECT T.*,L.*,I.* FROM TARIFAVENTA T LEFT OUTER JOIN TARIFASVENTA L ON T.TARIFA_=L.TARIFA_ "
      "LEFT OUTER JOIN IVA I ON L.IVA_=I.IVA_ WHERE T.TARIFA_ = :TARIFA_ ORDER BY L.NUMLIN_");
  query.ParamByName("TARIFA_").SetAsInteger(Datos().Tarifa);
  return AbrirYLeer(query, [&] { LeerDeDataSet(query); });
}

int TTarifaVenta::EliminarLineas(TIBSQL& sql) {
  sql.Close();
  sql.SQL().SetText("DELETE FROM TARIFASVENTA WHERE TARIFA_ = :TARIFA_");
  sql.ParamByName("TARIFA_").SetAsInteger(Datos().Tarifa);
  const int filas = EjecutarSentencia(sql);
  MarcarGuardado();
  return filas;
}

void TTarifaVenta::NumerarLineas() {
  int numero = 0;
  for (const auto& linea : FLineas) linea->Datos().NumLin = numero++;
}

int TTarifaVenta::InsertarLineas(TIBSQL& sql) {
  NumerarLineas();
  EliminarLineas(sql);
  for (const auto& linea : FLineas) linea->Insertar(sql);
  return FLineas.GetCount();
}

void TTarifaVenta::TrasModificar(TIBSQL& sql) {
  EliminarLineas(sql);
  InsertarLineas(sql);
}
