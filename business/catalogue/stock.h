// TStock: the stock row of one breakdown in one warehouse (DESG_ALMACEN): stock,
// minimum, maximum and the date of the row. It names its warehouse by code,
// building the warehouse object (holding the code) only when asked for it, and
// points to its breakdown, which it does not own; the row's article is the
// breakdown's.
//
// The writes need the breakdown: without one they write nothing and return 0.
// Database errors reach the caller.
#pragma once

#include <string>

#include "business/catalogue/almacen.h"
#include "business/core/referencia.h"
#include "platform/db/ibx.h"
#include "platform/rtl/datetime.h"

class TDesglose;

struct TDatosStock {
  double Stock = 0;
  double ExMin = 0;
  double ExMax = 0;
  TDateTime DesgFechaAlta = 0;  // 0: none (the insert stamps the moment)
};

class TStock {
 public:
  TStock() = default;
  TStock(const TStock&) = delete;
  TStock& operator=(const TStock&) = delete;

  TDatosStock& Datos() { return FDatos; }
  const TDatosStock& Datos() const { return FDatos; }
  TAlmacen& GetAlmacen() { return FAlmacen.Get(); }
  const TAlmacen& GetAlmacen() const { return FAlmacen.Get(); }
  // The warehouse's code, set and read without building its object.
  std::string& CodigoAlmacen() { return FAlmacen.GetCodigo(); }
  const std::string& GetCodigoAlmacen() const { return FAlmacen.GetCodigo(); }
  TDesglose* GetDesglose() const { return FDesglose; }
  void SetDesglose(TDesglose* desglose) { FDesglose = desglose; }

  // Quantities, date, a copy of the warehouse and the breakdown pointer.
  void Copiar(const TStock& origen);

  // Inserts the row with its stock; returns the rows inserted.
  int Insertar(TIBSQL& sql) const;
  // Writes the minimum and maximum of the stored row (never its stock).
  int ModificarMinimoMaximo(TIBSQL& sql) const;
  // Subtracts `cantidad` from the stored stock (a negative quantity adds); the
  // object's own stock is neither read nor changed. Returns the rows updated.
  int DescontarStock(TIBSQL& sql, double cantidad) const;

 private:
  // Binds almacen_, desglose_ and articulo_ of the row.
  void EnlazarClave(TIBSQL& sql, const TDesglose& desglose) const;

  static std::string& CodigoDe(TAlmacen& almacen) { return almacen.Datos().Almacen; }

  TDatosStock FDatos;
  TReferencia<TAlmacen, &TStock::CodigoDe> FAlmacen;
  TDesglose* FDesglose = nullptr;
};
