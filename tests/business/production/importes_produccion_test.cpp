// The amounts of the production and workshop lines and of a repair job's totals,
// computed in memory. Compiled with -frounding-math: the references of the upward
// cases run the same formulas with plain operators under the hardware's upward
// mode, which only this test sets and resets.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "business/catalogue/calc_express.h"
#include "business/catalogue/magnitud.h"
#include "business/production/linea_formula.h"
#include "business/production/linea_mano_obra.h"
#include "business/production/linea_maquinaria.h"
#include "business/production/linea_materia_prima.h"
#include "business/production/linea_otros.h"
#include "business/production/linea_producto_terminado.h"
#include "tests/business/production/produccion_test.h"

using namespace produccion_test;

namespace {

// Runs `f` with the hardware rounding upward, and back to nearest after it.
template <class F>
void AlzaHardware(F f) {
  // The rounding mode belongs to the whole thread, so `f` should only compute: the tests fill
  // their references inside it and leave the code under test and the expectations outside. The
  // reset is a plain statement after the call, so `f` has to return normally for the thread to get
  // back to nearest.
  std::fesetround(FE_UPWARD);
  f();
  std::fesetround(FE_TONEAREST);
}

// --- Cost lines ------------------------------------------------------------------------------

using TFabricaCoste = std::function<std::unique_ptr<TLineaCoste>()>;
// Each entry pairs the label used in failure messages with a factory, because the same cases run
// on three concrete classes through their common base. A factory rather than an instance gives
// each case a fresh line, with nothing left from the previous one.
const std::vector<std::pair<const char*, TFabricaCoste>> kCostes = {
    {"mano de obra", [] { return std::make_unique<TLineaManoObra>(); }},
    {"maquinaria", [] { return std::make_unique<TLineaMaquinaria>(); }},
    {"otros", [] { return std::make_unique<TLineaOtros>(); }},
};

// A case names only what it changes. The defaults give a cost of 2 x 10 = 20 and a sale base of 2
// x 30 = 60, for a job whose customer pays VAT but no surcharge, so an expected row can be checked
// by hand from those figures.
struct TCasoCoste {
  const char* nombre;
  bool trabajo = true;  // a job's line; else a process's
  bool exento = false, recargoCliente = false, recargoSerie = false;
  double cantidad = 2, costeUd = 10, ventaUd = 30, porDto = 0;
  // Expected: COSTETOTAL, BASE, IVA, IMPORTEIVA, RECARGO, IMPORTERECARGO, VENTATOTAL.
  std::array<double, 7> espera{};
};

// A process line keeps its sale fields (99).
const TCasoCoste kCasosCoste[] = {
    {.nombre = "a process line changes COSTETOTAL only", .trabajo = false, .espera = {20, 99, 99, 99, 99, 99, 99}},
    {.nombre = "a VAT-exempt customer", .exento = true, .recargoCliente = true, .espera = {20, 60, 0, 0, 0, 0, 60}},
    {.nombre = "surcharge from the customer", .recargoCliente = true, .espera = {20, 60, 21, 12.6, 5.2, 3.12, 75.72}},
    {.nombre = "surcharge from the series", .recargoSerie = true, .espera = {20, 60, 21, 12.6, 5.2, 3.12, 75.72}},
    {.nombre = "no surcharge: RECARGO forced to 0", .espera = {20, 60, 21, 12.6, 0, 0, 72.6}},
    {.nombre = "PORDTO 100", .recargoCliente = true, .porDto = 100, .espera = {20, 0, 21, 0, 5.2, 0, 0}},
    {.nombre = "a negative quantity", .cantidad = -2, .espera = {-20, -60, 21, -12.6, 0, 0, -72.6}},
    {.nombre = "a discount", .porDto = 10, .espera = {20, 54, 21, 11.34, 0, 0, 65.34}},
};

// The order of this array is a contract with `espera` and `kCampos`: the tests compare by index,
// so a field moved here must move in both. COSTETOTAL comes from the manufacturing part of the
// line and the other six from its own data.
std::array<double, 7> Importes(const TLineaCoste& l) {
  const TDatosLineaCoste& d = l.Datos();
  return {l.Fabricacion().CosteTotal, d.Base, d.Iva, d.ImporteIva, d.Recargo, d.ImporteRecargo, d.VentaTotal};
}

// A cost line of `fabrica` for the case, its VAT type 21 % with 5.2 % surcharge.
std::unique_ptr<TLineaCoste> LineaCoste(const TFabricaCoste& fabrica, TDuenos& duenos, const TCasoCoste& c) {
  // The line receives a pointer to the job or the process inside `duenos`, so the caller must keep
  // `duenos` alive for as long as it uses the line. The flags of the customer and the series are
  // also set there, not on the line, and count only once the line has that owner.
  auto l = fabrica();
  duenos.Cliente().ExentoIva = c.exento;
  duenos.Cliente().ConRecargo = c.recargoCliente;
  duenos.Serie().ConRecargo = c.recargoSerie;
  // Just one owner is set, and which one decides the outcome: with a job the line computes its
  // sale side, with a process it computes COSTETOTAL alone.
  if (c.trabajo)
    l->SetTrabajo(&duenos.trabajo);
  else
    l->SetProceso(&duenos.proceso);
  l->GetIva().Datos() = {3, 21, 5.2};
  TDatosLineaCoste& d = l->Datos();
  d.Cantidad = c.cantidad;
  d.VentaUd = c.ventaUd;
  d.PorDto = c.porDto;
  // 99 is a marker that no expected amount of a job's line equals. On a process line it must
  // survive the computation; on a job's line a 99 left over shows a field that was not written,
  // such as a RECARGO that should have been forced to 0.
  d.Base = d.Iva = d.ImporteIva = d.Recargo = d.ImporteRecargo = d.VentaTotal = 99;
  l->Fabricacion().CosteUd = c.costeUd;
  return l;
}

// For the customer surcharge case: the base is 2 x 30 = 60, the VAT 60 x 21 / 100 = 12.6, the
// surcharge 60 x 5.2 / 100 = 3.12 and the sale total 60 + 12.6 + 3.12 = 75.72. With a 10 %
// discount the base drops to 54 before the VAT, 11.34, is taken.
TEST(ImportesProduccion, CostLineAmounts) {
  static const char* kCampos[] = {"COSTETOTAL", "BASE", "IVA", "IMPORTEIVA", "RECARGO", "IMPORTERECARGO", "VENTATOTAL"};
  for (const auto& [tipo, fabrica] : kCostes)
    for (const TCasoCoste& c : kCasosCoste) {
      // Fresh owners for each case keep one case's exemption or surcharge flags out of the next.
      // They are declared before the line so that they are destroyed after it, since the line
      // points into them.
      TDuenos duenos;
      auto l = LineaCoste(fabrica, duenos, c);
      l->CalcularImportes();
      const auto obtenidos = Importes(*l);
      for (std::size_t i = 0; i < obtenidos.size(); ++i)
        EXPECT_NEAR(obtenidos[i], c.espera[i], 1e-9) << tipo << ": " << c.nombre << ", " << kCampos[i];
    }
}

// Here the amounts are compared bit for bit, not within a tolerance, because the two rounding
// directions differ only in the last binary digits. The reference must therefore do the same
// operations in the same order as the lines do.
TEST(ImportesProduccion, UpwardCostLineIsTheHardwaresUpwardArithmetic) {
  const TCasoCoste c{.nombre = "upward", .recargoCliente = true, .cantidad = 3, .costeUd = 0.1, .ventaUd = 10.01,
                     .porDto = 7};
  std::array<double, 7> referencia{};
  AlzaHardware([&] {
    // Reading the inputs through volatile variables forces the arithmetic to happen at run time,
    // while the upward mode is on. Constants could otherwise be folded beforehand with the default
    // rounding, and the reference would show nothing.
    volatile double cantidad = c.cantidad, costeUd = c.costeUd, ventaUd = c.ventaUd, porDto = c.porDto;
    double base = ventaUd * cantidad;
    // The grouping matters: the base is multiplied by the discount, then divided by 100, then
    // subtracted. A form equal on paper, such as multiplying by 0.93, rounds at other points and
    // could differ in the last bit.
    base = base - base * porDto / 100;
    const double iva = base * 21 / 100, recargo = base * 5.2 / 100;
    referencia = {cantidad * costeUd, base, 21, iva, 5.2, recargo, base + iva + recargo};
  });
  for (const auto& [tipo, fabrica] : kCostes) {
    TDuenos duenos;
    auto l = LineaCoste(fabrica, duenos, c);
    l->CalcularImportes(RoundingDirection::Upward);
    // The upward direction must not outlive the call. If it did, later code on this thread, the
    // nearest computation below included, would round upward without asking for it.
    EXPECT_EQ(std::fegetround(), FE_TONEAREST) << tipo;
    EXPECT_EQ(Importes(*l), referencia) << tipo;
    auto cercano = LineaCoste(fabrica, duenos, c);
    cercano->CalcularImportes();
    // A guard on the case itself: if both directions gave the same seven amounts, the equality
    // above would pass even for a line that ignored its direction argument.
    EXPECT_NE(Importes(*cercano), referencia) << tipo << ": the case shows the direction";
  }
}

// --- Stock lines ------------------------------------------------------------------------------

enum class TTipoStock { MateriaProceso, MateriaTrabajo, Producto, Formula, FormulaProducto };
// `Ninguno` adds no breakdown to the article, `Fijo` adds one with a fixed value and `Libre` one
// whose value is marked as free. The difference decides whose box factor applies: 6 from the fixed
// breakdown, 12 from the article in the other two cases.
enum class TDesgloseCaso { Ninguno, Fijo, Libre };

// The defaults multiply to 2 x 10 = 20, and each factor shows in the result: the breakdown's 6
// gives 120, the article's 12 gives 240, and the formula p1*2 with the value 1.5 gives a factor of
// 3 and so 60. `espera` is keyed by column name and lists only the fields the case is about.
struct TCasoStock {
  const char* nombre;
  TTipoStock tipo = TTipoStock::MateriaProceso;
  double cantidad = 2, precio = 10;
  bool porCajas = false;
  TDesgloseCaso desglose = TDesgloseCaso::Ninguno;
  double factorCompraDesglose = 6;
  std::string formula{}, valor = "1";  // the article's stock formula and the breakdown's value
  // A repair job's raw material.
  double precioVenta = 50, dto = 10;
  bool tasas = false, rectificativa = false;
  double importeTasa = 0;
  bool exento = false, recargoCliente = false;
  double ivaTasas = 0, recargoTasas = 0;
  // Finished products and formula products: the owner's cost and the share.
  double costeDueno = 100, imputacion = 50;
  std::map<std::string, double> espera{};
};

// Every raw material of a job below has IMPORTETASAS 4 and, before the
// computation, IMPIVA_TASAS 7 and IMPRECARGO_TASAS 3.
const TCasoStock kCasosStock[] = {
    {.nombre = "box factor of a breakdown of fixed values", .porCajas = true, .desglose = TDesgloseCaso::Fijo,
     .espera = {{"IMPORTETOTAL", 120}, {"COSTETOTAL", 120}}},
    {.nombre = "box factor of the article, the breakdown's values free", .porCajas = true,
     .desglose = TDesgloseCaso::Libre, .espera = {{"IMPORTETOTAL", 240}, {"COSTETOTAL", 240}}},
    {.nombre = "box factor of the article without breakdown", .porCajas = true,
     .espera = {{"IMPORTETOTAL", 240}, {"COSTETOTAL", 240}}},
    {.nombre = "no box factor unless the unit counts boxes", .desglose = TDesgloseCaso::Fijo,
     .espera = {{"IMPORTETOTAL", 20}}},
    {.nombre = "a stock-formula factor", .desglose = TDesgloseCaso::Fijo, .formula = "p1*2", .valor = "1.5",
     .espera = {{"IMPORTETOTAL", 60}, {"COSTETOTAL", 60}}},
    {.nombre = "a formula line never takes the box factor", .tipo = TTipoStock::Formula, .porCajas = true,
     .desglose = TDesgloseCaso::Fijo, .formula = "p1*2", .valor = "1.5",
     .espera = {{"IMPORTETOTAL", 60}, {"COSTETOTAL", 60}, {"PRECIOCOSTE", 0}}},
    {.nombre = "a process's raw material has no sale side", .espera = {{"BASE", 99}, {"TOTALVENTA", 99}}},
    {.nombre = "repair: series without fees clears the fees' taxes", .tipo = TTipoStock::MateriaTrabajo,
     .importeTasa = 2,
     .espera = {{"BASE", 90}, {"IMPORTEIVA", 18.9}, {"RECARGO", 0}, {"IMPORTERECARGO", 0}, {"TOTALVENTA", 108.9},
                {"IMPIVA_TASAS", 0}, {"IMPRECARGO_TASAS", 0}}},
    {.nombre = "repair: series with fees and a fee keeps them", .tipo = TTipoStock::MateriaTrabajo, .tasas = true,
     .importeTasa = 2, .recargoCliente = true,
     .espera = {{"IMPIVA_TASAS", 7}, {"IMPRECARGO_TASAS", 3}}},
    {.nombre = "repair: corrective series and a fee keeps them", .tipo = TTipoStock::MateriaTrabajo,
     .rectificativa = true, .importeTasa = 2, .recargoCliente = true,
     .espera = {{"IMPIVA_TASAS", 7}, {"IMPRECARGO_TASAS", 3}}},
    {.nombre = "repair: series with fees but no fee clears them", .tipo = TTipoStock::MateriaTrabajo, .tasas = true,
     .recargoCliente = true, .espera = {{"IMPIVA_TASAS", 0}, {"IMPRECARGO_TASAS", 0}}},
    {.nombre = "repair: the fee's VAT from IVA_TASAS", .tipo = TTipoStock::MateriaTrabajo, .tasas = true,
     .importeTasa = 2, .ivaTasas = 10, .espera = {{"IMPIVA_TASAS", 0.4}, {"IVA_TASAS", 10}}},
    {.nombre = "repair: a VAT-exempt customer", .tipo = TTipoStock::MateriaTrabajo, .tasas = true, .importeTasa = 2,
     .exento = true, .recargoCliente = true, .ivaTasas = 10, .recargoTasas = 2,
     .espera = {{"BASE", 90}, {"IVA", 0}, {"IMPORTEIVA", 0}, {"RECARGO", 0}, {"IMPORTERECARGO", 0}, {"IVA_TASAS", 0},
                {"RECARGO_TASAS", 0}, {"TOTALVENTA", 90}}},
    {.nombre = "repair: surcharge with RECARGO_TASAS 0 keeps IMPRECARGO_TASAS", .tipo = TTipoStock::MateriaTrabajo,
     .tasas = true, .importeTasa = 2, .recargoCliente = true,
     .espera = {{"RECARGO", 5.2}, {"IMPORTERECARGO", 4.68}, {"TOTALVENTA", 113.58}, {"IMPRECARGO_TASAS", 3}}},
    {.nombre = "repair: surcharge with RECARGO_TASAS above 0 at the line's rate", .tipo = TTipoStock::MateriaTrabajo,
     .tasas = true, .importeTasa = 2, .recargoCliente = true, .recargoTasas = 1,
     .espera = {{"IMPRECARGO_TASAS", 0.208}, {"RECARGO_TASAS", 1}}},
    {.nombre = "repair: no surcharge clears the fee's", .tipo = TTipoStock::MateriaTrabajo, .tasas = true,
     .importeTasa = 2, .recargoTasas = 1,
     .espera = {{"RECARGO", 0}, {"RECARGO_TASAS", 0}, {"IMPRECARGO_TASAS", 0}, {"TOTALVENTA", 108.9}}},
    {.nombre = "repair: the sale base takes the stock factor", .tipo = TTipoStock::MateriaTrabajo,
     .desglose = TDesgloseCaso::Fijo, .formula = "p1*2", .valor = "1.5", .dto = 0,
     .espera = {{"BASE", 300}, {"IMPORTETOTAL", 60}}},
    {.nombre = "finished product: report cost 100, share 50, quantity 10", .tipo = TTipoStock::Producto,
     .cantidad = 10, .espera = {{"COSTEUD", 5}, {"IMPORTETOTAL", 100}}},
    {.nombre = "finished product: report cost 0", .tipo = TTipoStock::Producto, .cantidad = 10, .costeDueno = 0,
     .espera = {{"COSTEUD", 0}}},
    {.nombre = "finished product: quantity 0", .tipo = TTipoStock::Producto, .cantidad = 0,
     .espera = {{"COSTEUD", 0}, {"IMPORTETOTAL", 0}}},
    {.nombre = "formula product: formula cost 100, share 50, quantity 10", .tipo = TTipoStock::FormulaProducto,
     .cantidad = 10, .espera = {{"PRECIOCOSTE", 5}, {"IMPORTETOTAL", 100}}},
    {.nombre = "formula product: quantity 0", .tipo = TTipoStock::FormulaProducto, .cantidad = 0,
     .espera = {{"PRECIOCOSTE", 0}}},
};

// One stock line of the case with its owners.
struct TMontajeStock {
  // Only one of the three line pointers is filled, according to the type of the case, and the rest
  // of the struct tells the type by which one is not null. `duenos` comes first so that it is
  // destroyed last, after the lines that point to its members.
  TDuenos duenos;
  std::unique_ptr<TLineaMateriaPrima> materia;
  std::unique_ptr<TLineaProductoTerminado> producto;
  std::unique_ptr<TLineaFormula> formula;

  explicit TMontajeStock(const TCasoStock& c) {
    // The same cost goes to the report and to the formula. A finished product takes it from the
    // report and a formula product from the formula, so one `costeDueno` serves both: 100 at a
    // share of 50 % over 10 units gives 5 per unit.
    duenos.parte.Datos().CosteTotal = c.costeDueno;
    duenos.formula.Datos().CosteTotal = c.costeDueno;
    duenos.Cliente().ExentoIva = c.exento;
    duenos.Cliente().ConRecargo = c.recargoCliente;
    duenos.Serie().Tasas = c.tasas;
    duenos.Serie().Rectificativa = c.rectificativa;
    TLineaVenta* venta = nullptr;
    switch (c.tipo) {
      case TTipoStock::MateriaProceso:
      case TTipoStock::MateriaTrabajo: {
        materia = std::make_unique<TLineaMateriaPrima>();
        TDatosMateriaPrima& d = materia->Datos();
        // A repair's raw material gets a job as well as the report, a process's only the report.
        // Without the job the line has no sale side, which is why the process case expects BASE
        // and TOTALVENTA to stay at 99.
        if (c.tipo == TTipoStock::MateriaTrabajo) materia->SetTrabajo(&duenos.trabajo);
        materia->SetParte(&duenos.parte);
        d.PrecioVenta = c.precioVenta;
        d.Dto = c.dto;
        d.Comercial.Cambiar().ImporteTasas = 4;
        d.Comercial.Cambiar().ImporteTasa = c.importeTasa;
        d.Comercial.Cambiar().IvaTasas = c.ivaTasas;
        d.Comercial.Cambiar().RecargoTasas = c.recargoTasas;
        // 7 and 3 can't come out of the computation, since on fees of 4 the cases yield 0.4 at 10
        // % and 0.208 at 5.2 %. After it, 7 or 3 thus means the stored tax was kept, 0 that it was
        // cleared, and another figure that it was computed again.
        d.Comercial.Cambiar().ImpIvaTasas = 7;
        d.Comercial.Cambiar().ImpRecargoTasas = 3;
        d.Base = d.TotalVenta = 99;
        // `venta` views whichever line was built through the common base, so the article, quantity
        // and price are set once below for all the types.
        venta = materia.get();
        break;
      }
      case TTipoStock::Producto:
        producto = std::make_unique<TLineaProductoTerminado>();
        producto->SetParte(&duenos.parte);
        producto->Datos().ImputacionCoste = c.imputacion;
        venta = producto.get();
        break;
      case TTipoStock::Formula:
      case TTipoStock::FormulaProducto:
        formula = std::make_unique<TLineaFormula>();
        // The owner separates the two formula cases: a line under a formula takes its unit cost
        // from it, while one under a process is expected to end with PRECIOCOSTE 0 even though it
        // carries the same share of 50.
        if (c.tipo == TTipoStock::FormulaProducto)
          formula->SetFormula(&duenos.formula);
        else
          formula->SetProceso(&duenos.proceso);
        formula->Datos().ImputacionCoste = c.imputacion;
        venta = formula.get();
        break;
    }
    TArticulo& a = venta->GetArticulo();
    Articulo(a);
    a.GetMagnitud()->Datos().PorCajas = c.porCajas;
    // 12 differs on purpose from the breakdown's default of 6, so that the total tells which of
    // the two box factors was used. It has no effect while `porCajas` is false: such a case stays
    // at 20.
    a.Datos().FactorCompra = 12;
    a.Datos().FormulaStock = c.formula;
    if (c.desglose != TDesgloseCaso::Ninguno)
      Desglose(a, 1, {{"LARGO", "L1", c.valor, c.desglose == TDesgloseCaso::Libre}}).Datos().FactorCompra =
          c.factorCompraDesglose;
    venta->Datos().Cantidad = c.cantidad;
    venta->Datos().Precio = c.precio;
  }

  // One branch runs for each case. A formula line takes no direction here, so `direccion` has no
  // effect on it and an upward case has to use one of the other types.
  void Calcular(RoundingDirection direccion = RoundingDirection::Nearest) {
    if (materia) materia->CalcularImportes(direccion);
    if (producto) producto->CalcularImportes(direccion);
    if (formula) formula->CalcularImportes();
  }

  std::map<std::string, double> Campos() const {
    if (formula) {
      const TDatosLineaFormula& d = formula->Datos();
      return {{"IMPORTETOTAL", d.ImporteTotal}, {"COSTETOTAL", d.CosteTotal}, {"PRECIOCOSTE", d.PrecioCoste}};
    }
    // The cast gives both arms of the conditional one common type; two different derived classes
    // would not compile without it. `producto` is dereferenced unchecked, which holds because the
    // constructor fills one pointer and the formula case has already returned.
    const TLineaProducto& l = materia ? static_cast<const TLineaProducto&>(*materia) : *producto;
    const TDatosLineaAlmacen& d = l.Datos();
    std::map<std::string, double> campos = {
        {"IMPORTETOTAL", d.ImporteTotal}, {"COSTETOTAL", l.Fabricacion().CosteTotal},
        {"COSTEUD", l.Fabricacion().CosteUd}, {"IVA", d.Iva}, {"IMPORTEIVA", d.ImporteIva},
        {"RECARGO", d.Recargo}, {"IMPORTERECARGO", d.ImporteRecargo}, {"IVA_TASAS", d.Comercial->IvaTasas},
        {"IMPIVA_TASAS", d.Comercial->ImpIvaTasas}, {"RECARGO_TASAS", d.Comercial->RecargoTasas}, {"IMPRECARGO_TASAS", d.Comercial->ImpRecargoTasas},
        {"BASE", d.Base}};
    // TOTALVENTA is added only for a raw material. A case of another type that expected it would
    // stop at the ASSERT on the field's presence and not compare against a made-up 0.
    if (materia) campos["TOTALVENTA"] = materia->Datos().TotalVenta;
    return campos;
  }
};

TEST(ImportesProduccion, StockLineAmounts) {
  for (const TCasoStock& c : kCasosStock) {
    TMontajeStock m(c);
    m.Calcular();
    const auto campos = m.Campos();
    for (const auto& [campo, valor] : c.espera) {
      // This catches a misspelt column name, or one the type does not have, with a readable
      // message before `at` would throw.
      ASSERT_TRUE(campos.count(campo)) << c.nombre << ": " << campo;
      EXPECT_NEAR(campos.at(campo), valor, 1e-9) << c.nombre << ", " << campo;
    }
    // Looks at the fields the case does not name too. It matters most for the cases with quantity
    // 0, where the unit cost is a division by the quantity: 50 / 0 would give infinity, while the
    // expected unit cost is 0.
    for (const auto& [campo, valor] : campos)
      EXPECT_TRUE(std::isfinite(valor)) << c.nombre << ", " << campo << " is stored and sent";
  }
}

// All the inputs that can be inexact in binary are so here, such as 0.7, 1.1 and 10.01, which
// gives the rounding direction something to act on at each step.
TEST(ImportesProduccion, UpwardRawMaterialIsTheHardwaresUpwardArithmetic) {
  const TCasoStock c{.nombre = "upward", .tipo = TTipoStock::MateriaTrabajo, .cantidad = 3, .precio = 0.7,
                     .desglose = TDesgloseCaso::Fijo, .formula = "p1", .valor = "1.1", .precioVenta = 10.01, .dto = 7,
                     .tasas = true, .importeTasa = 1, .recargoCliente = true, .ivaTasas = 21, .recargoTasas = 1};
  const double factor = 1.1;  // the stock formula, computed to nearest as the catalogue does
  std::map<std::string, double> referencia;
  AlzaHardware([&] {
    volatile double cantidad = c.cantidad, precio = c.precio, precioVenta = c.precioVenta, dto = c.dto, tasas = 4;
    // The factors are multiplied from left to right as the line does it; the 1 is exact under
    // every mode and changes nothing. The sale base below uses another order, price, factor and
    // then quantity, and the two must not be harmonised, because the comparison is exact.
    const double total = factor * 1 * cantidad * precio;
    double base = precioVenta * factor * cantidad;
    base = base - base * dto / 100;
    const double iva = base * 21 / 100, recargo = base * 5.2 / 100;
    // The fee taxes start from the fees of 4, not from the sale base. Their surcharge uses the
    // line's 5.2 %, although `recargoTasas` is 1: a value above 0 only switches that amount on,
    // giving about 0.208.
    referencia = {{"IMPORTETOTAL", total}, {"COSTETOTAL", total}, {"BASE", base}, {"IMPORTEIVA", iva},
                  {"IMPORTERECARGO", recargo}, {"IMPIVA_TASAS", tasas * 21 / 100},
                  {"IMPRECARGO_TASAS", tasas * 5.2 / 100}, {"TOTALVENTA", base + iva + recargo}};
  });
  TMontajeStock m(c);
  m.Calcular(RoundingDirection::Upward);
  EXPECT_EQ(std::fegetround(), FE_TONEAREST);
  const auto campos = m.Campos();
  for (const auto& [campo, valor] : referencia) EXPECT_EQ(campos.at(campo), valor) << campo;
  // A second, independent line computed to nearest shows that the chosen figures tell the
  // directions apart; one differing total is enough for that.
  TMontajeStock cercano(c);
  cercano.Calcular();
  EXPECT_NE(cercano.Campos().at("TOTALVENTA"), referencia.at("TOTALVENTA")) << "the case shows the direction";
}

// --- A job's totals ------------------------------------------------------------------------------

// A machine and a labour line whose sale and cost are `importe` each (no VAT).
void DosLineas(TTrabajoReparacion& t, double importe) {
  // The element type is spelled out because the two calls return references to different classes,
  // which only share the base `TLineaCoste`. The lines belong to the job, so the pointers are good
  // for this loop and need no release.
  for (TLineaCoste* l : std::initializer_list<TLineaCoste*>{&t.NuevaLineaMaquinaria(), &t.NuevaLineaManoObra()}) {
    l->GetIva().Datos() = {0, 0, 0};
    l->Datos().Cantidad = 1;
    l->Datos().VentaUd = importe;
    l->Fabricacion().CosteUd = importe;
  }
}

TEST(ImportesProduccion, JobTotalsRoundEachSubtotalAndTheCostOnce) {
  TDuenos sinLineas;
  // The totals start at 5 so that the zeros expected afterwards prove that a job without lines
  // resets them and does not simply leave them as they were.
  sinLineas.trabajo.Datos().CosteTotal = sinLineas.trabajo.Datos().VentaTotal = 5;
  EXPECT_EQ(sinLineas.trabajo.CalcularTotales(), 0);
  const TDatosTrabajoReparacion& v = sinLineas.trabajo.Datos();
  for (double total : {v.CosteTotal, v.VentaTotal, v.BaseTotal, v.VentaMaquinaria, v.BaseOtros, v.CosteManoObra})
    EXPECT_EQ(total, 0);

  // The examples: 10.004 twice sells for 10.00 + 10.00 and costs 20.008 rounded once.
  TDuenos d;
  DosLineas(d.trabajo, 10.004);
  // The return value is the cost before rounding, 20.008, whereas the stored CosteTotal is 20.01.
  // Rounding each line's cost first would give 10.00 + 10.00 = 20.00, so the two results together
  // fix where the rounding happens.
  EXPECT_NEAR(d.trabajo.CalcularTotales(), 20.008, 1e-12);
  const TDatosTrabajoReparacion& t = d.trabajo.Datos();
  EXPECT_DOUBLE_EQ(t.CosteTotal, 20.01);
  EXPECT_DOUBLE_EQ(t.VentaTotal, 20.00);
  EXPECT_DOUBLE_EQ(t.BaseTotal, 20.00);
  EXPECT_DOUBLE_EQ(t.VentaMaquinaria, 10.004) << "the subtotals stay unrounded";
  EXPECT_DOUBLE_EQ(t.CosteManoObra, 10.004);

  // Away from zero below zero too.
  TDuenos n;
  // Each sale of -10.006 rounds to -10.01 and the two add up to -20.02, while the cost is added
  // first, -20.012, and rounds to -20.01. Rounding halves or remainders toward zero would give
  // -20.00 for the sale.
  DosLineas(n.trabajo, -10.006);
  n.trabajo.CalcularTotales();
  EXPECT_DOUBLE_EQ(n.trabajo.Datos().VentaTotal, -20.02);
  EXPECT_DOUBLE_EQ(n.trabajo.Datos().CosteTotal, -20.01);
}

TEST(ImportesProduccion, UpwardJobTotalsAreTheHardwaresUpwardArithmetic) {
  const double importe = 10.017;
  TDuenos d;
  DosLineas(d.trabajo, importe);
  TLineaOtros& otros = d.trabajo.NuevaLineaOtros();
  otros.Datos().Cantidad = 3;
  otros.GetIva().Datos() = {3, 21, 5.2};
  otros.Datos().VentaUd = 0.3;
  otros.Fabricacion().CosteUd = 0.1;
  d.Cliente().ConRecargo = true;

  double coste = 0, venta = 0, base = 0;
  AlzaHardware([&] {
    // Rounds to cents with halves away from zero: 10.017 / 0.01 is about 1001.7, plus 0.5 is
    // 1002.2, cut to 1002 and back to 10.02. It works in long double, and its own divisions and
    // products also follow the upward mode, because it is called inside the upward block.
    const auto r2 = [](long double x) {
      return static_cast<double>(std::trunc(x >= 0 ? x / 0.01L + 0.5L : x / 0.01L - 0.5L) * 0.01L);
    };
    volatile double uno = importe, tres = 3, ventaOtros = 0.3, costeOtros = 0.1;
    const double baseOtros = ventaOtros * tres;
    const double totalOtros = baseOtros + baseOtros * 21 / 100 + baseOtros * 5.2 / 100;
    const double sumaCoste = uno + uno + tres * costeOtros;
    coste = r2(sumaCoste);
    // The subtotals are rounded one by one, added in long double and narrowed once at the end. In
    // figures: 10.02 + 10.02 + 1.14 = 21.18 for the sale, where 1.14 is 0.9 plus its taxes, and
    // 10.02 + 10.02 + 0.90 = 20.94 for the base.
    venta = static_cast<double>(static_cast<long double>(r2(uno)) + r2(uno) + r2(totalOtros));
    base = static_cast<double>(static_cast<long double>(r2(uno)) + r2(uno) + r2(baseOtros));
  });
  d.trabajo.CalcularTotales(RoundingDirection::Upward);
  EXPECT_EQ(std::fegetround(), FE_TONEAREST);
  EXPECT_EQ(d.trabajo.Datos().CosteTotal, coste);
  EXPECT_EQ(d.trabajo.Datos().VentaTotal, venta);
  EXPECT_EQ(d.trabajo.Datos().BaseTotal, base);
}

TEST(ImportesProduccion, AnUpwardTotalThatThrowsHalfWayLeavesTheThreadToNearest) {
  TDuenos d;
  DosLineas(d.trabajo, 1);
  TLineaMateriaPrima& l = d.trabajo.NuevaLineaMateriaPrima();
  Articulo(l.GetArticulo());
  // The open parenthesis makes the formula impossible to evaluate, so the exception leaves from
  // inside the upward computation. The direction must then be restored while the stack unwinds,
  // because no statement after the failing call would run.
  l.GetArticulo().Datos().FormulaStock = "p1*(";
  Desglose(l.GetArticulo(), 1, {{"LARGO", "L1", "2"}});
  EXPECT_THROW(d.trabajo.CalcularTotales(RoundingDirection::Upward), EFormulaStock);
  EXPECT_EQ(std::fegetround(), FE_TONEAREST);
}

}  // namespace
