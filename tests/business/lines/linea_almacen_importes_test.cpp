// The amounts of the warehouse line. Compiled with -frounding-math: the reference
// computation below runs the line's formulas with plain operators under the
// hardware's directed rounding modes, which this test alone sets and resets.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstring>
#include <random>

#include "business/catalogue/calc_express.h"
#include "platform/rtl/rounding.h"
#include "tests/business/lines/lineas_almacen_test.h"

using namespace lineas_almacen_test;

namespace {

// A line and its document, as a case describes them.
struct TCaso {
  // The default case is a sale, a delivery note of quantity 1 at price 0, so a test sets just the
  // fields it is about.
  bool venta = true;
  std::int32_t tipo = 10;  // 0: the line has no document
  // Which quantity counts depends on tipo: 8 takes cantidad, 9 takes cantPedida and 10 takes
  // cantServida, and the last two fall back to cantidad unless their own value is above 0.
  double cantidad = 1, cantPedida = 0, cantServida = 0, precio = 0;
  // Percentages, each taken on what the earlier ones leave.
  double dto[4] = {0, 0, 0, 0};
  bool porCajas = false;
  // Sales use factor and purchases factorCompra; a selected breakdown replaces both with its own
  // pair.
  double factor = 1, factorCompra = 1;
  bool desglose = false;  // a selected breakdown with its own factors and cost
  double factorDesglose = 1, factorCompraDesglose = 1, costeDesglose = 0;
  bool formula = false;  // the article's stock formula "p1*2" on the breakdown's first value
  double valorFormula = 1;
  double precioCoste = 0;
  // exento, recargoCliente and retSobreTotal act on sales alone, while recargoSerie switches the
  // surcharge on for both sides.
  bool exento = false, recargoCliente = false, recargoSerie = false, retSobreTotal = false;
  bool redondear = false;
  std::int32_t decimales = 2;
  double porRetencion = 0;
  double importeTasas = 0, ivaTasas = 0, recargoTasas = 0;
  // Read for purchases alone: tipoIva 2 removes the rates, 3 adds the surcharge, and tipoRetencion
  // 5 changes both the base of the withholding and whether it is subtracted.
  std::int32_t tipoIva = 1, tipoRetencion = 0;
  std::string tipoOper = "01";
  double importeTotal = 0;  // before the computation
};

// The document, line and article the case describes.
struct TMontaje {
  // The montage owns the document and hands the line a raw pointer to it. Members are destroyed in
  // reverse order, so with the documents declared before the line they outlive it. At most one of
  // the two is set, and neither for tipo 0.
  std::unique_ptr<TSalidaAlmacen> venta;
  std::unique_ptr<TEntradaAlmacen> compra;
  TLineaAlmacen linea;

  explicit TMontaje(const TCaso& c) {
    TArticulo& a = linea.GetArticulo();
    Articulo(a);
    a.GetMagnitud()->Datos().PorCajas = c.porCajas;
    a.Datos().Factor = c.factor;
    a.Datos().FactorCompra = c.factorCompra;
    a.Datos().PrecioCoste = c.precioCoste;
    if (c.formula) a.Datos().FormulaStock = "p1*2";
    if (c.desglose) {
      char texto[32];
      // Seventeen significant digits carry a double through text without loss, so the formula
      // works on exactly the value of the case.
      std::snprintf(texto, sizeof texto, "%.17g", c.valorFormula);
      TDesglose& d = Desglose(a, 4, {{"TALLA", "M", texto}});
      d.Datos().Factor = c.factorDesglose;
      d.Datos().FactorCompra = c.factorCompraDesglose;
      d.Datos().PrecioCoste = c.costeDesglose;
    }
    TDatosLineaAlmacen& l = linea.Datos();
    l.Cantidad = c.cantidad;
    l.CantPedida = c.cantPedida;
    l.CantServida = c.cantServida;
    l.Precio = c.precio;
    l.Dto = c.dto[0];
    l.Comercial.Cambiar().Dto2 = c.dto[1];
    l.Comercial.Cambiar().Dto3 = c.dto[2];
    l.Comercial.Cambiar().Dto4 = c.dto[3];
    l.Comercial.Cambiar().PorRetencion = c.porRetencion;
    l.Comercial.Cambiar().ImporteTasas = c.importeTasas;
    l.Comercial.Cambiar().IvaTasas = c.ivaTasas;
    l.Comercial.Cambiar().RecargoTasas = c.recargoTasas;
    l.ImporteTotal = c.importeTotal;
    // Without a document there is no customer, supplier, series or option to set, so those fields
    // of the case have no effect.
    if (c.tipo == 0) return;
    TDocumento* doc;
    if (c.venta) {
      venta = Venta(c.tipo);
      venta->GetCliente().Datos().ExentoIva = c.exento;
      venta->GetCliente().Datos().ConRecargo = c.recargoCliente;
      linea.SetSalidaAlmacen(venta.get());
      doc = venta.get();
    } else {
      compra = Compra(c.tipo);
      compra->GetProveedor().Datos().TipoIva = c.tipoIva;
      compra->GetProveedor().Datos().TipoRetencion = c.tipoRetencion;
      compra->GetProveedor().Datos().TipoOper = c.tipoOper;
      linea.SetEntradaAlmacen(compra.get());
      doc = compra.get();
    }
    // The series and the options belong to either kind of document, so they are set once through
    // the common base.
    doc->GetSerie().Datos().ConRecargo = c.recargoSerie;
    doc->GetSerie().Datos().RetSobreTotal = c.retSobreTotal;
    doc->Opciones().RedondearLineas = c.redondear;
    doc->Opciones().NDecimales = c.decimales;
  }
};

// What the computation gives.
struct TImportes {
  // Every member is a double and their order is a contract: DeLinea fills them by position and
  // Diferencias pairs them by index with its names. A new amount has to go in the same place in
  // all three.
  double iva = 0, recargo = 0, ivaTasas = 0, recargoTasas = 0, cajas = 0, base = 0;
  double impDto[4] = {0, 0, 0, 0};
  double importeDto = 0, importeIva = 0, importeRecargo = 0, impIvaTasas = 0, impRecargoTasas = 0;
  double impMargen = 0, porMargen = 0, impRetencion = 0, importeTotal = 0, importeTasas = 0;
};

TImportes DeLinea(const TLineaAlmacen& linea) {
  const TDatosLineaAlmacen& l = linea.Datos();
  return {l.Iva,        l.Recargo,        l.Comercial->IvaTasas,       l.Comercial->RecargoTasas,  l.Cajas,           l.Base,
          {l.ImpDto, l.Comercial->ImpDto2, l.Comercial->ImpDto3, l.Comercial->ImpDto4},      l.ImporteDto,    l.ImporteIva,      l.ImporteRecargo,
          l.Comercial->ImpIvaTasas, l.Comercial->ImpRecargoTasas, l.ImpMargen,    l.PorMargen,     l.Comercial->ImpRetencion,    l.ImporteTotal,
          l.Comercial->ImporteTasas};
}

// Stricter than ==: 0 and -0 count as different, and a NaN equals another with the same bits.
bool MismosBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The differences between two results, bit for bit; empty when none.
std::string Diferencias(const TImportes& a, const TImportes& b) {
  const double* x = &a.iva;
  const double* y = &b.iva;
  static const char* const nombres[] = {"iva", "recargo", "ivaTasas", "recargoTasas", "cajas", "base", "impDto",
                                        "impDto2", "impDto3", "impDto4", "importeDto", "importeIva",
                                        "importeRecargo", "impIvaTasas", "impRecargoTasas", "impMargen", "porMargen",
                                        "impRetencion", "importeTotal", "importeTasas"};
  std::string texto;
  // All twenty amounts are compared and each mismatch is appended, so one failing line shows how
  // far a wrong intermediate spread.
  for (std::size_t i = 0; i < sizeof(TImportes) / sizeof(double); ++i)
    if (!MismosBits(x[i], y[i])) {
      char linea[160];
      // With 17 digits two doubles that differ in their last bit also print differently.
      std::snprintf(linea, sizeof linea, " %s %.17g != %.17g", nombres[i], x[i], y[i]);
      texto += linea;
    }
  return texto;
}

// The line's formulas with plain operators, in the hardware mode the quantity
// chooses (a stock-formula factor `s` comes from the catalogue, computed before).
TImportes Referencia(const TCaso& c, double s) {
  // The fee rates, the fee and the previous total start as the line holds them, since some paths
  // below leave them untouched.
  TImportes r;
  r.ivaTasas = c.ivaTasas;
  r.recargoTasas = c.recargoTasas;
  r.importeTasas = c.importeTasas;
  r.importeTotal = c.importeTotal;
  const bool dueno = c.tipo != 0;
  double q = 0;
  if (dueno) {
    // Any other type, such as 20, leaves the quantity at 0. The discounts are still taken on
    // cantidad, which is how such a line gets a negative base.
    if (c.tipo == 8) q = c.cantidad;
    else if (c.tipo == 9) q = c.cantPedida > 0 ? c.cantPedida : c.cantidad;
    else if (c.tipo == 10) q = c.cantServida > 0 ? c.cantServida : c.cantidad;
  }
  // The sign of the document's quantity decides, before any factor is applied: negative rounds
  // down, zero or positive rounds up. An order with cantPedida 3 and cantidad -5 therefore rounds
  // up.
  std::fesetround(q < 0 ? FE_DOWNWARD : FE_UPWARD);
  volatile double vq = q;  // nothing computed before the mode is set
  q = vq;
  if (dueno) {
    r.iva = c.venta ? 21 : 10;
    r.recargo = c.venta ? 5.2 : 1.4;
  }
  double f = 1;
  // The breakdown's factor goes before the article's, and the side picks the sales or the purchase
  // one. Without a document the factor stays 1.
  if (dueno) f = c.desglose ? (c.venta ? c.factorDesglose : c.factorCompraDesglose) : (c.venta ? c.factor : c.factorCompra);
  if (c.porCajas) q = q * f;
  // The formula's factor multiplies the base whenever there is a breakdown, but the units below
  // take it just when the article has a formula.
  const double sd = c.desglose ? s : 1;
  double u = c.cantidad;
  if (c.formula && c.desglose) u = sd * c.cantidad;
  // Units per box are rounded to 2 decimals before the boxes are counted. With cantidad 3, formula
  // factor 2.5 and box factor 2.5 the units are 3 x 2.5 x 2.5 = 18.75.
  if (c.porCajas && dueno) u = Redondear(u * f, 2);
  // Boxes are cut towards zero, not floored: 19 / 2.5 = 7.6 gives 7, and -19 / 2.5 gives -7.
  r.cajas = c.porCajas ? std::trunc(u / f) : 0;
  // Two quantities are at work from here: the base uses the document's quantity q, the discounts
  // use the units u from cantidad. An order of 3 out of 5 at price 10 with 10 % has base 30 and
  // discount 5, leaving 25.
  double base = q * sd * c.precio;
  const double d = u * c.precio;
  // The order of operations is part of the result. Dividing the percentage by 100 first and
  // subtracting the earlier discounts one at a time from the left fixes where each rounding falls;
  // an algebraically equal form could differ in the last bit.
  r.impDto[0] = d * (c.dto[0] / 100);
  r.impDto[1] = (d - r.impDto[0]) * (c.dto[1] / 100);
  r.impDto[2] = (d - r.impDto[0] - r.impDto[1]) * (c.dto[2] / 100);
  r.impDto[3] = (d - r.impDto[0] - r.impDto[1] - r.impDto[2]) * (c.dto[3] / 100);
  r.importeDto = r.impDto[0] + r.impDto[1] + r.impDto[2] + r.impDto[3];
  base = base - r.importeDto;
  r.base = base;
  // Without a document the base and discounts stand, the rates stay 0 and the total keeps its
  // earlier value. The mode has to be reset on this exit too, or the rest of the test would run in
  // directed rounding.
  if (!dueno) {
    std::fesetround(FE_TONEAREST);
    return r;
  }
  if (c.venta) {
    const auto red = [&](double x) { return c.redondear ? Redondear(x, c.decimales) : x; };
    // The base is rounded before anything is derived from it, so VAT, margin and total all start
    // from the rounded figure: 1.125 becomes 1.13 and its VAT 0.2373 becomes 0.24.
    base = red(base);
    r.base = base;
    // Exemption clears the fee's rates along with the line's, and it wins over a surcharge of the
    // customer or the series. The fee itself is still added to the total.
    if (c.exento) {
      r.iva = r.recargo = r.ivaTasas = r.recargoTasas = 0;
    } else {
      r.importeIva = base * (r.iva / 100);
      if (r.ivaTasas > 0) r.impIvaTasas = c.importeTasas * (r.ivaTasas / 100);
      r.importeIva = red(r.importeIva);
      r.impIvaTasas = red(r.impIvaTasas);
      // Either flag is enough. With neither, the rates themselves are cleared, so the line does
      // not show a surcharge that was not charged.
      if (c.recargoCliente || c.recargoSerie) {
        r.importeRecargo = base * (r.recargo / 100);
        if (r.recargoTasas > 0) r.impRecargoTasas = c.importeTasas * (r.recargoTasas / 100);
        r.importeRecargo = red(r.importeRecargo);
        r.impRecargoTasas = red(r.impRecargoTasas);
      } else {
        r.recargo = r.recargoTasas = 0;
      }
    }
    // Cost goes with q, the quantity behind the base, not with the discount units. A breakdown
    // cost of 0 means none of its own, so the article's is taken.
    const double coste = q * (c.desglose && c.costeDesglose > 0 ? c.costeDesglose : c.precioCoste);
    r.impMargen = base - coste;
    // Two units at 60 with cost 50 give base 120 and cost 100, so margin 20 and 20 %. Cost 0 has
    // no percentage and must not reach the division.
    r.porMargen = coste == 0 ? 0 : (base - coste) / coste * 100;
    // With base 100, VAT 21 and 15 %, the withholding is 15, or 18.15 when the series takes it on
    // the total. VAT and surcharge are not part of importeTotal, and neither the withholding nor
    // the total is rounded to decimales.
    r.impRetencion = (c.retSobreTotal ? base + r.importeIva : base) * (c.porRetencion / 100);
    r.importeTotal = base - r.impRetencion + c.importeTasas;
  } else {
    // A purchase drops the fee the line came with, so a fee of 7 on a line of 100 leaves the total
    // at 100.
    r.importeTasas = 0;
    const double tasas = 0;
    if (c.tipoIva == 2) {
      r.iva = r.recargo = r.ivaTasas = r.recargoTasas = 0;
    } else {
      r.importeIva = base * (r.iva / 100);
      if (r.ivaTasas > 0) r.impIvaTasas = tasas * (r.ivaTasas / 100);
      // The customer's surcharge flag plays no part on this side; the supplier's tipoIva 3 or the
      // series decides.
      if (c.tipoIva == 3 || c.recargoSerie) {
        r.importeRecargo = base * (r.recargo / 100);
        if (r.recargoTasas > 0) r.impRecargoTasas = tasas * (r.recargoTasas / 100);
      } else {
        r.recargo = r.recargoTasas = 0;
      }
    }
    // Outside operation 01 the withholding covers base, VAT and surcharge: 10 % of 100 + 10 + 1.4
    // is 11.14. It is recorded but not subtracted, so the total stays 100.
    if (c.tipoRetencion == 5 && c.tipoOper != "01") {
      r.impRetencion = (base + r.importeIva + r.importeRecargo) * (c.porRetencion / 100);
      r.importeTotal = base + tasas;
    } else if (c.tipoRetencion == 5) {
      // Taken on the gross amount, before discounts and box factors: 2 x 100 at 10 % withholds 20
      // even when a 50 % discount leaves a base of 100.
      r.impRetencion = c.precio * c.cantidad * (c.porRetencion / 100);
      r.importeTotal = base + tasas;
    } else {
      r.impRetencion = base * (c.porRetencion / 100);
      r.importeTotal = base - r.impRetencion + tasas;
    }
  }
  std::fesetround(FE_TONEAREST);
  return r;
}

// Each call builds a fresh montage, so a case can be changed and computed again with nothing
// carried over from the previous run.
TImportes Calcular(const TCaso& c) {
  TMontaje m(c);
  m.linea.CalcularImportes();
  return DeLinea(m.linea);
}

// Evaluated on its own montage and before Referencia changes the mode, so the factor is a
// round-to-nearest value that enters the directed formulas as a plain input.
double FactorFormula(const TCaso& c) {
  TMontaje m(c);
  const TDesglose* d = m.linea.GetArticulo().GetDesgloses().GetSeleccionado();
  return d != nullptr ? d->EvaluarFormulaStock() : 1;
}

}  // namespace

TEST(LineaAlmacenImportes, ANewLineHasQuantityOneAndNothingElse) {
  TLineaAlmacen l;
  const TDatosLineaAlmacen& d = l.Datos();
  EXPECT_EQ(d.Cantidad, 1);
  EXPECT_EQ(d.NumLin, -1);
  // The default line has no rates, fees or amounts until something computes it.
  for (double v : {d.Base, d.ImporteTotal, d.ImporteDto, d.ImporteIva, d.Iva, d.Recargo, d.Cajas, d.CantServida,
                   d.Comercial->IvaTasas, d.Comercial->RecargoTasas, d.Comercial->ImporteTasas, d.Comercial->PorRetencion})
    EXPECT_EQ(v, 0);
  EXPECT_TRUE(l.GetAlmacen().Datos().Almacen.empty());
  EXPECT_EQ(l.GetTasa(), nullptr);
  EXPECT_EQ(l.Referencias().GetCount(), 0);
  EXPECT_EQ(l.Documento(), nullptr);
  EXPECT_EQ(l.GetLineaEnlazada(), nullptr);
  // Asking for the document of a loose line gives null, but asking for its side throws, because
  // there is no document to decide it.
  EXPECT_THROW(l.Lado(), std::runtime_error);
}

// The cases of both sides; every amount within a unit in the 12th place of the exact one.
TEST(LineaAlmacenImportes, CasesOfBothSides) {
  struct TEsperado {
    const char* que;
    TCaso c;
    double base, importeDto, iva, recargo, importeIva, importeRecargo, impRetencion, importeTotal;
  };
  // Starts from the defaults and applies the lambda, so each entry below spells out just what
  // makes it different.
  const auto caso = [](auto f) {
    TCaso c;
    f(c);
    return c;
  };
  // The expected values are worked out by hand, apart from Referencia. Type 20, for instance, has
  // base 0 minus 10 % of 2 x 10, so -2 and VAT -0.42. The per-box entries multiply quantity,
  // factor and price: 2 x 2.5 x 3 = 15, 2 x 12 x 3 = 72 and, with the purchase factor, 2 x 6 x 3 =
  // 36.
  const TEsperado casos[] = {
      {"quote, cascaded discounts 10 and 10 on 20",
       caso([](TCaso& c) { c.tipo = 8; c.cantidad = 2; c.precio = 10; c.dto[0] = c.dto[1] = 10; }),
       16.2, 3.8, 21, 0, 3.402, 0, 0, 16.2},
      {"order on CANT_PEDIDA 3 of 5, discounts on 5",
       caso([](TCaso& c) { c.tipo = 9; c.cantidad = 5; c.cantPedida = 3; c.precio = 10; c.dto[0] = 10; }),
       25, 5, 21, 0, 5.25, 0, 0, 25},
      {"order without CANT_PEDIDA takes CANTIDAD",
       caso([](TCaso& c) { c.tipo = 9; c.cantidad = 5; c.precio = 10; }), 50, 0, 21, 0, 10.5, 0, 0, 50},
      {"delivery note, CANT_SERVIDA -2 does not count",
       caso([](TCaso& c) { c.tipo = 10; c.cantidad = 5; c.cantServida = -2; c.precio = 10; }),
       50, 0, 21, 0, 10.5, 0, 0, 50},
      {"delivery note on CANT_SERVIDA 2",
       caso([](TCaso& c) { c.tipo = 10; c.cantidad = 5; c.cantServida = 2; c.precio = 10; }),
       20, 0, 21, 0, 4.2, 0, 0, 20},
      {"type 20 computes on 0",
       caso([](TCaso& c) { c.tipo = 20; c.cantidad = 2; c.precio = 10; c.dto[0] = 10; }),
       -2, 2, 21, 0, -0.42, 0, 0, -2},
      {"no document: the base of quantity 0, no rates, the total kept",
       caso([](TCaso& c) { c.tipo = 0; c.cantidad = 2; c.precio = 10; c.dto[0] = 10; c.importeTotal = 99; }),
       -2, 2, 0, 0, 0, 0, 0, 99},
      {"exempt customer: no rates on the line",
       caso([](TCaso& c) { c.tipo = 10; c.cantidad = 2; c.precio = 10; c.exento = true; c.recargoCliente = true; }),
       20, 0, 0, 0, 0, 0, 0, 20},
      {"surcharge by the customer",
       caso([](TCaso& c) { c.tipo = 10; c.precio = 100; c.recargoCliente = true; }), 100, 0, 21, 5.2, 21, 5.2, 0, 100},
      {"surcharge by the series",
       caso([](TCaso& c) { c.tipo = 10; c.precio = 100; c.recargoSerie = true; }), 100, 0, 21, 5.2, 21, 5.2, 0, 100},
      {"no surcharge: RECARGO 0 on the line",
       caso([](TCaso& c) { c.tipo = 10; c.precio = 100; }), 100, 0, 21, 0, 21, 0, 0, 100},
      {"RedondearLineas: 1.125 to 1.13",
       caso([](TCaso& c) { c.tipo = 10; c.precio = 1.125; c.redondear = true; }), 1.13, 0, 21, 0, 0.24, 0, 0, 1.13},
      {"RedondearLineas: -1.125 to -1.13",
       caso([](TCaso& c) { c.tipo = 10; c.cantidad = -1; c.precio = 1.125; c.redondear = true; }),
       -1.13, 0, 21, 0, -0.24, 0, 0, -1.13},
      {"withholding on the base", caso([](TCaso& c) { c.tipo = 10; c.precio = 100; c.porRetencion = 15; }),
       100, 0, 21, 0, 21, 0, 15, 85},
      {"withholding on base and VAT (RetSobreTotal)",
       caso([](TCaso& c) { c.tipo = 10; c.precio = 100; c.porRetencion = 15; c.retSobreTotal = true; }),
       100, 0, 21, 0, 21, 0, 18.15, 81.85},
      {"sales fee with its VAT and surcharge",
       caso([](TCaso& c) { c.tipo = 10; c.precio = 100; c.importeTasas = 2; c.ivaTasas = 21; c.recargoTasas = 5.2;
                           c.recargoCliente = true; }),
       100, 0, 21, 5.2, 21, 5.2, 0, 102},
      {"purchase line: purchase VAT, fee 0",
       caso([](TCaso& c) { c.venta = false; c.tipo = 10; c.precio = 100; c.importeTasas = 7; }),
       100, 0, 10, 0, 10, 0, 0, 100},
      {"purchase, never rounded to NDecimales",
       caso([](TCaso& c) { c.venta = false; c.tipo = 10; c.precio = 1.125; c.redondear = true; }),
       1.125, 0, 10, 0, 0.1125, 0, 0, 1.125},
      {"purchase, supplier tipoiva 2: no rates",
       caso([](TCaso& c) { c.venta = false; c.tipo = 10; c.precio = 100; c.tipoIva = 2; }), 100, 0, 0, 0, 0, 0, 0, 100},
      {"purchase, supplier tipoiva 3: surcharge without the series",
       caso([](TCaso& c) { c.venta = false; c.tipo = 10; c.precio = 100; c.tipoIva = 3; }),
       100, 0, 10, 1.4, 10, 1.4, 0, 100},
      {"purchase, TIPORETENCION 5 and tipooper 01: on PRECIO x CANTIDAD, not subtracted",
       caso([](TCaso& c) { c.venta = false; c.tipo = 10; c.cantidad = 2; c.precio = 100; c.dto[0] = 50;
                           c.porRetencion = 10; c.tipoRetencion = 5; c.tipoOper = "01"; }),
       100, 100, 10, 0, 10, 0, 20, 100},
      {"purchase, TIPORETENCION 5 and tipooper 02: on base, VAT and surcharge",
       caso([](TCaso& c) { c.venta = false; c.tipo = 10; c.precio = 100; c.porRetencion = 10; c.tipoIva = 3;
                           c.tipoRetencion = 5; c.tipoOper = "02"; }),
       100, 0, 10, 1.4, 10, 1.4, 11.14, 100},
      {"purchase, another TIPORETENCION: on the base, subtracted",
       caso([](TCaso& c) { c.venta = false; c.tipo = 10; c.precio = 100; c.porRetencion = 10; c.tipoRetencion = 4;
                           c.tipoOper = "02"; }),
       100, 0, 10, 0, 10, 0, 10, 90},
      {"per box without breakdown: the article's factor",
       caso([](TCaso& c) { c.tipo = 10; c.cantidad = 2; c.precio = 3; c.porCajas = true; c.factor = 2.5; }),
       15, 0, 21, 0, 3.15, 0, 0, 15},
      {"per box with a breakdown: its factor 12",
       caso([](TCaso& c) { c.tipo = 10; c.cantidad = 2; c.precio = 3; c.porCajas = true; c.factor = 2.5;
                           c.desglose = true; c.factorDesglose = 12; }),
       72, 0, 21, 0, 15.12, 0, 0, 72},
      {"purchase per box: the breakdown's purchase factor",
       caso([](TCaso& c) { c.venta = false; c.tipo = 10; c.cantidad = 2; c.precio = 3; c.porCajas = true;
                           c.desglose = true; c.factorDesglose = 12; c.factorCompraDesglose = 6; }),
       36, 0, 10, 0, 3.6, 0, 0, 36},
  };
  for (const TEsperado& e : casos) {
    SCOPED_TRACE(e.que);
    const TImportes r = Calcular(e.c);
    // Amounts need a tolerance, as values like 16.2 have no exact double and the line rounds in a
    // directed mode. The rates are compared exactly because they are copied, not computed.
    EXPECT_NEAR(r.base, e.base, 1e-12);
    EXPECT_NEAR(r.importeDto, e.importeDto, 1e-12);
    EXPECT_EQ(r.iva, e.iva);
    EXPECT_EQ(r.recargo, e.recargo);
    EXPECT_NEAR(r.importeIva, e.importeIva, 1e-12);
    EXPECT_NEAR(r.importeRecargo, e.importeRecargo, 1e-12);
    EXPECT_NEAR(r.impRetencion, e.impRetencion, 1e-12);
    EXPECT_NEAR(r.importeTotal, e.importeTotal, 1e-12);
    if (!e.c.venta) {
      EXPECT_EQ(r.importeTasas, 0);
    }
  }
}

TEST(LineaAlmacenImportes, TheQuoteCaseDiscountsOneByOne) {
  TCaso c;
  c.tipo = 8;
  c.cantidad = 2;
  c.precio = 10;
  c.dto[0] = c.dto[1] = 10;
  const TImportes r = Calcular(c);
  EXPECT_NEAR(r.impDto[0], 2, 1e-12);
  // The second 10 % falls on the 18 left by the first, not on 20.
  EXPECT_NEAR(r.impDto[1], 1.8, 1e-12);
  EXPECT_EQ(r.impDto[2], 0);
  EXPECT_EQ(r.impDto[3], 0);
}

TEST(LineaAlmacenImportes, MarginFromTheBreakdownsCostOrTheArticles) {
  TCaso c;
  c.tipo = 10;
  c.cantidad = 2;
  c.precio = 60;
  c.precioCoste = 50;
  c.desglose = true;
  c.costeDesglose = 0;  // takes the article's
  TImportes r = Calcular(c);
  EXPECT_NEAR(r.impMargen, 20, 1e-12);
  EXPECT_NEAR(r.porMargen, 20, 1e-12);
  // Two units now cost 80 against a base of 120, so the margin is 40, half the cost.
  c.costeDesglose = 40;
  r = Calcular(c);
  EXPECT_NEAR(r.impMargen, 40, 1e-12);
  EXPECT_NEAR(r.porMargen, 50, 1e-12);
  c.desglose = false;
  c.precioCoste = 0;  // cost 0: 0 % and the whole total
  r = Calcular(c);
  EXPECT_EQ(r.porMargen, 0);
  // With no withholding and no fee the total equals the base, which is also the whole margin.
  EXPECT_NEAR(r.impMargen, r.importeTotal, 1e-12);
}

// Over random lines and the cases above, every amount is what the plain formulas
// give under the hardware's directed mode, bit for bit.
TEST(LineaAlmacenImportes, EveryAmountIsTheHardwaresDirectedResult) {
  // The seed is fixed, so a reported line number leads back to the same case on the next run.
  std::mt19937_64 gen(38);
  std::uniform_int_distribution<int> moneda(0, 1);
  std::uniform_int_distribution<int> tipos(0, 5);
  std::uniform_real_distribution<double> uno(0, 1);
  // Draws a value in the range and rounds it to the given number of decimals, so the inputs look
  // like typed quantities and prices; most of them have no exact double, which makes the roundings
  // matter.
  const auto decimal = [&](double desde, double hasta, int decimales) {
    const double escala = std::pow(10.0, decimales);
    return std::round((desde + (hasta - desde) * uno(gen)) * escala) / escala;
  };
  const double ivas[] = {0, 4, 10, 21};
  int fallos = 0;
  for (int i = 0; i < 100000; ++i) {
    TCaso c;
    c.venta = moneda(gen) != 0;
    // Type 10 is listed twice to come up twice as often. 0 covers the line without a document and
    // 20 a type that computes on quantity 0.
    const std::int32_t tipo[] = {0, 8, 9, 10, 10, 20};
    c.tipo = tipo[tipos(gen)];
    c.cantidad = decimal(-40, 60, 3);
    // Half the draws are 0 and the others reach below zero, so both the fallback to cantidad and
    // the use of the own quantity occur.
    c.cantPedida = moneda(gen) ? decimal(-5, 40, 2) : 0;
    c.cantServida = moneda(gen) ? decimal(-5, 40, 2) : 0;
    c.precio = decimal(0, 500, 4);
    for (double& d : c.dto) d = moneda(gen) ? decimal(0, 60, 2) : 0;
    c.porCajas = uno(gen) < 0.3;
    // Factors start at 0.5, which keeps the division by the factor in the box count away from
    // zero.
    c.factor = decimal(0.5, 24, 3);
    c.factorCompra = decimal(0.5, 24, 3);
    c.desglose = uno(gen) < 0.4;
    c.factorDesglose = decimal(0.5, 24, 3);
    c.factorCompraDesglose = decimal(0.5, 24, 3);
    c.costeDesglose = moneda(gen) ? decimal(0, 300, 4) : 0;
    c.formula = uno(gen) < 0.3;
    c.valorFormula = decimal(0.1, 5, 3);
    c.precioCoste = moneda(gen) ? decimal(0, 300, 4) : 0;
    c.exento = uno(gen) < 0.15;
    c.recargoCliente = uno(gen) < 0.3;
    c.recargoSerie = uno(gen) < 0.2;
    c.retSobreTotal = moneda(gen) != 0;
    c.redondear = moneda(gen) != 0;
    c.decimales = static_cast<int>(uno(gen) * 5);
    c.porRetencion = moneda(gen) ? ivas[i % 4] + 1 : 0;
    c.importeTasas = moneda(gen) ? decimal(0, 20, 3) : 0;
    // This index moves once every four lines while the withholding's moves on each, so the pairs
    // of both rates run through all sixteen combinations.
    c.ivaTasas = moneda(gen) ? ivas[(i / 4) % 4] : 0;
    c.recargoTasas = moneda(gen) ? 5.2 : 0;
    c.tipoIva = 1 + static_cast<int>(uno(gen) * 3);
    c.tipoRetencion = moneda(gen) ? 5 : 1;
    c.tipoOper = moneda(gen) ? "01" : "02";
    c.importeTotal = decimal(-100, 100, 2);
    const TImportes esperado = Referencia(c, FactorFormula(c));
    const std::string d = Diferencias(Calcular(c), esperado);
    // Every differing line is counted but just the first five are printed, so a broken formula
    // does not flood the log.
    if (!d.empty() && ++fallos <= 5) ADD_FAILURE() << "line " << i << ":" << d;
  }
  EXPECT_EQ(fallos, 0);
  EXPECT_EQ(std::fegetround(), FE_TONEAREST);
}

// The computation leaves the thread as it found it, also when it fails: a
// following rounding on the same thread is the round-to-nearest one.
TEST(LineaAlmacenImportes, TheThreadKeepsRoundingToNearest) {
  const double tercio = 1.0 / 3.0;  // below a third in round-to-nearest
  // Volatile operands force the division to happen at run time, in whatever mode the thread then
  // has. A leftover upward mode would give the next double above tercio.
  volatile double uno = 1, tres = 3;
  TCaso c;
  c.tipo = 10;
  // A negative quantity selects the downward mode, so there is a change to undo.
  c.cantidad = -7.3;
  c.precio = 1.0 / 3.0;
  c.dto[0] = 7;
  Calcular(c);
  EXPECT_EQ(std::fegetround(), FE_TONEAREST);
  EXPECT_EQ(uno / tres, tercio);
  // Neither 1.005 nor 2.675 has an exact double and both are stored slightly below the tie, yet
  // they are expected to round up as the decimals they are written as.
  EXPECT_EQ(Redondear(1.005, 2), 1.01);
  EXPECT_EQ(Redondear(2.675, 2), 2.68);

  // The formula is evaluated through the breakdown, so both are needed to reach the failure inside
  // the computation.
  c.desglose = true;
  c.formula = true;
  TMontaje m(c);
  // Replaces the valid formula the montage has set, so building succeeds and the exception comes
  // from CalcularImportes, with the mode still to be restored on the way out.
  m.linea.GetArticulo().Datos().FormulaStock = "p1*(";  // does not parse
  EXPECT_THROW(m.linea.CalcularImportes(), EFormulaStock);
  EXPECT_EQ(std::fegetround(), FE_TONEAREST);
  EXPECT_EQ(uno / tres, tercio);
  EXPECT_EQ(Redondear(1.125, 2), 1.13);
}

TEST(LineaAlmacenImportes, UnitsAndBoxes) {
  struct {
    double cantidad;
    bool porCajas;
    bool formula;
    double unidades, cajas;
  } casos[] = {
      {7.6, true, false, 19, 7},
      {-7.6, true, false, -19, -7},
      {7.6, false, false, 7.6, 0},
      {3, false, true, 7.5, 0},  // no boxes: CANTIDAD times the formula's factor 2.5
      {3, true, true, 18.75, 7},
  };
  for (const auto& k : casos) {
    TCaso c;
    c.tipo = 10;
    c.cantidad = k.cantidad;
    c.porCajas = k.porCajas;
    c.factor = 2.5;
    if (k.formula) {
      c.desglose = true;
      c.formula = true;
      // The article's formula doubles this value, giving the factor 2.5.
      c.valorFormula = 1.25;
      c.factorDesglose = 2.5;
    }
    TMontaje m(c);
    EXPECT_DOUBLE_EQ(m.linea.GetCantidadUnidades(), k.unidades) << k.cantidad;
    EXPECT_EQ(m.linea.CalcularCajas(), k.cajas) << k.cantidad;
    // CalcularCajas both returns the count and stores it in the line.
    EXPECT_EQ(m.linea.Datos().Cajas, k.cajas);
  }
}

TEST(LineaAlmacenImportes, RecalcularImportes) {
  // Builds a default case and lets the lambda write straight into the line's data, which reaches
  // fields TCaso does not carry, such as ImpDto or ImpRetencion. The montage is returned by
  // pointer so the line and its document stay together at one address.
  const auto linea = [](bool venta, std::int32_t tipo, auto f) {
    TCaso c;
    c.venta = venta;
    c.tipo = tipo;
    auto m = std::make_unique<TMontaje>(c);
    f(m->linea.Datos());
    return m;
  };
  {  // an order: both discounts on the whole base of CANT_PEDIDA
    // Unlike CalcularImportes, the discounts neither cascade nor use CANTIDAD: 4 x 5 = 20, each 10
    // % is 2 and the base is 16. CalcularImportes would take 5 and 4.5 from the same line and
    // leave 10.5.
    auto m = linea(true, 9, [](TDatosLineaAlmacen& d) {
      d.Cantidad = 10; d.CantPedida = 4; d.Precio = 5; d.Dto = 10; d.Comercial.Cambiar().Dto2 = 10;
    });
    m->linea.RecalcularImportes(false);
    const TDatosLineaAlmacen& d = m->linea.Datos();
    EXPECT_DOUBLE_EQ(d.ImpDto, 2);
    EXPECT_DOUBLE_EQ(d.Comercial->ImpDto2, 2);
    EXPECT_DOUBLE_EQ(d.Base, 16);
    EXPECT_DOUBLE_EQ(d.ImporteIva, 16 * 0.21);
    EXPECT_DOUBLE_EQ(d.ImporteTotal, 16);
  }
  {  // the flag keeps IMPDTO
    // Dto 50 would give a discount of 10; with the flag the 1.5 already held is used, so the base
    // is 20 - 1.5 = 18.5.
    auto m = linea(true, 8, [](TDatosLineaAlmacen& d) { d.Cantidad = 2; d.Precio = 10; d.Dto = 50; d.ImpDto = 1.5; });
    m->linea.RecalcularImportes(true);
    EXPECT_EQ(m->linea.Datos().ImpDto, 1.5);
    EXPECT_DOUBLE_EQ(m->linea.Datos().Base, 18.5);
  }
  {  // withholding as held: subtracted, not recomputed
    // 50 % of the base of 120 would be 60, but the 7 on the line is what gets subtracted, giving
    // 113. The margin is still worked out anew, 120 against a cost of 100.
    auto m = linea(true, 8, [](TDatosLineaAlmacen& d) {
      d.Cantidad = 2; d.Precio = 60; d.Comercial.Cambiar().PorRetencion = 50; d.Comercial.Cambiar().ImpRetencion = 7;
    });
    m->linea.GetArticulo().Datos().PrecioCoste = 50;
    m->linea.RecalcularImportes(false);
    EXPECT_DOUBLE_EQ(m->linea.Datos().ImporteTotal, 113);
    EXPECT_EQ(m->linea.Datos().Comercial->ImpRetencion, 7);
    EXPECT_DOUBLE_EQ(m->linea.Datos().ImpMargen, 20);
    EXPECT_DOUBLE_EQ(m->linea.Datos().PorMargen, 20);
  }
  {  // purchase, tipoiva 2 and 3
    auto m = linea(false, 10, [](TDatosLineaAlmacen& d) { d.Cantidad = 1; d.Precio = 100; });
    m->compra->GetProveedor().Datos().TipoIva = 2;
    m->linea.RecalcularImportes(false);
    EXPECT_EQ(m->linea.Datos().Iva, 0);
    EXPECT_EQ(m->linea.Datos().Recargo, 0);
    // The same line goes from cleared rates back to a surcharge of 1.4, so a recalculation takes
    // the rates afresh and does not build on the zeros left by the previous one.
    m->compra->GetProveedor().Datos().TipoIva = 3;
    m->linea.RecalcularImportes(false);
    EXPECT_DOUBLE_EQ(m->linea.Datos().ImporteRecargo, 1.4);
  }
  {  // no document: nothing but the base of quantity 0
    // With the flag the held discount of 3 comes off a base of 0, giving -3. The line's rate of 21
    // is cleared while its total of 55 stays.
    auto m = linea(true, 0, [](TDatosLineaAlmacen& d) {
      d.Cantidad = 2; d.Precio = 10; d.ImpDto = 3; d.ImporteTotal = 55; d.Iva = 21;
    });
    m->linea.RecalcularImportes(true);
    const TDatosLineaAlmacen& d = m->linea.Datos();
    EXPECT_EQ(d.Base, -3);
    EXPECT_EQ(d.Iva, 0);
    EXPECT_EQ(d.ImporteIva, 0);
    EXPECT_EQ(d.ImporteTotal, 55);
    // Without the flag the discount is recomputed on the base of 0, so nothing is left to
    // subtract.
    m->linea.RecalcularImportes(false);
    EXPECT_EQ(m->linea.Datos().Base, 0);
  }
}
