// TParteFabricacion: a production report (kind 22, a PARTEALMACEN row): on a
// date, under a series and number, it takes raw materials out of its origin
// warehouse and puts finished products (LINEAENTRADA) into its destination,
// through processes (PARTE_PROCESO) that carry raw materials and cost lines. Its
// cost is the sum of its processes' costs, and each finished product carries
// IMPUTACIONCOSTE percent of it. It may name a customer, a seller, a delivery
// note and a quote (links by key; a link is present when its series or number
// is not 0), and carries the options of its save that a finished product's
// tariff update follows.
//
// Loading. The header (its series, warehouses, seller and customer loaded with
// it), then the finished products in NUM_LIN order (each with its article loaded
// whole, its pack, and its breakdown rebuilt as a stored stock line's,
// desglose_linea.h), the processes in the storage order of their rows (a step
// whose process left the catalogue still loads), each with its lines and its cost
// recomputed from them, and the attachments; the lists load even without a
// header row. A header read that fails half-way keeps what it read and marks the
// report read only in part; such a report is never written back.
//
// Saving, in the caller's transaction (documento.h's one sequence): the number
// is the caller's (Insertar draws none). Before anything is written the steps are
// checked (TProceso::ComprobarPasos). An update whose header finds no row writes
// nothing else and answers 0; otherwise it rewrites the finished products,
// numbered 0, 1, 2 …, and the processes with their lines. Lines, their property
// values and formula links, the steps and their cost lines are deleted
// explicitly; a delete also removes the attachments. NUMLINEAS is the processes
// plus the finished products. Stock is not touched here.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "business/core/lista_propia.h"
#include "business/documents/parte_almacen.h"
#include "business/production/documento_pasos.h"
#include "business/core/foto_filas.h"
#include "business/production/linea_producto_terminado.h"

class TAlbaranVenta;
class TPaginaDocumentos;
class TCliente;
class TPresupuesto;

struct TDatosParteFabricacion : TDatosParteAlmacen {};

// What the client asks of a report's save.
struct TOpcionesParteFabricacion {
  // The finished products' cost updates the tariffs of their article or breakdown.
  bool ActualizarPrecioCoste = false;
  // The article's price options for that update.
  bool IvaIncPrecios = false;
  bool IvaIncPreciosCompras = false;
  bool RecIncPrecios = false;
  bool RecIncPreciosCompras = false;
};

class TParteFabricacion : public TDocumentoPasos<TParteFabricacion, TDatosParteFabricacion, TParteAlmacen> {
 public:
  static constexpr std::int32_t kTipoDocumento = 22;
  static constexpr TTablaCoste kTablaPasos = TTablaCoste::Parte;
  static constexpr const char* kNombre = "El parte de fabricación";

  static const TRegistroDocumento<TParteFabricacion>& Declaracion();

  TParteFabricacion();
  ~TParteFabricacion() override;

  TOpcionesParteFabricacion& OpcionesParte() { return FOpciones; }
  const TOpcionesParteFabricacion& OpcionesParte() const { return FOpciones; }
  // The in-memory mark the client's update sets for a report to be loaded again.
  std::int32_t GetRecargar() const { return FRecargar; }
  void SetRecargar(std::int32_t recargar) { FRecargar = recargar; }

  TDateTime GetFecha() const { return Datos().Fecha; }
  double GetCosteTotal() const { return Datos().CosteTotal; }
  TAlmacen& GetAlmacenDestino() const { return *FAlmacenDestino; }
  TAlmacen* AlmacenDestino() const override { return FAlmacenDestino.get(); }
  TCliente& GetCliente() const { return *FCliente; }
  TAlbaranVenta& GetAlbaran() const { return *FAlbaran; }
  // The link replaced by a new delivery-note object of that series and number.
  void EnlazarAlbaran(std::int32_t serie, std::int32_t numero);
  TPresupuesto& GetPresupuesto() const { return *FPresupuesto; }

  TConjuntoDetalle<TLineaProductoTerminado>& Productos() { return FProductos; }
  const TConjuntoDetalle<TLineaProductoTerminado>& Productos() const { return FProductos; }
  // A new finished product, appended and owned.
  TLineaProductoTerminado& NuevoProducto();
  std::int32_t LineasCabecera() const override { return Procesos().GetCount() + FProductos.GetCount(); }

  // The header's read (TDocumentoPasos::LeerCabecera) loads the series,
  // warehouses and seller it names (declared) and its customer; a failure marks
  // the report read only in part and keeps what was read.
  // A page of reports (CargarDocumentos, TDocumentoPasos::CargaPagina): the
  // key from the list's row (TIPO_, SERIE_, NUMERO_); then the headers,
  // finished products, steps with their lines and attachments of the whole
  // page, each in one statement per slice of its keys, what the headers and
  // lines name read once per page.
  // Replaces the finished products alone by the stored ones (the declared
  // detail's load, which the single load runs with the steps': each row joined
  // with its value rows, formula link and warehouse, its article, pack and
  // breakdown read with it); returns the rows read.
  int CargarProductosTerminados(TIBQuery& query);
  void LimpiarLineas() override { FProductos.Limpiar(); }

  // Numbers the finished products 0, 1, 2 … and inserts them (the declared
  // detail's insert); returns their count.
  int InsertarLineas(TIBSQL& sql) override;
  int InsertarProductosTerminados(TIBSQL& sql) { return InsertarLineas(sql); }
  // Deletes the finished products with the property values and formula links of
  // every stock line (the raw materials go with their steps); returns the
  // products deleted.
  int EliminarLineas(TIBSQL& sql) override;
  // Re-point the stored report at its delivery note or quote (three NULLs for an
  // absent link), stamping TIMEUPDATE with the current moment; the report's own
  // TIMEUPDATE stays. Return the rows updated.
  int ActualizarAlbaran(TIBSQL& sql);
  int ActualizarPresupuesto(TIBSQL& sql);

  // Stock (parte_fabricacion_stock.cpp). ValidarStock books a report not booked
  // yet: each raw material of an article that moves stock leaves its warehouse
  // (the origin when it names none) and each such finished product enters its
  // own (the destination when none), by CANTIDAD x the article's factor, with
  // their packs' components and breakdowns (a product's new breakdown stored
  // first); every finished product then stores its cost; STOCK is set and
  // written once (TDocumento::Reservar). DeshacerStock moves a booked report's stock
  // back, creating no row, clears STOCK and rewrites it. Both refuse, before any
  // stock moves, a report read only in part and a line that neither it nor the
  // report gives a warehouse: "La línea N (artículo C) no tiene almacén: no se
  // puede mover su stock.". `flag` has no effect.
  void ValidarStock(TIBSQL& sql, int flag = 0);
  void DeshacerStock(TIBSQL& sql) override;
  // The process lines' unit costs from the current master data (a raw
  // material's PRECIO its article's gross cost; a cost line's COSTEUD its
  // machine's, operator's or item's cost), each line and step recomputed; the
  // report's own totals are left to CalcularTotales. Returns 0.
  int RecalcularCostes(TIBQuery& query);

  // Each process's cost recomputed and summed into COSTETOTAL and the document
  // total, then the finished products (whose unit cost derives from it); the
  // start and end notifications around.
  void CalcularTotales(TIBQuery& query) override;
  // "Parte de Fabricacion : 0001/0000025".
  std::string GetDescripcion() const override;

 protected:
  void Numerar(TIBQuery&, TIBSQL&) override {}
  void TrasLeerDatos() override;
  void PedirPropios(TPaginaDocumentos& pagina) override;
  void CargarPropios(TIBQuery& query, TPaginaDocumentos* pagina) override;
  // All but the finished products' own rows (which their detail deletes).
  int EliminarFilasLineas(TIBSQL& sql) override;

 private:
  static const TDetalle& DetalleProductos();
  // The booking (TDocumento::Reservar) of ValidarStock (`reservar`) and
  // DeshacerStock: the lines' warehouses checked, the stock moved; the
  // products', steps' and steps' lines' rows are what it may change.
  bool ComprobarReserva(TIBQuery& query, bool reservar) override;
  TFotoFilas FotoReserva() const override;
  void MoverReserva(TIBSQL& sql, TIBQuery& query, bool reservar) override;

  TOpcionesParteFabricacion FOpciones;
  std::int32_t FRecargar = 0;
  std::unique_ptr<TAlmacen> FAlmacenDestino;
  std::unique_ptr<TCliente> FCliente;
  std::unique_ptr<TAlbaranVenta> FAlbaran;
  std::unique_ptr<TPresupuesto> FPresupuesto;
  TConjuntoDetalle<TLineaProductoTerminado> FProductos;
};
