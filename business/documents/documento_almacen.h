// TDocumentoAlmacen: what the two stock-document bases share — the outgoing
// documents of SALIDAALMACEN (TSalidaAlmacen: quotes 8, orders 9, delivery notes
// 10) and the incoming ones of ENTRADAALMACEN (TEntradaAlmacen: proposals, orders,
// delivery notes). The sides differ in what Lado() names: the header table and
// its number column (NUMEROSALIDA_, NUMEROENTRADA_), the line tables (the line
// declaration's variant, which Variante() answers), the party, the advance classes
// and the columns one side has alone (salida_almacen.h, entrada_almacen.h).
//
// Declared, not written: Columnas() is the fragment of the columns both sides
// store and of their lines, which each side's fragment includes and the sales and
// purchase documents include in turn; those kinds own the header's insert,
// update, delete and load (TDocumento's save sequence). A bare base — the key
// holder TDocumentoClave<TSalidaAlmacen> that ledgers, advances and invoices keep
// — refuses every persistence of header and lines with std::logic_error.
//
// Lines. The document owns its list of TLineaAlmacen; every line the list makes
// (a load, a client's record) and every line written belongs to this document on
// its side, and gets its own copy of the document's warehouse when it is written,
// never the document's object. Lines are written numbered 0…n-1 in list order:
// InsertarLineas for a new document, EliminarLineasQuitadas for a stored one,
// which leaves the stored lines equal to the list whatever numbers the lines
// carried, moves the reference rows of a stored line whose number changes with
// it and deletes those of a removed line (conjunto_detalle.h). A line the list
// loaded or wrote knows its stored row; a line made anew is new, whatever number
// it carries.
//
// Everything runs in the caller's transaction; database errors reach the caller,
// a lock conflict as ERegistroOcupado. Updates, deletes and stock refuse a
// document read only in part before writing anything.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "business/core/bloqueo.h"
#include "business/core/conjunto_detalle.h"
#include "business/core/ficheros.h"
#include "business/documents/documento.h"
#include "business/documents/registro_documento.h"
#include "business/lines/linea_almacen.h"

class TAlmacen;
class TDocumentoAlmacen;
class TFormaPago;
class TIva;
class TVendedor;

struct TDatosDocumentoAlmacen : TDatosDocumento {
  // A new document: not collected (paid), moving stock as a delivery note does,
  // dated now (the business clock).
  TDatosDocumentoAlmacen();

  double TotalIva = 0;
  double TotalRecargo = 0;
  double ImporteDto = 0;
  std::int32_t NumBultos = 1;
  double PorDto = 0;
  double Portes = 0;
  std::string Referencia;
  double Subtotal = 0;
  double TotalBase = 0;
  double IvaPortes = 0;
  double RecPortes = 0;
  TDateTime FechaFac = 0;
  std::string Observaciones;
  double PorRetencion = 0;
  double ImpRetencion = 0;
  double TotalTasas = 0;
  double Anticipo = 0;
  double AnticipoTotal = 0;
  bool Finalizado = false;
  double TotalIvaTasas = 0;
  double TotalRecargoTasas = 0;
  std::array<double, 3> Bases{};  // BASE1..3
  double BaseExenta = 0;
  std::string CodVendedor;        // the seller's code, kept beside the seller
  std::array<double, 3> Ivas{};   // IVA1..3, the rates
  std::int32_t NumLineas = 0;     // as read; written as the lines held
  std::array<double, 3> Recargos{};  // RECARGO1..3
  std::int32_t SerieFac = 0;      // the invoice that covers the document
};

// The lines of a stock document: each line it makes belongs to the document.
class TLineasAlmacen : public TConjuntoDetalle<TLineaAlmacen> {
 public:
  explicit TLineasAlmacen(TDocumentoAlmacen& documento) : FDocumento(documento) {}

 protected:
  std::unique_ptr<TPortadorDatos> Crear() const override;

 private:
  TDocumentoAlmacen& FDocumento;
};

class TDocumentoAlmacen : public TDocumento {
 public:
  using TDatos = TDatosDocumentoAlmacen;
  using TLineas = TConjuntoDetalle<TLineaAlmacen>;

  ~TDocumentoAlmacen() override;

  TDatosDocumentoAlmacen& Datos() override = 0;
  const TDatosDocumentoAlmacen& Datos() const override = 0;

  // The columns both sides store — TIPO_ and SERIE_ of the key (each side adds
  // its number column), the date, total, state flags and the common fields with
  // the codes of the warehouse, seller, carriage VAT type and payment method — and
  // the lines (TIPO_, SERIE_, NUMERO_, NUM_LIN of the side's line table).
  static const TRegistroDocumento<TDocumentoAlmacen>& Columnas();
  // The partial writes of a delivery note's invoice link (the sales and the
  // purchase note's): by its key, the link to the invoice its invoice columns
  // name; by those columns, the unlink of every row of that invoice.
  static constexpr const char* kParcialFactura = "factura";
  static constexpr const char* kParcialSinFactura = "sin_factura";

  virtual TLado Lado() const = 0;
  // The line tables' variant of the side.
  int Variante() const override { return static_cast<int>(Lado()); }

  // Owned; new and empty after construction.
  TAlmacen& GetAlmacen() const { return *FAlmacen; }
  TVendedor& GetVendedor() const { return *FVendedor; }
  TIva& GetIvaPortes() const { return *FIvaPortes; }
  TFormaPago& GetFormaPago() const { return *FFormaPago; }
  TLineas& Lineas() { return FLineas; }
  const TLineas& Lineas() const { return FLineas; }
  TVendedor* VendedorAlmacen() override { return FVendedor.get(); }

  // The first number of the document's kind and series, at or above the start
  // number its series (as loaded) gives the kind, that no document of its table
  // holds; stored as the document's number. The kinds 8, 9, 10, 20, 21 and 22
  // start where the series' numbering starts them, any other kind at 1. Writes no
  // counter: whoever inserts the document does.
  std::int32_t NuevoNumero(TIBQuery& query);
  // Numbers the lines 0…n-1 in list order, binds each to this document with a copy
  // of its warehouse and inserts them with their child rows; returns how many.
  int InsertarLineas(TIBSQL& sql) override;
  // Brings the stored lines in line with the list (see above); returns how many
  // lines it holds.
  int EliminarLineasQuitadas(TIBSQL& sql);
  // Deletes the stored lines with their child rows and the reference rows naming
  // them (both tables; in the pointed-to role only this side's); returns the
  // lines deleted. The list stays.
  int EliminarLineasConReferencias(TIBSQL& sql);
  void LimpiarLineas() override;
  // The served (SERVIDO) and ordered (PEDIDO) state of the lines: 0 when every
  // line has 0 (or there are none), 1 when every line has 1, else 2.
  std::int32_t CalcularServido() const;
  std::int32_t CalcularPedido() const;
  // "<Titulo> : 0001/0000025" of the series and number.
  std::string GetDescripcion() const override;
  // The header row alone, as the declaration reads it, no object loaded; returns
  // the rows found. The document is left neither new nor modified.
  virtual int ConsultarCabecera(TIBQuery& query);
  // The amount of an order still to be served, tax included: TOTAL when nothing
  // is served, 0 when all is, else, over the stored lines, the pending share
  // (CANTIDAD - CANT_SERVIDA, when above 0) of each line's total with VAT and
  // surcharge; a line of quantity 0 adds nothing.
  double ImportePendiente(TIBQuery& query);

  // `linea` belongs to this document on its side (its other side's link cleared).
  void VincularLinea(TLineaAlmacen& linea);

  // For each line linked to a line of another document (GetLineaEnlazada), in
  // order: the two reference rows by which each points to the other; then the
  // links are cleared.
  void EscribirEnlaces(TIBSQL& sql);

 protected:
  TDocumentoAlmacen();

  // The update's lines: EliminarLineasQuitadas.
  int GuardarLineas(TIBSQL& sql) override;
  // The documents of kind `tipo` that this one's reference rows point to (one
  // per distinct key), each a new Documento holding only its key, appended to
  // `lista`. Requires the caller's active transaction.
  template <class Documento>
  void CargarReferenciados(TIBSQL& sql, std::int32_t tipo, std::vector<std::unique_ptr<Documento>>& lista) {
    for (const TClaveDocumento& clave : ClavesReferenciadas(sql, tipo)) {
      auto documento = std::make_unique<Documento>();
      documento->Datos().Tipo = clave.tipo;
      documento->GetSerie().Datos().Serie = clave.serie;
      documento->Datos().Numero = clave.numero;
      lista.push_back(std::move(documento));
    }
  }
  // Each order of `lista` loaded (its served state recomputed from its lines)
  // and its SERVIDO stored (its partial write "servido"); returns the rows of the
  // last update, 0 for none.
  template <class Pedido>
  static int ActualizarServido(TIBSQL& sql, std::vector<std::unique_ptr<Pedido>>& lista) {
    ExigirTransaccionActiva(sql);
    TIBQuery aux(sql.Database(), sql.Transaction());
    int filas = 0;
    for (const auto& pedido : lista) {
      pedido->Consultar(aux);
      filas = pedido->EscribirParcial(sql, "servido");
    }
    sql.Close();
    return filas;
  }
  // "Albarán de Venta", "Albarán de Compra".
  virtual const char* Titulo() const = 0;
  // What ConsultarCabecera reads of the header row: the declaration's columns.
  virtual void LeerFilaCabecera(TIBCustomStatement& fila) { TDocumento::LeerCabecera(fila); }
  // A copy of `origen` appended to the lines, numbered by its place and linked to
  // `origen` both ways (EscribirEnlaces writes the links).
  TLineaAlmacen& AgregarEnlazada(TLineaAlmacen& origen);
  // AgregarEnlazada of a line of a quote or proposal, ordering `cantidad` of it:
  // the copy's CANTIDAD and CANT_PEDIDA, and `linea`'s CANT_PEDIDA in memory
  // raised by it.
  TLineaAlmacen& PedirLinea(TLineaAlmacen& linea, double cantidad);
  // Each line of `origen` not wholly ordered, in order: its picture loaded, a
  // copy taken, the line reloaded (with its related lines when `conReferencias`)
  // and the copy given the pending quantity (CANTIDAD - CANT_PEDIDA); the source
  // line's CANT_PEDIDA grows by it in memory (marked ordered once it reaches the
  // quantity) and in its stored row (one additive statement). Then the links are
  // written.
  void PedirPendientes(TDocumentoAlmacen& origen, TIBQuery& query, TIBSQL& sql, bool conReferencias);
  // Copies what both sides' Copiar copy: the owned objects but the party, the
  // amounts, key, date and flags they list, the notifications and the lines
  // (each a copy bound to this document).
  void CopiarComun(const TDocumentoAlmacen& origen);

 private:
  std::vector<TClaveDocumento> ClavesReferenciadas(TIBSQL& sql, std::int32_t tipo) const;
  // Numbers, binds and gives a warehouse to every line; the lines detail of the
  // kind's declaration.
  const TDetalle& PrepararLineas(const char* operacion);

  std::unique_ptr<TAlmacen> FAlmacen;
  std::unique_ptr<TVendedor> FVendedor;
  std::unique_ptr<TIva> FIvaPortes;
  std::unique_ptr<TFormaPago> FFormaPago;
  TLineasAlmacen FLineas{*this};
};

// The header table and its number column of a side.
constexpr const char* TablaAlmacen(TLado lado) { return lado == TLado::Venta ? "SALIDAALMACEN" : "ENTRADAALMACEN"; }
constexpr const char* ColumnaNumeroAlmacen(TLado lado) {
  return lado == TLado::Venta ? "NUMEROSALIDA_" : "NUMEROENTRADA_";
}
