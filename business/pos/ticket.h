// TTicket: the point-of-sale ticket (document kind 13). One object holds a ticket
// in one of the three places the point of sale keeps them: closed (TICKET, lines
// in LINEAVENTA, payments in TICKET_FP), parked, a running bill still open
// (TICKET_APARCADO, LINEAVENTA_APARCADO) and reserved (TICKET_RESERVADO,
// LINEAVENTA_RESERVADO). Its header is one declaration over the three tables.
//
// Keys. A closed or parked ticket is (SERIE_, TICKET_), a reserved one TICKET_
// alone. The number is the document's; CAJA_, SERIE_ and ALMACEN_ always come from
// the cash register of the ticket's shift (GetTurno().GetCaja(): its code, its
// series' code, its warehouse's code); the document's own series is not used.
// A parked ticket is written back under the parked key the object read
// (GetClaveAparcado), whatever the register says by then.
//
// Ownership. The ticket owns its lines (deleted with it), its payments, its
// point-of-sale due date and its TicketBAI record, when it has them; the shift,
// seller, locator and customer are embedded in the sales base.
//
// Reads. A header row that cannot be read whole (a column that does not convert or
// that the table lacks, or a customer, line or due-date load that fails) stops the
// read there and marks the ticket with the reading error: what was read stays, and
// every write of it (Modificar, ModificarAparcado, ModificarReservado, Eliminar,
// EliminarAparcado, EliminarReservado, closing it with Insertar, the stock
// operations) then raises that error before writing anything. Columns an older
// table may lack are read only when present.
//
// Writes run in the caller's transaction with the caller's statement; nothing
// commits. Database errors reach the caller, which rolls back. Numbers are
// reserved by nothing: two tickets numbered at the same moment collide on the key
// and the second insert fails.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "business/documents/documento_declarado.h"
#include "business/documents/documento_tpv.h"

class TVencimientoTPV;

// The tables a ticket lives in, the variants of its declaration.
enum class TLugarTicket : std::uint8_t { Cerrado, Aparcado, Reservado };

struct TDatosTicket : TDatosDocumentoVenta {
  TDatosTicket() { Tipo = 13; }

  TDateTime FechaApertura = 0;  // FECHAAPERTURA: the ticket's own opening
  float Ravelmo = 0;            // hotel charge, single precision as the ERP keeps it
  std::string HabitacionRavelmo;
  bool Impreso = true;
  bool ImpresoBorrador = false;  // provisional bill printed (parked)
  std::int32_t NumComanda = 0;
  std::string Referencia;
  TDateTime HoraImpCuenta = 0;
  TDateTime HoraEnvOrden = 0;     // parked
  std::string EstadoPrep = "0";  // highest preparation state of a parked ticket's kitchen lines
  std::string Id;                 // GUID
  // Card-terminal data, kept as text and never logged.
  std::string TpvpcCecabank;
  std::string TpvpcRedsys;
  std::int32_t TicketDef = 0;  // the closed ticket a parked one became
  std::int32_t SerieDef = 0;
  std::int32_t MaxOrdenViado = 0;
  std::int32_t SerieTicketRect = 0;  // the ticket this one rectifies
  std::int32_t NumeroTicketRect = 0;
  bool ValidadoAparcado = false;  // VALIDADO of the parked row
};

class TTicket : public TDocumentoDeclarado<TTicket, TDatosTicket, TDocumentoTPV> {
 public:
  static constexpr std::int32_t kTipoDocumento = 13;

  static const TRegistroDocumento<TTicket>& Declaracion();

  TTicket();
  ~TTicket() override;

  // Lines -------------------------------------------------------------------
  void LimpiarLineas() override;
  // The entries of the line list (NUMLINEAS).
  int GetNumLineas() const { return GetCount(); }

  // Closed tickets ------------------------------------------------------------
  // The first number from 1 that no ticket of the register's series holds (every
  // register of the series; a stored 0 ignored), stored as the number.
  std::int32_t NuevoNumero(TIBQuery& query);
  // The highest number of the register and its series, 0 without one; the object
  // is not changed.
  std::int32_t UltimoNumero(TIBQuery& query);
  bool ExisteDocumento(TIBQuery& query) override;
  bool Existe(TIBQuery& query) { return ExisteDocumento(query); }
  // Consultar is the one load of the closed table (documento_tpv.h): the
  // payments and no lines whether or not the header is stored (.PorClave);
  // with a header read whole, its lines, customer (the row's NOMCLI and PORDTO
  // over it), due date and TicketBAI record, and the ticket stored and
  // unchanged; a key without a header leaves the rest, the flags too.
  // Insertar, Modificar and Eliminar are the save sequence's on the closed
  // table (documento_tpv.h). An insert first removes the parked row the object
  // mirrors, and makes a due date for CUENTA when it holds none and CUENTA is
  // not 0; an update writes IMPRESO apart unless the ticket came from a parked
  // one (TICKET_DEF). The TicketBAI record stays on a delete. Only the insert
  // clears the new and modified flags and notifies.
  // The lines into LINEAVENTA, NUM_LIN from 0; with TICKET_DEF the closed row's
  // CAJA_ stands for the register's code while they are written. Returns the
  // lines written.
  int InsertarLineas(TIBSQL& sql) override;
  // Deletes the stored lines and their property values; returns the lines deleted.
  int EliminarLineas(TIBSQL& sql) override;
  // Replaces the list by the stored lines of the closed ticket; returns the rows read.
  int CargarLineasCerrado(TIBQuery& query);
  // Single-column updates of the closed row; each returns the rows updated.
  int ActualizarImpreso(TIBSQL& sql);
  int ActualizarValidado(TIBSQL& sql) override;
  int GuardarTicketBai(TIBSQL& sql) override;
  int ActualizarContado(TIBSQL& sql);
  int ActualizarCambio(TIBSQL& sql);
  int ActualizarEnviadoEmail(TIBSQL& sql);
  std::string GetDescripcion() const override { return {}; }

  // Parked tickets ------------------------------------------------------------
  // The next value of ID_TICKETAPARCADO, stored as the number.
  std::int32_t NuevoNumeroAparcado(TIBQuery& query);
  // Loads the parked ticket of the number and the register's series (by its GUID,
  // ID), with its lines; returns the line rows read. The object then holds it
  // (GetAparcado) when there was at least one.
  int ConsultarAparcado(TIBQuery& query);
  int ConsultarAparcadoPorId(TIBQuery& query);
  void LeerAparcadoDeDataSet(TIBCustomStatement& dataset);
  // The save sequence's update on the parked table: the row under the parked
  // key (TICKET_DEF and SERIE_DEF cleared first when TICKET holds no such
  // ticket), then its lines replaced; returns the header rows updated: 0
  // writes no line. The new and modified flags stay and nothing is notified:
  // a new ticket stays new until its closing insert.
  int ModificarAparcado(TIBSQL& sql);
  // Deletes a parked ticket named by the parked key (`claveAparcado`) or by the
  // number and the register's series: its lines with their property values, its
  // header and, with BorrarComandas, its kitchen orders. Returns the header rows
  // deleted.
  int EliminarAparcado(TIBSQL& sql, bool claveAparcado);
  int EliminarLineasAparcado(TIBSQL& sql, bool claveAparcado);
  // The lines into LINEAVENTA_APARCADO under the parked key; number, series and
  // register are restored on every exit.
  void InsertarLineasAparcado(TIBSQL& sql);
  int CargarLineasAparcado(TIBQuery& query);
  // Marks every parked line as sent to the kitchen with all its units.
  int MarcarComandaImpresa(TIBSQL& sql);

  // Totals -------------------------------------------------------------------
  // The lines' own amounts (CalcularImportes) summed into the header, with the
  // customer's discount taken off and the total rounded; APAGAR is the total
  // less the bonus. Raises the start and end notifications; applies no offer.
  void CalcularTotales(TIBQuery& query) override;
  // With `aplicarOfertas`, on a new or modified ticket, the offers taken off and
  // applied again (`query` loads them); then every line's VAT and surcharge again
  // from its price (which includes VAT, and the surcharge when `recargoIncluido`,
  // when `preciosConIva`), then the header; the hotel charge and the bonus are
  // cleared. No notification.
  void RecalcularTotales(bool preciosConIva, bool recargoIncluido, bool aplicarOfertas, TIBQuery& query);
  // QuitarOfertas and AplicarOfertas are the offers' (pricing/ofertas_ticket.cpp).
  // Takes every applied offer off the lines: no offer object, no discount, the
  // price an X-for-Y offer replaced put back. Returns the lines changed.
  int QuitarOfertas();
  // Walks the lines from the first (lines an X-for-Y offer splits off are walked
  // in their turn): each eligible line (no offer yet, no discount, no loyalty
  // points) takes the first offer of its article valid at the shift's opening day
  // that fits its time, which may change other lines too. An article's offers are
  // loaded once per walk, into the article of its first eligible line. Nothing is
  // written; the ticket's totals are not recomputed. `precioConIva` is not used.
  void AplicarOfertas(TIBQuery& query, bool precioConIva);
  // The header amounts zeroed; APAGAR is minus the bonus. Raises the end
  // notification.
  void AnularTotales();

  // Stock --------------------------------------------------------------------
  // Takes the ticket's stock out of its register's warehouse (lines, their
  // breakdowns, extras, kit components, set-menu dishes with their breakdowns,
  // combined components and extras), then recomputes each line's customer
  // rebate and writes it on the line. The ticket's STOCK flag is neither tested
  // nor set. A ticket read only in part is refused before anything is written.
  void ActualizarStock(TIBSQL& sql) override;
  // The exact negation of ActualizarStock, the lines' rebate columns written 0.
  void DeshacerStock(TIBSQL& sql) override;

  // Returns the ticket to an empty one: no lines, no due date, the register,
  // seller and customer cleared, the amounts, flags and parked key (but its
  // register) zeroed. NUMCOMANDA, REFERENCIA, ID, the card-terminal data, the
  // rectified ticket, the TicketBAI record, the loyalty card, ID_TERMINAL,
  // ENVIADO_EMAIL, BorrarComandas and the new and modified flags stay.
  void Limpiar() override;

  // Reserved tickets ----------------------------------------------------------
  // Keyed by the number alone. The first number from 1 that no reserved ticket
  // holds (stored numbers of 0 or below ignored), stored as the number.
  std::int32_t NuevoNumeroReservado(TIBQuery& query);
  // Loads the reserved ticket of the number with its lines; returns the headers
  // found. A missing number leaves the object as it was.
  int ConsultarReservado(TIBQuery& query);
  // The header from a TICKET_RESERVADO row (the customer's key alone), then its
  // lines through a query of its own on the row's transaction.
  void LeerReservadoDeDataSet(TIBCustomStatement& dataset);
  int CargarLineasReservado(TIBQuery& query);
  // Deletes the stored lines and their property values; returns the lines deleted.
  int EliminarLineasReservado(TIBSQL& sql);
  // The lines into LINEAVENTA_RESERVADO, NUM_LIN going on from the document's
  // line counter (not reset: 0 on a new or cleared ticket, n after a first
  // rewrite of n rows), NUM_LIN_ART from 0; returns the lines written.
  int InsertarLineasReservado(TIBSQL& sql);
  // The save sequence's update and delete on the reserved table: the header,
  // when it matched a row the lines replaced; the lines and the header. Each
  // returns the header rows: an update of 0 writes nothing else. Neither
  // changes the new and modified flags nor notifies.
  int ModificarReservado(TIBSQL& sql);
  int EliminarReservado(TIBSQL& sql);

  // Own fields --------------------------------------------------------------
  std::int32_t GetNumeroTemporal() const { return FNumeroTemporal; }
  void SetNumeroTemporal(std::int32_t v) { FNumeroTemporal = v; }
  std::int32_t NumeroTemporal() const override { return FNumeroTemporal; }
  bool GetAparcado() const { return FAparcado; }
  void SetAparcado(bool v) { FAparcado = v; }
  // The table the save sequence writes: the closed one but inside the parked
  // and reserved writes.
  int Variante() const override { return static_cast<int>(FLugar); }
  bool GetBorrarComandas() const { return FBorrarComandas; }
  void SetBorrarComandas(bool v) { FBorrarComandas = v; }
  // The parked row the object mirrors; all 0 when none.
  const TClaveAparcado& GetClaveAparcado() const { return FClaveAparcado; }
  void SetClaveAparcado(const TClaveAparcado& v) { FClaveAparcado = v; }
  void SetTicketAparcado(std::int32_t v) { FClaveAparcado.Ticket = v; }
  void SetSerieAparcado(std::int32_t v) { FClaveAparcado.Serie = v; }
  void SetCajaAparcado(std::int32_t v) { FClaveAparcado.Caja = v; }
  // The kitchen orders of the lines key the parked copy; none without one.
  std::optional<TClaveAparcado> ClaveAparcado() const override;
  bool GetFacturado() const { return Datos().Facturado; }

 protected:
  // The save sequence's hooks over the shared ones: per table (see above).
  void Comprobar(TIBQuery& query, TModoGuardado modo) override;
  int GuardarCabecera(TIBSQL& sql, TModoGuardado modo) override;
  int GuardarLineas(TIBSQL& sql) override;
  void GuardarSatelites(TIBSQL& sql, TModoGuardado modo) override;
  void EliminarSatelites(TIBSQL& sql) override;
  // The parked table's statements take the parked key.
  void EnlazarCabecera(TIBCustomStatement& statement) override;
  // A load of a stored closed ticket ends its editing as its insert does.
  bool TerminaEdicion(TEscrituraDocumento escritura) const override {
    return escritura == TEscrituraDocumento::Insertar || escritura == TEscrituraDocumento::Cargar;
  }
  std::string TextoLectura() const override { return "Ticket " + std::to_string(Datos().Numero) + ": "; }
  TTablaTPV TablaLineas() const override;

 private:
  // Runs `escritura` with the save sequence on `lugar`'s table.
  int EnLugar(TLugarTicket lugar, const std::function<int()>& escritura);
  // True when TICKET holds (TICKET_DEF, SERIE_DEF).
  bool ExisteTicketDefinitivo(TIBQuery& query);
  // The declared read of `lugar`: a failure is kept as the reading error and ends
  // the read; true when the row was read whole.
  bool LeerDeclarado(TIBCustomStatement& dataset, TLugarTicket lugar);
  // The header from the sums of BASE, CUANTIAIVA and CUANTIARECARGO: the
  // customer's discount taken off each, the total rounded and the base made up
  // to it.
  void CabeceraDeSumas();
  // The first number from 1 that no row of `lugar`'s table holds (of the
  // register's series where the table has one), through the core's walk, stored
  // as the number.
  std::int32_t NumeroLibre(TIBQuery& query, TLugarTicket lugar);
  // The declared lines of `lugar`'s table, whatever the header read left.
  int CargarLineasDe(TIBQuery& query, TLugarTicket lugar);
  const char* ColumnaNumero() const override { return "TICKET_"; }
  const char* TablaFormasPago() const override { return "TICKET_FP"; }
  const char* ConceptoVencimiento() const override { return "Vto. Ticket: "; }
  const char* NombreDocumento() const override { return "el ticket"; }
  void EnlazarVencimiento(TVencimientoTPV& vencimiento) override;
  // The lines into `tabla`, the counter from 0; returns the lines written.
  int InsertarLineasEn(TIBSQL& sql, TTablaTPV tabla);
  int EliminarFilasLineas(TIBSQL& sql, TLugarTicket lugar, std::int32_t ticket, std::int32_t serie);
  int ConsultarAparcadoCon(TIBQuery& query, const char* condicion);
  // CLIENTE_ of a header row: the key (the load reads the customer after the
  // lines, TomarCliente).
  void LeerCliente(const TValorCampo& valor);
  // NOMCLI and PORDTO, which the row read into the customer.
  void ClienteImpreso(const TDatosCliente& leidos) override;

  std::int32_t FNumeroTemporal = 0;
  bool FAparcado = false;
  bool FBorrarComandas = false;
  TClaveAparcado FClaveAparcado;
  TLugarTicket FLugar = TLugarTicket::Cerrado;
};
