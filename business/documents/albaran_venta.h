// TAlbaranVenta: the sales delivery note (kind 10, a SALIDAALMACEN row keyed by
// TIPO_, SERIE_ and NUMEROSALIDA_, lines in LINEASALIDA), base of the sales order
// (9) and quote (8), which reuse its load, insert and amounts and branch on the
// type where they differ. Also the holder of a related line's document (type,
// series and number alone).
//
// The header is the outgoing base's fragment with the note's own columns, one
// declaration for its insert, update and load. Loading (Consultar) reads the
// header joined with its payment and shipping forms, sub-account (one row per
// vehicle of it), and the intrastat row of line 0, then loads what the header
// names (series, customer with contacts, warehouse, seller, carriage VAT type),
// its declared extras (the advances of a delivery note or order, read for a note
// read in part too), the lines (CargarLineas: one joined query), the
// sub-account and the attachments. The sub-account and intrastat step of the header read goes on past
// its failures, but marks the note as read only in part: it is served, and
// nothing that writes it (stock, update, delete) accepts it.
//
// Insertar: a delivery note first runs its loyalty-points step (unless
// OmitirPuntos is negative or the stock is booked) and checks its advance against
// its total; then the series, payment method, customer and warehouse are checked
// ("¡La serie indicada no existe!" …) before anything is numbered or written; a
// note or order of number 0 is numbered through the series' counter (the series
// row stays locked until the caller ends its transaction: ESerieOcupada for a
// second save meanwhile), a given number is kept and moves no counter.
//
// Amounts and stock (albaran_venta_totales.cpp): CalcularTotales runs the line
// amounts and the header's sums in the rounding directions of the ERP without
// touching the thread; ActualizarStock and DeshacerStock move the lines' stock
// with their kits and breakdowns, store STOCK and SINCRONIZADO 'N', then apply or
// undo each line's customer rebate.
//
// Owns its shipping address, shipping form, sub-account, contact, authorised
// person, sale type and delivery person. The repair orders it delivers name it by
// its key (ORDEN_REPARACION.TIPO_ALB_, SERIE_ALB_, NUMERO_ALB_).
// Everything runs in the caller's transaction; database errors reach the caller.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "business/catalogue/desglose.h"
#include "business/documents/articulos_pagina.h"
#include "business/documents/documento_declarado.h"
#include "business/documents/salida_almacen.h"
#include "business/lines/filas_valor.h"

class TArticulo;
class TContactoCliente;
class TDireccionEnvio;
class TFormaEnvio;
class TPaginaDocumentos;
class TPedidoCliente;
class TPosibleCliente;
class TPresupuesto;
class TSubcuenta;
class TTipoVenta;
class TVendedor;

struct TDatosAlbaranVenta : TDatosSalidaAlmacen {
  double PorMargen = 0;  // margin over cost, percent; computed, not stored
  double ImpMargen = 0;  // margin amount; computed, not stored
  std::string Transportista;
  std::string Conductor;
  std::string Matricula;
};

class TAlbaranVenta : public TDocumentoDeclarado<TAlbaranVenta, TDatosAlbaranVenta, TSalidaAlmacen> {
 public:
  static const TRegistroDocumento<TAlbaranVenta>& Declaracion();

  TAlbaranVenta();
  // The form of the remote methods: records `metodos` (not owned) when given.
  explicit TAlbaranVenta(THolvaneTavenorServerMethods* metodos);
  ~TAlbaranVenta() override;

  TDireccionEnvio& GetDireccionEnvio() const { return *FDireccionEnvio; }
  TFormaEnvio& GetFormaEnvio() const { return *FFormaEnvio; }
  TSubcuenta& GetSubcuenta() const { return *FSubcuenta; }
  TTipoVenta& GetTipoVenta() const { return *FTipoVenta; }
  const TTipoVenta* TipoVentaDocumento() const override { return FTipoVenta.get(); }
  TVendedor& GetRepartidor() const { return *FRepartidor; }
  // The contact the note is addressed to (NUMEROCONT_) is the document's signing
  // contact (TDocumento::GetContacto); the authorised person receives the goods.
  TContactoCliente& GetAutorizado() const { return *FAutorizado; }
  // The prospect customer an order or a quote may be addressed to; null for a
  // delivery note.
  virtual TPosibleCliente* GetPosibleCliente() const { return nullptr; }

  // Appends a copy of every line of `origen` (PEDIDO and SERVIDO 0, bound to this
  // document) and takes its warehouse, carriage, carriage VAT type, contact,
  // authorised person and sale type. Returns this document.
  TAlbaranVenta& CopiarLineasDe(const TAlbaranVenta& origen);

  // The single load is the declared one (TDocumento::Consultar): the header
  // row with its joins (.Lectura; the rows found, one per vehicle of the note's
  // sub-account), the lines, the sub-account, the attachments. A missing
  // document keeps its header and ends with the lines stored under its key and
  // its attachments reloaded (.SinCabecera).
  // Fills the header from a row of Consultar's query (the type's SetDatos).
  void LeerCabecera(TIBCustomStatement& dataset) override;
  // The lines load as declared (TDocumento::CargarLineas): one joined query,
  // read by LeerFilaLinea; the result is the rows read (a line with n property
  // values counts n); the query stays open for an order (9); the served state
  // is recomputed (TerminarLineas).
  // What the note declares of its page load (carga_pagina.h): the day's row
  // gives only the key; then, each bound by the page's keys, one query (per
  // slice of keys) for the headers with Consultar's joins, the lines, the
  // breakdowns' stock, the advances, their uses, the movements of both, and the
  // attachments; the objects the headers name (series, customers, warehouses,
  // sellers, VAT types, sub-accounts, prospects) and the lines' offers read
  // together per kind, the articles the lines read once per page
  // (TPaginaDocumentos). Each document then holds what its Consultar gives
  // (its customer copied as its load left it, TCliente::CopiarLeido).
  void LeerFilaPagina(TIBCustomStatement& fila) override;
  static const TCargaPagina& CargaPagina();

  int Insertar(TIBSQL& sql) override;
  // The stored note rewritten: a delivery note's points are recomputed unless its
  // stock is booked, and the update is refused ("Edición cancelada", the note
  // reloaded, nothing written) when the customer's points balance would become
  // negative; an invoiced note then refreshes its invoice's COBRADO. Refuses a
  // note read only in part with its reading error. Returns the header rows.
  int Modificar(TIBSQL& sql) override;
  // Refuses a note with a points movement; reopens the repair orders it
  // delivered, then deletes the note with everything keyed by it.
  int Eliminar(TIBSQL& sql) override;
  // The lines with their child rows and the reference rows naming them or the
  // note; returns the lines deleted.
  virtual int EliminarReferenciasYLineas(TIBSQL& sql);

  // The orders (9) and the quotes (8) this document's lines serve, each holding
  // only its key, appended to `lista`; the caller's transaction.
  void CargarPedidosReferenciados(TIBSQL& sql, std::vector<std::unique_ptr<TPedidoCliente>>& lista);
  void CargarPresupuestosReferenciados(TIBSQL& sql, std::vector<std::unique_ptr<TPresupuesto>>& lista);
  // Each order of `lista` loaded and its served state stored; returns the rows of
  // the last update.
  static int ActualizarServidoPedidos(TIBSQL& sql, std::vector<std::unique_ptr<TPedidoCliente>>& lista);
  // Serves `cantidad` of `linea` (a line of another sales document, normally an
  // order) into this note: a note without lines first takes the source's header
  // and is stored (an order's prospect becoming the customer: the customer it is
  // linked to, else a new customer with the first free code from 1 to 999,999,
  // inserted and linked to the prospect); a note with lines takes only a line of
  // its series and customer (an order's, or the one linked to its prospect). The source line's row is locked and its served quantity raised
  // before it is reloaded and copied; the two reference rows are written. The
  // new line stays in memory for the caller's update. Returns 1 when taken, else
  // 0 (no line, a fully served line, another series or customer). Requires the
  // caller's active transaction.
  virtual int TraspasarLinea(TLineaAlmacen* linea, TIBQuery& query, double cantidad);
  // Moves every row keyed by (serieAnterior, numeroAnterior) to the document's
  // series and number, in the caller's transaction; returns the header rows moved.
  int ActualizarNumeracion(TIBSQL& sql, std::int32_t serieAnterior, std::int32_t numeroAnterior);

  void CalcularTotales(TIBQuery& query) override;
  void ActualizarStock(TIBSQL& sql) override;
  void DeshacerStock(TIBSQL& sql) override;
  // The stock booking's partial write: STOCK from the flag, SINCRONIZADO 'N' as
  // every update; returns the rows.
  int GuardarEstadoStock(TIBSQL& sql);
  // Each line's rebate: the customer's open one of the lowest number for its
  // article, family or subfamily on the note's date; its accumulation is
  // recomputed and the line's RAPEL_GENERADO and RAPEL_CODIGO stored (zeroed by
  // DeshacerRapeles). A failed accumulation raises.
  void AplicarRapeles(TIBSQL& sql);
  void DeshacerRapeles(TIBSQL& sql);
  // A card's points movement: minus the points the lines redeem, or, when none
  // are, the points the note earns (then the totals are computed again, without
  // the before-totals notification, which stays cleared). Nothing without a card
  // number; an unknown card leaves 0.
  void CalcularPuntosTarjeta(TIBSQL& sql);
  std::vector<TLineaPuntos> LineasPuntos() const override;
  // The four cascaded discount amounts of `linea` from its price and quantity.
  static void CalcularDescuentosLinea(TLineaAlmacen& linea);
  void SetTipoAlbaran() { Datos().SetTipoAlmacen(kTipoAlbaran); }
  // Nothing before an invoice takes the note.
  void AntesDeFacturar(TIBQuery&) {}

 protected:
  // The series, payment method, party (a customer, or for an order or quote a
  // customer or prospect) and warehouse exist.
  void Comprobar(TIBQuery& query, TModoGuardado modo) override;
  void Numerar(TIBQuery& query, TIBSQL& sql) override;
  void GuardarSatelites(TIBSQL& sql, TModoGuardado modo) override;
  // Whether the header read takes ANTICIPO, ANTICIPOTOTAL and the load the
  // advances (a delivery note's and an order's).
  virtual bool LeeAnticipos() const { return Datos().Tipo == kTipoAlbaran; }
  // The last step of the header read, for what a kind reads besides. Its
  // prospect (GetPosibleCliente) a page reads after all its headers.
  virtual void LeerObjetosPropios(TIBCustomStatement&, TIBQuery&) {}
  // What a walked read's first pass reads of a header row of some columns (the
  // key and those the objects it asks for are named by): the declared columns
  // the row holds, and those a kind reads in a step of its own.
  virtual void LeerNombres(TIBCustomStatement& fila);
  bool EnPagina() const { return FPagina != nullptr; }
  // What the lines' load computes once they are read: the served state.
  virtual void TrasLeerLineas() { Datos().Servido = CalcularServido(); }
  // ConsultarCabecera's read: the declared columns and the shipping address.
  void LeerFilaCabecera(TIBCustomStatement& fila) override;
  // The single load's hooks: the header from its joined row, its values, then
  // the objects it names, read there with the row (which holds the customer's
  // data as printed), so that none is left to LeerObjetosConsulta; the
  // sub-account after the lines, whatever the header read marked.
  void LeerFilaConsulta(TIBCustomStatement& fila) override;
  void LeerObjetosConsulta(TIBQuery&) override {}
  void TrasConsultar(TIBQuery& query) override { CargarSubcuenta(query); }
  // "El anticipo no puede superar el total del documento" when the advance,
  // rounded to cents, is above the total so rounded.
  void ExigirAnticipoCubierto() const;
  // What a document made from `origen` takes of its header: flags, series
  // (loaded), date, seller, customer, printed name, warehouse, discount and
  // carriage VAT type.
  void CabeceraComun(const TAlbaranVenta& origen, TIBQuery& query);

 private:
  // A delivery note's advance may not exceed its total; covering it collects it.
  void ComprobarAnticipo();
  std::int32_t SaldoPuntosCliente(TIBSQL& sql);
  [[noreturn]] void CancelarEdicion(TIBSQL& sql);
  void ActualizarCobroFactura(TIBSQL& sql);
  // The invoice's COBRADO alone, by the invoice's key: the sales invoice's
  // declared partial write "cobrado" (factura_salida_almacen_persistencia.cpp).
  void GuardarCobroFactura(TIBSQL& sql, bool cobrada) const;
  // The header of a note made from `origen`'s line, numbered but not stored.
  void CabeceraDe(TAlbaranVenta& origen, TIBQuery& query);
  // An order's prospect made the note's customer (see TraspasarLinea).
  void ClienteDePosible(TPosibleCliente& posible, TIBQuery& query, TIBSQL& sql);
  // The note's customer is `origen`'s, or the one linked to an order's prospect.
  bool MismoCliente(const TAlbaranVenta& origen) const;
  void MoverStockLineas(TIBSQL& sql, int signo);
  void MoverLineas(TIBSQL& sql, int signo);
  // The header read in two steps: the row's own values, then the objects it
  // names (a page asks for all its documents' objects in between).
  void LeerDatosCabecera(TIBCustomStatement& fila);
  void LeerObjetosDeFila(TIBCustomStatement& fila);
  // The objects the header names (its declaration's and its customer) asked
  // for to `pagina`.
  void PedirObjetosCabecera(TPaginaDocumentos& pagina);
  // Step by step lookups of the header read.
  void LeerObjetosCabecera(TIBCustomStatement& dataset, TIBQuery& privada);
  void LeerDatosConsultar(TIBCustomStatement& fila);
  // The sub-account the header names.
  void CargarSubcuenta(TIBQuery& query);
  // The prospect the header names, asked for to `memo`; the prospect a page
  // reads, or null.
  void PedirPosible(TPaginaDocumentos& memo);
  TPosibleCliente* PosibleDePagina() const;
  // The page's prospects, and the articles its lines will read
  // (TCargaPagina::trasCabeceras).
  static void TrasCabecerasPagina(TIBQuery& query, const TPaginaCargada& pagina);
  // The declared extras (.Extras): the advances of the notes that read them
  // (LeeAnticipos), with a walked read's statements where a page loads.
  static void CargarExtras(TIBQuery& query, std::span<TAlbaranVenta* const> notas);
  // The lines' declared reader: `linea` from a row of the lines' joined
  // statement (its first row, or a further value row of its breakdown).
  // What the load of one document's lines keeps between its rows.
  struct TLecturaLineas {
    TLecturaLineas(TIBDatabase* database, TIBTransaction* transaction) : privada(database, transaction) {}
    TIBQuery privada;
    TArticulosPagina propio;  // without a page, the document's own memo: each article is read once
    // Each line's value rows as read (a page's come in no order within their
    // line), made its breakdown in the order of their property codes once read.
    std::vector<std::pair<TLineaAlmacen*, std::vector<TFilaValor>>> valores;
    // The breakdown each line's value rows describe, selected once they are all read.
    std::vector<std::pair<TLineaAlmacen*, std::unique_ptr<TDesglose>>> desgloses;
  };
  void LeerFilaLinea(TLineaAlmacen& linea, TIBCustomStatement& fila, bool primera);
  // The value row of `fila`, kept for its line's breakdown (none without one).
  void GuardarValorFila(TLineaAlmacen& linea, TIBCustomStatement& fila, bool primera);
  // Each line's breakdown from its value rows, as rows ordered by the property
  // code make it: the first row's breakdown, where the line's article has
  // properties and that row names a breakdown or a property, with every row's value.
  void DesglosesDeValores();
  static void AgregarValorFila(TDesglose& desglose, const TArticulo& articulo, const TFilaValor& fila);
  // Once the document's lines are read: each line's breakdown selected (its
  // stock read, or left to the page), the served state; true for an order, whose
  // loader reads on with the lines' statement.
  bool TerminarLineas();

  std::unique_ptr<TDireccionEnvio> FDireccionEnvio;
  std::unique_ptr<TFormaEnvio> FFormaEnvio;
  std::unique_ptr<TSubcuenta> FSubcuenta;
  std::unique_ptr<TContactoCliente> FAutorizado;
  std::unique_ptr<TTipoVenta> FTipoVenta;
  std::unique_ptr<TVendedor> FRepartidor;
  TPaginaDocumentos* FPagina = nullptr;  // the page being loaded, not owned
  std::unique_ptr<TLecturaLineas> FLectura;  // while the lines load
};
