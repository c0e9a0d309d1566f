// TFacturaEntradaAlmacen: a purchase invoice (table FACTURACOMPRA, kind 11) that
// gathers delivery notes of one supplier (ENTRADAALMACEN, kind 10).
//
// The payables ledger builds one invoice per movement row and sets only its keys
// (number, series, date, the supplier's reference or code); everything else of
// the record (the notes, the instalments, the advances, the two VAT types, the
// payment account and its bank) is built on first use, so that such a holder
// stays as light as a key.
//
// Ownership: the invoice owns the copies of the notes it gathers (never the notes
// passed in), its instalments and the advances it loads.
//
// Persistence: the FACTURACOMPRA row is declared once (Declaracion()); the notes
// are linked to the invoice in ENTRADAALMACEN (SERIEFAC_, FACTURA_, FECHAFAC,
// FACTURADO, PAGADO). Every operation works in the caller's transaction and lets
// database errors reach the caller, which rolls back.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "business/core/lista_propia.h"
#include "business/documents/documento_compra.h"
#include "business/documents/documento_declarado.h"
#include "business/invoices/factura_con_vencimientos.h"

class TAlbaranCompra;
class TBanco;
class TCuentaBancaria;
class TEntradaAlmacen;
class TIva;
class TVencimientoPago;
class TVtoAnticipoPago;
struct TClaveFactura;

struct TDatosFacturaEntradaAlmacen : TDatosDocumentoCompra {
  TDatosFacturaEntradaAlmacen() { Cobrado = false; }

  // FECHA is the base's Fecha, TOTAL its ImporteTotal, PAGADO its Cobrado.
  double TotalBase = 0;
  std::string Referencia;
  double Portes = 0;
  std::string Observaciones;
  double PorRetencion = 0;  // an insert stores 0, an update what was read
  double ImpRetencion = 0;
  double TotalTasas = 0;
  double TotalImpEspecial = 0;
  double ImpIvaImpEspecial = 0;
  double RecImpEspecial = 0;
  double AnticipoFac = 0;  // the advance invoiced
  double AnticipoTotal = 0;
  std::string CCartAnticipo = "0";  // the advance's ledger account, as stored (NULL: empty)
  double TotalIvaTasas = 0;
  double TotalRecargoTasas = 0;
  char CriterioCaja = 'N';
  TDateTime FechaContable = 0;  // the moment of construction
  std::string XmlEFactura;      // the e-invoice's XML
};

class TFacturaEntradaAlmacen
    : public TDocumentoDeclarado<TFacturaEntradaAlmacen, TDatosFacturaEntradaAlmacen, TDocumentoCompra>,
      public TFacturaConVencimientos<TFacturaEntradaAlmacen, kVencimientosPago> {
 public:
  static constexpr std::int32_t kTipoDocumento = 11;

  static const TRegistroDocumento<TFacturaEntradaAlmacen>& Declaracion();

  using TAlbaranes = TListaPropia<TEntradaAlmacen>;
  using TVencimientos = TListaPropia<TVencimientoPago>;
  using TAnticipos = TListaPropia<TVtoAnticipoPago>;
  // The payable side's classes (vencimientos_factura_plantillas.h).
  using TVencimientoLado = TVencimientoPago;
  using TAnticipoLado = TVtoAnticipoPago;
  using TAlbaranLado = TAlbaranCompra;

  TFacturaEntradaAlmacen();
  ~TFacturaEntradaAlmacen() override;

  const std::string& GetReferencia() const { return Datos().Referencia; }
  void SetReferencia(std::string referencia) { Datos().Referencia = std::move(referencia); }

  // The copies of the gathered notes, each linked to this invoice while listed.
  const TAlbaranes& Albaranes() const;
  TVencimientos& Vencimientos();
  const TVencimientos& Vencimientos() const;
  // The advances CargarAnticipos loaded, and those applied by the instalments'
  // write (the delivery notes' advances taken over); owned.
  TAnticipos& Anticipos();
  TAnticipos& ReferenciasVto();
  TIva& GetIvaPortes() const;        // code -1 until a note sets it
  TIva& GetIvaImpEspecial() const;   // code -1 until a note sets it
  TCuentaBancaria& GetCuentaBancaria() const;  // the payment account, with its bank
  TBanco& GetBanco() const;

  // The first free number of the series (as loaded) at or above the greater of
  // its purchase invoice counter and start number, never below 1; becomes the
  // invoice's number. Writes nothing: moving the counter is the caller's.
  std::int32_t NuevoNumero(TIBQuery& query);

  // Gathers `albaran` (a delivery note; not owned): the first one sets series,
  // date, seller and supplier; later ones must share series, supplier and
  // carriage VAT type (unless unset). An accepted note is copied into the list,
  // marked invoiced and finished; true. A null, invoiced or refused note returns
  // false and changes nothing.
  bool AnadirAlbaran(TEntradaAlmacen* albaran, TIBQuery& query);
  // True when every note listed is paid (an empty list too).
  bool AlbaranesPagados() const;

  // Instalments (besides TFacturaConVencimientos's) -------------------------
  // "Vto. Fra. 0001/0000025-02".
  std::string ConceptoVencimiento(int numero) const;
  // The instalments' party and date: the supplier, the invoice's date.
  const TProveedor& TerceroVencimientos() const { return GetProveedor(); }
  TProveedor& TerceroVencimientos() { return GetProveedor(); }
  TDateTime FechaVencimientos() const { return Datos().Fecha; }
  // GuardarVencimientosFactura, then the supplier's stored HABER credited with
  // the instalments and DEBE debited with what the advances settled, added in
  // one statement; returns the instalment rows inserted.
  int GuardarVencimientos(TIBSQL& sql);
  // Replaces the loaded advances by those referred to the invoice by its
  // delivery notes, then those of orders passed on to the notes, each advance
  // once, each with a header of its document of its own; returns how many.
  int CargarAnticipos(TIBQuery& query);
  // Appends a loaded advance (CargarAnticipos); returns it.
  TVtoAnticipoPago& AgregarAnticipo(std::unique_ptr<TVtoAnticipoPago> anticipo);
  int LimpiarAnticipos();

  // Persistence ------------------------------------------------------------
  // The row, PAGADO first recomputed from the notes, then the notes linked and
  // the instalments written. Returns the rows inserted.
  int Insertar(TIBSQL& sql) override;
  // Modificar (the save sequence's): the row (PAGADO only without instalments
  // and advance); when it found the row, the stored notes unlinked and the
  // listed ones linked again. Returns the rows updated.
  // True when a stored instalment of the invoice is remitted or was paid
  // otherwise than by the advances the invoice applied (vencimientos_factura_lado.h).
  bool TieneVencimientosPagados(TIBQuery& query) const;
  // Refuses (0, nothing changed) an invoice with such an instalment. Else
  // unlinks its notes, forgets the links of the listed copies, and deletes the
  // instalments (what they charged and settled taken off the supplier), their
  // references and the row; returns the rows deleted.
  int Eliminar(TIBSQL& sql) override;
  // Consultar (the document's, from the declaration): the row, then its
  // extras (TFacturaConVencimientos::CargarExtras: advances, TicketBAI record,
  // notes, instalments), then the objects it names (series, supplier, the two
  // VAT types where set).
  // Points every listed note at the invoice; returns the rows updated.
  int VincularAlbaranes(TIBSQL& sql);
  // Unlinks every stored note that points at the invoice (PAGADO kept); returns
  // the rows updated.
  int EliminarLineas(TIBSQL& sql) override;
  int ActualizarValidado(TIBSQL& sql) override;

  void LimpiarLineas() override;
  // Frees the instalments and the applied advances; returns how many.
  int LimpiarVencimientos();

  // The totals from the notes' lines, each note's discount applied, carriage
  // added; an EU or "04" supplier's invoice carries no VAT. Computed rounding
  // upward by the arithmetic itself: the thread's mode is never set.
  void CalcularTotales(TIBQuery& query) override;

  // "Factura de Compra : 0003/0000025".
  std::string GetDescripcion() const override;

 protected:
  void GuardarSatelites(TIBSQL& sql, TModoGuardado modo) override;
  void EliminarSatelites(TIBSQL& sql) override;

 private:
  friend class TFacturaConVencimientos<TFacturaEntradaAlmacen, kVencimientosPago>;
  struct TPartes;
  TPartes& Partes() const;
  TAlbaranes& AlbaranesPropios();
  TClaveFactura ClaveFactura() const;

  mutable std::unique_ptr<TPartes> FPartes;
};
