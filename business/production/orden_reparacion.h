// TOrdenReparacion: the repair shop's work document (kind 24, an ORDEN_REPARACION
// row keyed by TIPO_, SERIE_ and NUMERO_): a customer's vehicle, the jobs done on
// it (one ORDEN_TRABAJO row each, with the job's four kinds of lines), the
// expert's assessment, the state, the advances, the signature, the attachments
// (FICHERO_ORDENREPARACION) and the delivery note it became.
//
// The header is declared once; insert, update, load, existence and lock come from
// that declaration through TDocumento's save sequence. The order's steps are its
// hooks: Comprobar (advance against total, customer, a job code once), the
// numbering of an order of number 0 (NumerarDocumento, kind 24), the jobs
// (the declared detail of the order, DeclararTrabajos: stored jobs deleted with
// every row hanging on them, then the list inserted), the advances
// (GuardarSatelites: written whole on insert; on update the stored ones stay as
// they are and only those without a key are inserted). Attachments are written
// on insert, and on update only when their set changed since the load. Eliminar
// deletes jobs, lines, advances and attachments explicitly before the header; it
// does not undo stock.
//
// Loading: LeerCabecera reads the declared columns; the single load then reads
// the advances, the objects the declaration names (customer with its contacts,
// series, sub-account, vehicle, warehouse, seller, payment method, state:
// .Nombra) and the contact among the customer's contacts, then the jobs; a page reads every order's values
// first and then the objects they name together, one kind at a time. A failing
// load stops it there and marks the order as read only in part: it is served as read, and
// Modificar, Eliminar, ActualizarStock and DeshacerStock refuse it with the
// reading error.
//
// Totals (CalcularTotales) run upward without touching the thread; the stock
// operations book or undo the jobs' raw materials once each and rewrite the
// order (orden_reparacion_totales.cpp). Everything runs in the caller's
// transaction; database errors reach the caller, which rolls back.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "business/core/lista_propia.h"
#include "business/documents/documento_declarado.h"
#include "business/core/foto_filas.h"
#include "business/core/maestro_compartido.h"
#include "business/production/trabajo_reparacion.h"

class TAlbaranVenta;
class TAlmacen;
class TAutomovil;
class TCliente;
class TEstadoOrdenRep;
class TFormaPago;
class TPaginaObjetos;
class TPaginaDocumentos;
class TRecorridoTramos;
class TSubcuenta;
class TVendedor;
class TVtoAnticipoCobro;

struct TDatosOrdenReparacion : TDatosDocumento {
  TDatosOrdenReparacion();

  TDateTime FechaPrevista = 0;
  TDateTime FechaEntrega = 0;
  std::string Referencia;
  std::string Observaciones;
  double Kilometros = 0;
  double PorDto = 0;
  double ImpDto = 0;
  double PorDtoMat = 0;
  double ImpDtoMat = 0;
  double PorDtoMaq = 0;
  double ImpDtoMaq = 0;
  double PorDtoMo = 0;
  double ImpDtoMo = 0;
  double PorDtoItems = 0;
  double ImpDtoItems = 0;
  bool Finalizada = false;
  double CosteTotal = 0;
  double VentaTotal = 0;
  bool Peritada = false;
  std::string NomPerito;
  std::string TlfPerito;
  std::string CompaPerito;
  std::string TlfCompaPerito;
  std::string ObsPerito;
  double Base = 0;
  double TotalIva = 0;
  double TotalRecargo = 0;
  std::string CargaCombustible;
  double Anticipo = 0;
  double AnticipoTotal = 0;
  double TotalTasas = 0;
  double TotalIvaTasas = 0;
  double TotalRecargoTasas = 0;
  std::int32_t NumLineas = 0;  // as read; written as the number of jobs
};

class TOrdenReparacion : public TDocumentoDeclarado<TOrdenReparacion, TDatosOrdenReparacion, TDocumento> {
 public:
  static constexpr std::int32_t kTipoDocumento = 24;

  using TTrabajos = TConjuntoDetalle<TTrabajoOrden>;
  using TAnticipos = TListaPropia<TVtoAnticipoCobro>;

  static const TRegistroDocumento<TOrdenReparacion>& Declaracion();

  TOrdenReparacion();
  ~TOrdenReparacion() override;

  // The objects the header names. A page's orders that name the same code
  // share one object, read once for the page; the non-const getters give the
  // order its own copy first (TMaestroCompartido), so a change stays on it.
  TCliente& GetCliente();
  const TCliente& GetCliente() const;
  std::int32_t& NumeroCliente();
  std::int32_t NumeroCliente() const;
  TSubcuenta& GetSubcuenta();
  const TSubcuenta& GetSubcuenta() const;
  TAlmacen& GetAlmacen();
  const TAlmacen& GetAlmacen() const;
  TVendedor& GetVendedor();
  const TVendedor& GetVendedor() const;
  TFormaPago& GetFormaPago();
  const TFormaPago& GetFormaPago() const;
  TAutomovil& GetAutomovil();
  const TAutomovil& GetAutomovil() const;
  TEstadoOrdenRep& GetEstado();
  const TEstadoOrdenRep& GetEstado() const;
  // The delivery note the order became, as its key (type, series, number);
  // built when first asked for, the order holding the link till then.
  TAlbaranVenta& GetAlbaran() const;
  // The link as its key (type, series, number), without building the note.
  std::array<std::int32_t, 3> EnlaceAlbaran() const;
  // Whether the last save's checks found the note (the update writes the link
  // only then).
  bool AlbaranExiste() const { return FAlbaranExiste; }
  // The linked note's date (SALIDAALMACEN.FECHA), the zero date without a link
  // or a note: as the page load read it for the current link, or read now.
  TDateTime FechaAlbaran(TIBQuery& query);

  TTrabajos& Trabajos() { return FTrabajos; }
  const TTrabajos& Trabajos() const { return FTrabajos; }
  TTrabajoReparacion& GetTrabajo(int indice) const { return FTrabajos.GetItem(indice); }
  // A new job pointing to this order, appended and owned.
  TTrabajoReparacion& NuevoTrabajo();
  void LimpiarTrabajos();
  TAnticipos& Anticipos() { return FAnticipos; }
  const TAnticipos& Anticipos() const { return FAnticipos; }
  // A new advance pointing to this order, appended and owned.
  TVtoAnticipoCobro& NuevoAnticipo();
  void LimpiarAnticipos();

  // "Orden de Reparación : 0001/0000042".
  std::string GetDescripcion() const override;

  // The header's own values (LeerDatosCabecera); the single load
  // (TDocumento::Consultar) reads the rest from the declaration: the advances
  // (.Extras), the objects with the contact (LeerObjetosConsulta), the jobs,
  // the attachments, which alone a key without a header reads.
  void LeerCabecera(TIBCustomStatement& dataset) override;
  // A page's header row gives the key only (TIPO_, SERIE_, NUMERO_); the page
  // load (CargaPagina, carga_pagina.h) then reads the page's headers in one
  // statement per slice of keys and loads the rest of each order as Consultar
  // does.
  void LeerFilaPagina(TIBCustomStatement& fila) override;
  static const TCargaPagina& CargaPagina();

  // The jobs load as declared (DeclararTrabajos): the order's detail, with
  // their lines, in NUMLIN order (rows without one last, in storage order), then
  // each job's article and totals; a job whose catalogue row is gone still
  // loads with its code.
  // The detail of the order's jobs in its declaration.
  static const TDetalle& DetalleTrabajos();
  // What the jobs' line readers read with while the order's jobs load: a query
  // of the order's own (std::logic_error outside a load) and the page's memo
  // (null for one order's load); the objects the cost lines name apart are read
  // once for the page, or for the order's own load (in a save's memo,
  // TLecturasGuardado).
  TIBQuery& AuxiliarLectura();
  TPaginaDocumentos* PaginaLectura() const { return FPagina; }
  TPaginaObjetos* ObjetosLectura() const;

  // The advances' members (NuevoAnticipo, CargarAnticipos to ConceptoAnticipo,
  // the page's advances and their movements) are the ledger's to define
  // (ledger/orden_reparacion_anticipos.cpp), which holds the advances' class.
  //
  // The stored advances, one per due date, appended to the list (the page of one
  // order; a row that fails marks the order read in part); returns how many.
  int CargarAnticipos(TIBQuery& query);
  // Every advance with its settlement movement, each under a new key; returns
  // the rows the advances' inserts report.
  int InsertarAnticipos(TIBSQL& sql);
  // The advances of the list without a key (new to the stored order), each as
  // InsertarAnticipos inserts it; those with one are stored and stay as they
  // are. Returns the rows the inserts report.
  int InsertarAnticiposNuevos(TIBSQL& sql);
  // An update's advances, once the client's copy is read into the list: the
  // stored ones (loaded again with `query`) take the list's head as they are;
  // of the copy's, only those the stored order lacks follow (no key, or a key it
  // does not have; the receipts of one such key are one advance of their sum),
  // without a key, for the update to insert. ANTICIPOTOTAL and ANTICIPO become
  // the sum of the list's amounts. A copy never removes a stored advance.
  // Returns the advances the copy adds.
  int UnirAnticiposGuardados(TIBQuery& query);
  // One advance of the list inserted as InsertarAnticipos inserts each, and
  // nothing else: the stored advances stay. Returns the rows its insert reports.
  int InsertarAnticipo(TIBSQL& sql, TVtoAnticipoCobro& anticipo);
  // The advances' movements, link rows, applications and due dates, then the
  // applications naming the order.
  void EliminarAnticipos(TIBSQL& sql);
  void EliminarReferenciasAnticipos(TIBSQL& sql);

  // "Anticipo Orden 0001/0000042" of the order's series and number.
  std::string ConceptoAnticipo() const;

  // The totals, computed upward (see orden_reparacion_totales.cpp).
  void CalcularTotales(TIBQuery& query) override;
  void ActualizarStock(TIBSQL& sql) override;
  void DeshacerStock(TIBSQL& sql) override;

  // The delivery-note link alone, with FINALIZADA, FACTURADA and TIMEUPDATE;
  // returns the rows updated.
  int ActualizarAlbaran(TIBSQL& sql);
  // Moves the stored order from the old key to its current one with every row
  // keyed by it, each by name: its jobs and their raw-material (with their
  // property values), labour, machine and other-item rows, its attachments, its
  // advances and the references of their uses, then the header; returns the
  // header rows moved (0 when none had the old key). Needs the caller's active
  // transaction; database errors reach the caller, a lock conflict as
  // ERegistroOcupado.
  int ActualizarNumeracion(TIBSQL& sql, std::int32_t serieAnterior, std::int32_t numeroAnterior);

  // "El anticipo no puede superar el total del documento" when the advance is
  // above the total the order holds (the first of the save's checks).
  void ComprobarAnticipo() const;
  // The order's customer was found in this transaction (a save's checks before
  // the write): the write's own check does not look it up again.
  void ClienteHallado() { FClienteHallado = NumeroCliente(); }
  // ActualizarStock of the order this object has just inserted in `sql`'s
  // transaction (a save): its row is not looked up before the booking.
  void ReservarInsertada(TIBSQL& sql);

 protected:
  // The declared objects and the contact among the customer's contacts.
  void LeerObjetosConsulta(TIBQuery& query) override;
  void Comprobar(TIBQuery& query, TModoGuardado modo) override;
  void Numerar(TIBQuery& query, TIBSQL& sql) override;
  int InsertarLineas(TIBSQL& sql) override;
  int GuardarLineas(TIBSQL& sql) override;
  void GuardarSatelites(TIBSQL& sql, TModoGuardado modo) override;
  void EliminarSatelites(TIBSQL& sql) override;

 private:
  // LeerCabecera in two steps: the row's own values (false when they failed),
  // then the objects they name (.Nombra) and the contact, loaded with `query`
  // or copied from the page's (`pagina`, null for none).
  bool LeerDatosCabecera(TIBCustomStatement& fila);
  void LeerObjetosCabecera(TIBQuery& query, TPaginaObjetos* pagina);
  // The jobs' detail, its joined load and its reader, in the order's declaration.
  static void DeclararTrabajos(TRegistroDocumento<TOrdenReparacion>& r);
  // Each job pointed to the order and its lines numbered (refused before
  // anything is written), for a write of the jobs.
  void PrepararTrabajos();
  // The property values of the order's raw materials (LINEASALIDA's value rows
  // of kind 24), which no declaration of the order holds; returns the rows deleted.
  int EliminarValoresTrabajos(TIBSQL& sql);
  // The tables of the rows hanging on the jobs, children first, then the jobs'.
  static std::vector<std::string> TablasDeTrabajos();
  // The advances of `ordenes` in one statement per slice of `claves` (their
  // keys), or walked with a read's documents (`recorrido`); a row that fails
  // marks its order read in part.
  static void CargarAnticiposPagina(TIBQuery& query, const std::vector<TOrdenReparacion*>& ordenes,
                                    const std::vector<std::vector<TValorSQL>>& claves,
                                    TRecorridoTramos* recorrido = nullptr);
  // The movements of the advances of `ordenes`, read together for the page, or
  // walked with a read's documents.
  static void CargarMovimientosAnticiposPagina(TIBQuery& query, const std::vector<TOrdenReparacion*>& ordenes,
                                               const std::vector<std::vector<TValorSQL>>& claves,
                                               TRecorridoTramos* recorrido);
  // The linked notes' dates of `ordenes` in one statement per slice of links
  // (none when no order has one), or walked with a read's documents (the
  // orders' own rows joined to their notes); each kept with the link it was
  // read for.
  static void CargarFechasAlbaran(TIBQuery& query, std::span<TOrdenReparacion* const> ordenes,
                                  TRecorridoTramos* recorrido = nullptr);
  // Reading the advances' rows in order: the advance of the current due date.
  struct TLecturaAnticipos {
    TVtoAnticipoCobro* actual = nullptr;
    bool conConcepto = false;
  };
  void LeerFilaAnticipo(TIBCustomStatement& fila, TLecturaAnticipos& lectura);
  // Each job's article (read once for `pagina` when there is one) and totals
  // (its lines already read).
  void CompletarTrabajos(TIBQuery& query, TPaginaDocumentos* pagina = nullptr);
  // Once one order's jobs are read with their lines (the jobs' declared read
  // ends): CompletarTrabajos, and what the load read with goes; nothing in a
  // page, whose load completes them after all its details.
  bool TerminarTrabajos();
  // The booking (TDocumento::Reservar) of a stored order: its raw materials'
  // stock booked or undone; the jobs' and lines' rows are what it may change.
  bool ComprobarReserva(TIBQuery& query, bool reservar) override;
  TFotoFilas FotoReserva() const override;
  void MoverReserva(TIBSQL& sql, TIBQuery& query, bool reservar) override;

  TMaestroCompartido<TCliente> FCliente;
  TMaestroCompartido<TSubcuenta> FSubcuenta;
  TMaestroCompartido<TAlmacen> FAlmacen;
  TMaestroCompartido<TVendedor> FVendedor;
  TMaestroCompartido<TFormaPago> FFormaPago;
  TMaestroCompartido<TAutomovil> FAutomovil;
  TMaestroCompartido<TEstadoOrdenRep> FEstado;
  // The link's series and number while no note is built (GetAlbaran).
  std::int32_t FSerieAlbaran = 0;
  std::int32_t FNumeroAlbaran = 0;
  mutable std::unique_ptr<TAlbaranVenta> FAlbaran;
  TTrabajos FTrabajos;
  TAnticipos FAnticipos;
  // Whether the update writes the delivery-note link (the note exists).
  bool FAlbaranExiste = false;
  // The customer a check found: a booking right after the write does not look
  // it up again.
  std::int32_t FClienteHallado = 0;
  bool FReservandoInsertada = false;  // while ReservarInsertada books
  // The linked note's date and the link it was read for; none until read,
  // cleared by a header read.
  struct TFechaAlbaranLeida {
    std::array<std::int32_t, 3> enlace{};
    TDateTime fecha = 0;
  };
  std::optional<TFechaAlbaranLeida> FFechaAlbaran;
  // While the jobs load (one order's, a page's).
  TPaginaDocumentos* FPagina = nullptr;
  std::unique_ptr<TPaginaObjetos> FObjetos;
  std::unique_ptr<TIBQuery> FAuxiliar;
};
