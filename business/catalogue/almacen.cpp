/*
 * Maps the ALMACEN row to a warehouse object and reads, writes and computes the stock one article
 * has in it. Stock-row calls take the warehouse code from the object and the article code through
 * FArticulo, so SetArticulo must come first; DescontarStock and the dated stock calls can take the
 * article as an argument instead. Row reads go through AbrirArtAlmacen, the insert and the full
 * update through EjecutarFila and EnlazarFila. Stock at a date is not read from ARTALMACEN but
 * summed from VIEW_MOVIMIENTOS_ES, under the one filter set in MovimientosHasta.
 */
#include "business/catalogue/almacen.h"

#include <stdexcept>

#include "business/catalogue/articulo.h"
#include "business/core/consulta.h"

namespace {

// PROVINCIA_ and PAIS_ hold codes that live in other objects, so their lambdas convert the value
// themselves; a code of 0 goes out as NULL.
TValorCampo CodigoEnteroONulo(std::int32_t codigo) {
  return declaracion_detail::EnteroAValor(codigo, TTipoColumna::CodigoEntero);
}

}  // namespace

const TRegistro<TAlmacen>& TAlmacen::Declaracion() {
  using D = TDatosAlmacen;
  using A = TAlmacen;
  // A function-local static: the description is built on the first call and shared by every
  // warehouse, so the lambdas must work on the object they are given and capture nothing.
  static const auto d =
      TRegistro<A>({.nombre = "Álmacén", .codigoEntidad = "ALMA", .longitudCodigo = 3}, "ALMACEN")
          .Clave("ALMACEN_", &D::Almacen)
          .Texto("NOMBRE", &D::Nombre).EsDescripcion()
          .Texto("DIRECCION", &D::Direccion)
          .Texto("POBLACION", &D::Poblacion)
          .Texto("CPOSTAL", &D::CPostal)
          .Propia("PROVINCIA", TTipoColumna::Texto,
                  [](A& a, const TValorCampo& v) {
                    a.Datos().NombreProvincia = TextoDeValor(v);
                    // The write lambda reads only the province object, so without this copy a
                    // warehouse loaded and saved again would lose its PROVINCIA text.
                    a.FProvincia.Datos().Nombre = a.Datos().NombreProvincia;
                  },
                  [](const A& a) { return TValorCampo(a.FProvincia.Datos().Nombre); })
          .Propia("PAIS", TTipoColumna::Texto,
                  [](A& a, const TValorCampo& v) {
                    a.Datos().NombrePais = TextoDeValor(v);
                    // Same rule as for the province: the object's name is the one written back.
                    a.FPais.Datos().Nombre = a.Datos().NombrePais;
                  },
                  [](const A& a) { return TValorCampo(a.FPais.Datos().Nombre); })
          .Texto("TELEFONO1", &D::Telefono1)
          .Texto("TELEFONO2", &D::Telefono2)
          .Texto("FAX", &D::Fax)
          .Texto("EMAIL", &D::Email)
          .Propia("PROVINCIA_", TTipoColumna::CodigoEntero,
                  [](A& a, const TValorCampo& v) {
                    a.FProvincia.Datos().Provincia = static_cast<std::int32_t>(EnteroDeValor(v));
                  },
                  [](const A& a) { return CodigoEnteroONulo(a.FProvincia.Datos().Provincia); })
          .Propia("PAIS_", TTipoColumna::CodigoEntero,
                  [](A& a, const TValorCampo& v) {
                    const auto pais = static_cast<std::int32_t>(EnteroDeValor(v));
                    // The province's country and the warehouse's own country both take the code,
                    // so they agree after a load. The write reads FPais alone, so a later change
                    // to the province's country is not stored.
                    a.FProvincia.GetPais().Datos().Pais = pais;
                    a.FPais.Datos().Pais = pais;
                  },
                  [](const A& a) { return CodigoEnteroONulo(a.FPais.Datos().Pais); })
          .FlagSN("TAVENOR", &D::Tavenor)
          .Texto("IDDISPOSITIVO", &D::IdDispositivo);
  return d;
}

TAlmacen::TAlmacen() = default;

TAlmacen::~TAlmacen() = default;

void TAlmacen::TrasLimpiar() {
  // FArticulo is left alone, so a cleared warehouse still points to its article.
  FProvincia.Limpiar();
  FPais.Limpiar();
}

void TAlmacen::CopiarObjetos(const TAlmacen& origen) {
  FProvincia.Copiar(origen.FProvincia);
  FPais.Copiar(origen.FPais);
  // The null tests must come first, because EsFilaDeSuArticulo follows FArticulo without checking
  // it.
  if (FArticulo == nullptr || origen.FArticulo == nullptr || EsFilaDeSuArticulo()) return;
  FArticulo->Copiar(*origen.FArticulo);
}

int TAlmacen::ConsultarAlmacen(TIBQuery& query, bool todos) {
  TConsulta consulta;
  // The "is null" test is needed because in SQL NULL != 'S' is not true: without it, warehouses
  // that never had the flag set would be left out.
  consulta.Linea("SELECT * FROM ALMACEN WHERE almacen_ = :?", {TValorSQL::Texto(Datos().Almacen)})
      .Si(!todos, "AND (Tavenor is null or Tavenor != 'S')");
  query.Close();
  consulta.Preparar(query);
  return LeerPrimeraFila(query);
}

bool TAlmacen::EsFilaDeSuArticulo() const {
  // Compares addresses, not codes: another object for the same warehouse is not a row of the
  // article. FArticulo must not be null here.
  for (const auto& fila : FArticulo->Almacenes())
    if (fila.get() == this) return true;
  return false;
}

const TArticulo& TAlmacen::ArticuloRequerido() const {
  if (FArticulo == nullptr) throw std::logic_error("Almacén " + Datos().Almacen + ": fila de stock sin artículo");
  return *FArticulo;
}

void TAlmacen::AbrirArtAlmacen(TIBQuery& query) const {
  // Resolved before the query is touched, so a missing article throws while the caller's query is
  // still as it was.
  const TArticulo& articulo = ArticuloRequerido();
  query.Close();
  query.SQL().SetText("SELECT * FROM ARTALMACEN WHERE (almacen_ = :almacen_ AND articulo_ = :articulo_);");
  query.ParamByName("almacen_").SetAsString(Datos().Almacen);
  query.ParamByName("articulo_").SetAsString(articulo.Datos().Articulo);
  // The query is left open for the caller, which reads it and then closes it.
  query.Open();
}

int TAlmacen::ConsultarArtAlmacen(TIBQuery& query) {
  AbrirArtAlmacen(query);
  const int encontrados = query.RecordCount();
  TDatosAlmacen& d = Datos();
  if (encontrados == 0) {
    // Every stock field is overwritten even when there is no row, so values read earlier, perhaps
    // for another article, do not remain.
    d.Stock = d.ExMin = d.ExMax = 0;
    d.Ubicart.clear();
    d.Sincronizado = true;
  } else {
    query.First();
    LeerStock(query);
    // LeerStock does not read this flag, so it is taken here. Any value other than "S" counts as
    // not synchronised.
    d.Sincronizado = query.FieldByName("SINCRONIZADO_ARTALM").AsString() == "S";
  }
  query.Close();
  return encontrados;
}

void TAlmacen::LeerStock(TIBCustomStatement& dataset) {
  // Sincronizado keeps its previous value; a caller that needs it must read it separately, as
  // ConsultarArtAlmacen does.
  TDatosAlmacen& d = Datos();
  d.Stock = dataset.FieldByName("STOCK").AsDouble();
  d.ExMin = dataset.FieldByName("EXMIN").AsDouble();
  d.ExMax = dataset.FieldByName("EXMAX").AsDouble();
  d.Ubicart = dataset.FieldByName("UBICART").AsString();
}

bool TAlmacen::ExisteArtAlmacen(TIBQuery& query) const {
  // Unlike ConsultarArtAlmacen, this only tests for the row and leaves the object's stock fields
  // unchanged.
  AbrirArtAlmacen(query);
  const bool existe = !query.IsEmpty();
  query.Close();
  return existe;
}

void TAlmacen::EnlazarFila(TIBSQL& sql) const {
  const TArticulo& articulo = ArticuloRequerido();
  // Both objects must have been read whole, since the row mixes fields of the two; the checks come
  // before anything is bound or run.
  ExigirLecturaCompleta();
  articulo.ExigirLecturaCompleta();
  sql.ParamByName("articulo_").SetAsString(articulo.Datos().Articulo);
  sql.ParamByName("almacen_").SetAsString(Datos().Almacen);
  articulo.EnlazarClasificacion(sql);
  // Looked up without being required, because the update without stock has no such parameter. The
  // parameters bound by name below must be present in every text given to EjecutarFila.
  if (TParam* p = sql.FindParam("stock")) p->SetAsDouble(Datos().Stock);
  sql.ParamByName("exmax").SetAsDouble(Datos().ExMax);
  sql.ParamByName("exmin").SetAsDouble(Datos().ExMin);
  sql.ParamByName("ubicart").SetAsString(Datos().Ubicart);
  sql.ParamByName("sincronizado").SetAsString(Datos().Sincronizado ? "S" : "N");
}

int TAlmacen::EjecutarFila(TIBSQL& sql, const std::string& texto) const {
  sql.Close();
  sql.SQL().SetText(texto);
  // Binding comes after the text is set, since the parameters searched for are those of the new
  // statement.
  EnlazarFila(sql);
  return EjecutarSentencia(sql);
}

int TAlmacen::InsertarArtAlmacen(TIBSQL& sql) const {
  return EjecutarFila(sql,
                      "INSERT INTO ARTALMACEN (articulo_, almacen_, subfamilia_, familia_, iva_, stock, exmax, exmin, "
                      "magnitud_, ubicart, SINCRONIZADO_ARTALM) VALUES (:articulo_, :almacen_, :subfamilia_, "
                      ":familia_, :iva_, :stock, :exmax, :exmin, :magnitud_, :ubicart, :sincronizado)");
}

int TAlmacen::ModificarArtAlmacen(TIBSQL& sql, bool conStock) const {
  // With conStock false the fragment is empty and the statement has no :stock, so EnlazarFila
  // skips it: a stored stock of 10 stays 10 even if the object holds 7.
  const std::string stock = conStock ? " stock = :stock," : "";
  return EjecutarFila(sql, "UPDATE ARTALMACEN SET subfamilia_ = :subfamilia_, familia_ = :familia_, iva_ = :iva_, "
                           "exmax = :exmax, exmin = :exmin," + stock +
                               " magnitud_ = :magnitud_, ubicart=:ubicart, sincronizado_artalm=:sincronizado "
                               "WHERE (almacen_ = :almacen_ AND articulo_ = :articulo_);");
}

int TAlmacen::DescontarStock(TIBSQL& sql, double cantidad) const {
  return FArticulo == nullptr ? 0 : DescontarStock(sql, *FArticulo, cantidad);
}

int TAlmacen::DescontarStock(TIBSQL& sql, const TArticulo& articulo, double cantidad) const {
  // Tested before the completeness checks, so an article that does not affect stock returns 0 even
  // if it was read only in part.
  if (!articulo.Datos().AfectaStock) return 0;
  ExigirLecturaCompleta();
  articulo.ExigirLecturaCompleta();
  sql.Close();
  // The database does the subtraction on its current value, so an outdated Stock in the object
  // does no harm. With 10 stored, a cantidad of 3 leaves 7 and one of -2 leaves 12.
  sql.SQL().SetText(
      "UPDATE ARTALMACEN SET stock = stock - :cantidad, sincronizado_artalm=:sincronizado "
      "WHERE (almacen_ = :almacen_ AND articulo_ = :articulo_);");
  sql.ParamByName("cantidad").SetAsDouble(cantidad);
  sql.ParamByName("sincronizado").SetAsString(Datos().Sincronizado ? "S" : "N");
  sql.ParamByName("almacen_").SetAsString(Datos().Almacen);
  sql.ParamByName("articulo_").SetAsString(articulo.Datos().Articulo);
  return EjecutarSentencia(sql);
}

// Expects a query that already has its SELECT and leaves the WHERE open for more AND lines. Both
// stock calculations use it, so they count the same movements; one dated exactly fecha is
// included.
void TAlmacen::MovimientosHasta(TConsulta& consulta, const std::string& articulo, TDateTime fecha) const {
  consulta.Linea("FROM VIEW_MOVIMIENTOS_ES")
      .Linea("WHERE ART=:? AND ALMACEN_=:?", {TValorSQL::Texto(articulo), TValorSQL::Texto(Datos().Almacen)})
      .Linea("AND FECHA<=:? AND STOCKADO='S'", {TValorSQL::Fecha(fecha)});
}

double TAlmacen::SumaMovimientos(TIBQuery& query, const char* tipo, const std::string& articulo, TDateTime fecha,
                                 std::optional<std::int32_t> desglose) const {
  TConsulta consulta("SELECT sum(CANTIDAD) AS TOTAL");
  MovimientosHasta(consulta, articulo, fecha);
  // C++ evaluates the argument even when the condition is false, so value_or(0) avoids reading an
  // empty optional.
  consulta.Si(desglose.has_value(), "AND DESGLOSE=:?", {TValorSQL::Entero(desglose.value_or(0))})
      .Linea(std::string("AND ES='") + tipo + "'");
  consulta.Abrir(query);
  // A sum without GROUP BY returns one row even when no movement matches, so the field is read
  // without testing for the end.
  const double total = query.Fields(0).AsDouble();
  query.Close();
  return total;
}

double TAlmacen::CalcularStockFecha(TIBQuery& query, const std::string& articulo, TDateTime fecha,
                                    std::optional<std::int32_t> desglose) {
  // Two sums run one after the other on the same query, each closing it when done. Entries of 12
  // and exits of 5 give 7; more exits than entries give a negative stock.
  const double entradas = SumaMovimientos(query, "E", articulo, fecha, desglose);
  Datos().Stock = entradas - SumaMovimientos(query, "S", articulo, fecha, desglose);
  return Datos().Stock;
}

std::map<std::int32_t, double> TAlmacen::CalcularStockFechaDesgloses(TIBQuery& query, const std::string& articulo,
                                                                     TDateTime fecha) const {
  // Entries and exits are summed apart, as the single-breakdown call sums them.
  TConsulta consulta("SELECT DESGLOSE, ES, sum(CANTIDAD) AS TOTAL");
  MovimientosHasta(consulta, articulo, fecha);
  // Limiting ES to 'E' and 'S' lets the loop treat whatever is not "E" as an exit. Rows without a
  // breakdown are dropped because they have no key for the map.
  consulta.Linea("AND DESGLOSE IS NOT NULL AND ES IN ('E', 'S')").Linea("GROUP BY DESGLOSE, ES");
  consulta.Abrir(query);
  std::map<std::int32_t, double> stocks;
  for (; !query.Eof(); query.Next()) {
    const double total = query.Fields(2).AsDouble();
    // The map creates a breakdown at 0 when first seen, so its rows may come in either order: (3,
    // 'E', 12) takes breakdown 3 to 12 and (3, 'S', 5) then takes it to 7.
    double& stock = stocks[query.Fields(0).AsInteger()];
    stock = query.Fields(1).AsString() == "E" ? stock + total : stock - total;
  }
  query.Close();
  return stocks;
}
