// TAlbaranCompra: the purchase delivery note (kind 10 of ENTRADAALMACEN, lines in
// LINEAENTRADA), base of the purchase order (9) and proposal (8), which reuse its
// loads, writes, totals and renumbering and are told apart by the document kind.
//
// Its header is the incoming base's fragment with the note's own columns (the
// seller's name, the advance's portfolio link, the signature and the shipping
// form), so insert, update, delete and reading derive from one declaration
// through TDocumento's save sequence; what is special here are the hooks:
//   - the advance check (kind 10): ANTICIPOTOTAL and TOTAL rounded to cents; an
//     advance above the total raises "El anticipo no puede superar el total del
//     documento" before anything is written, one that covers it marks the note
//     paid;
//   - the existence checks of series, payment form, supplier (or, for an order
//     or proposal, supplier or prospect) and warehouse, each refusal raised with
//     its "¡…!" text before anything is numbered or written;
//   - numbering of number 0 by the core's routine for the document's own kind
//     (proposal, order or note)
//     (the series row stays locked until the caller commits: a second save in the
//     series meanwhile fails with ESerieOcupada).
// Every failure reaches the caller, which rolls back; the change notification is
// still raised on the way out of an insert.
//
// A header read that fails at a column (a missing column, a lookup that fails)
// marks the note with the reading error: it is served as far as it was read,
// while Modificar, Eliminar, ActualizarStock and DeshacerStock refuse it before
// writing anything.
//
// Nothing here owns a connection or a transaction; the operations that write
// require the caller's to be active ("La transacción no está activa").
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "business/documents/documento_declarado.h"
#include "business/documents/entrada_almacen.h"

class TFormaEnvio;
class TPedidoCompra;
class TPosibleProveedor;
class TPropuestaCompra;

class TAlbaranCompra : public TDocumentoDeclarado<TAlbaranCompra, TDatosEntradaAlmacen, TEntradaAlmacen> {
 public:
  static const TRegistroDocumento<TAlbaranCompra>& Declaracion();

  TAlbaranCompra();
  ~TAlbaranCompra() override;

  // Owned; empty after construction.
  TFormaEnvio& GetFormaEnvio() const { return *FFormaEnvio; }
  // The prospect supplier an order or a proposal may name instead of a
  // supplier; null for a delivery note.
  virtual TPosibleProveedor* GetPosibleProveedor() const { return nullptr; }
  // The supplier's name as a write stores it (NOMPROVEEDOR): the prospect
  // supplier's while it has a code, else the supplier object's.
  std::string NombreProveedorEscrito() const;

  // --- Loading (albaran_compra.cpp) ---------------------------------------------
  // The single load is the declared one (TDocumento::Consultar): the header
  // read with its payment and shipping forms (.Lectura), the lines, the
  // attachments. The lines load as declared (.LecturaDetalle): one per NUM_LIN,
  // each with its article as stored (a line of an article that no longer
  // exists keeps its codes), VAT types, unit, pack, properties and breakdown,
  // the quantity of the document's kind and the document's warehouse; then the
  // served state is recomputed.
  // The header reads as declared too: a column that cannot be read marks the
  // reading error and stops there (.EnParte); the invoice that holds the note
  // names it over its columns and the forms' rows are those the joined read
  // gives (.DeLaFila); then the objects it names (series, supplier, warehouse,
  // seller, VAT types, an order's or a proposal's prospect: .Nombra) and, once
  // they read whole, a note's or an order's advances (.Extras after the
  // objects): the first that fails marks the reading error and stops there.

  // --- Writing (albaran_compra_escritura.cpp) -----------------------------------
  // InsertarDocumento with the supplier check.
  int Insertar(TIBSQL& sql) override;
  // The advance check, then the save sequence's insert; the supplier is checked
  // for a proposal always, for a note or an order only with `comprobarProveedor`.
  // Returns the header rows inserted.
  virtual int InsertarDocumento(TIBSQL& sql, bool comprobarProveedor);
  // The advance check, then the save sequence's update (supplier always checked).
  int Modificar(TIBSQL& sql) override;
  // Deletes the document's lines with their child rows and the reference rows
  // naming them in either reference table (its own, and those that point to it);
  // returns the rows of REFERENCIASENTRADA deleted.
  virtual int EliminarReferenciasYLineas(TIBSQL& sql);

  // --- Receiving an order (albaran_compra_traspaso.cpp) -------------------------
  // Takes over `origen`'s lines not yet served (in practice an order's): a note
  // without lines first takes the order's header (its series, supplier, warehouse,
  // seller, forms and discounts; its number, the first free one, moves no
  // counter; an order's prospect supplier turned into a supplier when it is not
  // one yet); a note with lines takes only an order of its series and supplier.
  // Each pending line becomes a line of its pending quantity, the order line is
  // marked served in memory and its stored served quantity grows in one
  // statement; a line whose article has quantities per breakdown (free values)
  // becomes one line per breakdown; each new line and its order line point to
  // each other by two reference rows. Returns 1 when lines were taken, 0 when
  // nothing was done (no source, a source served in full, another series or
  // supplier). The note is not stored. A prospect whose code is empty or already
  // a supplier's cannot be turned here: the source is marked modified and
  // "El código del posible proveedor ya existe en la tabla proveedores." raised;
  // the caller rolls back.
  virtual int TraspasarDocumento(TAlbaranCompra* origen, TIBQuery& query, TIBSQL& sql);

  // --- Computing and applying (albaran_compra_calculos.cpp) ---------------------
  // Recomputes the lines' amounts and the header's totals (see the .cpp for the
  // rounding); the query is not used. Nothing is left set on the thread.
  void CalcularTotales(TIBQuery& query) override;
  // Book (or unbook) the received goods in warehouse stock, once: nothing unless
  // the note is stored, moves stock and is not (is) booked already; then the flag
  // is written (GuardarEstadoStock).
  void ActualizarStock(TIBSQL& sql) override;
  void DeshacerStock(TIBSQL& sql) override;
  // Writes STOCK from the flag; returns the rows updated.
  int GuardarEstadoStock(TIBSQL& sql);
  // Append to `lista` an unloaded order (TIPO_REF 9) or proposal (8) for each
  // distinct document the note's reference rows point to.
  virtual void CargarPedidosReferenciados(TIBSQL& sql, std::vector<std::unique_ptr<TPedidoCompra>>& lista);
  void CargarPropuestasReferenciadas(TIBSQL& sql, std::vector<std::unique_ptr<TPropuestaCompra>>& lista);
  // Loads each order and writes its served state; returns the rows of the last
  // update.
  virtual int ActualizarServidoPedidos(TIBSQL& sql, std::vector<std::unique_ptr<TPedidoCompra>>& lista);
  // Moves every row keyed by the document from (serieAnterior, numeroAnterior)
  // to its current series and number; returns the header rows moved.
  virtual int ActualizarNumeracion(TIBSQL& sql, std::int32_t serieAnterior, std::int32_t numeroAnterior);
  // The line's four cascaded discount amounts, unrounded.
  virtual void CalcularDescuentosLinea(TLineaAlmacen& linea) const;

 protected:
  // What every write stores whatever the record holds: the supplier's name as
  // NombreProveedorEscrito gives it and no retention percent; a kind adds its own.
  virtual void PrepararEscritura();
  void Comprobar(TIBQuery& query, TModoGuardado modo) override;
  void Numerar(TIBQuery& query, TIBSQL& sql) override;



 private:
  // Raises the advance refusal (orders and notes), or marks a note paid.
  void ComprobarAnticipo();
  // The stock walk of ActualizarStock (signo 1) and DeshacerStock (-1).
  void MoverStockNota(TIBSQL& sql, int signo);
  // Inserts the supplier `posible` becomes, records it in the prospect and takes
  // it as this note's supplier.
  void ProveedorDePosible(TPosibleProveedor& posible, TAlbaranCompra& origen, TIBQuery& query, TIBSQL& sql);
  // One line per breakdown of non-zero quantity of each line not yet split whose
  // article takes free values.
  void DesglosarLineas();
  // The statement's transaction is active and the header was read whole.
  void ExigirEscritura(const TIBSQL& sql) const;
  // The lines' declared read: a line from its row (its article, VAT types, unit
  // and pack), then, once the lines' property values are read, each one's
  // breakdown and the served state (albaran_compra.cpp).
  void LeerFilaLinea(TLineaAlmacen& linea, TIBCustomStatement& fila);
  bool TerminarLineas();

  struct TLecturaLineas;
  std::shared_ptr<TLecturaLineas> FLectura;

  std::unique_ptr<TFormaEnvio> FFormaEnvio;
  bool FComprobarProveedor = true;
};
