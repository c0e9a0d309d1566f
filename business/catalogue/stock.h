// TStock: the stock row of one breakdown in one warehouse (DESG_ALMACEN): stock,
// minimum, maximum and the date of the row. It owns its warehouse object (whose
// code is the row's warehouse) and points to its breakdown, which it does not own;
// the row's article is the breakdown's.
//
// The writes need the breakdown: without one they write nothing and return 0.
// Database errors reach the caller.
#pragma once

#include "business/catalogue/almacen.h"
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
  TAlmacen& GetAlmacen() { return FAlmacen; }
  const TAlmacen& GetAlmacen() const { return FAlmacen; }
  const std::string& GetCodigoAlmacen() const { return FAlmacen.Datos().Almacen; }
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

  TDatosStock FDatos;
  TAlmacen FAlmacen;
  TDesglose* FDesglose = nullptr;
};
