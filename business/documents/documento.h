// TDocumento: the base of every numbered ERP document (type code, series, number).
// Its header values live in a record (TDatosDocumento and the kinds' records
// derived from it), reached through Datos(), which the concrete class holds
// (TDocumentoDeclarado, TDocumentoClave); the object keeps what is not a value:
// the new and modified flags, the identity texts, its series, its attachment set
// (created by the concrete constructors), its signature picture and date, and
// the notifications. It is the document its lines see (TDocumentoLinea), with
// their running line counter. Like the business objects it never owns a
// connection or a transaction: each operation takes the caller's query or
// statement and committing is the caller's. Database errors reach the caller.
//
// A declared kind (documento_declarado.h) gets its persistence from its
// declaration, in one save sequence inside the caller's transaction; what a kind
// does beyond it runs in the hooks below. A kind without declaration raises
// std::logic_error for the persistence it does not own.
//
// Type codes: 8 quote, 9 order, 10 delivery note, 11 invoice, 12 point-of-sale
// invoice, 13 ticket, 20 transfer, 21 stock count, 22 production report, 24 repair
// order, 26 production formula, 29 corrective invoice.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "business/core/declaracion.h"
#include "business/core/portador_datos.h"
#include "business/documents/registro_documento.h"
#include "business/documents/serie.h"
#include "business/lines/documento_almacen_linea.h"
#include "business/lines/documento_linea.h"
#include "platform/db/ibx.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/picture.h"

class TConjuntoFicherosDocumento;
struct TCargaPagina;
class TContactoCliente;
class TDeclaracionDocumento;
class TLecturasGuardado;
class TFotoFilas;
class TPaginaDocumentos;
class TRecorridoTramos;
class THolvaneTavenorServerMethods;
class TTicketBai;

// The two writes of the save sequence, as its hooks are told which one runs.
enum class TModoGuardado : std::uint8_t { Insertar, Modificar };
// The three writes of the sequence, as its end asks which one ran (TerminaEdicion),
// and the load (Consultar), which asks the same.
enum class TEscrituraDocumento : std::uint8_t { Insertar, Modificar, Eliminar, Cargar };

// What a line of a document contributes to the loyalty points of its sale.
struct TLineaPuntos {
  std::string articulo;
  std::string subfamilia;
  std::string marca;
  // Total, VAT, VAT of fees, surcharge and surcharge of fees of the line.
  double importe = 0;
};

// The header values of every document; a kind's record derives it.
struct TDatosDocumento {
  std::int32_t Tipo = 0;  // TIPO_
  std::int32_t Numero = 0;
  TDateTime Fecha = 0;
  bool Stock = false;  // the stock movement is booked
  bool EFacturado = false;
  bool Cobrado = true;  // COBRADO of sales, PAGADO of purchases
  double PorRecFinanciero = 0;
  double ImporteRecFinanciero = 0;
  double ImporteTotal = 0;
  bool Sincronizado = false;
  bool EfacEnviada = false;
  std::string IdTerminal;
  TDateTime TimeUpdate = 0;
  std::uint16_t Decimales = 2;
  std::int32_t FDirecta = 0;
  std::int32_t TfideMovPuntos = 0;  // loyalty points earned
  std::string TfideNumero;          // the loyalty card
  std::int32_t TicketBaiId = 0;
  bool Facturado = false;
  bool Validado = false;
  std::int32_t Servido = 0;  // 0 nothing served, 1 all, 2 part
  std::int32_t Pedido = 0;   // of a quote: 0 nothing ordered, 1 all, 2 part
  bool EnviadoEmail = false;
  // What the kind is, set by its constructor.
  bool AfectaStock = false;
  bool EsAlbaran = false;
  bool EsFactura = false;
  bool EsPedido = false;
  bool EsPresupuesto = false;

  // The type and what a stock document of that type is (8 quote or proposal,
  // 9 order, 10 delivery note): only a delivery note moves stock.
  void SetTipoAlmacen(std::int32_t tipo) {
    Tipo = tipo;
    EsPresupuesto = tipo == 8;
    EsPedido = tipo == 9;
    EsAlbaran = AfectaStock = tipo == 10;
  }
};

class TDocumento : public TPortadorDatos, public TDocumentoLinea, public TDocumentoAlmacenLinea {
 public:
  using TDatos = TDatosDocumento;
  using TNotificacion = std::function<void(TDocumento* sender)>;

  TDocumento();
  ~TDocumento() override;
  TDocumento(const TDocumento&) = delete;
  TDocumento& operator=(const TDocumento&) = delete;

  // The header record of the concrete kind.
  virtual TDatosDocumento& Datos() = 0;
  virtual const TDatosDocumento& Datos() const = 0;

  // The one save sequence of a declared kind, in the caller's transaction (each
  // raises "La transacción no está activa" before anything without one), in the
  // table of the current variant (Variante()); its hooks are told the mode:
  //   Insertar: Comprobar, the number (Numerar), the header (GuardarCabecera),
  //     the lines with their children (InsertarLineas), GuardarSatelites, the
  //     attachments; returns the header rows inserted.
  //   Modificar: the reading error, Comprobar, the header (GuardarCabecera); an
  //     update that finds no row writes nothing else and answers 0; then the
  //     lines (GuardarLineas), GuardarSatelites and the attachments as their
  //     set says.
  //   Eliminar: the reading error, EliminarSatelites, the lines with their
  //     children and the rows naming them, the attachments, the header; returns
  //     the header rows deleted.
  // Each ends clearing the new and modified flags and calling the change
  // notification, where the kind says that write ends the editing
  // (TerminaEdicion: every write by default).
  virtual int Insertar(TIBSQL& sql);
  virtual int Modificar(TIBSQL& sql);
  virtual int Eliminar(TIBSQL& sql);
  // One change of a stored document written alone (registro_documento.h): the
  // header columns the kind declares for it, nothing else of the header and none
  // of its lines or rows. Refuses a document read in part and, without an active
  // transaction, raises before writing; a lock conflict is ERegistroOcupado.
  // Returns the header rows updated (0: not stored). std::logic_error for a kind
  // that declares no such write.
  int ModificarParcial(TIBSQL& sql, TEscrituraParcial parcial);
  // The kind's partial write `nombre` (.Parcial) of the stored header in
  // `variante` (the document's own when none): its one UPDATE by the declared
  // key (or the columns it names its rows by, .ClaveParcial), in the caller's
  // active transaction, within a save or a change that the caller ends; the
  // document's state is left as it is. A lock conflict is ERegistroOcupado. Returns the header rows updated. std::logic_error for a
  // write the kind does not declare.
  int EscribirParcial(TIBSQL& sql, std::string_view nombre, std::optional<int> variante = std::nullopt);
  int EscribirParcial(TIBSQL& sql, TEscrituraParcial parcial) {
    return EscribirParcial(sql, TDeclaracionDocumento::NombreParcial(parcial));
  }
  // EscribirParcial narrowed to the stored rows whose declared key is one of
  // `claves` (a value per key column, in order), for a write that names its
  // rows otherwise (.ClaveParcial): one UPDATE per TConsulta::kClavesPorLista
  // keys, none without keys. Returns the rows updated.
  int EscribirParcialEn(TIBSQL& sql, std::string_view nombre, const std::vector<std::vector<TValorSQL>>& claves);
  // The one load of a stored document, all from its declaration, in this order:
  //   1. the header by its key (the declared read, SqlConsultarDocumento) with
  //      LeerFilaConsulta;
  //   2. the kind's declared extras (.Extras: advances…) for a header whose own
  //      values read whole, or for every header found (TExtrasDe::Hallados),
  //      then, where its own values read whole, the objects it names
  //      (LeerObjetosConsulta: .Nombra by default), so that the extras are read
  //      whatever becomes of the objects; a kind whose extras wait for its
  //      objects (TExtrasDe::TrasObjetos) reads them after, where the objects
  //      read whole, a failure marking the document read in part;
  //   3. its details with their child rows (CargarLineas);
  //   4. TrasConsultar, then its attachments where the kind has them.
  // Right after the header is looked for, found or not, what the kind reads by
  // its key alone (.PorClave). A key without a header reads what the kind
  // declares of it (.SinCabecera: nothing by default, which leaves the document
  // as it was; its attachments; its details and attachments) and no header,
  // objects nor extras. Returns the headers found; unless it left the document
  // as it was, the document ends stored and unchanged where the kind says a
  // load ends its editing (TerminaEdicion(Cargar), every kind by default).
  virtual int Consultar(TIBQuery& query);
  // Locks the stored header row inside the caller's transaction, then loads the
  // document (Consultar); returns the rows found: 0 locks and loads nothing.
  // Raises EDocumentoOcupado when another transaction holds it.
  virtual int Bloquear(TIBQuery& query);
  // Fills the header from the current row (clearing the reading error first).
  virtual void LeerCabecera(TIBCustomStatement& dataset);
  // The header from a row of a page's header statement (CargarDocumentos): the
  // whole header, or only the key (LeerClavePagina) for a kind whose page load
  // reads its headers by key (TCargaPagina::cabeceras).
  virtual void LeerFilaPagina(TIBCustomStatement& fila) { LeerCabecera(fila); }
  // The one page load (carga_pagina.h) of `documentos`, of one kind and variant,
  // their list rows read, with what the kind declares of it (`carga`). Answers
  // per document whether it was found. `dia`: the memo the pages of one read
  // share (its objects read once for all of them); without it, the page's own.
  static std::vector<bool> CargarPagina(TIBQuery& query, std::span<TDocumento* const> documentos,
                                        const TCargaPagina& carga, TPaginaDocumentos* dia = nullptr);
  // True when the header's key is stored.
  virtual bool ExisteDocumento(TIBQuery& query);
  // Replaces the lists by the stored rows; returns the lines read.
  virtual int CargarLineas(TIBQuery& query);
  // Deletes the stored lines with their children (the rows naming them stay);
  // returns the lines deleted.
  virtual int EliminarLineas(TIBSQL& sql);
  // Frees the lines of the declared lists (nothing for a kind without them).
  virtual void LimpiarLineas();
  // Base: nothing.
  virtual void CalcularTotales(TIBQuery& query);
  // Refuse a document read only in part, then walk its lines' MoverStock with +1
  // (book) or -1 (undo). What the kind books besides, and when, is its own.
  virtual void ActualizarStock(TIBSQL& sql);
  virtual void DeshacerStock(TIBSQL& sql);
  // The save of the remote methods, in the caller's active transaction:
  // CalcularTotales with a query of its own on the statement's database and
  // transaction, then Insertar when new, else Modificar; returns what that
  // returned (0: an update that found no row). Every failure raises.
  virtual int Guardar(TIBSQL& sql);
  // Writes the validated flag alone; returns the rows updated. Base: nothing, 0.
  virtual int ActualizarValidado(TIBSQL& sql);
  // Drops the signature picture and zeroes the signature date (only when there is
  // a picture).
  virtual void LimpiarFirma();
  // The lines that accrue loyalty points (reglas_venta::SumarPuntosTarjeta): only
  // sales delivery notes have them; none by default.
  virtual std::vector<TLineaPuntos> LineasPuntos() const;
  // Writes TICKETBAI_ID of the stored document alone, by its key: the kind's
  // declared partial write "ticketbai"; returns the rows updated. A kind that
  // declares none returns 0 and runs nothing.
  virtual int GuardarTicketBai(TIBSQL& sql);
  // The TicketBAI record of a document whose TicketBaiId is 1 or more, loaded by
  // that key with `query` (and owned by the document); none otherwise. Returns the
  // records found.
  int CargarTicketBai(TIBQuery& query);
  // The same where the ERP may have no TicketBAI table: its absence loads none,
  // any other error reaches the caller.
  int CargarTicketBaiSiHay(TIBQuery& query);
  // CargarTicketBaiSiHay for each of `documentos` (of one kind and variant),
  // their records read in one statement per slice of keys; in a walked read
  // (`recorrido`), joined to the documents' header rows, one statement for the
  // whole read.
  static int CargarTicketBaiPagina(TIBQuery& query, std::span<TDocumento* const> documentos,
                                   TRecorridoTramos* recorrido = nullptr);
  // Null when the document loaded none.
  TTicketBai* GetTicketBai() const { return FTicketBai.get(); }
  // The title of the document ("Albarán de Compra : 0001/0000012"); empty for a
  // kind without one.
  virtual std::string GetDescripcion() const;
  // Reads the signature from the current row: a non-NULL picture column becomes the
  // signature picture (an undecodable one raises EInvalidGraphic), a NULL one drops
  // it; a non-NULL date column becomes the signature date, a NULL one leaves it.
  // Missing columns are skipped.
  virtual void LeerFirma(TIBCustomStatement& dataset, const std::string& columnaFirma,
                         const std::string& columnaFecha);
  // Binds the signature: the picture's stored bytes (its own format) or NULL, and
  // the date, NULL when its day part is 0 or less.
  virtual void GuardarFirma(TIBCustomStatement& statement, const std::string& parametroFirma,
                            const std::string& parametroFecha) const;
  // The signature as its two columns hold it (what GuardarFirma binds), and back
  // (what LeerFirma reads), for the declared kinds (TRegistroDocumento::Firma).
  TValorCampo ValorFirma() const;
  TValorCampo ValorFechaFirma() const;
  void LeerValorFirma(const TValorCampo& valor);
  void LeerValorFechaFirma(const TValorCampo& valor);

  // The table variant the document works on (a parked ticket on its own table).
  virtual int Variante() const { return kVariantePrincipal; }


  TSerie& GetSerie() { return *FSerie; }
  const TSerie& GetSerie() const { return *FSerie; }
  // The memo of the save under way, lent for that save (null: every step reads
  // for itself): its reads and checks of the customer, series and warehouse,
  // and the lock of the series (TLecturasGuardado::BloquearSerie), from which
  // Insertar numbers without reading or locking the series again.
  void SetLecturas(TLecturasGuardado* lecturas) { FLecturas = lecturas; }
  TLecturasGuardado* Lecturas() const { return FLecturas; }
  // TSerie::Consultar of the series, through the lent memo when there is one;
  // the rows found.
  int ConsultarSerie(TIBQuery& query);
  // The call's options for the amounts (rounding of stock documents' lines).
  TOpcionesCalculo& Opciones() { return FOpciones; }
  const TOpcionesCalculo& Opciones() const { return FOpciones; }

  // What a warehouse line reads of its document (documento_almacen_linea.h).
  std::int32_t ClaveTipo() const override { return Datos().Tipo; }
  std::int32_t ClaveSerie() const override { return FSerie->Datos().Serie; }
  std::int32_t ClaveNumero() const override { return Datos().Numero; }
  bool EsPedido() const override { return Datos().EsPedido; }
  bool EsPresupuesto() const override { return Datos().EsPresupuesto; }
  const std::string& ClaseDocumento() const override { return FClassName; }
  bool SerieConRecargo() const override { return FSerie->Datos().ConRecargo; }
  bool SerieRetSobreTotal() const override { return FSerie->Datos().RetSobreTotal; }
  const TOpcionesCalculo& OpcionesCalculo() const override { return FOpciones; }
  bool GetNuevo() const { return FNuevo; }
  void SetNuevo(bool v) { FNuevo = v; }
  bool GetModificado() const { return FModificado; }
  void SetModificado(bool v) { FModificado = v; }
  const std::string& GetCID() const { return FCID; }
  void SetCID(std::string v) { FCID = std::move(v); }

  // The signature picture, null when there is none; the document owns it.
  const TPicture* GetFirma() const { return FFirma.get(); }
  void SetFirma(const TPicture& firma);
  TDateTime GetFechaFirma() const { return FFechaFirma; }
  void SetFechaFirma(TDateTime v) { FFechaFirma = v; }

  // The customer contact who signs the document (NUMEROCONT_ of the sales
  // documents), built empty when first asked for; owned.
  TContactoCliente& GetContacto() const;

  // Negative: a delivery note's insertion skips its loyalty-points step.
  std::int32_t GetOmitirPuntos() const { return FOmitirPuntos; }
  void SetOmitirPuntos(std::int32_t v) { FOmitirPuntos = v; }
  // The remote-methods instance that created the document, when one did; not
  // owned, never called here.
  THolvaneTavenorServerMethods* GetMetodos() const { return FMetodos; }
  void SetMetodos(THolvaneTavenorServerMethods* metodos) { FMetodos = metodos; }

  // Null until a concrete constructor creates the set.
  TConjuntoFicherosDocumento* GetFicheros() const { return FFicheros.get(); }

  // The query that derived saves use instead of creating their own; not owned.
  TIBQuery* GetQueryAux() const { return FQueryAux; }
  void SetQueryAux(TIBQuery* query) { FQueryAux = query; }

  // Called after totals, stock and saves, and when the totals computation
  // starts; none by default.
  void SetOnCambio(TNotificacion f) { FOnCambio = std::move(f); }
  void SetOnCalcularTotales(TNotificacion f) { FOnCalcularTotales = std::move(f); }

  const std::string& GetClassName() const { return FClassName; }
  // The kind's display name and entity code ("Albarán Venta", "ALBV"), the
  // titles its errors carry: its declaration's (IdentidadDocumento).
  const std::string& GetNombre() const { return IdentidadDocumento().nombre; }
  const std::string& GetCodigoEntidad() const { return IdentidadDocumento().codigoEntidad; }

  // The declaration of a declared kind; null for the others.
  virtual const TDeclaracionDocumento* DeclaracionDocumento() const { return nullptr; }

 protected:
  // For the concrete constructors: the class name of the kind and its
  // attachment table ("FICHERO_PARTEALMACEN").
  void SetClassName(std::string v) { FClassName = std::move(v); }
  // The identity the kind is named by: its declaration's; empty without one.
  virtual const TIdentidadObjeto& IdentidadDocumento() const;
  void CrearFicheros(std::string tabla);

  // The other document's two notifications (a copy calls what the original did).
  void CopiarNotificaciones(const TDocumento& origen) {
    FOnCambio = origen.FOnCambio;
    FOnCalcularTotales = origen.FOnCalcularTotales;
  }
  void NotificarCambio() { if (FOnCambio) FOnCambio(this); }
  // "<titulo> : 0001/0000025" of the series and number (all digits beyond).
  std::string DescripcionNumerada(const char* titulo) const;
  void NotificarCalcularTotales() { if (FOnCalcularTotales) FOnCalcularTotales(this); }

  // A booking of the stock (`reservar`), or its undoing, written once at the
  // end of a save (documento_reserva.cpp): refused for a document read only in
  // part or outside an active transaction; nothing where the mark (STOCK)
  // already says so or ComprobarReserva answers false. Else the rows as
  // written (FotoReserva), the totals (CalcularTotales), the kind's moves
  // (MoverReserva) and the mark; then, where no row of FotoReserva changed, the
  // whole write's checks (Comprobar) and the header's booked columns
  // (TEscrituraParcial::Stock), else the whole document (Modificar). A write
  // that fails leaves the mark as stored. True when it booked (or undid).
  bool Reservar(TIBSQL& sql, bool reservar);
  // Its hooks: checks before anything moves (raise to refuse; false: nothing to
  // book), true by default; the rows besides the header a booking may change,
  // none by default; the moves, the lines' MoverStock by default.
  virtual bool ComprobarReserva(TIBQuery& query, bool reservar);
  virtual TFotoFilas FotoReserva() const;
  virtual void MoverReserva(TIBSQL& sql, TIBQuery& query, bool reservar);

  // Hooks of the save sequence, in the caller's transaction; none does anything
  // by default. Comprobar raises before anything is numbered or written.
  virtual void Comprobar(TIBQuery& query, TModoGuardado modo);
  // An insert's number: with a declared numbering, the series is read again
  // (unless BloquearSerie read its counters) and number 0 takes the first free
  // one (NumerarDocumento); a number of its own moves the counter only where the
  // kind registers it.
  virtual void Numerar(TIBQuery& query, TIBSQL& sql);
  // The details of a new document (its lines with their children); returns the
  // items inserted.
  virtual int InsertarLineas(TIBSQL& sql);
  // The details of a stored document, each as its form says (the lines by
  // position); returns the items written.
  virtual int GuardarLineas(TIBSQL& sql);
  // The header row: the declared INSERT or UPDATE of the variant
  // (EjecutarCabecera); returns the rows written.
  virtual int GuardarCabecera(TIBSQL& sql, TModoGuardado modo);
  // The kind's own rows besides the lines (advances, payments, due dates).
  virtual void GuardarSatelites(TIBSQL& sql, TModoGuardado modo);
  // Whether `escritura` ends the object's editing: not new, not modified, the
  // change notification raised (MarcarGuardado; a load raises none). Every
  // write and the load by default.
  virtual bool TerminaEdicion(TEscrituraDocumento escritura) const;
  // The header row's delete: the declared DELETE of the variant
  // (EjecutarCabecera); returns the rows deleted.
  virtual int EliminarCabecera(TIBSQL& sql);
  // Hooks of the load (Consultar): the header from its row (LeerCabecera by
  // default), and what a kind reads past its declared parts that no page could
  // read with others (nothing by default; declare .Extras instead where it can).
  virtual void LeerFilaConsulta(TIBCustomStatement& fila);
  // The objects a header whose own values read whole names, in a single load:
  // by default the declared ones (.Nombra), each by its key, a failure marking
  // the document read in part with its description and reading no more of them.
  // Override only to read, beside them, objects the declaration cannot name (a
  // contact among the customer's); may read, must not write.
  virtual void LeerObjetosConsulta(TIBQuery& query);
  virtual void TrasConsultar(TIBQuery& query);
  // The extras of `documentos` (TExtrasDe::TrasObjetos): a failure marks each
  // of them read in part with its description.
  static void CargarExtrasEnParte(const TDeclaracionDocumento& d, TIBQuery& query,
                                  std::span<TPortadorDatos* const> documentos);
  virtual void EliminarSatelites(TIBSQL& sql);
  // Runs the declaration's header statement `texto` of the variant with the
  // document bound (with the INSERT's values when `insertar`), then
  // EnlazarCabecera; returns the rows affected.
  int EjecutarCabecera(TIBSQL& sql, const std::string& texto, bool insertar = false);
  // What a header statement binds besides the declaration (a parked ticket's
  // key); nothing by default.
  virtual void EnlazarCabecera(TIBCustomStatement& statement);

  // The declaration; std::logic_error naming `operacion` for a kind without one.
  const TDeclaracionDocumento& Declarada(const char* operacion) const;

 private:
  // The auxiliary query, else `propia` made on the statement's database and
  // transaction.
  TIBQuery& Consulta(TIBSQL& sql, std::unique_ptr<TIBQuery>& propia);
  void MoverStock(TIBSQL& sql, int signo);
  // The end of a save: stored and unchanged, and the change notification.
  void MarcarGuardado();

  TNotificacion FOnCambio;
  TNotificacion FOnCalcularTotales;
  std::unique_ptr<TSerie> FSerie;
  TOpcionesCalculo FOpciones;
  TIBQuery* FQueryAux = nullptr;
  std::unique_ptr<TConjuntoFicherosDocumento> FFicheros;
  std::string FClassName = "TDocumento";
  std::string FCID;
  TDateTime FFechaFirma = 0;
  std::unique_ptr<TPicture> FFirma;
  mutable std::unique_ptr<TContactoCliente> FContacto;
  THolvaneTavenorServerMethods* FMetodos = nullptr;
  std::int32_t FOmitirPuntos = 0;
  std::unique_ptr<TTicketBai> FTicketBai;
  TLecturasGuardado* FLecturas = nullptr;  // not owned
  bool FNuevo = true;
  bool FModificado = false;
};

// The concrete holder of a document's record: D, the kind's record (derived
// from Base::TDatos), lives here and Datos() answers it.
template <class D, class Base>
class TConDatos : public Base {
 public:
  using TDatos = D;

  D& Datos() override { return FDatos; }
  const D& Datos() const override { return FDatos; }

 private:
  D FDatos{};
};
