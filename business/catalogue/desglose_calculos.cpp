// What a breakdown computes: stock booking, the stock formula's factor, tariffs
// from margins, the next number and the descriptions of its values.
#include <cmath>
#include <vector>

#include "business/catalogue/almacen.h"
#include "business/catalogue/articulo.h"
#include "business/catalogue/calc_express.h"
#include "business/catalogue/desglose.h"
#include "platform/rtl/datetime_text.h"
#include "platform/rtl/number_text.h"
#include "platform/rtl/text_helpers.h"

namespace {

// The evaluator's argument array holds this many values.
constexpr int kMaximoValoresFormula = 100;

// A value's description as a number with "." as the decimal separator; any other
// text (a size such as "XL", "2,5") counts 0.
double NumeroDeDescripcion(const std::string& descripcion) {
  const std::string_view texto = Trim(descripcion);
  double numero = 0;
  if (texto.find(',') != std::string_view::npos || !TryStrToFloat(texto, numero)) return 0;
  return numero;
}

// A null type counts as 0 %, so the (100 + rate) / 100 built from it is 1 and leaves the price as
// it was. PorRec is added only on request: 21 and 5.2 give 26.2 with it, 21 without.
double TipoIva(const TIva* iva, bool conRecargo) {
  if (iva == nullptr) return 0;
  return iva->Datos().PorIva + (conRecargo ? iva->Datos().PorRec : 0);
}

}  // namespace

bool TDesglose::DescontarStock(TIBSQL& sql, TAlmacen& almacen, double cantidad) {
  // Called only for its std::logic_error: without an article it stops here, before FArticulo is
  // dereferenced below.
  CodigoArticulo();
  ExigirLecturaCompleta();
  if (!FArticulo->Datos().AfectaStock) return true;
  if (TieneValoresFijos()) {
    // BuscarStock gives -1 when the breakdown holds no row for the warehouse; the test on `fila`
    // must stay first, so that GetItem is not reached with that index.
    const int fila = BuscarStock(almacen);
    // A row the breakdown holds but the table does not is not booked either.
    return fila >= 0 && FStocks.GetItem(fila).DescontarStock(sql, cantidad) > 0;
  }
  // A query of its own on the same transaction leaves `sql` free for the booking and sees what the
  // transaction has already written.
  TIBQuery query(sql.Database(), sql.Transaction());
  if (!FArticulo->ExisteEnAlmacen(query, almacen.Datos().Almacen)) return false;
  // A quantity of 3 with a formula factor of 2.5 books 7.5. The formula is evaluated before the
  // warehouse is touched, so an EFormulaStock leaves nothing to restore.
  const double total = cantidad * EvaluarFormulaStock();
  TArticulo* anterior = almacen.GetArticulo();
  // The warehouse belongs to the caller and may point to another article. It is lent this one for
  // the booking, and both the normal and the failing path put the earlier pointer back.
  almacen.SetArticulo(FArticulo);
  try {
    almacen.DescontarStock(sql, total);
  } catch (...) {
    almacen.SetArticulo(anterior);
    throw;
  }
  almacen.SetArticulo(anterior);
  return true;
}

double TDesglose::EvaluarFormulaStock() const {
  CodigoArticulo();
  const std::string& formula = FArticulo->Datos().FormulaStock;
  if (Trim(formula).empty()) return 1.0;
  std::vector<double> valores;
  // Position decides the variable: the value at index 0 is p1, the next p2, so reordering the
  // values changes the result.
  for (int i = 0; i < FValores.GetCount() && i < kMaximoValoresFormula; ++i)
    valores.push_back(NumeroDeDescripcion(FValores.GetItem(i).Datos().Descripcion));
  return FactorFormulaStock(FArticulo->Datos().Articulo, formula, valores);
}

// The margin is a share of the selling price, not of the cost. With cost 121 including 21 %
// purchase VAT, margin 20, FactorCompra 10, Factor 2 and 21 % sales VAT included: 121 / 1.21 =
// 100, 100 / 0.8 = 125, 125 / 5 = 25, 25 * 1.21 = 30.25.
double TDesglose::CalcularTarifaDesdeMargen(double margen) const {
  CodigoArticulo();
  const TDatosArticulo& a = FArticulo->Datos();
  const TDatosDesglose& d = Datos();
  // At 100 the divisor 1 - margen / 100 below would be zero.
  if (margen == 100) return 0;
  double base = d.PrecioCoste;
  const double divisorCompra = (100 + TipoIva(&FArticulo->GetIvaCompra(), a.RecIncPreciosCompras)) / 100;
  if (a.IvaIncPreciosCompras && divisorCompra != 0) base /= divisorCompra;
  double precio = base == 0 ? 0 : base / (1 - margen / 100);
  // Both factors are tested because either one at 0 ends in a division by zero: Factor inside the
  // quotient, FactorCompra through a quotient of 0.
  if (d.FactorCompra != 0 && d.Factor != 0) precio /= d.FactorCompra / d.Factor;
  if (a.IvaIncPrecios) precio = precio * (100 + TipoIva(FArticulo->GetIva(), a.RecIncPrecios)) / 100;
  return precio;
}

void TDesglose::CalcularTarifasDesdeMargen() {
  TDatosDesglose& d = Datos();
  // Each pair points to the tariff, so the loop writes into the data itself, but holds a copy of
  // the margin.
  const std::pair<double*, double> tarifas[] = {
      {&d.Tarifa1, d.MargenComT1},   {&d.Tarifa2, d.MargenComT2},   {&d.Tarifa3, d.MargenComT3},
      {&d.Tarifa1S, d.MargenComT1S}, {&d.Tarifa2S, d.MargenComT2S}, {&d.Tarifa3S, d.MargenComT3S}};
  for (const auto& [tarifa, margen] : tarifas)
    if (*tarifa != 0) *tarifa = CalcularTarifaDesdeMargen(margen);
}

int TDesglose::NuevoCodigoDesglose(TIBQuery& query) const {
  query.Close();
  query.SQL().Clear();
  query.SQL().Add("SELECT MAX(DESGLOSE_) AS MAXCODIGODESGLOSE");
  query.SQL().Add("FROM DESGLOSE");
  query.SQL().Add("WHERE articulo_=:articulo_");
  query.ParamByName("articulo_").SetAsString(CodigoArticulo());
  query.Open();
  // MAX without GROUP BY returns a row even when the article has no breakdowns; its null then
  // reads as 0 and gives 1. Gaps are not reused: 1, 2 and 5 give 6.
  const int codigo = query.IsEmpty() ? 1 : query.FieldByName("MAXCODIGODESGLOSE").AsInteger() + 1;
  query.Close();
  return codigo;
}

std::string TDesglose::SufijoCaducidad() const {
  // Only the day part counts: a value such as 0.5, a time without a date, adds no suffix.
  if (FValores.GetCount() == 0 || std::trunc(Datos().FechaCad) <= 0) return {};
  return " " + FormatDateTime("dd/mm/yyyy", Datos().FechaCad);
}

std::string TDesglose::GetTextoValores() const {
  std::string texto;
  for (int i = 0; i < FValores.GetCount(); ++i) {
    const TValorPropiedad& valor = FValores.GetItem(i);
    std::string nombre;
    // Names and values are paired by index, so the values must follow the order of the article's
    // properties. An article property with an empty name does not fall back to the value's own
    // property.
    if (FArticulo != nullptr && FArticulo->GetPropiedades().GetCount() > i)
      nombre = FArticulo->GetPropiedades().GetPropiedad(i).Datos().Nombre;
    else if (valor.GetPropiedad() != nullptr)
      nombre = valor.GetPropiedad()->Datos().Nombre;
    if (i > 0) texto += ", ";
    texto += nombre.empty() ? valor.Datos().Descripcion : nombre + ": " + valor.Datos().Descripcion;
  }
  return texto + SufijoCaducidad();
}

std::string TDesglose::GetDescripcion() const {
  std::string texto;
  for (int i = 0; i < FValores.GetCount(); ++i) {
    if (i > 0) texto += ", ";
    texto += FValores.GetItem(i).Datos().Valor;
  }
  return texto + SufijoCaducidad();
}

std::string TDesglose::GetTextoValoresCorto() const {
  std::string texto;
  for (int i = 0; i < FValores.GetCount(); ++i) {
    if (i > 0) texto += ", ";
    texto += FValores.GetItem(i).Datos().Descripcion;
  }
  return texto + SufijoCaducidad();
}
