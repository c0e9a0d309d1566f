// TDocumento: the base of every numbered ERP document (type code, series, number).
// It owns its series, its attachment set (created by the concrete constructors) and
// its signature picture. Like the business objects it never owns a connection or
// a transaction: each operation takes the caller's query or statement and
// committing is the caller's. Database errors reach the caller.
//
// Type codes: 8 quote, 9 order, 10 delivery note, 11 invoice, 12 point-of-sale
// invoice, 13 ticket, 20 transfer, 21 stock count, 22 production report, 24 repair
// order, 26 production formula, 29 corrective invoice.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "business/documents/serie.h"
#include "platform/db/ibx.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/picture.h"

class TConjuntoFicherosDocumento;
class TTarjetaFidelizacion;

// What a line of a document contributes to the loyalty points of its sale.
struct TLineaPuntos {
  std::string articulo;
  std::string subfamilia;
  std::string marca;
  // Total, VAT, VAT of fees, surcharge and surcharge of fees of the line.
  double importe = 0;
};

class TDocumento {
 public:
  using TNotificacion = std::function<void(TDocumento* sender)>;

  TDocumento();
  virtual ~TDocumento();
  TDocumento(const TDocumento&) = delete;
  TDocumento& operator=(const TDocumento&) = delete;

  // Deletes the document with its lines and satellites; returns the rows deleted.
  virtual int Eliminar(TIBSQL& sql) = 0;
  // Updates header and lines.
  virtual int Modificar(TIBSQL& sql) = 0;
  // Takes a number from the series when it is 0 (numeracion.h), inserts header and
  // lines.
  virtual int Insertar(TIBSQL& sql) = 0;
  // Loads the document by type, series and number; returns the records found.
  virtual int Consultar(TIBQuery& query) = 0;
  virtual void LimpiarLineas() = 0;
  // Base: nothing.
  virtual void CalcularTotales(TIBQuery& query);
  virtual void ActualizarStock(TIBSQL& sql);
  virtual void DeshacerStock(TIBSQL& sql);
  // The save of the remote methods: CalcularTotales with a query of its own on the
  // statement's database and transaction, then Insertar when new, else Modificar.
  // Every failure raises.
  virtual void Guardar(TIBSQL& sql);
  // Base: nothing.
  virtual void ActualizarValidado(TIBSQL& sql);
  // Drops the signature picture and zeroes the signature date (only when there is
  // a picture).
  virtual void LimpiarFirma();
  // Adds to GetTfideMovPuntos the points that `tarjeta` accrues for the lines of
  // LineasPuntos (see documento.cpp). Nothing accrues when the card type's amount
  // per accrual is 0 or less. Rule lookups raise. Returns 0.
  virtual int CalcularPuntos(TIBQuery& query, const TTarjetaFidelizacion& tarjeta);
  // The lines that accrue loyalty points: only sales delivery notes have them; none
  // by default.
  virtual std::vector<TLineaPuntos> LineasPuntos() const;
  // Writes TICKETBAI_ID into the invoice table the kind named (SetTablaTicketBai);
  // returns the rows updated. A kind without one returns 0 and runs nothing.
  virtual int GuardarTicketBai(TIBSQL& sql);
  // The title of the document ("Albarán de Compra : 0001/0000012").
  virtual std::string GetDescripcion() const = 0;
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

  std::int32_t GetTipo() const { return FTipo; }
  void SetTipo(std::int32_t v) { FTipo = v; }
  TSerie& GetSerie() { return *FSerie; }
  const TSerie& GetSerie() const { return *FSerie; }
  std::int32_t GetNumero() const { return FNumero; }
  void SetNumero(std::int32_t v) { FNumero = v; }
  TDateTime GetFecha() const { return FFecha; }
  void SetFecha(TDateTime v) { FFecha = v; }
  bool GetNuevo() const { return FNuevo; }
  void SetNuevo(bool v) { FNuevo = v; }
  bool GetModificado() const { return FModificado; }
  void SetModificado(bool v) { FModificado = v; }
  bool GetAfectaStock() const { return FAfectaStock; }
  void SetAfectaStock(bool v) { FAfectaStock = v; }
  bool GetStock() const { return FStock; }
  void SetStock(bool v) { FStock = v; }
  void SetEsAlbaran(bool v) { FEsAlbaran = v; }
  bool GetFacturado() const { return FFacturado; }
  void SetFacturado(bool v) { FFacturado = v; }
  bool GetEFacturado() const { return FEFacturado; }
  void SetEFacturado(bool v) { FEFacturado = v; }
  bool GetCobrado() const { return FCobrado; }
  void SetCobrado(bool v) { FCobrado = v; }
  void SetEsFactura(bool v) { FEsFactura = v; }
  bool GetValidado() const { return FValidado; }
  void SetValidado(bool v) { FValidado = v; }
  bool GetEsPedido() const { return FEsPedido; }
  void SetEsPedido(bool v) { FEsPedido = v; }
  std::int32_t GetServido() const { return FServido; }
  void SetServido(std::int32_t v) { FServido = v; }
  double GetPorRecFinanciero() const { return FPorRecFinanciero; }
  void SetPorRecFinanciero(double v) { FPorRecFinanciero = v; }
  double GetImporteRecFinanciero() const { return FImporteRecFinanciero; }
  void SetImporteRecFinanciero(double v) { FImporteRecFinanciero = v; }
  double GetImporteTotal() const { return FImporteTotal; }
  void SetImporteTotal(double v) { FImporteTotal = v; }
  bool GetEsPresupuesto() const { return FEsPresupuesto; }
  void SetEsPresupuesto(bool v) { FEsPresupuesto = v; }
  std::int32_t GetPedido() const { return FPedido; }
  void SetPedido(std::int32_t v) { FPedido = v; }
  bool GetSincronizado() const { return FSincronizado; }
  void SetSincronizado(bool v) { FSincronizado = v; }
  bool GetEfacEnviada() const { return FEfacEnviada; }
  void SetEfacEnviada(bool v) { FEfacEnviada = v; }
  bool GetEnviadoEmail() const { return FEnviadoEmail; }
  void SetEnviadoEmail(bool v) { FEnviadoEmail = v; }
  std::string GetIdTerminal() const { return FIdTerminal; }
  void SetIdTerminal(std::string v) { FIdTerminal = std::move(v); }
  TDateTime GetTimeUpdate() const { return FTimeUpdate; }
  void SetTimeUpdate(TDateTime v) { FTimeUpdate = v; }
  std::uint16_t GetDecimales() const { return FDecimales; }
  void SetDecimales(std::uint16_t v) { FDecimales = v; }
  std::int32_t GetFDirecta() const { return FFDirecta; }
  void SetFDirecta(std::int32_t v) { FFDirecta = v; }
  std::int32_t GetTfideMovPuntos() const { return FTfideMovPuntos; }
  void SetTfideMovPuntos(std::int32_t v) { FTfideMovPuntos = v; }
  std::string GetTfideNumero() const { return FTfideNumero; }
  void SetTfideNumero(std::string v) { FTfideNumero = std::move(v); }
  const std::string& GetCID() const { return FCID; }
  void SetCID(std::string v) { FCID = std::move(v); }
  std::int32_t GetTicketBaiId() const { return FTicketBaiId; }
  void SetTicketBaiId(std::int32_t v) { FTicketBaiId = v; }

  // The signature picture, null when there is none; the document owns it.
  const TPicture* GetFirma() const { return FFirma.get(); }
  void SetFirma(const TPicture& firma);
  TDateTime GetFechaFirma() const { return FFechaFirma; }
  void SetFechaFirma(TDateTime v) { FFechaFirma = v; }

  // Null until a concrete constructor creates the set.
  TConjuntoFicherosDocumento* GetFicheros() const { return FFicheros.get(); }

  // The query that derived saves use instead of creating their own; not owned.
  TIBQuery* GetQueryAux() const { return FQueryAux; }
  void SetQueryAux(TIBQuery* query) { FQueryAux = query; }

  // Called by derived classes after totals, stock and saves, and when the totals
  // computation starts; none by default.
  void SetOnCambio(TNotificacion f) { FOnCambio = std::move(f); }
  void SetOnCalcularTotales(TNotificacion f) { FOnCalcularTotales = std::move(f); }

  const std::string& GetClassName() const { return FClassName; }
  const std::string& GetNombre() const { return FNombre; }
  const std::string& GetCodigoEntidad() const { return FCodigoEntidad; }

 protected:
  // For the concrete constructors: the class name, display name and entity code
  // of the kind, and its attachment table ("FICHERO_PARTEALMACEN").
  void SetClassName(std::string v) { FClassName = std::move(v); }
  void SetNombre(std::string v) { FNombre = std::move(v); }
  void SetCodigoEntidad(std::string v) { FCodigoEntidad = std::move(v); }
  void CrearFicheros(std::string tabla);
  // The invoice table whose row of this number (in `columnaSerie`) keeps the
  // TicketBAI identifier: FACTURA and SERIE_ for sales invoices, FACTURACOMPRA and
  // SERIEFAC_ for purchase invoices, direct ones included.
  void SetTablaTicketBai(std::string tabla, std::string columnaSerie) {
    FTablaTicketBai = std::move(tabla);
    FSerieTicketBai = std::move(columnaSerie);
  }

  void NotificarCambio() { if (FOnCambio) FOnCambio(this); }
  void NotificarCalcularTotales() { if (FOnCalcularTotales) FOnCalcularTotales(this); }

 private:
  TNotificacion FOnCambio;
  TNotificacion FOnCalcularTotales;
  std::int32_t FTipo = 0;
  std::unique_ptr<TSerie> FSerie;
  std::int32_t FNumero = 0;
  TDateTime FFecha = 0;
  bool FStock = false;
  bool FEFacturado = false;
  bool FCobrado = true;
  double FPorRecFinanciero = 0;
  double FImporteRecFinanciero = 0;
  double FImporteTotal = 0;
  bool FSincronizado = false;
  bool FEfacEnviada = false;
  std::string FIdTerminal;
  TDateTime FTimeUpdate = 0;
  std::uint16_t FDecimales = 2;
  TIBQuery* FQueryAux = nullptr;
  std::int32_t FFDirecta = 0;
  std::int32_t FTfideMovPuntos = 0;
  std::string FTfideNumero;
  std::unique_ptr<TConjuntoFicherosDocumento> FFicheros;
  std::string FClassName = "TDocumento";
  std::string FNombre;
  std::string FCodigoEntidad;
  std::string FCID;
  TDateTime FFechaFirma = 0;
  std::unique_ptr<TPicture> FFirma;
  std::int32_t FTicketBaiId = 0;
  std::string FTablaTicketBai;
  std::string FSerieTicketBai;
  bool FNuevo = true;
  bool FModificado = false;
  bool FAfectaStock = false;
  bool FEsAlbaran = false;
  bool FFacturado = false;
  bool FEsFactura = false;
  bool FValidado = false;
  bool FEsPedido = false;
  std::int32_t FServido = 0;
  bool FEsPresupuesto = false;
  std::int32_t FPedido = 0;
  bool FEnviadoEmail = false;
};
