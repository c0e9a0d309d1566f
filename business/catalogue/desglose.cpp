/*
 * Maps a breakdown to its DESGLOSE row and rebuilds its values and stock rows from a joined result
 * in which both can repeat. The declaration covers the table's columns; LeerDeDataSet and the
 * LeerFilas overloads then hand rows to LeerValorYStock, which decides what each one adds. Stock
 * can also be read by itself, for one breakdown or for a page of them. Values, stock rows and bar
 * codes enter through the Agregar methods, which set their back pointers. The table key and the
 * stock queries need the article's code, so the article must be set before them.
 */
#include "business/catalogue/desglose.h"

#include <stdexcept>

#include "business/catalogue/articulo.h"
#include "business/catalogue/columnas_precio.h"
#include "business/core/pagina_claves.h"

namespace {

// The breakdown's fee follows the article's kind of fee: an amount only when the
// article has an amount and no percentage, a percentage when it has one.
TValorCampo PorTasaGuardada(const TDesglose& d) {
  // Without an article, or with one whose PorTasa is 0, the result is 0.0 whatever the breakdown
  // itself holds.
  const TArticulo* a = d.GetArticulo();
  return a != nullptr && a->Datos().PorTasa != 0 ? d.Datos().PorTasa : 0.0;
}

TValorCampo ImpTasaGuardada(const TDesglose& d) {
  const TArticulo* a = d.GetArticulo();
  // With the article at ImpTasa 5 and PorTasa 0, the breakdown's ImpTasa comes out; at ImpTasa 5
  // and PorTasa 10 it is 0.0. The two fee columns are therefore not both filled.
  return a != nullptr && a->Datos().ImpTasa != 0 && a->Datos().PorTasa == 0 ? d.Datos().ImpTasa : 0.0;
}

// The warehouse of a load row; NULL (a breakdown without stock rows) reads empty.
std::string AlmacenDeFila(TIBCustomStatement& dataset) {
  const TField* campo = dataset.FindField("ALMACEN_");
  return campo != nullptr && !campo->IsNull() ? campo->AsString() : std::string();
}

}  // namespace

const TRegistro<TDesglose>& TDesglose::Declaracion() {
  using D = TDatosDesglose;
  using T = TDesglose;
  // Built on the first call and shared by every breakdown from then on, so nothing in it may
  // depend on one object; the lambdas receive theirs as an argument.
  static const auto d = [] {
    TRegistro<T> r({.nombre = "Desglose"}, "DESGLOSE");
    r.ClaveEntera("DESGLOSE_", &D::Desglose)
        // The article's code is the owning article's.
        .Propia("ARTICULO_", TTipoColumna::Texto, [](T&, const TValorCampo&) {},
                [](const T& t) { return TValorCampo(t.CodigoArticulo()); })
        .EsClave();
    DeclararTarifas(r)
        .Doble("FACTOR", &D::Factor)
        .Doble("FACTORCOMPRA", &D::FactorCompra).Opcional()
        .Texto("IMAGEN", &D::Imagen)
        .Doble("PRECIOCOSTE", &D::PrecioCoste)
        .Propia("PORTASA", TTipoColumna::Doble, [](T& t, const TValorCampo& v) { t.Datos().PorTasa = DobleDeValor(v); },
                PorTasaGuardada)
        .Propia("IMPTASA", TTipoColumna::Doble, [](T& t, const TValorCampo& v) { t.Datos().ImpTasa = DobleDeValor(v); },
                ImpTasaGuardada)
        .Doble("DTO_COMPRA", &D::DtoCompra)
        .Doble("COSTE_BRUTO", &D::CosteBruto);
    DeclararMargenes(r)
        .Fecha("FECHACAD", &D::FechaCad).Opcional()
        .FlagNoCero("VISIBLE", &D::Visible).Opcional();
    return r;
  }();
  return d;
}

TDesglose::TDesglose() = default;

TDesglose::~TDesglose() = default;

const std::string& TDesglose::CodigoArticulo() const {
  // Throws instead of yielding an empty code, which would otherwise end up in the table key or in
  // a stock query's condition.
  if (FArticulo == nullptr)
    throw std::logic_error("Desglose " + std::to_string(Datos().Desglose) + " sin artículo");
  return FArticulo->Datos().Articulo;
}

// Resets the bar codes, the margins, FechaCad and Visible; the number, the prices, the values and
// the stock rows are not touched here.
void TDesglose::Limpiar() {
  FCodigosBarras.Limpiar();
  TDatosDesglose& d = Datos();
  d.MargenT1 = d.MargenT2 = d.MargenT3 = d.MargenT1S = d.MargenT2S = d.MargenT3S = 0;
  d.MargenComT1 = d.MargenComT2 = d.MargenComT3 = d.MargenComT1S = d.MargenComT2S = d.MargenComT3S = 0;
  d.FechaCad = 0;
  d.Visible = true;
  MarcarLimpio();
}

void TDesglose::LeerDeDataSet(TIBCustomStatement& dataset) {
  TObjetoGestion::LeerDeDataSet(dataset);
  std::string ultimoAlmacen;
  // Passing the row's own warehouse as the value group makes that test hold, and the empty last
  // warehouse lets the row's stock in. A single row is read and the dataset does not advance.
  LeerValorYStock(dataset, AlmacenDeFila(dataset), ultimoAlmacen);
}

void TDesglose::LeerFilas(TIBQuery& query) { LeerFilasDe(query); }

void TDesglose::LeerFilas(TIBSQL& query) { LeerFilasDe(query); }

template <class Q>
void TDesglose::LeerFilasDe(Q& query) {
  // Must come before the loop, which compares each row with the number read here.
  TObjetoGestion::LeerDeDataSet(query);
  // The values come once, from the rows of the breakdown's first warehouse.
  const std::string grupoValores = AlmacenDeFila(query);
  std::string ultimoAlmacen;
  // Rows of several articles end this one's at the next article's.
  const std::string articulo = query.FieldByName("ARTICULO_").AsString();
  // The query is left at the first row of the next breakdown or at the end. With values P and Q in
  // warehouses A and B, the rows A-P, A-Q, B-P, B-Q give two values (from the A rows) and two
  // stocks (at A-P and B-P).
  for (; !query.Eof() && query.FieldByName("DESGLOSE_").AsInteger() == Datos().Desglose &&
         query.FieldByName("ARTICULO_").AsString() == articulo;
       query.Next())
    LeerValorYStock(query, grupoValores, ultimoAlmacen);
}

void TDesglose::LeerValorYStock(TIBCustomStatement& dataset, const std::string& grupoValores,
                                std::string& ultimoAlmacen) {
  const std::string almacen = AlmacenDeFila(dataset);
  const TField* propiedad = dataset.FindField("PROPIEDAD_");
  // A query without the PROPIEDAD_ column adds no values. For a breakdown without stock rows both
  // warehouses are empty and so equal, and its values are still read.
  if (propiedad != nullptr && almacen == grupoValores) {
    auto valor = std::make_unique<TValorPropiedad>();
    valor->LeerDeDataSet(dataset);
    valor->CrearPropiedad().Datos().Propiedad = propiedad->AsString();
    AgregarValor(std::move(valor));
  }
  // Only the previous warehouse is remembered, so the rows of one warehouse must be contiguous: in
  // the order A, B, A, the stock of A would be added twice.
  if (!almacen.empty() && almacen != ultimoAlmacen) {
    auto stock = std::make_unique<TStock>();
    stock->CodigoAlmacen() = almacen;
    stock->Datos().Stock = dataset.FieldByName("STOCK").AsDouble();
    stock->Datos().ExMin = dataset.FieldByName("EXMIN").AsDouble();
    stock->Datos().ExMax = dataset.FieldByName("EXMAX").AsDouble();
    AgregarStock(std::move(stock));
    ultimoAlmacen = almacen;
  }
}

void TDesglose::CopiarObjetos(const TDesglose& origen) {
  // Copying onto itself would empty the lists before they are read.
  if (&origen == this) return;
  // The article is shared, not copied, while values and stock rows become new objects that point
  // to this breakdown. The table data and the bar codes are not copied here.
  FArticulo = origen.FArticulo;
  FValores.Limpiar();
  for (const auto& valor : origen.FValores) {
    auto copia = std::make_unique<TValorPropiedad>();
    copia->Copiar(*valor);
    AgregarValor(std::move(copia));
  }
  FStocks.Limpiar();
  for (const auto& stock : origen.FStocks) {
    auto copia = std::make_unique<TStock>();
    copia->Copiar(*stock);
    AgregarStock(std::move(copia));
  }
  // The copy takes over the source's state, so a copy of a new breakdown still counts as new.
  SetNuevo(origen.GetNuevo());
  SetModificado(origen.GetModificado());
  SetCargado(origen.GetCargado());
}

bool TDesglose::Distinto(const TDesglose* otro) const {
  if (otro == nullptr) return true;
  const TDatosDesglose& a = Datos();
  const TDatosDesglose& b = otro->Datos();
  if (a.Desglose != b.Desglose || a.Tarifa1 != b.Tarifa1 || a.Tarifa2 != b.Tarifa2 || a.Tarifa3 != b.Tarifa3 ||
      a.Tarifa1S != b.Tarifa1S || a.Tarifa2S != b.Tarifa2S || a.Tarifa3S != b.Tarifa3S || a.Factor != b.Factor ||
      a.Imagen != b.Imagen || a.PrecioCoste != b.PrecioCoste || a.PorTasa != b.PorTasa || a.ImpTasa != b.ImpTasa ||
      a.CosteBruto != b.CosteBruto || a.DtoCompra != b.DtoCompra)
    return true;
  // Values are compared position by position, so the same values in another order count as
  // different. Stock rows, bar codes, margins, FactorCompra, FechaCad and Visible play no part in
  // the result.
  if (FValores.GetCount() != otro->FValores.GetCount()) return true;
  for (int i = 0; i < FValores.GetCount(); ++i)
    if (FValores.GetItem(i).Distinto(otro->FValores.GetItem(i))) return true;
  return false;
}

// A value without a property object counts as fixed, and so does a breakdown without values.
bool TDesglose::TieneValoresFijos() const {
  for (const auto& valor : FValores)
    if (valor->GetPropiedad() != nullptr && valor->GetPropiedad()->Datos().ValoresVariables) return false;
  return true;
}

TValorPropiedad& TDesglose::AgregarValor(std::unique_ptr<TValorPropiedad> valor) {
  // The back pointer is set first because `valor` is empty once moved into the list.
  valor->SetDesglose(this);
  return FValores.Agregar(std::move(valor));
}

TStock& TDesglose::AgregarStock(std::unique_ptr<TStock> stock) {
  stock->SetDesglose(this);
  return FStocks.Agregar(std::move(stock));
}

TCodigoBarras& TDesglose::AgregarCodigoBarras(std::unique_ptr<TCodigoBarras> codigo) {
  codigo->SetDesglose(this);
  // The bar code gets the article the breakdown has at this moment, null included.
  codigo->SetArticulo(FArticulo);
  return FCodigosBarras.Agregar(std::move(codigo));
}

int TDesglose::CargarStock(TIBQuery& query) {
  TDesglose* desglose = this;
  // A page of one: the span covers the local pointer, which outlives the call.
  CargarStockPagina(query, {&desglose, 1});
  return FStocks.GetCount();
}

void TDesglose::CargarStockPagina(TIBQuery& query, std::span<TDesglose* const> desgloses) {
  std::vector<std::vector<TValorSQL>> claves;
  for (TDesglose* d : desgloses) {
    d->FStocks.Limpiar();
    // One key per breakdown, in the order of `desgloses`, so that a key's position is also the
    // breakdown's index. Each entry must be non-null and have an article.
    claves.push_back({TValorSQL::Texto(d->CodigoArticulo()), TValorSQL::Entero(d->Datos().Desglose)});
  }
  const TPaginaClaves pagina({"ARTICULO_", "DESGLOSE_"}, std::move(claves));
  for (const TConsulta& consulta :
       pagina.Consultas("SELECT ARTICULO_, DESGLOSE_, ALMACEN_, STOCK, EXMIN, EXMAX FROM DESG_ALMACEN", "WHERE", "")) {
    // The keys may be spread over several statements, so stock is added after each one and the
    // lists are emptied just once, above.
    consulta.Abrir(query);
    for (; !query.Eof(); query.Next())
      for (const int i : pagina.Duenos(query)) {
        auto stock = std::make_unique<TStock>();
        stock->CodigoAlmacen() = query.FieldByName("ALMACEN_").AsString();
        stock->Datos().Stock = query.FieldByName("STOCK").AsDouble();
        stock->Datos().ExMin = query.FieldByName("EXMIN").AsDouble();
        stock->Datos().ExMax = query.FieldByName("EXMAX").AsDouble();
        // Each owner of the row gets a TStock of its own, since a list owns its elements.
        desgloses[static_cast<std::size_t>(i)]->AgregarStock(std::move(stock));
      }
    query.Close();
  }
}

int TDesglose::BuscarStock(const TAlmacen& almacen) const {
  // Looks only at the stock rows in memory and compares the codes exactly, without trimming.
  for (int i = 0; i < FStocks.GetCount(); ++i)
    if (FStocks.GetItem(i).GetCodigoAlmacen() == almacen.Datos().Almacen) return i;
  return -1;
}

// Asks the table, not FStocks, so the answer does not depend on the stock having been loaded.
bool TDesglose::ExisteEnAlmacen(TIBQuery& query, const TAlmacen& almacen) const {
  query.Close();
  query.SQL().SetText(
      "SELECT articulo_,desglose_ FROM DESG_ALMACEN "
      "WHERE articulo_=:articulo_ AND desglose_=:desglose_ AND almacen_=:almacen_");
  query.ParamByName("articulo_").SetAsString(CodigoArticulo());
  query.ParamByName("desglose_").SetAsInteger(Datos().Desglose);
  query.ParamByName("almacen_").SetAsString(almacen.Datos().Almacen);
  query.Open();
  // Read before Close, which ends the result set.
  const bool existe = !query.IsEmpty();
  query.Close();
  return existe;
}
