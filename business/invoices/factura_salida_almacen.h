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
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "business/core/lista_propia.h"
#include "business/documents/documento_clave.h"
#include "business/documents/documento_venta.h"

class TBanco;
class TCuentaBancaria;
class TFacturaSalidaRectificativa;
class TIva;
class TSalidaAlmacen;
class TTipoVenta;
class TVencimientoCobro;
class TVtoAnticipoCobro;

struct TDatosFacturaSalidaAlmacen : TDatosDocumentoVenta {
  TDatosFacturaSalidaAlmacen() { Cobrado = false; }

  // FechaCierre (the invoice date) and Observaciones are the base's.
  double Base = 0;
  std::string Referencia;
  double Portes = 0;
  double PorRetencion = 0;  // read; every write stores 0
  double ImpRetencion = 0;
  double TotalTasas = 0;
  double AnticipoFac = 0;    // the advance invoiced
  double AnticipoTotal = 0;  // the advances of the notes gathered
  std::int32_t CCartAnticipo = 0;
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

class TFacturaSalidaAlmacen : public TDocumentoClave<TDocumentoVenta, TDatosFacturaSalidaAlmacen> {
 public:
  static constexpr std::int32_t kTipoDocumento = 11;

  using TAlbaranes = TListaPropia<TSalidaAlmacen>;
  using TVencimientos = TListaPropia<TVencimientoCobro>;
  using TReferenciasVto = TListaPropia<TVtoAnticipoCobro>;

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

 private:
  struct TPartes;
  TPartes& Partes() const;

  mutable std::unique_ptr<TPartes> FPartes;
  TFacturaSalidaRectificativa* FRectificativa = nullptr;
};

class TFacturaSalidaRectificativa : public TFacturaSalidaAlmacen {
 public:
  static constexpr std::int32_t kTipoDocumento = 29;

  TFacturaSalidaRectificativa();

  // The invoice this one corrects; null when none.
  TFacturaSalidaAlmacen* GetRectificada() const { return FRectificada; }
  void SetRectificada(TFacturaSalidaAlmacen* rectificada) { FRectificada = rectificada; }

 private:
  TFacturaSalidaAlmacen* FRectificada = nullptr;
};
