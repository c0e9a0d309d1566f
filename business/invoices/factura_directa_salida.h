// TFacturaDirectaSalida: a sales invoice made directly from one delivery note, the
// note (TAlbaranVenta) and its invoice (TFacturaSalidaAlmacen) saved together as
// one document. The only way the service creates an invoice.
//
// Ownership (TFacturaDirecta): the caller creates the note and the invoice and
// hands both over; the wrapper frees the note first. The invoice's advance list
// may refer to the note's advances, which the note keeps.
//
// Every operation runs in the caller's transaction, never commits, and lets every
// failure reach the caller, which rolls back.
#pragma once

#include <string>

#include "business/invoices/factura_directa.h"

class TAlbaranVenta;
class TFacturaSalidaAlmacen;

class TFacturaDirectaSalida : public TFacturaDirecta<TAlbaranVenta, TFacturaSalidaAlmacen> {
 public:
  TFacturaDirectaSalida();
  ~TFacturaDirectaSalida() override;

  // Checks the note's series, customer and warehouse (raising "¡La serie indicada
  // no existe!", "¡El cliente indicado no existe!", "¡El almacén indicado no
  // existe!" before anything is written); inserts the note (numbered by its series
  // when its number is 0) and books its stock; gathers it into the invoice, numbers
  // the invoice from its series when its number is 0 (the counter moved), dates it
  // on the note's FECHA, computes its totals and instalments and inserts it. A note
  // insert that stores no row raises "Error guardando albarán S/N". Returns the
  // invoice's rows inserted.
  int Insertar(TIBSQL& sql) override;
  // Refuses, raising "No se puede modificar la factura … ya que tiene
  // vencimientos cobrados y/o remesados" before anything is written, an invoice
  // with an instalment settled from outside it. Else saves the note (its stock
  // booked), gathers it again, saves the invoice and rewrites its instalments,
  // the old ones taken off the customer's balance and the new ones charged.
  // Returns 0.
  int Modificar(TIBSQL& sql) override;
  // Asks the invoice first: a refused invoice delete (an instalment settled from
  // outside it) returns 0 with nothing changed. Else the note's stock is undone and
  // the note deleted. Returns the invoice's rows deleted.
  int Eliminar(TIBSQL& sql) override;
  // Loads the invoice of the wrapper's series and number; the note becomes one
  // note with the lines of every note of the invoice, in order, and the header of
  // the first. Returns the invoice's rows found.
  int Consultar(TIBQuery& query) override;

  // The update without instalments: the note saved with its stock, gathered
  // again, the invoice saved.
  void GuardarSimple(TIBSQL& sql, TIBQuery& query);
  // The insert without checks, numbering, date, discount or instalments.
  void InsertarSimple(TIBSQL& sql, TIBQuery& query);
};
