// TParteInventario: the stock count (kind 21, table PARTEALMACEN), taken by one
// seller in one warehouse; the base of the warehouse transfer
// (parte_transferencia.h), which shares its table, lines, line loading and most of
// its operations.
//
// Lines. A line (TLineaTransferencia) names an article, optionally a breakdown,
// and is stored as two rows with the same NUM_LIN, 0…n-1 in list order: an
// outgoing LINEASALIDA row holding the stock before the count (the line's initial
// stock) and an incoming LINEAENTRADA row holding the counted stock, each with its
// property values. The document declares one detail per side over its one list,
// so deleting the document or its lines takes both rows and their values. A new
// document writes each line through the line's own Insertar; an update replaces
// the stored lines by the list (EliminarLineas, then InsertarLineas). Each side
// loads with a joined read of its own (.LecturaDetalle), the incoming side's
// completing the lines the outgoing side made (.Completa;
// parte_inventario_lineas.cpp).
//
// Ownership. The count owns its warehouse, its seller and its lines; each line
// owns its two warehouse objects, which get the count's warehouse by code or by
// copy, never the count's object itself.
//
// Persistence is TDocumento's save sequence in the caller's transaction: number 0
// takes the first free count number of the series at or above its counter and the
// counter moves past it; a number of the caller's own moves the counter forward
// only. The totals stored are those the object holds; CalcularTotales recomputes
// them from the lines. Consultar loads the header, the objects it names (series,
// warehouses, seller: .Nombra) and the lines, as declared.
//
// A header that cannot be read whole (a column missing or not converting, a related
// record that fails to load) keeps what was read, is marked with the reading error
// and still loads its lines; Modificar, Eliminar, ActualizarStock and
// DeshacerStock refuse it with that error before writing anything.
//
// Stock (partes_almacen_stock.cpp): ActualizarStock books the lines of articles that
// move stock into ARTALMACEN and DESG_ALMACEN and sets STOCK; DeshacerStock reverses
// it. Each first switches the stored STOCK with a condition on its stored state,
// which locks the header row: a document already in that state books nothing and
// takes the stored state, one that is not stored books nothing, and one that
// another transaction holds fails at once with ERegistroOcupado. Every failure
// reaches the caller, which rolls back.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "business/core/conjunto_detalle.h"
#include "business/documents/documento_declarado.h"
#include "business/documents/parte_almacen.h"
#include "business/lines/linea_transferencia.h"

class TAlmacen;
class TArticulo;
class TDesglose;
class TVendedor;
struct TMovimientoStock;

// CosteTotal: the lines' cost amounts; NUMLINEAS is written as the list's count.
struct TDatosParteInventario : TDatosParteAlmacen {
  double ValorTotal = 0;  // the lines' totals; ImporteTotal follows it
  bool StockFecha = false;    // STOCKFECHA of counts, set only by reading a row
};

class TParteInventario : public TDocumentoDeclarado<TParteInventario, TDatosParteInventario, TParteAlmacen> {
 public:
  static const TRegistroDocumento<TParteInventario>& Declaracion();
  // The header columns the count and the transfer share (all but the signature and
  // STOCKFECHA): those of every PARTEALMACEN document and VALORTOTAL.
  static const TRegistro<TParteInventario>& Columnas();

  TParteInventario();
  ~TParteInventario() override;

  TConjuntoDetalle<TLineaTransferencia>& Lineas() { return FLineas; }
  const TConjuntoDetalle<TLineaTransferencia>& Lineas() const { return FLineas; }
  TVendedor* VendedorAlmacen() override { return &GetVendedor(); }
  std::int32_t LineasCabecera() const override { return FLineas.GetCount(); }

  // The select, up to its WHERE, of one side's rows of the lines (TLado::Venta
  // the outgoing rows, TLado::Compra the incoming ones), joined with the
  // article, its VAT types and unit, and the line's property values with their
  // breakdown (L the line's table, V the values').
  static std::string SqlLineas(TLado lado);
  // Each line numbered by its position and its amounts computed; CosteTotal,
  // ValorTotal and ImporteTotal their sums. Raises the recalculation notification
  // first and the change notification last.
  void CalcularTotales(TIBQuery& query) override;
  void ActualizarStock(TIBSQL& sql) override;
  void DeshacerStock(TIBSQL& sql) override;
  // "Parte de Inventario : 0001/0000025".
  std::string GetDescripcion() const override;

  // The position of the first line that matches, -1 when none. BuscarLinea: the
  // same warehouses and article, and either no breakdown given and none selected,
  // or both and equal (TDesglose::Igual). BuscarLineaArticulo: the article's code.
  // BuscarLineaDesglose: the breakdown's article and a selected breakdown equal to it.
  int BuscarLinea(const TLineaTransferencia& linea, const TDesglose* desglose) const;
  int BuscarLineaArticulo(const TArticulo& articulo) const;
  int BuscarLineaDesglose(const TDesglose& desglose) const;

  // The first free number of the kind in the series at or above its counter as the
  // series object holds it; it becomes the document's number. Writes nothing.
  std::int32_t NuevoNumero(TIBQuery& query);

  // Makes `linea` a line of this document (a count's line; the transfer's override
  // makes it a transfer's).
  virtual void EnlazarLinea(TLineaTransferencia& linea);

 protected:
  // Each line numbered by its position, linked and written by its own Insertar;
  // the lines written.
  int InsertarLineas(TIBSQL& sql) override;
  // The stored lines replaced by the list; the lines written.
  int GuardarLineas(TIBSQL& sql) override;

  // Books (`m.reservar`) or unbooks one line of an article that moves stock
  // (partes_almacen_stock.cpp).
  virtual void MoverStockLinea(TLineaTransferencia& linea, const TMovimientoStock& m);
  // What follows the lines' booking, the document holding its new totals and
  // STOCK (which the switch wrote): nothing for a count; the transfer writes
  // back what it holds (parte_transferencia.h).
  virtual void TrasMoverStock(TIBSQL& sql);
  // "<titulo> : SSSS/NNNNNNN".
  std::string Descripcion(const char* titulo) const;

  // The booking mark's two switches (CambiarEstadoStock): each writes STOCK by
  // the key only on a row in the other state, so that of two bookings at once
  // one switches it.
  template <class R>
  static R& MarcaStockDeclarada(R& registro) {
    const auto marca = [](bool reservada) {
      return [reservada](const auto&) { return declaracion_detail::LogicoAValor(reservada, TTipoColumna::FlagSN); };
    };
    return registro.Parcial(kReservarStock, {"STOCK"})
        .ValorParcial("STOCK", marca(true))
        .FiltroParcial("STOCK IS DISTINCT FROM 'S'")
        .Parcial(kLiberarStock, {"STOCK"})
        .ValorParcial("STOCK", marca(false))
        .FiltroParcial("STOCK = 'S'");
  }
  static constexpr const char* kReservarStock = "reservar_stock";
  static constexpr const char* kLiberarStock = "liberar_stock";

  // The lines of a count's or a transfer's declaration: one detail per side over
  // Lineas(), by the document's key and NUM_LIN, each read with its own joined
  // statement: the outgoing rows make the lines (their article's codes, pack,
  // properties and breakdown), the incoming rows complete the line of their
  // NUM_LIN and its amounts. An incoming row without its outgoing line raises
  // "El parte SSSS/NNNNNNN tiene una línea de entrada (N) sin línea de salida".
  template <class R>
  static R& LineasDeclaradas(R& registro) {
    static const std::vector<std::string> clave = {"NUMERO_", "SERIE_", "TIPO_"};
    const auto leer = [](TLado lado) {
      return [lado](auto* parte, TLineaTransferencia& linea, TIBCustomStatement& fila, bool primera) {
        static_cast<TParteInventario*>(parte)->LeerFilaLinea(lado, linea, fila, primera);
      };
    };
    const auto terminar = [](TLado lado) {
      return [lado](auto& parte) { return static_cast<TParteInventario&>(parte).TerminarLineas(lado); };
    };
    constexpr const char* kOrden = "L.NUM_LIN ASC, V.PROPIEDAD_ ASC";
    return registro.Lineas(&TParteInventario::Lineas, clave, "NUM_LIN")
        .EnVariante(TLado::Venta)
        .template LecturaDetalle<TLineaTransferencia>(SqlLineas(TLado::Venta), "L", kOrden, leer(TLado::Venta),
                                                      terminar(TLado::Venta))
        .Detalle(&TParteInventario::Lineas, clave, "NUM_LIN")
        .EnVariante(TLado::Compra)
        .Completa()
        .template LecturaDetalle<TLineaTransferencia>(SqlLineas(TLado::Compra), "L", kOrden, leer(TLado::Compra),
                                                      terminar(TLado::Compra));
  }

 private:
  // The frame of ActualizarStock and DeshacerStock.
  void MoverStockParte(TIBSQL& sql, bool reservar);
  // Switches the stored STOCK to `reservar` where it is not so yet; returns the rows
  // switched (ERegistroOcupado when another transaction holds the row).
  int CambiarEstadoStock(TIBSQL& sql, bool reservar);
  // The loaded line that carries `numLin`; raises when none does.
  TLineaTransferencia& LineaDeNumero(int numLin);
  // The declared reads' readers (LineasDeclaradas): a row of `lado` (its line's
  // first with `primera`), then, once each side's rows are read, its last
  // line's breakdown (TerminarLinea: and an incoming line's amounts).
  void LeerFilaLinea(TLado lado, TLineaTransferencia& linea, TIBCustomStatement& fila, bool primera);
  void TerminarLinea();
  bool TerminarLineas(TLado lado);

  // While the lines load (parte_inventario_lineas.cpp).
  struct TLecturaLineas;
  std::shared_ptr<TLecturaLineas> FLectura;
  TConjuntoDetalle<TLineaTransferencia> FLineas;
};
