// The purchase invoice's writes and reads around the foundation's save sequence:
// the row, the links of its delivery notes in ENTRADAALMACEN, the refusal of a
// delete.
#include <cstdio>
#include <memory>

#include "business/catalogue/iva.h"
#include "business/core/avisos.h"
#include "business/core/bloqueo.h"
#include "business/core/objeto_gestion.h"
#include "business/documents/albaran_compra.h"
#include "business/invoices/factura_entrada_almacen.h"
#include "business/invoices/vencimientos_factura_lado.h"
#include "business/ledger/vencimientos_factura.h"
#include "platform/db/ibx.h"

int TFacturaEntradaAlmacen::Insertar(TIBSQL& sql) {
  Datos().Cobrado = AlbaranesPagados();
  return TConDatos::Insertar(sql);
}

void TFacturaEntradaAlmacen::GuardarSatelites(TIBSQL& sql, TModoGuardado modo) {
  if (modo == TModoGuardado::Insertar) {
    VincularAlbaranes(sql);
    GuardarVencimientos(sql);
  } else {
    // Notes that left the list are unlinked; those listed are linked again. The
    // instalments stay as written.
    EliminarLineas(sql);
    VincularAlbaranes(sql);
  }
}

void TFacturaEntradaAlmacen::EliminarSatelites(TIBSQL& sql) {
  EliminarVencimientos(sql);
  EliminarReferenciasVto(sql);
}

int TFacturaEntradaAlmacen::Eliminar(TIBSQL& sql) {
  ExigirTransaccionActiva(sql);
  ExigirLecturaCompleta();
  TIBQuery query(sql.Database(), sql.Transaction());
  // Checked before anything changes, so that a refusal leaves all as it was.
  if (TieneVencimientosPagados(query)) {
    char texto[128];
    std::snprintf(texto, sizeof texto,
                  "No se puede eliminar la factura %.4d/%.7d ya que tiene vencimientos pagados y/o remesados",
                  GetSerie().Datos().Serie, Datos().Numero);
    Avisar(TNivelLog::Informacion, texto);
    return 0;
  }
  EliminarLineas(sql);
  for (const auto& albaran : Albaranes()) {
    TDatosEntradaAlmacen& a = albaran->Datos();
    a.SerieFac = 0;
    a.Factura = 0;
    a.FechaFac = 0;
  }
  return TConDatos::Eliminar(sql);
}

bool TFacturaEntradaAlmacen::TieneVencimientosPagados(TIBQuery& query) const {
  return TieneVencimientosSaldados(query, kVencimientosPago, ClaveFactura());
}

int TFacturaEntradaAlmacen::VincularAlbaranes(TIBSQL& sql) {
  const bool pagada = Datos().Cobrado;
  // The note of each copy's key as the link writes it; the copies stay as they are.
  TAlbaranCompra nota;
  TDatosEntradaAlmacen& n = nota.Datos();
  n.SerieFac = GetSerie().Datos().Serie;
  n.Factura = Datos().Numero;
  n.FechaFac = Datos().Fecha;
  n.Facturado = true;
  int filas = 0;
  for (const auto& albaran : Albaranes()) {
    const TDatosEntradaAlmacen& a = albaran->Datos();
    n.Tipo = a.Tipo;
    nota.GetSerie().Datos().Serie = albaran->GetSerie().Datos().Serie;
    n.Numero = a.Numero;
    n.Cobrado = pagada || a.Cobrado;
    filas += nota.EscribirParcial(sql, TAlbaranCompra::kParcialFactura);
  }
  return filas;
}

int TFacturaEntradaAlmacen::EliminarLineas(TIBSQL& sql) {
  // Every stored row that names the invoice, by its columns.
  TAlbaranCompra notas;
  notas.Datos().SerieFac = GetSerie().Datos().Serie;
  notas.Datos().Factura = Datos().Numero;
  return notas.EscribirParcial(sql, TAlbaranCompra::kParcialSinFactura);
}

int TFacturaEntradaAlmacen::ActualizarValidado(TIBSQL& sql) { return EscribirParcial(sql, "validado"); }
