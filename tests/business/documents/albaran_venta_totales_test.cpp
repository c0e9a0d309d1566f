// The delivery note's totals against the same formulas run under the processor's
// directed rounding modes, and the thread's mode after the computation.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <functional>
#include <stdexcept>
#include <vector>

#include "business/catalogue/articulo.h"
#include "business/catalogue/conjunto_desgloses.h"
#include "business/catalogue/desglose.h"
#include "business/catalogue/iva.h"
#include "business/catalogue/magnitud.h"
#include "business/documents/albaran_venta.h"
#include "business/parties/cliente.h"
#include "tests/business/lines/lineas_almacen_bd_test.h"

using namespace lineas_almacen_test;

namespace {

// Keeps the compiler from folding or reordering the reference arithmetic.
double V(double x) {
  volatile double v = x;
  return v;
}
// Zero selects upward, as a positive quantity does. The mode belongs to the whole thread and stays
// in force until the next fesetround, so it covers all the arithmetic that follows the call.
void Modo(double q) { std::fesetround(q < 0 ? FE_DOWNWARD : FE_UPWARD); }
// Adds a half to the scaled magnitude, truncates, and puts the sign back, so halves move away from
// zero. With n = 2, 12.3456 becomes 1234.56, then 1235.06, then 1235 and finally 12.35. The
// product, sum and division still follow the mode in force.
double Redondeo(double x, int n) {  // Redondear under the current mode
  double p = 1;
  for (int i = 0; i < n; ++i) p = V(p * 10);  // exact, unlike pow in a directed mode
  const double a = std::fabs(x) * p + 0.5;
  const double r = std::trunc(a) / p;
  return x < 0 ? -r : r;
}

// Expected header amounts, compared for exact equality. Referencia zero-initialises it, which is
// what leaves the carriage taxes at 0 for an exempt customer.
struct TEsperado {
  double totalBase, totalIva, totalRecargo, totalIvaTasas, totalRecargoTasas, subtotal, importeDto, recFin, ivaPortes, recPortes, impRetencion,
      totalTasas, total, impMargen, porMargen;
  std::int32_t bultos;
};

// The header formulas over the amounts the lines hold after the computation, in
// the hardware's modes.
TEsperado Referencia(const TAlbaranVenta& a, bool redondear, int nDecimales) {
  // Has to run after CalcularTotales, because the line amounts it adds up are read from the note
  // as the computation left them.
  const auto& d = a.Datos();
  TEsperado e{};
  // Covers a note without lines, where the loop never picks a mode and the header is computed
  // upward.
  std::fesetround(FE_UPWARD);
  double tb = 0, ti = 0, tr = 0, tit = 0, trt = 0, coste = 0, ret = 0, tasas = 0;
  std::int32_t bultos = 0;
  for (int i = 0; i < a.Lineas().GetCount(); ++i) {
    const TLineaAlmacen& l = a.Lineas().GetItem(i);
    bultos += l.Datos().BultosLin;
    const TArticulo& art = l.GetArticulo();
    const TDesglose* des = art.GetDesgloses().GetSeleccionado();
    // The sign of the quantity picks the mode for the box conversion, and the sign of the
    // converted quantity picks it again for this line's sums. The last choice outlives the loop:
    // with lines of -3 and then 2, the first accumulates downward, the second upward, and the
    // header formulas run upward. Line order therefore matters to the last bit.
    Modo(l.Datos().Cantidad);
    double q = V(l.Datos().Cantidad);
    if (art.GetMagnitud()->Datos().PorCajas) q = V(q * V(des != nullptr ? des->Datos().Factor : art.Datos().Factor));
    Modo(q);
    // A breakdown's cost replaces the article's only when it is above zero; otherwise the
    // article's cost applies even with a breakdown selected.
    const double c = des != nullptr && des->Datos().PrecioCoste > 0 ? des->Datos().PrecioCoste : art.Datos().PrecioCoste;
    tb = V(tb + V(l.Datos().ImporteTotal));
    coste = V(coste + V(V(c) * q));
    // Line taxes are rounded to nDecimales before being added, while line totals, retention and
    // fees go in as they are.
    const auto s = [&](double x) { return redondear ? Redondeo(x, nDecimales) : x; };
    ti = V(ti + s(l.Datos().ImporteIva));
    tr = V(tr + s(l.Datos().ImporteRecargo));
    tit = V(tit + s(l.Datos().Comercial->ImpIvaTasas));
    trt = V(trt + s(l.Datos().Comercial->ImpRecargoTasas));
    ret = V(ret + V(l.Datos().Comercial->ImpRetencion));
    tasas = V(tasas + V(l.Datos().Comercial->ImporteTasas));
  }
  // Without packages on the lines, the count already on the note is the expected one; the first
  // case pins it at 4 by hand.
  e.bultos = bultos > 0 ? bultos : d.NumBultos;
  // Retention is added back and fees are taken out so that the discount and financial surcharge
  // work on the goods alone. Both return as separate terms in the final total.
  tb = V(V(tb + ret) - tasas);
  double sub = tb;
  e.importeDto = V(V(sub * V(d.PorDto)) / 100);
  sub = V(sub - e.importeDto);
  e.recFin = V(V(sub * V(d.PorRecFinanciero)) / 100);
  // Applies the header discount to the base and to the line taxes. The taxes on fees, tit and trt,
  // are left undiscounted.
  const auto sinDto = [&](double x) { return V(x - V(V(x * V(d.PorDto)) / 100)); };
  tb = sinDto(tb);
  ti = sinDto(ti);
  tr = sinDto(tr);
  e.impMargen = V(sub - coste);
  // A zero cost gives a margin of 100 and avoids the division. The margin is taken here, before
  // any rounding of sub, so it stays unrounded even when totals are rounded.
  e.porMargen = coste == 0 ? 100 : V(V(V(sub - coste) * 100) / coste);
  if (!a.GetCliente().Datos().ExentoIva) {
    e.ivaPortes = V(V(V(d.Portes) * V(a.GetIvaPortes().Datos().PorIva)) / 100);
    if (a.GetCliente().Datos().ConRecargo || a.GetSerie().Datos().ConRecargo)
      e.recPortes = V(V(V(d.Portes) * V(a.GetIvaPortes().Datos().PorRec)) / 100);
  }
  // Carriage joins after the discount, so it is never discounted, and it enters the base but not
  // the subtotal. With no lines and carriage of 10, the base is 10 and the subtotal 0.
  tb = V(tb + V(d.Portes));
  ti = V(ti + e.ivaPortes);
  tr = V(tr + e.recPortes);
  e.impRetencion = V(ret - V(V(ret * V(d.PorDto)) / 100));
  e.totalTasas = tasas;
  // Header amounts are rounded to a fixed 2 decimals, whatever nDecimales is. The grand total
  // below is added from these rounded parts and is not rounded itself.
  if (redondear) {
    sub = Redondeo(sub, 2);
    tb = Redondeo(tb, 2);
    ti = Redondeo(ti, 2);
    tr = Redondeo(tr, 2);
    e.recFin = Redondeo(e.recFin, 2);
    e.importeDto = Redondeo(e.importeDto, 2);
  }
  e.totalBase = tb;
  e.totalIva = ti;
  e.totalRecargo = tr;
  e.totalIvaTasas = tit;
  e.totalRecargoTasas = trt;
  e.subtotal = sub;
  // The order of the additions is part of the expected value: each step rounds in the current
  // mode, so regrouping the terms could change the last bit and break the exact comparison.
  e.total = V(V(V(V(V(V(tb + ti) + tr) + e.recFin) - e.impRetencion) + e.totalTasas) + tit) + trt;
  // Puts the thread back to nearest so that the caller's checks and the next case do not inherit a
  // directed mode.
  std::fesetround(FE_TONEAREST);
  return e;
}

// preparar fills the note after the common set-up and before the computation; comprobar may be
// null.
struct TCasoTotales {
  const char* nombre;
  std::function<void(TAlbaranVenta&)> preparar;
  std::function<void(const TAlbaranVenta&)> comprobar;  // known figures worked out by hand, where a case has them
};

// Appends a line at the next free index. The local l is moved away, so cases go on editing through
// the reference that Agregar returns.
TLineaAlmacen& Linea(TAlbaranVenta& a, double cantidad, double precio, const std::string& articulo = "SIMPLE") {
  auto l = LineaDe(a, a.Lineas().GetCount(), articulo);
  l->Datos().Cantidad = cantidad;
  l->Datos().Precio = precio;
  return a.Lineas().Agregar(std::move(l));
}

TEST(AlbaranVentaTotales, EveryAmountIsTheFormulaInTheHardwaresDirectedModes) {
  const TCasoTotales casos[] = {
      {"no lines, carriage 10 at 21 %",
       [](TAlbaranVenta& a) {
         a.Datos().Portes = 10;
         a.Datos().NumBultos = 4;
       },
       [](const TAlbaranVenta& a) {
         EXPECT_DOUBLE_EQ(a.Datos().TotalBase, 10);
         EXPECT_NEAR(a.Datos().TotalIva, 2.1, 1e-12);
         EXPECT_EQ(a.Datos().TotalRecargo, 0);
         EXPECT_EQ(a.Datos().Subtotal, 0);
         EXPECT_EQ(a.Datos().PorMargen, 100);
         EXPECT_NEAR(a.Datos().ImporteTotal, 12.1, 1e-12);
         EXPECT_EQ(a.Datos().NumBultos, 4);
       }},
      {"exempt customer with surcharge",
       [](TAlbaranVenta& a) {
         a.Datos().Portes = 10;
         a.GetCliente().Datos().ExentoIva = true;
         a.GetCliente().Datos().ConRecargo = true;
         a.GetSerie().Datos().ConRecargo = true;
       },
       [](const TAlbaranVenta& a) {
         EXPECT_EQ(a.Datos().IvaPortes, 0);
         EXPECT_EQ(a.Datos().RecPortes, 0);
       }},
      {"surcharge by the series",
       [](TAlbaranVenta& a) {
         a.Datos().Portes = 10;
         a.GetSerie().Datos().ConRecargo = true;
       },
       [](const TAlbaranVenta& a) { EXPECT_NEAR(a.Datos().RecPortes, 0.52, 1e-12); }},
      {"surcharge by the customer, negative line",
       [](TAlbaranVenta& a) {
         a.Datos().Portes = 3.3;
         a.GetCliente().Datos().ConRecargo = true;
         Linea(a, -3, 1.15);
         Linea(a, 2, 7.01);
       },
       nullptr},
      {"10 % discount with a fee",
       [](TAlbaranVenta& a) {
         a.Datos().PorDto = 10;
         // The goods come to 10 x 10 = 100, so a 10 % discount of 10 and a subtotal of 90 show
         // that the fee of 0.5 stays out of the discounted amount.
         Linea(a, 10, 10).Datos().Comercial.Cambiar().ImporteTasa = 0.5;
       },
       [](const TAlbaranVenta& a) {
         EXPECT_NEAR(a.Datos().Subtotal, 90, 1e-9);
         EXPECT_NEAR(a.Datos().ImporteDto, 10, 1e-9);
       }},
      {"rounded totals",
       [](TAlbaranVenta& a) {
         a.Opciones().RedondearTotales = true;
         a.Datos().PorDto = 10;
         Linea(a, 1, 123.456).GetArticulo().GetIva()->Datos().PorIva = 1;
       },
       [](const TAlbaranVenta& a) {
         EXPECT_NEAR(a.Datos().ImporteDto, 12.35, 1e-12);  // 12.3456, rounded upward to cents
         EXPECT_NEAR(a.Datos().TotalIva, 1.11, 1e-12);  // 1.23456 entered as 1.23, less 10 %
       }},
      {"boxes without a breakdown",
       [](TAlbaranVenta& a) {
         // Subtotal less margin gives back the cost: 3 boxes x 12 units x 0.5 = 18.
         TLineaAlmacen& l = Linea(a, 3, 1);
         l.GetArticulo().GetMagnitud()->Datos().PorCajas = true;
         l.GetArticulo().Datos().Factor = 12;
         l.GetArticulo().Datos().PrecioCoste = 0.5;
       },
       [](const TAlbaranVenta& a) { EXPECT_NEAR(a.Datos().Subtotal - a.Datos().ImpMargen, 18, 1e-9); }},
      {"boxes with a breakdown",
       [](TAlbaranVenta& a) {
         TLineaAlmacen& l = Linea(a, 3, 1, "CAMISA");
         l.GetArticulo().GetMagnitud()->Datos().PorCajas = true;
         l.GetArticulo().Datos().Factor = 12;
         l.GetArticulo().Datos().PrecioCoste = 0.5;
         // The breakdown's factor of 6 takes the place of the article's 12, so the cost is 3 x 6 x
         // 0.5 = 9.
         DesgloseCamisa(l, 1, "ROJO", "S").Datos().Factor = 6;
       },
       [](const TAlbaranVenta& a) { EXPECT_NEAR(a.Datos().Subtotal - a.Datos().ImpMargen, 9, 1e-9); }},
      {"packages",
       [](TAlbaranVenta& a) {
         a.Datos().NumBultos = 9;
         Linea(a, 1, 1).Datos().BultosLin = 2;
         Linea(a, 1, 1).Datos().BultosLin = 3;
       },
       [](const TAlbaranVenta& a) { EXPECT_EQ(a.Datos().NumBultos, 5); }},
  };
  for (const TCasoTotales& c : casos) {
    SCOPED_TRACE(c.nombre);
    TAlbaranVenta a;
    a.GetSerie().Datos().Serie = 1;
    a.GetIvaPortes().Datos().PorIva = 21;
    a.GetIvaPortes().Datos().PorRec = 5.2;
    a.Datos().TotalBase = 999;  // what was there takes no part
    c.preparar(a);
    TIBQuery sinBase;  // the computation reads nothing
    a.CalcularTotales(sinBase);
    // Checked before Referencia runs, since that function resets the mode itself and would hide
    // one left behind by the computation.
    EXPECT_EQ(std::fegetround(), FE_TONEAREST);
    const TEsperado e = Referencia(a, a.Opciones().RedondearTotales, a.Opciones().NDecimales);
    const auto& d = a.Datos();
    // Exact equality is intended: a result computed in the wrong rounding mode may differ only in
    // the last bit, which a tolerance would let through.
    EXPECT_EQ(d.TotalBase, e.totalBase);
    EXPECT_EQ(d.TotalIva, e.totalIva);
    EXPECT_EQ(d.TotalRecargo, e.totalRecargo);
    EXPECT_EQ(d.TotalIvaTasas, e.totalIvaTasas);
    EXPECT_EQ(d.TotalRecargoTasas, e.totalRecargoTasas);
    EXPECT_EQ(d.Subtotal, e.subtotal);
    EXPECT_EQ(d.ImporteDto, e.importeDto);
    EXPECT_EQ(d.ImporteRecFinanciero, e.recFin);
    EXPECT_EQ(d.IvaPortes, e.ivaPortes);
    EXPECT_EQ(d.RecPortes, e.recPortes);
    EXPECT_EQ(d.ImpRetencion, e.impRetencion);
    EXPECT_EQ(d.TotalTasas, e.totalTasas);
    EXPECT_EQ(d.ImporteTotal, e.total);
    EXPECT_EQ(d.ImpMargen, e.impMargen);
    EXPECT_EQ(d.PorMargen, e.porMargen);
    EXPECT_EQ(d.NumBultos, e.bultos);
    if (c.comprobar) c.comprobar(a);
  }
}

TEST(AlbaranVentaTotales, AComputationThatThrowsLeavesTheThreadAtRoundToNearest) {
  TAlbaranVenta a;
  TLineaAlmacen& l = Linea(a, 2, 5, "CAMISA");
  // A malformed stock formula is what makes the computation throw.
  l.GetArticulo().Datos().FormulaStock = "p1 *+ (";
  DesgloseCamisa(l, 1, "ROJO", "S");
  int antes = 0;
  // Counts the calls to the handler; the single call expected below shows that the computation had
  // got as far as notifying before it failed.
  a.SetOnCalcularTotales([&](TDocumento*) { ++antes; });
  TIBQuery sinBase;
  EXPECT_ANY_THROW(a.CalcularTotales(sinBase));
  EXPECT_EQ(std::fegetround(), FE_TONEAREST);
  EXPECT_EQ(antes, 1);
}

}  // namespace
