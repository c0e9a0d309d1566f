// The sales invoice's writes around the foundation's save sequence: the row, the
// links of its delivery notes in SALIDAALMACEN and the refusal of a delete.
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "business/core/avisos.h"
#include "business/core/bloqueo.h"
#include "business/core/consulta.h"
#include "business/documents/salida_almacen.h"
#include "business/core/objeto_gestion.h"
#include "business/documents/albaran_venta.h"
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
  return TConDatos::Insertar(sql);
}

void TFacturaSalidaAlmacen::GuardarSatelites(TIBSQL& sql, TModoGuardado modo) {
  if (modo == TModoGuardado::Insertar) {
    VincularAlbaranes(sql);
    GuardarVencimientos(sql, true);
  } else {
    // Notes that left the list are unlinked; those listed are linked again and
    // keep their FINALIZADO.
    DesvincularQuitados(sql);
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
    CargarAlbaranes(query);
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
  // The note of each copy's key as the link writes it; the copies stay as they are.
  TAlbaranVenta nota;
  TDatosAlbaranVenta& n = nota.Datos();
  n.SerieFac = GetSerie().Datos().Serie;
  n.NumeroFac = Datos().Numero;
  n.FechaFac = Datos().FechaCierre;
  n.Facturado = true;
  int filas = 0;
  for (const auto& albaran : Albaranes()) {
    const TDatosSalidaAlmacen& a = albaran->Datos();
    n.Tipo = a.Tipo;
    nota.GetSerie().Datos().Serie = albaran->GetSerie().Datos().Serie;
    n.Numero = a.Numero;
    n.Fecha = a.Fecha;
    n.Cobrado = cobrada || a.Cobrado;
    filas += nota.EscribirParcial(sql, TAlbaranVenta::kParcialFactura);
  }
  return filas;
}

namespace {

// The unlink of the stored rows that name invoice `f`: all of them, or those of
// `claves` (TIPO_, SERIE_, NUMEROSALIDA_) where given.
int Desvincular(TIBSQL& sql, const TFacturaSalidaAlmacen& f, const std::vector<std::vector<TValorSQL>>* claves) {
  TAlbaranVenta notas;
  notas.Datos().SerieFac = f.GetSerie().Datos().Serie;
  notas.Datos().NumeroFac = f.Datos().Numero;
  return claves != nullptr ? notas.EscribirParcialEn(sql, TAlbaranVenta::kParcialSinFactura, *claves)
                           : notas.EscribirParcial(sql, TAlbaranVenta::kParcialSinFactura);
}

}  // namespace

int TFacturaSalidaAlmacen::DesvincularQuitados(TIBSQL& sql) {
  std::set<std::tuple<std::int32_t, std::int32_t, std::int32_t>> listados;
  for (const auto& albaran : Albaranes())
    listados.emplace(albaran->Datos().Tipo, albaran->GetSerie().Datos().Serie, albaran->Datos().Numero);
  std::vector<std::vector<TValorSQL>> quitados;
  {
    TIBQuery query(sql.Database(), sql.Transaction());
    query.SQL().SetText(
        "select TIPO_, SERIE_, NUMEROSALIDA_ from SALIDAALMACEN where NUMEROFAC_=:NUMEROFAC_ and SERIEFAC_=:SERIEFAC_");
    query.ParamByName("NUMEROFAC_").SetAsInteger(Datos().Numero);
    query.ParamByName("SERIEFAC_").SetAsInteger(GetSerie().Datos().Serie);
    for (query.Open(); !query.Eof(); query.Next()) {
      const std::int32_t tipo = query.Fields(0).AsInteger(), serie = query.Fields(1).AsInteger(),
                         numero = query.Fields(2).AsInteger();
      if (!listados.contains({tipo, serie, numero}))
        quitados.push_back({TValorSQL::Entero(tipo), TValorSQL::Entero(serie), TValorSQL::Entero(numero)});
    }
    query.Close();
  }
  return Desvincular(sql, *this, &quitados);
}

int TFacturaSalidaAlmacen::EliminarLineas(TIBSQL& sql) { return Desvincular(sql, *this, nullptr); }

void TAlbaranVenta::GuardarCobroFactura(TIBSQL& sql, bool cobrada) const {
  TFacturaSalidaAlmacen factura;
  factura.GetSerie().Datos().Serie = Datos().SerieFac;
  factura.Datos().Numero = Datos().NumeroFac;
  factura.Datos().Cobrado = cobrada;
  factura.EscribirParcial(sql, "cobrado");
}
