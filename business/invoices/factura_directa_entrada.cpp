/*
 * Writes, deletes and loads a purchase delivery note and the invoice built from it as one
 * document. On a save the note and its stock are stored first, then Reunir gathers the note into
 * the invoice again, and only then is the invoice saved. The insert paths end in TomarClave, so
 * the wrapper carries the key its invoice was stored under. Local queries are opened on the
 * database and transaction of the caller's TIBSQL, so they see the rows just written.
 */
#include "business/invoices/factura_directa_entrada.h"

#include <stdexcept>

#include "business/catalogue/almacen.h"
#include "business/documents/albaran_compra.h"
#include "business/documents/numeracion.h"
#include "business/documents/serie.h"
#include "business/invoices/factura_entrada_almacen.h"
#include "business/parties/proveedor.h"
#include "platform/db/ibx.h"

TFacturaDirectaEntrada::TFacturaDirectaEntrada() {
  Datos().Tipo = TFacturaEntradaAlmacen::kTipoDocumento;
  SetClassName("TFacturaDirectaEntrada");
}

// Defined here because the header only forward-declares the note and the invoice, and their
// unique_ptr members need the complete types to delete them.
TFacturaDirectaEntrada::~TFacturaDirectaEntrada() = default;

void TFacturaDirectaEntrada::NumerarFactura(TIBQuery& query, TIBSQL& sql) {
  GetFactura().Datos().Numero = NumerarDocumento(GetFactura().GetSerie(), TClaseNumeracion::FacturaCompra, query, sql);
}

void TFacturaDirectaEntrada::InsertarAlbaran(TIBSQL& sql) {
  if (GetAlbaran().Insertar(sql) == 0) throw std::runtime_error("¡No se ha podido guardar el albarán!");
  GetAlbaran().ActualizarStock(sql);
}

int TFacturaDirectaEntrada::InsertarFactura(TIBQuery& query, TIBSQL& sql) {
  // Reunir also clears the note's Facturado mark; with it still set by an earlier CalcularTotales,
  // AnadirAlbaran would refuse the note and leave the invoice empty.
  Reunir(query);
  // Gathering copies only the series code, so the series' row is read before it is used for
  // numbering.
  GetFactura().GetSerie().Consultar(query);
  if (GetFactura().Datos().Numero == 0) NumerarFactura(query, sql);
  // Must follow Reunir, where AnadirAlbaran dates the invoice at the current moment, and precede
  // the instalments, which take their date from the invoice's Fecha.
  GetFactura().Datos().Fecha = GetAlbaran().Datos().Fecha;
  GetFactura().GenerarVencimientos(query, AgruparVencimientos());
  GetFactura().Datos().FDirecta = 1;
  const int filas = GetFactura().Insertar(sql);
  TomarClave();
  return filas;
}

int TFacturaDirectaEntrada::Insertar(TIBSQL& sql) {
  ExigirPartes();
  TIBQuery query(sql.Database(), sql.Transaction());
  if (GetAlbaran().GetSerie().Consultar(query) == 0) throw std::runtime_error("¡La serie indicada no existe!");
  if (!GetAlbaran().GetProveedor().Existe(query)) throw std::runtime_error("¡El proveedor indicado no existe!");
  if (GetAlbaran().GetAlmacen().Consultar(query) == 0) throw std::runtime_error("¡El almacén indicado no existe!");
  // The mark is set again in memory when the invoice gathers the note.
  GetAlbaran().Datos().Finalizado = false;
  InsertarAlbaran(sql);
  return InsertarFactura(query, sql);
}

int TFacturaDirectaEntrada::Modificar(TIBSQL& sql) {
  ExigirPartes();
  GetAlbaran().Guardar(sql);
  GetAlbaran().ActualizarStock(sql);
  {
    TIBQuery query(sql.Database(), sql.Transaction());
    GuardarFacturaReunida(sql, query);
  }
  SetNuevo(false);
  SetModificado(false);
  return 1;
}

int TFacturaDirectaEntrada::Eliminar(TIBSQL& sql) {
  ExigirPartes();
  TIBQuery query(sql.Database(), sql.Transaction());
  // The invoice is asked first: its refusal leaves the note in place too.
  if (GetFactura().TieneVencimientosPagados(query)) return GetFactura().Eliminar(sql);
  GetAlbaran().DeshacerStock(sql);
  GetAlbaran().Eliminar(sql);
  return GetFactura().Eliminar(sql);
}

int TFacturaDirectaEntrada::Consultar(TIBQuery& query) {
  ExigirPartes();
  GetAlbaran().Consultar(query);
  const int filas = GetFactura().Consultar(query);
  Datos().ImporteTotal = GetFactura().Datos().ImporteTotal;
  // Runs whatever was found, so only the returned count tells that the invoice does not exist.
  TomarClave();
  return filas;
}

void TFacturaDirectaEntrada::GuardarSimple(TIBSQL& sql, TIBQuery& query) {
  ExigirPartes();
  // The note's and the wrapper's new marks are tested apart: a stored note under a new wrapper is
  // updated while its invoice is inserted.
  if (GetAlbaran().GetNuevo()) {
    GetAlbaran().CalcularTotales(query);
    InsertarAlbaran(sql);
  } else {
    GetAlbaran().Guardar(sql);
    GetAlbaran().ActualizarStock(sql);
  }
  if (GetNuevo()) {
    // A new wrapper's note is stored now: the invoice is inserted as after the
    // note's insert, with the totals a save of the invoice would compute.
    CalcularTotales(query);
    // The second gathering inside leaves the invoice's ImporteTotal as just computed, and the
    // instalments are made to add up to it.
    InsertarFactura(query, sql);
    return;
  }
  // A stored invoice is updated, as Modificar does.
  GuardarFacturaReunida(sql, query);
  SetNuevo(false);
  SetModificado(false);
}

void TFacturaDirectaEntrada::InsertarSimple(TIBSQL& sql, TIBQuery& query) {
  ExigirPartes();
  GetAlbaran().Insertar(sql);
  GetAlbaran().ActualizarStock(sql);
  Reunir(query);
  GetFactura().GetSerie().Consultar(query);
  // Unlike InsertarFactura, replaces a number already held: an invoice holding 25 still takes the
  // next one from the counter. Its date stays the moment of gathering.
  NumerarFactura(query, sql);
  GetFactura().Datos().FDirecta = 1;
  GetFactura().Insertar(sql);
  TomarClave();
}
