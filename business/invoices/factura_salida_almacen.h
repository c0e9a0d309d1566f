// TFacturaSalidaAlmacen: a sales invoice (table FACTURA, kind 11) that gathers
// delivery notes of one customer, and TFacturaSalidaRectificativa, the corrective
// invoice (kind 29).
//
// The receivables ledger builds one invoice per movement row and sets only its
// keys (number, series, closing date, customer, the shift's register) and the
// link to the corrective invoice; everything else of the record (the notes, the
// due dates, the advances, the carriage VAT type, the bank account, the sale type)
// is built on first use, so that such a holder stays as light as a key.
//
// Ownership: the invoice owns the copies of the notes it gathers (never the notes
// passed in), its due dates, its settled advances and the advances it adds as its
// own; advances appended as borrowed stay their document's. The corrective
// invoice link is the caller's in both directions.
//
// Persistence: the FACTURA row is declared once (Declaracion(), over the sales
// invoice columns of TDocumentoVenta::ColumnasFactura()); the notes are linked
// to the invoice in SALIDAALMACEN (SERIEFAC_, NUMEROFAC_, FECHAFAC, FACTURADO)
// by the sales note's declared partial writes.
// Every operation works in the caller's transaction and lets database errors
// reach the caller, which rolls back.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "business/core/lista_propia.h"
#include "business/documents/documento_declarado.h"
#include "business/documents/documento_venta.h"
#include "business/invoices/factura_con_vencimientos.h"
#include "business/ledger/enlace_documento.h"

class TAlbaranVenta;
class TBanco;
class TCliente;
class TCuentaBancaria;
class TFacturaSalidaRectificativa;
class TIva;
class TSalidaAlmacen;
class TTipoVenta;
class TVencimientoCobro;
class TVtoAnticipoCobro;
struct TClaveFactura;
struct TDatosCliente;

struct TDatosFacturaSalidaAlmacen : TDatosDocumentoVenta {
  TDatosFacturaSalidaAlmacen() { Cobrado = false; }

  // FechaCierre (the invoice date) and Observaciones are the base's.
  double Base = 0;
  std::string Referencia;
  double Portes = 0;
  double PorRetencion = 0;  // an insert stores 0, an update what was read
  double ImpRetencion = 0;
  double TotalTasas = 0;
  double AnticipoFac = 0;    // the advance invoiced
  double AnticipoTotal = 0;  // the advances of the notes gathered
  std::string CCartAnticipo = "0";  // the advance's ledger account, as stored (NULL: empty)
  double TotalIvaTasas = 0;
  double TotalRecargoTasas = 0;
  char CriterioCaja = 'N';
  // The e-invoicing (FACe) record.
  TDateTime FechaOperacion = 0, PeriodoFacIni = 0, PeriodoFacFin = 0;
  std::string LiteralLegal;
  std::string OpCodigo;
  std::string NumRegFace;
  TDateTime FechaRecepFace = 0;
  std::string ErrorEnvioFace;
  std::string SubvenDesc;
  double SubvenImp = 0;
  // Another invoice corrects this one / this one corrects another.
  bool FraRectificada = false;
  bool FraRectificativa = false;
};

class TFacturaSalidaAlmacen
    : public TDocumentoDeclarado<TFacturaSalidaAlmacen, TDatosFacturaSalidaAlmacen, TDocumentoVenta>,
      public TFacturaConVencimientos<TFacturaSalidaAlmacen, kVencimientosCobro> {
 public:
  static constexpr std::int32_t kTipoDocumento = 11;

  static const TRegistroDocumento<TFacturaSalidaAlmacen>& Declaracion();

  using TAlbaranes = TListaPropia<TSalidaAlmacen>;
  using TVencimientos = TListaPropia<TVencimientoCobro>;
  using TReferenciasVto = TListaPropia<TVtoAnticipoCobro>;
  // The receivable side's classes (vencimientos_factura_plantillas.h).
  using TVencimientoLado = TVencimientoCobro;
  using TAnticipoLado = TVtoAnticipoCobro;
  using TAlbaranLado = TAlbaranVenta;

  TFacturaSalidaAlmacen();
  // An invoice of the terminal's cash register `caja`.
  explicit TFacturaSalidaAlmacen(std::int32_t caja);
  ~TFacturaSalidaAlmacen() override;

  // The corrective invoice that corrects this one; null when none.
  TFacturaSalidaRectificativa* GetRectificativa() const { return FRectificativa; }
  void SetRectificativa(TFacturaSalidaRectificativa* rectificativa) { FRectificativa = rectificativa; }

  // The copies of the gathered notes, each linked to this invoice while listed.
  const TAlbaranes& Albaranes() const;
  TVencimientos& Vencimientos();
  const TVencimientos& Vencimientos() const;
  TReferenciasVto& ReferenciasVto();
  // The advances: the invoice's own and those borrowed from a delivery note.
  int NumAnticipos() const;
  TVtoAnticipoCobro& GetAnticipo(int index) const;
  TVtoAnticipoCobro& AgregarAnticipo(std::unique_ptr<TVtoAnticipoCobro> anticipo);
  // `anticipo` stays its owner's, which must keep it while the invoice lists it.
  void AgregarAnticipoAjeno(TVtoAnticipoCobro& anticipo);

  TIva& GetIvaPortes() const;  // code -1 until a note sets it
  TTipoVenta& GetTipoVenta() const;
  TCuentaBancaria& GetCuentaBancaria() const;  // with its bank branch
  TBanco& GetBanco() const;

  // The first free number of the series (as loaded) at or above the greater of
  // its invoice counter and start number, never below 1; becomes the invoice's
  // number. Writes nothing: moving the counter is the caller's.
  std::int32_t NuevoNumero(TIBQuery& query);

  // Gathers `albaran` (a delivery note; not owned, must outlive nothing here):
  // the first one sets series (`serie`'s when given), date, seller, customer and
  // sale type; later ones must share customer, carriage VAT type (unless unset),
  // sale type and, without `serie`, the series. An accepted note is copied into
  // the list, marked invoiced and finished, and its advance (or, without one, its
  // repair orders' advances) added to ANTICIPOTOTAL; returns 1. A null, invoiced
  // or refused note returns 0 and changes nothing; a database error raises and
  // changes nothing.
  int AnadirAlbaran(TSalidaAlmacen* albaran, TIBQuery& query, const TSerie* serie = nullptr);

  // A corrective invoice (TFacturaSalidaRectificativa): its notes go with it.
  virtual bool EsRectificativa() const { return false; }
  // True when every note listed is collected (an empty list too).
  bool AlbaranesCobrados() const;

  // Persistence ------------------------------------------------------------
  // The row, then the notes linked, the instalments (charged to the customer)
  // and the e-invoicing record; COBRADO is first recomputed from the notes
  // (AlbaranesCobrados) and kept. Returns the rows inserted.
  int Insertar(TIBSQL& sql) override;
  // Modificar (the save sequence's): the row (COBRADO only without
  // instalments and advance, SINCRONIZADO 'N'); when it found the row, the
  // stored notes that left the list unlinked (not finished), the listed ones
  // linked again (FINALIZADO as stored) and the e-invoicing record. Returns the
  // rows updated: 0 writes nothing else.
  // Refuses (0, nothing changed) an invoice with an instalment settled from
  // outside it (TieneVencimientosCobrados). Else deletes the notes of a
  // corrective invoice (their stock undone), unlinks the others, forgets the
  // links of the listed copies, and deletes the instalments (what they charged
  // and settled taken off the customer), their references and the row; returns
  // the rows deleted.
  int Eliminar(TIBSQL& sql) override;
  // True when a stored instalment of the invoice is remitted or was collected
  // otherwise than by the advances the invoice applied (vencimientos_factura_lado.h).
  bool TieneVencimientosCobrados(TIBQuery& query) const;
  // "No se puede <operacion> la factura 0001/0000025 ya que tiene vencimientos
  // cobrados y/o remesados".
  std::string TextoVencimientosCobrados(const char* operacion) const;
  // Consultar (the document's, from the declaration): the row by its key
  // joined with its e-invoicing record and collection account, read with the
  // corrected and corrective marks and the sale type (LeerFilaConsulta), then
  // its extras (TFacturaConVencimientos::CargarExtras: advances, TicketBAI
  // record, notes, instalments), then the objects it names (series, customer,
  // carriage VAT type where set) with the contact and the customer's data as
  // invoiced (LeerObjetosConsulta); returns the rows the row's query found (2
  // for an invoice two corrective invoices point at).
  // A row of a list: the invoice's summary columns and the customer's own; no
  // load. Returns 1.
  virtual int LeerResumen(TIBCustomStatement& dataset);
  // True when exactly one row has the key.
  bool ExisteDocumento(TIBQuery& query) override;
  // Loads every note listed again; returns how many.
  int ConsultarAlbaranes(TIBQuery& query);
  // Points every listed note at the invoice (invoiced, collected with it);
  // returns the rows updated.
  int VincularAlbaranes(TIBSQL& sql);
  // Unlinks every stored note that points at the invoice (not invoiced, not
  // finished); returns the rows updated.
  int EliminarLineas(TIBSQL& sql) override;
  // The same for the stored notes the list no longer holds; returns the rows
  // updated.
  int DesvincularQuitados(TIBSQL& sql);

  // "Vto. Fra. 0001/0000025-02" ("Vto. Fra/Rect. " in a corrective series).
  std::string ConceptoVencimiento(int numero) const;
  // The instalments' party and date: the customer, the closing date.
  TCliente& TerceroVencimientos() const { return GetCliente(); }
  TDateTime FechaVencimientos() const { return Datos().FechaCierre; }

  // Inserts the instalments (with an advance: the advance instalment, then the
  // others that do not round to 0), adding their amounts to the customer's
  // stored debit when `actualizarCliente`. With an advance, the advances of the
  // delivery notes are taken over as the invoice's settled advances, referred
  // to it, and each settles the advance instalment once for what it has
  // referred to the invoice, which the customer's credit adds. Returns the
  // instalment rows inserted.
  int GuardarVencimientos(TIBSQL& sql, bool actualizarCliente);
  // Replaces the advances by those referred to the invoice (of delivery notes,
  // repair orders and kind 40), then those of orders passed on to its delivery
  // notes, each advance once, each with a header of its document of its own;
  // returns how many.
  int CargarAnticipos(TIBQuery& query);
  // Rewrites the e-invoicing record: deleted, then inserted only when a field is
  // set (empty texts, zero dates and amount as NULL); returns the rows inserted.
  int GuardarDatosFACe(TIBSQL& sql);
  bool TieneDatosFACe() const;
  // VALIDADO and ENVIADO_EMAIL of the stored invoice; return the rows updated.
  int ActualizarValidado(TIBSQL& sql) override;
  int GuardarEnviadoEmail(TIBSQL& sql);

  // Frees the copies of the notes (links cleared first).
  void LimpiarLineas() override;
  // Frees the due dates and the settled advances; returns how many.
  int LimpiarVencimientos();
  // Frees the advances the invoice owns and forgets the borrowed; returns how
  // many were listed.
  int LimpiarAnticipos();

  // The totals from the notes' lines (or, with AjustarDecimales, from the notes'
  // stored totals), each note's discount applied, carriage, withholding and fees
  // added; BASE ends before the discounts and SUBTOTAL after them. Computed
  // rounding upward by the arithmetic itself: the thread's mode is never set.
  void CalcularTotales(TIBQuery& query) override;

  // "Factura de Venta : 0003/0000025".
  std::string GetDescripcion() const override;

 protected:
  // The declared columns, the marks, the sale type, the collection account's
  // check digits and IBAN and the e-invoicing record, each where the row has
  // its columns; it keeps what the row says of the customer and contact.
  // Stays: the joined read's marks and the joined tables' columns are no
  // columns of FACTURA's declaration.
  void LeerFilaConsulta(TIBCustomStatement& fila) override;
  // The named objects (.Nombra), then the contact (NUMEROCONT_ among the
  // customer's) and the customer's data as the invoice printed them.
  // Stays: a contact among the customer's, and printed data laid over a loaded
  // object, are no object the declaration names.
  void LeerObjetosConsulta(TIBQuery& query) override;
  // The links of a save, as the mode says: an insert's or an update's.
  void GuardarSatelites(TIBSQL& sql, TModoGuardado modo) override;
  void EliminarSatelites(TIBSQL& sql) override;

 private:
  friend class TFacturaConVencimientos<TFacturaSalidaAlmacen, kVencimientosCobro>;
  struct TPartes;
  TPartes& Partes() const;
  TAlbaranes& AlbaranesPropios();
  TClaveFactura ClaveFactura() const;
  // The e-invoicing record's columns, where the row has them.
  void LeerFACe(TIBCustomStatement& dataset);

  // What the header's row says of the objects read after it: the contact's
  // number and the customer's data as printed (each column the row has).
  std::int32_t FContactoLeido = 0;
  std::vector<std::pair<std::string TDatosCliente::*, std::string>> FClienteImpreso;

  mutable std::unique_ptr<TPartes> FPartes;
  TFacturaSalidaRectificativa* FRectificativa = nullptr;
};

class TFacturaSalidaRectificativa : public TFacturaSalidaAlmacen {
 public:
  static constexpr std::int32_t kTipoDocumento = 29;

  TFacturaSalidaRectificativa();

  bool EsRectificativa() const override { return true; }

  // The invoice this one corrects; null when none. Set: the caller's, never
  // freed here; a reader's own is freed with this invoice or the next read.
  TFacturaSalidaAlmacen* GetRectificada() const { return FRectificada.Get(); }
  void SetRectificada(TFacturaSalidaAlmacen* rectificada) { FRectificada.Set(rectificada); }

  // The sales invoice's insert or update, then the link to the corrected
  // invoice and, without instalments, the corrected invoice's COBRADO; returns
  // the rows of the last of those. A corrected invoice not stored exactly once
  // writes nothing and returns 0; none set raises std::logic_error first.
  int Insertar(TIBSQL& sql) override;
  int Modificar(TIBSQL& sql) override;
  // The header's read (declared) and a list row's (the sales invoice's) take
  // a corrected invoice of this invoice's own with the row's
  // NUMFRA_RECTIFICADA_ (made anew by it) and SERIEFRA_RECTIFICADA_.
  int LeerResumen(TIBCustomStatement& dataset) override;
  void LeerNumeroRectificada(std::int32_t numero);
  void LeerSerieRectificada(std::int32_t serie);

 private:
  // Refuses (false) a corrected invoice that is not stored exactly once.
  bool ComprobarRectificada(TIBSQL& sql, const char* operacion);
  int VincularRectificada(TIBSQL& sql);

  TEnlaceDocumento<TFacturaSalidaAlmacen> FRectificada;
};
