// TFacturaDirectaEntrada: a purchase delivery note and its purchase invoice
// treated as one document and saved together: the note is inserted with its
// stock, the invoice built from it, numbered on the series' purchase invoice
// counter, given its instalments and inserted.
//
// Ownership: the wrapper owns the note and the invoice handed to it (SetAlbaran,
// SetFactura); every operation but construction raises std::logic_error without
// both. After an insert or a load its series and number are the invoice's, so
// that the base GuardarTicketBai writes the invoice's FACTURACOMPRA row; its
// LimpiarFirma also clears the invoice's signature. Everything runs in the
// caller's transaction: nothing is caught and nothing committed.
#pragma once

#include <memory>
#include <string>

#include "business/documents/documento.h"

class TAlbaranCompra;
class TFacturaEntradaAlmacen;

class TFacturaDirectaEntrada : public TConDatos<TDatosDocumento, TDocumento> {
 public:
  TFacturaDirectaEntrada();
  ~TFacturaDirectaEntrada() override;

  void SetFactura(std::unique_ptr<TFacturaEntradaAlmacen> factura);
  void SetAlbaran(std::unique_ptr<TAlbaranCompra> albaran);
  TFacturaEntradaAlmacen* GetFactura() const { return FFactura.get(); }
  TAlbaranCompra* GetAlbaran() const { return FAlbaran.get(); }
  // Whether the insert merges the instalments of one payment method (the
  // company's AgruparVencimientosFP); true until set.
  void SetAgruparVencimientos(bool agrupar) { FAgrupar = agrupar; }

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
  void LimpiarLineas() override {}
  // The note's totals, then the invoice's from the note; the wrapper takes the
  // invoice's total.
  void CalcularTotales(TIBQuery& query) override;
  void LimpiarFirma() override;
  std::string GetDescripcion() const override;

  // The note saved with its stock; a new wrapper then computes the totals and
  // inserts the invoice as Insertar does after the note, any other saves
  // (updates) the invoice.
  void GuardarSimple(TIBSQL& sql, TIBQuery& query);
  // The note inserted with its stock and the invoice inserted from it, always
  // numbered anew; no date set and no instalments generated.
  void InsertarSimple(TIBSQL& sql, TIBQuery& query);

 private:
  void ExigirPartes(const char* operacion) const;
  // Empties the invoice, its advance at 0, and adds the note to it.
  void AnadirAlbaran(TIBQuery& query);
  // The invoice numbered from the series' counter, which moves on past it.
  void NumerarFactura(TIBQuery& query, TIBSQL& sql);
  // After the note's insert: the invoice built from the note, numbered when it
  // has no number, dated as the note, given its instalments and inserted.
  int InsertarFactura(TIBQuery& query, TIBSQL& sql);
  void InsertarAlbaran(TIBSQL& sql);
  // The wrapper's series and number the invoice's; stored and unchanged.
  void TomarClaveFactura();

  std::unique_ptr<TFacturaEntradaAlmacen> FFactura;
  std::unique_ptr<TAlbaranCompra> FAlbaran;
  bool FAgrupar = true;
};
