// The writes of a breakdown: its row, values, stock rows and bar codes.
#include <stdexcept>
#include <vector>

#include "business/catalogue/articulo.h"
#include "business/catalogue/desglose.h"
#include "business/core/consulta.h"

namespace {

// Runs a DELETE of the breakdown's rows of `tabla` whose `columna` is not among
// `conservar` (every row without any), each kept code a bound parameter.
int EliminarOtros(TIBSQL& sql, const TDesglose& desglose, const char* tabla, const char* columna,
                  const std::vector<TValorSQL>& conservar) {
  TConsulta consulta;
  consulta.Linea(std::string("DELETE FROM ") + tabla + " WHERE articulo_ = :? AND desglose_ = :?",
                 {TValorSQL::Texto(desglose.CodigoArticulo()), TValorSQL::Entero(desglose.Datos().Desglose)});
  // SQL does not accept an empty NOT IN (), so without codes to keep the condition is left out and
  // the DELETE takes all the breakdown's rows. With A and B kept, a stored C is deleted.
  if (!conservar.empty()) consulta.Lista(std::string(" AND ") + columna + " NOT IN (", conservar, ")");
  sql.Close();
  consulta.Preparar(sql);
  return EjecutarSentencia(sql);
}

}  // namespace

// The code is discarded; the call is made for the exception it raises when there is no article.
void TDesglose::AntesDeGuardar() { CodigoArticulo(); }

int TDesglose::Insertar(TIBSQL& sql) {
  if (!TieneValoresFijos()) {
    // Nothing was written, yet the flags must end as after a real insert, or the breakdown would
    // still count as new.
    MarcarGuardado();
    return 0;
  }
  return TObjetoGestion::Insertar(sql);
}

// These rows carry the article's code and the breakdown's number, so they are written after the
// DESGLOSE row they refer to.
void TDesglose::TrasInsertar(TIBSQL& sql) {
  InsertarValores(sql);
  InsertarStock(sql);
  InsertarCodigosBarras(sql);
}

void TDesglose::TrasModificar(TIBSQL& sql) {
  GuardarStock(sql);
  GuardarCodigosBarras(sql);
}

int TDesglose::ModificarTarifas(TIBSQL& sql) {
  ExigirLecturaCompleta();
  sql.Close();
  sql.SQL().SetText(
      "UPDATE DESGLOSE SET tarifa1=:tarifa1, tarifa1s=:tarifa1s, tarifa2=:tarifa2, tarifa2s=:tarifa2s, "
      "tarifa3=:tarifa3, tarifa3s=:tarifa3s WHERE (desglose_=:desglose_ AND articulo_=:articulo_)");
  // Enlazar fills the parameters from the declaration, so their names have to stay those of the
  // declared columns.
  Declaracion().Enlazar(*this, sql);
  const int filas = EjecutarSentencia(sql);
  // Reached only when the statement did not raise, but also when no row had the key; the returned
  // 0 tells the caller so.
  MarcarCargado();
  return filas;
}

int TDesglose::InsertarValores(TIBSQL& sql) const {
  int filas = 0;
  for (int i = FValores.GetCount() - 1; i >= 0; --i) {
    const TValorPropiedad& valor = FValores.GetItem(i);
    // The check is made value by value, inside the loop: if the first of three values lacks its
    // property, the rows of the other two are already written when this raises, and undoing them
    // is left to the caller's transaction.
    if (valor.GetPropiedad() == nullptr)
      throw std::logic_error("Desglose " + std::to_string(Datos().Desglose) + ": el valor " + valor.Datos().Valor +
                             " no tiene propiedad");
    sql.Close();
    sql.SQL().SetText(
        "INSERT INTO DESG_PROP_VAL (propiedad_, valor_, desglose_, articulo_) "
        "VALUES (:propiedad_, :valor_, :desglose_, :articulo_)");
    sql.ParamByName("propiedad_").SetAsString(valor.GetPropiedad()->Datos().Propiedad);
    sql.ParamByName("valor_").SetAsString(valor.Datos().Valor);
    sql.ParamByName("desglose_").SetAsInteger(Datos().Desglose);
    sql.ParamByName("articulo_").SetAsString(CodigoArticulo());
    filas = EjecutarSentencia(sql);
  }
  return filas;
}

int TDesglose::InsertarStock(TIBSQL& sql) const {
  int filas = 0;
  for (const auto& stock : FStocks) filas = stock->Insertar(sql);
  return filas;
}

int TDesglose::EliminarOtrosAlmacenes(TIBSQL& sql) const {
  std::vector<TValorSQL> almacenes;
  for (const auto& stock : FStocks) almacenes.push_back(TValorSQL::Texto(stock->GetCodigoAlmacen()));
  return EliminarOtros(sql, *this, "DESG_ALMACEN", "almacen_", almacenes);
}

void TDesglose::GuardarStock(TIBSQL& sql) const {
  // Stored A and B against held B and C: A is deleted here, then B gets its minimum and maximum
  // and C is inserted.
  EliminarOtrosAlmacenes(sql);
  TIBQuery query(sql.Database(), sql.Transaction());
  for (const auto& stock : FStocks) {
    // The table is asked, not the flags of the stock object, so a row built in memory for a
    // warehouse already stored does not overwrite the stored stock.
    if (ExisteEnAlmacen(query, stock->GetAlmacen()))
      stock->ModificarMinimoMaximo(sql);
    else
      stock->Insertar(sql);
  }
}

int TDesglose::EliminarOtrosCodigosBarras(TIBSQL& sql) const {
  std::vector<TValorSQL> codigos;
  for (const auto& codigo : FCodigosBarras) codigos.push_back(TValorSQL::Texto(codigo->Datos().Codigo));
  return EliminarOtros(sql, *this, "CODIGOBARRAS", "codigo_", codigos);
}

int TDesglose::InsertarCodigosBarras(TIBSQL& sql) {
  if (FCodigosBarras.GetCount() == 0) return 0;
  TIBQuery query(sql.Database(), sql.Transaction());
  query.SQL().SetText("SELECT FIRST 1 codigo_ FROM CODIGOBARRAS WHERE codigo_ = :codigo");
  int filas = 0;
  for (const auto& codigo : FCodigosBarras) {
    // SetArticulo on the breakdown does not reach its bar codes, so both pointers are set again
    // before the row is written.
    codigo->SetDesglose(this);
    codigo->SetArticulo(FArticulo);
    query.Close();
    query.ParamByName("codigo").SetAsString(codigo->Datos().Codigo);
    query.Open();
    // The query shares the transaction of `sql`, so it sees the codes inserted by earlier turns: a
    // code held twice is inserted once.
    const bool guardado = !query.IsEmpty();
    query.Close();
    if (!guardado) filas = codigo->Insertar(sql);
  }
  return filas;
}

int TDesglose::GuardarCodigosBarras(TIBSQL& sql) {
  // A code held and already stored is spared by this delete and then skipped by the insert, so its
  // row stays untouched.
  EliminarOtrosCodigosBarras(sql);
  return InsertarCodigosBarras(sql);
}
