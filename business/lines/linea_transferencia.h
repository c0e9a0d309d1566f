// TLineaTransferencia: the line of the two warehouse documents of PARTEALMACEN,
// the stock count (TParteInventario, type 21) and the warehouse transfer
// (TParteTransferencia, type 20). It moves stock between two warehouses and is
// stored as two rows under the same key: an outgoing LINEASALIDA row from the
// origin warehouse and an incoming LINEAENTRADA row into the destination, each
// with its property values. A transfer's two rows hold its quantity; a count's
// outgoing row holds the initial stock and its incoming row the counted quantity.
//
// Its owner is one of its two links (not owned); the warehouse line's own links
// stay empty, so the stock documents' operations do not apply to it. It names
// its two warehouses by code, building each object only when asked for it (a
// count's many lines name one warehouse).
#pragma once

#include <memory>
#include <string>

#include "business/core/referencia.h"
#include "business/lines/linea_almacen.h"


struct TDatosLineaTransferencia : TDatosLineaAlmacen {
  double StockInicial = 0;  // the stock before the count (count lines)
  double Coste = 0;         // unit cost, PRECIOCOSTE of both rows
  double ImporteCoste = 0;  // cost amount; not stored, the documents add it up
};

class TLineaTransferencia : public TLineaAlmacen {
 public:
  // The two rows, LINEASALIDA and LINEAENTRADA (variants TLado), each holding its
  // property values (VAL_PROP_LIN_SAL, VAL_PROP_LIN_ENT); an incoming row binds
  // its warehouse, quantity and purchase factor over the outgoing row's.
  static const TRegistro<TLineaTransferencia>& Declaracion();

  TLineaTransferencia();
  ~TLineaTransferencia() override;

  TDatosLineaTransferencia& Datos() { return static_cast<TDatosLineaTransferencia&>(TLineaAlmacen::Datos()); }
  const TDatosLineaTransferencia& Datos() const {
    return static_cast<const TDatosLineaTransferencia&>(TLineaAlmacen::Datos());
  }

  // The warehouses, built (holding their codes) when first asked for.
  TAlmacen& GetAlmacenOrigen() const;
  TAlmacen& GetAlmacenDestino() const;
  // Their codes, set and read without building them.
  std::string& CodigoAlmacenOrigen() { return FAlmacenOrigen.GetCodigo(); }
  const std::string& CodigoAlmacenOrigen() const { return FAlmacenOrigen.GetCodigo(); }
  std::string& CodigoAlmacenDestino() { return FAlmacenDestino.GetCodigo(); }
  const std::string& CodigoAlmacenDestino() const { return FAlmacenDestino.GetCodigo(); }
  // The owning transfer (TParteTransferencia) or stock count (TParteInventario),
  // as lines see documents.
  TDocumentoAlmacenLinea* GetParteTransferencia() const { return FParteTransferencia; }
  void SetParteTransferencia(TDocumentoAlmacenLinea* parte) { FParteTransferencia = parte; }
  TDocumentoAlmacenLinea* GetParteInventario() const { return FParteInventario; }
  void SetParteInventario(TDocumentoAlmacenLinea* parte) { FParteInventario = parte; }
  // The owner, transfer first; null without one.
  TDocumentoAlmacenLinea* Parte() const;

  // IMPORTETOTAL and ImporteCoste from the quantity, price and cost, times the
  // stock-formula factor of the selected breakdown; a unit counting boxes
  // multiplies by the sale and purchase factors (of a breakdown of fixed values,
  // else the article's) on a transfer and on a count document of another type
  // than 21. Nothing else changes.
  void CalcularImportes() override;
  // Writes the outgoing row, a new breakdown (looked up first, once for both
  // rows), its property values, the incoming row and its property values; no
  // intrastat, e-invoice or reference row. Returns the rows of the incoming row's
  // insert; 0 and nothing written without an owner.
  int Insertar(TIBSQL& sql) override;

 private:
  static std::string& CodigoDe(TAlmacen& almacen);
  TReferencia<TAlmacen, &TLineaTransferencia::CodigoDe> FAlmacenOrigen;
  TReferencia<TAlmacen, &TLineaTransferencia::CodigoDe> FAlmacenDestino;
  TDocumentoAlmacenLinea* FParteTransferencia = nullptr;
  TDocumentoAlmacenLinea* FParteInventario = nullptr;
};
