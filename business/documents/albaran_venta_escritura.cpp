// The sales delivery note's update and deletion, around the foundation's save
// sequence: the loyalty-points and advance checks, the invoice's collected state,
// the repair orders a deleted note reopens.
#include <stdexcept>
#include <string>

#include "business/core/bloqueo.h"
#include "business/documents/albaran_venta.h"
#include "platform/rtl/rounding.h"

void TAlbaranVenta::ExigirAnticipoCubierto() const {
  const double anticipo = Redondear(Datos().AnticipoTotal, 2);
  if (anticipo > 0 && anticipo > Redondear(Datos().ImporteTotal, 2))
    throw std::runtime_error("El anticipo no puede superar el total del documento");
}

void TAlbaranVenta::ComprobarAnticipo() {
  ExigirAnticipoCubierto();
  TDatosAlbaranVenta& d = Datos();
  const double anticipo = Redondear(d.AnticipoTotal, 2);
  const double total = Redondear(d.ImporteTotal, 2);
  if (anticipo > 0 && total > 0 && anticipo >= total) d.Cobrado = true;
}

std::int32_t TAlbaranVenta::SaldoPuntosCliente(TIBSQL& sql) {
  TIBQuery query(sql.Database(), sql.Transaction());
  query.SQL().SetText("SELECT TFIDE_SALDO FROM CLIENTE WHERE CLIENTE_ = :CLIENTE_");
  query.ParamByName("CLIENTE_").SetAsInteger(NumeroCliente());
  query.Open();
  const std::int32_t saldo = query.Eof() || query.Fields(0).IsNull() ? 0 : query.Fields(0).AsInteger();
  query.Close();
  return saldo;
}

// The service cannot ask whether the balance may go negative: the answer is no.
void TAlbaranVenta::CancelarEdicion(TIBSQL& sql) {
  {
    TIBQuery query(sql.Database(), sql.Transaction());
    Consultar(query);
  }
  NotificarCambio();
  throw std::runtime_error("Edición cancelada");
}

int TAlbaranVenta::Modificar(TIBSQL& sql) {
  ExigirTransaccionActiva(sql);
  ExigirLecturaCompleta();
  TDatosAlbaranVenta& d = Datos();
  if (d.Tipo == kTipoAlbaran) {
    const std::int32_t anterior = d.TfideMovPuntos;
    if (!d.Stock) CalcularPuntosTarjeta(sql);
    if (SaldoPuntosCliente(sql) + d.TfideMovPuntos - anterior < 0) CancelarEdicion(sql);
    ComprobarAnticipo();
  }
  SetNuevo(false);
  SetModificado(false);
  const int filas = TConDatos::Modificar(sql);
  if (filas > 0 && d.Facturado) ActualizarCobroFactura(sql);
  return filas;
}

void TAlbaranVenta::GuardarSatelites(TIBSQL& sql, TModoGuardado modo) {
  // A stored order's advances are its own update's to rewrite; a quote has none.
  if (modo == TModoGuardado::Modificar && Datos().Tipo != kTipoAlbaran) return;
  TSalidaAlmacen::GuardarSatelites(sql, modo);
}

void TAlbaranVenta::ActualizarCobroFactura(TIBSQL& sql) {
  const TDatosAlbaranVenta& d = Datos();
  TIBQuery query(sql.Database(), sql.Transaction());
  query.SQL().SetText(
      "SELECT COUNT(*) AS NUMALBS_FACTURA, "
      "COALESCE(SUM(CASE WHEN S.COBRADO = 'S' THEN 1 ELSE 0 END), 0) AS NUMALB_COBRADOS "
      "FROM SALIDAALMACEN S WHERE S.SERIEFAC_ = :SERIEFAC_ AND S.NUMEROFAC_ = :NUMEROFAC_");
  query.ParamByName("SERIEFAC_").SetAsInteger(d.SerieFac);
  query.ParamByName("NUMEROFAC_").SetAsInteger(d.NumeroFac);
  query.Open();
  const bool cobrada = query.FieldByName("NUMALBS_FACTURA").AsInteger() == query.FieldByName("NUMALB_COBRADOS").AsInteger();
  query.Close();
  GuardarCobroFactura(sql, cobrada);
}

int TAlbaranVenta::Eliminar(TIBSQL& sql) {
  ExigirTransaccionActiva(sql);
  ExigirLecturaCompleta();
  if (Datos().TfideMovPuntos != 0)
    throw std::runtime_error("No se pueden eliminar documentos con movimiento de puntos de fidelización");
  SetNuevo(false);
  SetModificado(false);
  sql.Close();
  // Every repair order that names the note, by its link (no one order's key): a
  // set-based write, not an order's partial write.
  sql.SQL().SetText(
      "UPDATE ORDEN_REPARACION SET FINALIZADA='N', FACTURADA='N' "
      "WHERE TIPO_ALB_ = :TIPO_ALB_ AND SERIE_ALB_ = :SERIE_ALB_ AND NUMERO_ALB_ = :NUMERO_ALB_");
  sql.ParamByName("TIPO_ALB_").SetAsInteger(Datos().Tipo);
  sql.ParamByName("SERIE_ALB_").SetAsInteger(GetSerie().Datos().Serie);
  sql.ParamByName("NUMERO_ALB_").SetAsInteger(Datos().Numero);
  EscribirSinConflicto(sql, GetDescripcion());
  return TConDatos::Eliminar(sql);
}

int TAlbaranVenta::EliminarReferenciasYLineas(TIBSQL& sql) {
  ExigirTransaccionActiva(sql);
  ExigirLecturaCompleta();
  return EliminarLineasConReferencias(sql);
}
