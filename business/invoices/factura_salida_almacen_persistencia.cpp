// The sales invoice's writes around the foundation's save sequence: the row, the
// links of its delivery notes in SALIDAALMACEN and the refusal of a delete.
#include <cstdio>
#include <string>

#include "business/core/avisos.h"
#include "business/core/bloqueo.h"
#include "business/documents/salida_almacen.h"
#include "business/core/objeto_gestion.h"
#include "business/invoices/factura_salida_almacen.h"
#include "business/invoices/vencimientos_factura_lado.h"
#include "platform/db/ibx.h"

bool TFacturaSalidaAlmacen::AlbaranesCobrados() const {
  for (const auto& albaran : Albaranes())
    if (!albaran->Datos().Cobrado) return false;
  return true;
}

int TFacturaSalidaAlmacen::Insertar(TIBSQL& sql) {
  Datos().Cobrado = AlbaranesCobrados();
  SetNuevo(true);  // the links of an insert (GuardarSatelites)
  return TConDatos::Insertar(sql);
}

int TFacturaSalidaAlmacen::Modificar(TIBSQL& sql) {
  SetNuevo(false);
  SetModificado(false);
  return TConDatos::Modificar(sql);
}

void TFacturaSalidaAlmacen::GuardarSatelites(TIBSQL& sql) {
  if (GetNuevo()) {
    VincularAlbaranes(sql);
    GuardarVencimientos(sql, true);
  } else {
    // Notes that left the list are unlinked; those listed are linked again.
    EliminarLineas(sql);
    VincularAlbaranes(sql);
  }
  GuardarDatosFACe(sql);
}

void TFacturaSalidaAlmacen::EliminarSatelites(TIBSQL& sql) {
  EliminarVencimientos(sql);
  EliminarReferenciasVto(sql);
}

int TFacturaSalidaAlmacen::Eliminar(TIBSQL& sql) {
  ExigirTransaccionActiva(sql);
  ExigirLecturaCompleta();
  TIBQuery query(sql.Database(), sql.Transaction());
  // Checked before anything changes, so that a refusal leaves all as it was.
  if (TieneVencimientosCobrados(query)) {
    Avisar(TNivelLog::Informacion, TextoVencimientosCobrados("eliminar"));
    return 0;
  }
  if (EsRectificativa()) {
    CargarLineas(query);
    for (const auto& albaran : Albaranes()) {
      albaran->DeshacerStock(sql);
      albaran->Eliminar(sql);
    }
  }
  // No note that stays may point at a deleted invoice.
  EliminarLineas(sql);
  for (const auto& albaran : Albaranes()) {
    TDatosSalidaAlmacen& a = albaran->Datos();
    a.SerieFac = 0;
    a.NumeroFac = 0;
    a.FechaFac = 0;
  }
  return TConDatos::Eliminar(sql);
}

bool TFacturaSalidaAlmacen::TieneVencimientosCobrados(TIBQuery& query) const {
  return TieneVencimientosSaldados(query, kVencimientosCobro, ClaveFactura());
}

std::string TFacturaSalidaAlmacen::TextoVencimientosCobrados(const char* operacion) const {
  char texto[160];
  std::snprintf(texto, sizeof texto, "No se puede %s la factura %.4d/%.7d ya que tiene vencimientos cobrados y/o remesados",
                operacion, GetSerie().Datos().Serie, Datos().Numero);
  return texto;
}

int TFacturaSalidaAlmacen::VincularAlbaranes(TIBSQL& sql) {
  const bool cobrada = Datos().Cobrado;
  int filas = 0;
  for (const auto& albaran : Albaranes()) {
    const TDatosSalidaAlmacen& a = albaran->Datos();
    sql.Close();
    sql.SQL().SetText(
        "update SALIDAALMACEN set SERIEFAC_=:SERIEFAC_, NUMEROFAC_=:NUMEROFAC_, FECHAFAC=:FECHAFAC, "
        "FACTURADO=:FACTURADO, COBRADO=:COBRADO, fecha=:fecha "
        "where NUMEROSALIDA_=:NUMEROSALIDA_ and SERIE_=:SERIE_ and TIPO_=:TIPO_");
    sql.ParamByName("NUMEROSALIDA_").SetAsInteger(a.Numero);
    sql.ParamByName("SERIE_").SetAsInteger(albaran->GetSerie().Datos().Serie);
    sql.ParamByName("TIPO_").SetAsInteger(a.Tipo);
    sql.ParamByName("SERIEFAC_").SetAsInteger(GetSerie().Datos().Serie);
    sql.ParamByName("NUMEROFAC_").SetAsInteger(Datos().Numero);
    sql.ParamByName("FECHAFAC").SetAsDateTime(Datos().FechaCierre);
    sql.ParamByName("FACTURADO").SetAsString("S");
    sql.ParamByName("COBRADO").SetAsString(cobrada || a.Cobrado ? "S" : "N");
    sql.ParamByName("fecha").SetAsDateTime(a.Fecha);
    filas += EjecutarSentencia(sql);
  }
  return filas;
}

int TFacturaSalidaAlmacen::EliminarLineas(TIBSQL& sql) {
  sql.Close();
  sql.SQL().SetText(
      "update SALIDAALMACEN set SERIEFAC_=NULL, NUMEROFAC_=NULL, FECHAFAC=NULL, FACTURADO=:FACTURADO, "
      "FINALIZADO='N' where NUMEROFAC_=:NUMEROFAC_ and SERIEFAC_=:SERIEFAC_");
  sql.ParamByName("NUMEROFAC_").SetAsInteger(Datos().Numero);
  sql.ParamByName("SERIEFAC_").SetAsInteger(GetSerie().Datos().Serie);
  sql.ParamByName("FACTURADO").SetAsString("N");
  return EjecutarSentencia(sql);
}

