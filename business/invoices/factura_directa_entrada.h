// TFacturaDirectaEntrada: a purchase delivery note and its purchase invoice
// treated as one document and saved together: the note is inserted with its
// stock, the invoice built from it, numbered on the series' purchase invoice
// counter, given its instalments and inserted.
//
// Ownership and what both sides share: TFacturaDirecta. Every operation but
// construction raises std::logic_error without both the note and the invoice.
// Everything runs in the caller's transaction: nothing is caught and nothing
// committed.
#pragma once

#include "business/invoices/factura_directa.h"

class TAlbaranCompra;
class TFacturaEntradaAlmacen;

class TFacturaDirectaEntrada : public TFacturaDirecta<TAlbaranCompra, TFacturaEntradaAlmacen> {
 public:
  TFacturaDirectaEntrada();
  ~TFacturaDirectaEntrada() override;

  // The note's series, supplier and warehouse checked ("¡La serie indicada no
  // existe!", "¡El proveedor indicado no existe!", "¡El almacén indicado no
  // existe!") before anything is written; the note inserted (a note that writes
  // no row raises) with its stock; then the invoice (InsertarFactura). Computes
  // no totals (Guardar does first). Returns the invoice's rows inserted.
  int Insertar(TIBSQL& sql) override;
  // The note saved with its stock, the invoice rebuilt from it and saved; the
  // instalments stay as written. Returns 1.
  int Modificar(TIBSQL& sql) override;
  // Refused (0, nothing changed) when the invoice refuses; else the note's stock
  // undone, the note deleted, then the invoice. Returns the invoice's result.
  int Eliminar(TIBSQL& sql) override;
  // The note and the invoice by the keys each holds; the wrapper takes the
  // invoice's total, series and number. Returns the invoice's rows found.
  int Consultar(TIBQuery& query) override;

  // The note saved with its stock; a new wrapper then computes the totals and
  // inserts the invoice as Insertar does after the note, any other saves
  // (updates) the invoice.
  void GuardarSimple(TIBSQL& sql, TIBQuery& query);
  // The note inserted with its stock and the invoice inserted from it, always
  // numbered anew; no date set and no instalments generated.
  void InsertarSimple(TIBSQL& sql, TIBQuery& query);

 private:
  // The invoice numbered from the series' counter, which moves on past it.
  void NumerarFactura(TIBQuery& query, TIBSQL& sql);
  // After the note's insert: the invoice built from the note, numbered when it
  // has no number, dated as the note, given its instalments and inserted.
  int InsertarFactura(TIBQuery& query, TIBSQL& sql);
  void InsertarAlbaran(TIBSQL& sql);
};
