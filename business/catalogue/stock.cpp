/*
 * Writes the stock row of a breakdown in a warehouse. Each write checks the breakdown, sets its
 * SQL text and then has EnlazarClave bind the row's key, so the three statements must keep the
 * same key parameter names.
 */
#include "business/catalogue/stock.h"

#include "business/catalogue/articulo.h"
#include "business/catalogue/desglose.h"
#include "platform/rtl/clock.h"

void TStock::Copiar(const TStock& origen) {
  FDatos = origen.FDatos;
  FAlmacen.Copiar(origen.FAlmacen);
  // Both objects now point to the same breakdown; a copy meant for another one needs SetDesglose
  // before it is written.
  FDesglose = origen.FDesglose;
}

void TStock::EnlazarClave(TIBSQL& sql, const TDesglose& desglose) const {
  sql.ParamByName("almacen_").SetAsString(GetCodigoAlmacen());
  sql.ParamByName("desglose_").SetAsInteger(desglose.Datos().Desglose);
  sql.ParamByName("articulo_").SetAsString(desglose.CodigoArticulo());
}

int TStock::Insertar(TIBSQL& sql) const {
  if (FDesglose == nullptr) return 0;
  sql.Close();
  sql.SQL().SetText(
      "INSERT INTO DESG_ALMACEN (almacen_, desglose_, articulo_, stock, exmin, exmax, desgfechaalta) "
      "VALUES (:almacen_, :desglose_, :articulo_, :stock, :exmin, :exmax, :desgfechaalta)");
  EnlazarClave(sql, *FDesglose);
  sql.ParamByName("stock").SetAsDouble(FDatos.Stock);
  sql.ParamByName("exmin").SetAsDouble(FDatos.ExMin);
  sql.ParamByName("exmax").SetAsDouble(FDatos.ExMax);
  // The current moment goes only into the row: the object's own date stays 0.
  sql.ParamByName("desgfechaalta").SetAsDateTime(FDatos.DesgFechaAlta != 0 ? FDatos.DesgFechaAlta : RelojActual().Now());
  return EjecutarSentencia(sql);
}

int TStock::ModificarMinimoMaximo(TIBSQL& sql) const {
  if (FDesglose == nullptr) return 0;
  sql.Close();
  sql.SQL().SetText(
      "UPDATE DESG_ALMACEN SET exmin=:exmin, exmax=:exmax "
      "WHERE (almacen_ = :almacen_ AND articulo_ = :articulo_ AND desglose_ = :desglose_);");
  sql.ParamByName("exmin").SetAsDouble(FDatos.ExMin);
  sql.ParamByName("exmax").SetAsDouble(FDatos.ExMax);
  EnlazarClave(sql, *FDesglose);
  return EjecutarSentencia(sql);
}

// The database does the subtraction on the stored figure, so an outdated object does no harm. A
// stored 10 becomes 7 with 3 and 12 with -2; the statement sets no lower limit, so 2 less 5 gives
// -3.
int TStock::DescontarStock(TIBSQL& sql, double cantidad) const {
  if (FDesglose == nullptr) return 0;
  sql.Close();
  sql.SQL().SetText(
      "UPDATE DESG_ALMACEN SET stock = stock - :cantidad "
      "WHERE (almacen_ = :almacen_ AND articulo_ = :articulo_ AND desglose_ = :desglose_);");
  sql.ParamByName("cantidad").SetAsDouble(cantidad);
  EnlazarClave(sql, *FDesglose);
  return EjecutarSentencia(sql);
}
