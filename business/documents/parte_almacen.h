// TParteAlmacen: the base of the documents PARTEALMACEN holds, told apart by
// TIPO_: the stock count and the warehouse transfer (parte_inventario.h) and the
// production report (business/production/parte_fabricacion.h). It owns what
// their header rows share (the origin warehouse and the seller) and declares the
// shared columns once (Columnas); each kind includes them and adds its own.
//
// ALMACENDESTINO_ holds the kind's destination (AlmacenDestino) and is read back
// into it; a kind without one (the count) stores its own warehouse there and
// reads nothing back. NUMLINEAS is written as the kind counts its lines
// (LineasCabecera) and read apart into NumLineas.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "business/documents/documento.h"

class TAlmacen;
class TVendedor;

struct TDatosParteAlmacen : TDatosDocumento {
  std::string Referencia;
  double CosteTotal = 0;
  std::string Observaciones;   // stored NULL when empty
  std::int32_t NumLineas = 0;  // NUMLINEAS as last read
};

class TParteAlmacen : public TDocumento {
 public:
  using TDatos = TDatosParteAlmacen;

  ~TParteAlmacen() override;

  TDatosParteAlmacen& Datos() override = 0;
  const TDatosParteAlmacen& Datos() const override = 0;

  // NUMERO_, SERIE_, TIPO_ (the key), FECHA, ALMACENORIGEN_, ALMACENDESTINO_,
  // NUMLINEAS, STOCK, REFERENCIA, VENDEDOR_, COSTETOTAL and OBSERVACIONES, in
  // the order they are written; warehouse and seller by code.
  static const TRegistro<TParteAlmacen>& Columnas();

  TAlmacen& GetAlmacen() const { return *FAlmacen; }
  TVendedor& GetVendedor() const { return *FVendedor; }
  // The warehouse ALMACENDESTINO_ names, null for a kind that has none.
  virtual TAlmacen* AlmacenDestino() const { return nullptr; }
  // NUMLINEAS as a write stores it.
  virtual std::int32_t LineasCabecera() const = 0;

 protected:
  TParteAlmacen();

 private:
  std::unique_ptr<TAlmacen> FAlmacen;
  std::unique_ptr<TVendedor> FVendedor;
};
