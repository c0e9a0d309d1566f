// A document kind of the tests alone with two line tables: articles
// (TArticuloDoble, each with child rows TValorDoble) and payments (TPagoDoble).
// Its header names its series and its warehouse (.Nombra), whose objects a page
// reads together and its single load reads with nothing of its own. Its tables are made by TablasDoble() in a throw-away database.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "business/catalogue/almacen.h"
#include "business/core/conjunto_detalle.h"
#include "business/documents/documento_declarado.h"

struct TDatosValorDoble {
  std::int32_t NumVal = 0;
  std::string Valor;
};

class TValorDoble : public TPortadorDatos {
 public:
  static const TRegistro<TValorDoble>& Declaracion();
  TDatosValorDoble& Datos() { return FDatos; }
  const TDatosValorDoble& Datos() const { return FDatos; }

 private:
  TDatosValorDoble FDatos;
};

struct TDatosArticuloDoble {
  std::int32_t NumLin = 0;
  std::string Articulo;
  double Cantidad = 0;
  double Precio = 0;
  double Descuento = 0;
  std::string Nota;
};

class TArticuloDoble : public TPortadorDatos {
 public:
  static const TRegistro<TArticuloDoble>& Declaracion();
  TDatosArticuloDoble& Datos() { return FDatos; }
  const TDatosArticuloDoble& Datos() const { return FDatos; }
  TConjuntoDetalle<TValorDoble>& Valores() { return FValores; }
  const TConjuntoDetalle<TValorDoble>& Valores() const { return FValores; }

 private:
  TDatosArticuloDoble FDatos;
  TConjuntoDetalle<TValorDoble> FValores;
};

struct TDatosPagoDoble {
  std::int32_t NumPago = 0;
  std::string Forma;
  double Importe = 0;
  TDateTime Vence = 0;
};

class TPagoDoble : public TPortadorDatos {
 public:
  static const TRegistro<TPagoDoble>& Declaracion();
  TDatosPagoDoble& Datos() { return FDatos; }
  const TDatosPagoDoble& Datos() const { return FDatos; }

 private:
  TDatosPagoDoble FDatos;
};

struct TDatosDoble : TDatosDocumento {
  std::string Nombre;
  TDateTime Entrega = 0;
};

class TDocumentoDoble : public TDocumentoDeclarado<TDocumentoDoble, TDatosDoble, TDocumento> {
 public:
  static constexpr std::int32_t kTipo = 31;

  TDocumentoDoble();
  static const TRegistroDocumento<TDocumentoDoble>& Declaracion();

  TConjuntoDetalle<TArticuloDoble>& Articulos() { return FArticulos; }
  TConjuntoDetalle<TPagoDoble>& Pagos() { return FPagos; }
  TAlmacen& GetAlmacen() { return FAlmacen; }
  const TAlmacen& GetAlmacen() const { return FAlmacen; }

 private:
  TConjuntoDetalle<TArticuloDoble> FArticulos;
  TConjuntoDetalle<TPagoDoble> FPagos;
  TAlmacen FAlmacen;
};

const std::vector<std::string>& TablasDoble();
