// TFacturaTPV: the invoice of a point of sale (table FACTURA, TIPO_FACTURA 1,
// kind 12), keyed by its number and the series of its shift's cash register, and
// written with that register's code; the document's own series is never used.
// Its lines live in LINEAFACTURA with their property values in
// VAL_PROP_LINEAFACTURA, its payments in FACTURA_FP, its one due date in
// VENCIMIENTO linked by VENCIMIENTOTPV.
//
// The receivables ledger builds one per point-of-sale movement as a holder of
// the invoice's keys, so construction takes nothing beyond empty lists.
//
// Ownership: the invoice owns its lines, its payments, its due date and its
// TicketBAI record; the grouped documents are the caller's.
//
// Writes: the save sequence of the point-of-sale documents (documento_tpv.h).
// A delete goes by the register too: an object of another register than the
// stored row's deletes nothing (no line, value, due date, payment or header);
// the payments, which FACTURA_FP keeps by series and number alone, go only
// with a header row that was deleted.
//
// Reads. A header whose read stops (a column that does not convert or is
// missing, a failing customer, line or due-date load) keeps what was read and
// marks the invoice with the reading error; Modificar, Eliminar and the stock
// operations then raise it before writing anything. A TicketBAI record that
// cannot be read marks it the same way; a database without TICKETBAI is no error.
//
// Writes run in the caller's transaction with the caller's statement; nothing
// commits and database errors reach the caller, which rolls back. Numbers are
// reserved by nothing: two invoices numbered at once meet at the table's key
// and the second insert fails.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "business/documents/documento_declarado.h"
#include "business/documents/documento_tpv.h"

struct TDatosFacturaTPV : TDatosDocumentoVenta {
  TDatosFacturaTPV() { Tipo = 12; }

  std::int32_t NumComanda = 0;
  std::string Referencia;
  TDateTime HoraImpCuenta = 0;  // the bill printed
  std::string Id;               // external id
  // Card-terminal data, kept as text and never logged.
  std::string TpvpcCecabank;
  std::string TpvpcRedsys;
  std::string NifCli;  // NIF: the customer's as invoiced (NOMCLI is NomCli)
};

class TFacturaTPV : public TDocumentoDeclarado<TFacturaTPV, TDatosFacturaTPV, TDocumentoTPV> {
 public:
  static constexpr std::int32_t kTipoDocumento = 12;

  static const TRegistroDocumento<TFacturaTPV>& Declaracion();

  TFacturaTPV();
  ~TFacturaTPV() override;

  void SetNumComanda(std::int32_t v) { Datos().NumComanda = v; }
  void SetReferencia(std::string v) { Datos().Referencia = std::move(v); }
  void SetId(std::string v) { Datos().Id = std::move(v); }

  // The sales documents (tickets) the invoice gathers, not owned; with any, the
  // totals are theirs.
  std::vector<TDocumentoVenta*>& DocumentosAgrupados() { return FAgrupados; }

  // The first number from 1 that no invoice of the register's series holds
  // (sales invoices of the series count; a stored 0 ignored), stored as the
  // number. No counter moves.
  std::int32_t NuevoNumero(TIBQuery& query);
  bool ExisteDocumento(TIBQuery& query) override;
  bool Existe(TIBQuery& query) { return ExisteDocumento(query); }

  // Persistence ------------------------------------------------------------
  // Insertar, Modificar and Eliminar are the save sequence's, Consultar the
  // one load (documento_tpv.h): the payments whether or not the row is stored
  // (.PorClave); with a row read whole, the customer (its name and NIF as
  // invoiced, the row's discount) before the lines, due date and TicketBAI
  // record. A load leaves the new and modified flags as they were.
  // The lines into LINEAFACTURA, NUM_LIN from 0; returns the lines written.
  int InsertarLineas(TIBSQL& sql) override;
  // Deletes the stored lines of the register and their property values; returns
  // the lines deleted.
  int EliminarLineas(TIBSQL& sql) override;
  void LimpiarLineas() override;

  void CrearVencimiento(double importe) { CrearVencimientoTPV(importe); }
  int CargarVencimiento(TIBQuery& query) { return ConsultarVencimientoTPV(query); }
  int InsertarVencimiento(TIBSQL& sql) { return ActualizarSaldoCliente(sql); }
  void EliminarVencimientos(TIBSQL& sql) { EliminarVencimientosTPV(sql); }

  // Single-column updates of the stored row; each returns the rows updated.
  int ActualizarValidado(TIBSQL& sql) override;
  int GuardarContado(TIBSQL& sql);
  int GuardarCambio(TIBSQL& sql);
  int GuardarEnviadoEmail(TIBSQL& sql);

  // The lines' amounts summed (or the grouped documents'), the customer's
  // discount taken off, total, VAT and surcharge rounded to cents; APAGAR is the
  // total less the bonus.
  void CalcularTotales(TIBQuery& query) override;

  // Stock out of the register's warehouse for every line, then the rebates of
  // the customer valid at the closing date written on the ticket lines the
  // invoice's lines came from; DeshacerStock gives back exactly the same.
  void ActualizarStock(TIBSQL& sql) override;
  void DeshacerStock(TIBSQL& sql) override;

  std::string GetDescripcion() const override { return {}; }

 protected:
  const char* ColumnaNumero() const override { return "FACTURA_"; }
  TTablaTPV TablaLineas() const override { return TTablaTPV::Factura; }
  const char* TablaFormasPago() const override { return "FACTURA_FP"; }
  const char* ConceptoVencimiento() const override { return "Vto. Fac TPV: "; }
  const char* NombreDocumento() const override { return "la factura"; }
  void EnlazarVencimiento(TVencimientoTPV& vencimiento) override;
  void EliminarSatelites(TIBSQL& sql) override;
  int EliminarCabecera(TIBSQL& sql) override;
  // NOMCLI, NIF and PORDTO as the row keeps them.
  void ClienteImpreso(const TDatosCliente& leidos) override;
  std::string TextoLectura() const override;
  // An ERP without TicketBAI has no table for it.
  bool TicketBaiSiHay() const override { return true; }

 private:
  std::vector<TDocumentoVenta*> FAgrupados;
};
