// TDocumentoTPV: the base of the point-of-sale documents, the ticket and the
// point-of-sale invoice: the point-of-sale side their sale lines read
// (TPuntoVentaLinea, lines/documento_linea.h) from the document's number, new
// flag and class name, its shift's cash register and series and its customer.
// A voucher sold on either is drawn without delegation.
//
// What both keep alike lives here once: the line list, the payments (the kind's
// _FP table), the one point-of-sale due date (VENCIMIENTOTPV under the kind's
// number column) with the customer's account kept in step, the hooks of the
// save sequence, the declared read of the stored lines and the stock walk with
// the customer's rebates (business/pos/lineas_tpv.cpp, stock_tpv.cpp).
//
// The load is the document's one load (documento.h): each kind declares its
// payments as read by the key alone (.PorClave), so that a key without a header
// still reads them; a header row that cannot be read whole marks the document
// read in part with what was read; past a header read whole, the declared
// lines (CargarLineas), then the customer with what the row printed of it over
// it, the due date and the TicketBAI record (TrasConsultar), a failure marking
// it so. A page reads the same, each table once per slice of documents or once
// for a read of many slices (CargaPagina).
//
// The save is the document's one sequence (documento.h): an insert writes the
// header, the lines, the due date held (charged to the customer) and the
// payments; an update first raises "No se puede modificar … ya que tiene
// vencimientos cobrados y/o remesados" when a stored due date was settled or
// remitted (TieneCobrosTPV), then, when the header matched, rewrites the lines
// and payments and replaces the due dates by one for CUENTA when it is not 0.
// Eliminar refuses (0, nothing changed, a notice) such a document; else the
// lines with their property values, the payments, the due dates (off the
// customer's account) and the header go.
//
// Only the insert ends the editing (clears the new and modified flags and
// raises the change notification): an update or a delete, like a ticket's
// parked and reserved writes, leaves both flags and notifies nothing, so a
// document still new is closed by the next Guardar's insert.
#pragma once

#include <cstdint>
#include <memory>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "business/documents/caja.h"
#include "business/documents/carga_pagina.h"
#include "business/documents/documento_venta.h"
#include "business/documents/turno.h"
#include "business/lines/documento_linea.h"
#include "business/lines/linea_venta.h"

class TIBQuery;
class TPaginaDocumentos;
class TPaginaObjetos;
class TRecorridoTramos;
class TVencimientoTPV;
struct TDatosCliente;

// Frees a point-of-sale due date: defined by the ledger (ledger/cartera_tpv.cpp),
// which sits above the point of sale, as the due dates' own operations below.
struct TLiberarVencimientoTPV {
  TLiberarVencimientoTPV() = default;
  // What std::make_unique gives takes this deleter.
  TLiberarVencimientoTPV(std::default_delete<TVencimientoTPV>) {}
  void operator()(TVencimientoTPV* vencimiento) const;
};

// The state of a read of a document's lines (business/pos/lineas_tpv.cpp).
struct TLecturaLineasTPV;
struct TLiberarLecturaLineas {
  void operator()(TLecturaLineasTPV* lectura) const;
};

// What the customer rebate `rapel` has generated so far (its accumulation, the
// rebates' own computation); 0 when no such rebate is stored. Defined by the
// rebates (pricing/rapel.cpp), which sit above the point of sale.
double ImporteGeneradoRapel(std::int32_t rapel, TIBQuery& query);

class TDocumentoTPV : public TDocumentoVenta, public TPuntoVentaLinea {
 public:
  TDocumentoTPV();
  ~TDocumentoTPV() override;

  TPuntoVentaLinea* PuntoVenta() override { return this; }

  std::int32_t NumeroDocumento() const override { return Datos().Numero; }
  // Base: the document's own number; the ticket keeps a temporary one.
  std::int32_t NumeroTemporal() const override { return Datos().Numero; }
  bool DocumentoNuevo() const override { return GetNuevo(); }
  const std::string& ClaseDocumento() const override { return GetClassName(); }
  std::int32_t Caja() override { return GetTurno().GetCaja().Datos().Caja; }
  std::int32_t Serie() override { return GetTurno().GetCaja().GetSerie().Datos().Serie; }
  bool SerieConRecargo() override { return GetTurno().GetCaja().GetSerie().Datos().ConRecargo; }
  TCliente& Cliente() override { return GetCliente(); }
  std::optional<TClaveAparcado> ClaveAparcado() const override { return std::nullopt; }
  std::int32_t BloqueBonos() const override { return 0; }
  std::int32_t DelegacionBonos() const override { return -1; }

  // Lines -------------------------------------------------------------------
  int GetCount() const { return GetLineas()->GetCount(); }
  // Raises std::out_of_range outside 0..GetCount()-1.
  TLineaVenta& GetLinea(int index) const { return GetLineas()->GetItem(index); }
  // Appends a new line owned by the document and returns it.
  TLineaVenta& NuevaLinea();
  // The line list, as the kinds' declarations name it.
  TLineas& Lineas() { return *GetLineas(); }

  // The declared read of the lines stored in `tabla` (each kind's .Detalle of
  // Lineas with .LecturaDetalle and .Continua): the statement up to its WHERE;
  // a line from its own row (`primera`), taking the rows that continue it
  // (ContinuaLinea: its property values, its set menu's courses and dishes
  // with theirs and their extras, then the extras that follow it); once the
  // rows end, what the last row tells of the last line (TerminarLineas).
  static const char* SelectLineas(TTablaTPV tabla);
  static void LeerFilaLinea(TDocumentoTPV* documento, TLineaVenta& linea, TIBCustomStatement& fila, bool primera,
                            TTablaTPV tabla);
  static bool ContinuaLinea(TDocumentoTPV* documento, TIBCustomStatement& fila);
  static bool TerminarLineas(TDocumentoTPV& documento);
  // Declares on `r` (kind T's declaration) the lines stored in `tabla`, owned
  // by its `propietario` columns and read in `orden` after the owner's key
  // (empty: NUM_LIN). Their writes are the kind's own (TGuardadoDetalle::Aparte):
  // each line writes its dish and extras rows and its property values beside
  // its own row, numbered on by the document's counter, which no declared list
  // numbering states. Options of the detail (.Solo) may follow.
  template <class T, class R>
  static R& DeclararLineas(R& r, TTablaTPV tabla, std::vector<std::string> propietario, std::string orden = {}) {
    r.Detalle(&T::Lineas, std::move(propietario), "NUM_LIN", TGuardadoDetalle::Aparte)
        .EnVariante(tabla)
        .template LecturaDetalle<TLineaVenta>(
            SelectLineas(tabla), "L", std::move(orden),
            [tabla](T* t, TLineaVenta& linea, TIBCustomStatement& fila, bool primera) {
              LeerFilaLinea(t, linea, fila, primera, tabla);
            },
            [](T& t) { return TerminarLineas(t); })
        .template Continua<TLineaVenta>(
            [](T* t, TLineaVenta&, TIBCustomStatement& fila) { return ContinuaLinea(t, fila); });
    return r;
  }
  // The page load of both kinds (carga_pagina.h): the payments and the kit
  // checks and properties of the articles the lines name; past the lines, the
  // customers (asked for to the page's memo with the headers), the
  // due dates and the TicketBAI records of the documents read whole so far,
  // each in one statement per slice of keys (none where the ERP has no
  // TicketBAI table) or per walked read.
  static const TCargaPagina& CargaPagina();
  // A page's row, as the single load reads its own (LeerFilaConsulta).
  void LeerFilaPagina(TIBCustomStatement& fila) override { LeerFilaConsulta(fila); }
  // The declared lines of a header read whole; a header read in part reads
  // none, and a failure marks the document read in part.
  int CargarLineas(TIBQuery& query) override;

  // The point-of-sale due date (its reads and writes are the ledger's:
  // ledger/cartera_tpv.cpp) -------------------------------------------------------
  // The due date for `importe` (a copy of the customer, FECHACIERRE, number 1,
  // "<ConceptoVencimiento()>CCC/SSSS/NNNNNNN"), replacing the one held; nothing
  // is written.
  void CrearVencimientoTPV(double importe);
  // Replaces the due date held by the first stored one (none when none is
  // stored); returns the rows found.
  int ConsultarVencimientoTPV(TIBQuery& query);
  // The same for every document of `documentos` (of one kind), as
  // FilasPagina reads; a document whose due date fails is marked read in part
  // (with `marcar`; else the failure reaches the caller). Returns the rows
  // found.
  static int CargarVencimientosTPVPagina(TIBQuery& query, std::span<TDocumentoTPV* const> documentos,
                                         TRecorridoTramos* recorrido, bool marcar = true);
  // Each row of `cabeza` WHERE <the documents' number and series on `columnas`,
  // named `campos` in the rows> `cola` (whose ORDER BY starts with `columnas`),
  // handed with its document: one statement per slice, or the walk of a read
  // of many slices.
  static void FilasPagina(TIBQuery& query, std::span<TDocumentoTPV* const> documentos,
                          const std::vector<std::string>& columnas, const std::vector<std::string>& campos,
                          std::string_view cabeza, std::string_view cola, TRecorridoTramos* recorrido,
                          const std::function<void(TDocumentoTPV&, TIBCustomStatement&)>& fila);
  // The customer CLIENTE_ names as its own load leaves it (from `memo`, where
  // a page asked for it, else by its Consultar), with what the header row
  // printed of it over it (ClienteImpreso).
  void TomarCliente(TPaginaObjetos* memo, TIBQuery& query);
  // Stores the due date held and adds its amount to the customer's DEBE and SALDO
  // in one statement; returns what the due date's insert returned, 0 (writing
  // nothing) without one.
  int ActualizarSaldoCliente(TIBSQL& sql);
  // Deletes the document's due dates (movements, links, then the due dates) and
  // takes their debit and credit off their customers' accounts.
  void EliminarVencimientosTPV(TIBSQL& sql);
  // True when a stored due date of the document has a settlement (a movement
  // after its charge: a collection at the till) or was remitted. Such a document
  // is neither rewritten nor deleted: its due date would go with the collection.
  bool TieneCobrosTPV(TIBQuery& query) const;
  // "No se puede <operacion> <el ticket | la factura> 0001/0000025 ya que tiene
  // vencimientos cobrados y/o remesados", of the register's series and the number.
  std::string TextoCobrosTPV(const char* operacion) const;
  TVencimientoTPV* GetVencimientoTPV() const { return FVencimientoTPV.get(); }

  // The payments of the kind's table, NUMERO from 0 (tabla_importes_fp.h); each
  // returns the rows read, written or deleted.
  int CargarFormasPago(TIBQuery& query);
  // Those of every document of `documentos`, as FilasPagina reads.
  static void CargarFormasPagoPagina(TIBQuery& query, std::span<TDocumentoTPV* const> documentos,
                                     TRecorridoTramos* recorrido);
  int InsertarFormasPago(TIBSQL& sql);
  int EliminarFormasPago(TIBSQL& sql);

  int Eliminar(TIBSQL& sql) override;

 protected:
  // The kind's payments table ("TICKET_FP").
  virtual const char* TablaFormasPago() const = 0;
  // The save sequence's hooks shared by both kinds (see above).
  void Comprobar(TIBQuery& query, TModoGuardado modo) override;
  int GuardarLineas(TIBSQL& sql) override;
  void GuardarSatelites(TIBSQL& sql, TModoGuardado modo) override;
  void EliminarSatelites(TIBSQL& sql) override;
  bool TerminaEdicion(TEscrituraDocumento escritura) const override {
    return escritura == TEscrituraDocumento::Insertar;
  }
  // A header row an older table cannot carry whole is served read in part: the
  // reading error names the document (TextoLectura) and what failed.
  void LeerFilaConsulta(TIBCustomStatement& fila) override;
  // Past a header and lines read whole: the customer (TomarCliente), the due
  // date and the TicketBAI record (where TicketBaiSiHay, none when the ERP has
  // no TicketBAI table); a failure marks the document read in part and ends
  // the load.
  void TrasConsultar(TIBQuery& query) override;
  // "Ticket 25: ", how a reading error names the document.
  virtual std::string TextoLectura() const = 0;
  // What the header row printed of the customer, over the customer's load: a
  // ticket's NOMCLI and PORDTO (read into the customer, as `leidos` holds
  // them), an invoice's NOMCLI, NIF and PORDTO.
  virtual void ClienteImpreso(const TDatosCliente& leidos) = 0;
  virtual bool TicketBaiSiHay() const { return false; }

  // The kind's number column in VENCIMIENTOTPV and its line tables ("TICKET_").
  virtual const char* ColumnaNumero() const = 0;
  // The table the document's lines are read from.
  virtual TTablaTPV TablaLineas() const = 0;
  // The first words of a due date's concept ("Vto. Ticket: ").
  virtual const char* ConceptoVencimiento() const = 0;
  // The document as a refusal names it ("el ticket").
  virtual const char* NombreDocumento() const = 0;
  // Points `vencimiento` at this document.
  virtual void EnlazarVencimiento(TVencimientoTPV& vencimiento) = 0;
  // Binds the number column, SERIE_ and CAJA_ (the shift's register and its
  // series), each where the statement has it.
  void EnlazarClaves(TIBCustomStatement& sentencia) const;

  // Takes (signo 1) or gives back (-1) the lines' stock in the register's
  // warehouse, then recomputes each line's customer rebate valid at `fechaRapel`
  // and writes it on the ticket line it names (`clavesPropias`: the document is
  // that ticket) — the generated amount with signo 1, 0 with -1. A document read
  // only in part is refused before anything is written.
  void MoverStockTPV(TIBSQL& sql, int signo, TDateTime fechaRapel, bool clavesPropias);
  void QuitarVencimientoTPV();

 private:
  void MoverRapeles(TIBSQL& sql, bool generar, TDateTime fecha, bool clavesPropias);
  // The kit checks and properties of the articles the lines of the page's
  // documents name, read into the page's memo before the lines.
  static void PrecargarArticulosPagina(TIBQuery& query, const TPaginaCargada& pagina);

  std::unique_ptr<TVencimientoTPV, TLiberarVencimientoTPV> FVencimientoTPV;
  std::unique_ptr<TLecturaLineasTPV, TLiberarLecturaLineas> FLecturaLineas;
  // The memo of the page loading the document (CargaPagina), which its lines'
  // VAT types and breakdown stock are read through.
  TPaginaDocumentos* FPagina = nullptr;
};
