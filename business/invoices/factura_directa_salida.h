// TFacturaDirectaSalida: a sales invoice made directly from one delivery note, the
// note (TAlbaranVenta) and its invoice (TFacturaSalidaAlmacen) saved together as
// one document. The only way the service creates an invoice.
//
// Ownership: the caller creates the note and the invoice and hands both over
// (SetAlbaran, SetFactura); the wrapper owns them from then on and frees the note
// first. The invoice's advance list may refer to the note's advances, which the
// note keeps.
//
// After an insert or a load the wrapper's series and number are its invoice's, so
// the base operations that work on them (GuardarTicketBai) address its FACTURA
// row. Every operation runs in the caller's transaction, never commits, and lets
// every failure reach the caller, which rolls back.
#pragma once

#include <memory>
#include <string>

#include "business/documents/documento.h"

class TAlbaranVenta;
class TFacturaSalidaAlmacen;

class TFacturaDirectaSalida : public TConDatos<TDatosDocumento, TDocumento> {
 public:
  TFacturaDirectaSalida();
  ~TFacturaDirectaSalida() override;

  // Each set once, on a fresh wrapper, which takes ownership.
  void SetFactura(std::unique_ptr<TFacturaSalidaAlmacen> factura);
  void SetAlbaran(std::unique_ptr<TAlbaranVenta> albaran);
  // std::logic_error while unset.
  TFacturaSalidaAlmacen& GetFactura() const;
  TAlbaranVenta& GetAlbaran() const;

  // The company's "AgruparVencimientosFP" for the instalments (default true).
  void SetAgruparVencimientos(bool agrupar) { FAgrupar = agrupar; }

  // Checks the note's series, customer and warehouse (raising "¡La serie indicada
  // no existe!", "¡El cliente indicado no existe!", "¡El almacén indicado no
  // existe!" before anything is written); inserts the note (numbered by its series
  // when its number is 0) and books its stock; gathers it into the invoice, numbers
  // the invoice from its series when its number is 0 (the counter moved), dates it
  // on the note's FECHA, computes its totals and instalments and inserts it. A note
  // insert that stores no row raises "Error guardando albarán S/N". Returns the
  // invoice's rows inserted.
  int Insertar(TIBSQL& sql) override;
  // Saves the note (its stock booked), gathers it again, saves the invoice and
  // rewrites its instalments with the customer's balance. Returns 0.
  int Modificar(TIBSQL& sql) override;
  // Asks the invoice first: a refused invoice delete (an instalment collected or
  // remitted) returns 0 with nothing changed. Else the note's stock is undone and
  // the note deleted. Returns the invoice's rows deleted.
  int Eliminar(TIBSQL& sql) override;
  // Loads the invoice of the wrapper's series and number; the note becomes one
  // note with the lines of every note of the invoice, in order, and the header of
  // the first. Returns the invoice's rows found.
  int Consultar(TIBQuery& query) override;
  // The wrapper has no lines of its own.
  void LimpiarLineas() override {}
  // The note's totals, then the invoice's over it; the wrapper takes the
  // invoice's IMPORTETOTAL.
  void CalcularTotales(TIBQuery& query) override;
  // The wrapper's signature and the invoice's.
  void LimpiarFirma() override;
  // The invoice's title.
  std::string GetDescripcion() const override;

  // The update without instalments: the note saved with its stock, gathered
  // again, the invoice saved.
  void GuardarSimple(TIBSQL& sql, TIBQuery& query);
  // The insert without checks, numbering, date, discount or instalments.
  void InsertarSimple(TIBSQL& sql, TIBQuery& query);

 private:
  // Empties the invoice's notes and advance total and gathers the note again.
  void Reunir(TIBQuery& query);
  // The wrapper takes the invoice's series and number, stored and unchanged.
  void TomarClave();

  std::unique_ptr<TFacturaSalidaAlmacen> FFactura;
  std::unique_ptr<TAlbaranVenta> FAlbaran;  // declared last: freed first
  bool FAgrupar = true;
};
