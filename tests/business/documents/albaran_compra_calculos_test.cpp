// The purchase delivery note's computations against the same formulas run with
// the hardware rounding upward (this file is compiled with -frounding-math), its
// stock booking, renumbering and line discounts, on a company database.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>

#include "business/catalogue/conjunto_desgloses.h"
#include "business/catalogue/desglose.h"
#include "business/catalogue/iva.h"
#include "business/catalogue/pack.h"
#include "business/core/bloqueo.h"
#include "business/core/ficheros.h"
#include "business/documents/pedido_compra.h"
#include "tests/business/documents/albaran_compra_test.h"
#include "tests/business/documents/otra_conexion.h"
#include "tests/business/sentencia_update.h"
#include "platform/db/ib_statement.h"

using namespace albaran_compra_test;

namespace {

// Carries the expected amounts out of the rounding-upward section as plain doubles, so the
// comparisons can run after the thread is back at round to nearest. Each field is compared with
// one field of the note's header.
struct TTotales {
  double base, iva, recargo, subtotal, dto, recFinanciero, total, ivaPortes, recPortes, impIvaEsp, recEsp;
  std::int32_t bultos;
};

// r(x) with the thread rounding upward: the whole part of x / 0.01 ± 0.5, times
// 0.01, in extended precision; stored as a double in the same mode.
double R(double x) {
  // The intermediates are volatile so that each operation happens at run time under the rounding
  // mode then active, not folded or moved by the compiler. For 10.006 the steps give 1000.6, then
  // 1001.1, then 1001, and finally 10.01.
  volatile long double e = x;
  e = e / 0.01L;
  // The half is added away from zero, so a negative amount mirrors its positive: -10.006 becomes
  // -1001.1, is cut to -1001 and ends as -10.01. Adding 0.5 whatever the sign would give -10.00.
  e = x >= 0 ? e + 0.5L : e - 0.5L;
  volatile long double t = std::trunc(e);
  t = t * 0.01L;
  volatile double d = t;
  return d;
}

// The note's totals from its lines' amounts (as CalcularTotales left them) by the
// ERP's formulas, with the thread rounding upward.
TTotales Esperados(const TAlbaranCompra& n, std::int32_t bultosAntes, double impIvaEspAntes, double recEspAntes) {
  const TDatosEntradaAlmacen& d = n.Datos();
  const TDatosProveedor& p = n.GetProveedor().Datos();
  // Everything from here to the return to FE_TONEAREST runs upward. The accumulators are volatile
  // to keep their arithmetic between the two mode changes; moved outside, it could differ in the
  // last bit and break the exact comparisons.
  std::fesetround(FE_UPWARD);
  volatile double base = 0, iva = 0, rec = 0, ivaT = 0, recT = 0, ret = 0, tasas = 0;
  std::int32_t bultos = 0;
  for (int i = 0; i < n.Lineas().GetCount(); ++i) {
    const TDatosLineaAlmacen& l = n.Lineas().GetItem(i).Datos();
    bultos += l.BultosLin;
    // A line's base, VAT and surcharge are rounded before they are added, not after. Two lines of
    // 0.004 therefore add 0 to the base, whereas rounding their sum of 0.008 would give 0.01. The
    // ImpIvaTasas, ImpRecargoTasas, ImpRetencion and ImporteTasas amounts below are added as they
    // stand.
    base = base + R(l.ImporteTotal);
    iva = iva + R(l.ImporteIva);
    rec = rec + R(l.ImporteRecargo);
    ivaT = ivaT + l.Comercial->ImpIvaTasas;
    recT = recT + l.Comercial->ImpRecargoTasas;
    ret = ret + l.Comercial->ImpRetencion;
    tasas = tasas + l.Comercial->ImporteTasas;
  }
  TTotales t{};
  // A sum of zero packages does not overwrite the header's count: lines of 0 and 0 keep the
  // earlier 3, lines of 2 and 3 give 5.
  t.bultos = bultos > 0 ? bultos : bultosAntes;
  // The retention joins the base unless the supplier's TipoRetencion is 5. Both this and the
  // subtraction of the tasas come before the subtotal is taken, so the discount works on the
  // adjusted base.
  if (p.TipoRetencion != 5) base = base + ret;
  base = base - tasas;
  volatile double sub = base;
  volatile double dto = sub * d.PorDto / 100;
  sub = sub - dto;
  // The financial surcharge and the special tax are percentages of the subtotal already
  // discounted. With a subtotal of 100, a 10 % discount and a 2 % special tax, the tax is 1.8 and
  // not 2.
  volatile double rf = sub * d.PorRecFinanciero / 100;
  volatile double esp = sub * d.PorImpEspecial / 100;
  // The discount is taken again on the base, VAT and surcharge accumulated from the lines.
  // Carriage is added to them further down, so it stays undiscounted: 100 less 10 % plus 5 of
  // carriage is 95.
  base = base - base * d.PorDto / 100;
  iva = iva - iva * d.PorDto / 100;
  rec = rec - rec * d.PorDto / 100;
  // Carriage VAT and surcharge start at zero, but the special tax's two amounts start from what
  // the note held before. A branch not taken below thus expects zero for the first pair and the
  // old values for the second.
  volatile double ivaPortes = 0, recPortes = 0, impIvaEsp = impIvaEspAntes, recEsp = recEspAntes;
  if (p.TipoIva != 2) {
    ivaPortes = d.Portes * n.GetIvaPortes().Datos().PorIva / 100;
    impIvaEsp = esp * n.GetIvaImpEspecial().Datos().PorIva / 100;
    // The equivalence surcharge applies when the supplier's TipoIva is 3 or when the series
    // carries it. With 20 of carriage at 5.2 % it adds 1.04; otherwise recPortes stays 0 and
    // recEsp keeps its earlier value.
    if (p.TipoIva == 3 || n.GetSerie().Datos().ConRecargo) {
      recPortes = d.Portes * n.GetIvaPortes().Datos().PorRec / 100;
      recEsp = esp * n.GetIvaImpEspecial().Datos().PorRec / 100;
    }
  }
  base = base + d.Portes;
  iva = iva + ivaPortes;
  rec = rec + recPortes;
  // For an EU supplier (Cee 'S') or operation "04" nothing is rounded to the cent here, and the
  // total is just base plus financial surcharge. VAT and surcharge are then cleared, while the
  // carriage and special tax amounts stay in the result although the total leaves them out.
  if (p.Cee != 'S' && p.TipoOper != "04") {
    sub = R(sub);
    base = R(base);
    iva = R(iva);
    rec = R(rec);
    rf = R(rf);
    dto = R(dto);
    // The order of the terms matters because the total is compared for exact equality: each
    // addition rounds upward, so another grouping could end one bit away. The tasas subtracted
    // from the base come back here, and the special tax enters without rounding to the cent.
    t.total = base + iva + rec + rf + tasas + ivaT + recT + esp + impIvaEsp + recEsp;
  } else {
    t.total = base + rf;
    iva = 0;
    rec = 0;
  }
  // The mode must be restored before returning, or the rest of the test would go on rounding
  // upward. The assignments that follow only copy values, so the mode no longer affects them.
  std::fesetround(FE_TONEAREST);
  t.base = base, t.iva = iva, t.recargo = rec, t.subtotal = sub, t.dto = dto, t.recFinanciero = rf;
  t.ivaPortes = ivaPortes, t.recPortes = recPortes, t.impIvaEsp = impIvaEsp, t.recEsp = recEsp;
  return t;
}

class AlbaranCompraCalculosTest : public TAlbaranCompraBD {};

TEST_F(AlbaranCompraCalculosTest, TotalsEqualTheFormulasRunRoundingUpward) {
  struct Caso {
    const char* nombre;
    std::vector<double> precios;  // one line of 1 unit each
    char cee = 'N';
    std::string tipoOper = "01";
    std::int32_t tipoIva = 0;
    bool conRecargo = false;
    double porDto = 0;
    double portes = 0;
    std::vector<std::int32_t> bultos = {};
    double porImpEspecial = 0;
    // Expected to the cent where the case names them (NaN: not named).
    double base = NAN, iva = NAN, total = NAN;
  };
  // Each case moves one rule away from the defaults. For 10.006 the base rounds to 10.01 and 21 %
  // VAT (2.10126) to 2.10, a total of 12.11. The double just below 10.005 must fall to 10.00,
  // which shows that the upward mode does not lift it to the next cent.
  const Caso casos[] = {
      {.nombre = "10.006", .precios = {10.006}, .base = 10.01, .iva = 2.10, .total = 12.11},
      // 10.005 stored as the double just below it.
      {.nombre = "10.005", .precios = {std::nextafter(10.005, 0.0)}, .base = 10.00},
      {.nombre = "EU supplier", .precios = {10.006}, .cee = 'S', .iva = 0},
      {.nombre = "operation 04", .precios = {10.006}, .tipoOper = "04", .iva = 0},
      {.nombre = "PORDTO 10", .precios = {100}, .porDto = 10, .portes = 5, .base = 95},
      {.nombre = "TIPOIVA 2", .precios = {10}, .tipoIva = 2, .portes = 20, .porImpEspecial = 2},
      {.nombre = "TIPOIVA 1", .precios = {10}, .tipoIva = 1, .portes = 20, .porImpEspecial = 2},
      {.nombre = "TIPOIVA 1, surcharge series", .precios = {10}, .tipoIva = 1, .conRecargo = true, .portes = 20,
       .porImpEspecial = 2},
      {.nombre = "no packages", .precios = {1, 2}, .bultos = {0, 0}},
      {.nombre = "2 and 3 packages", .precios = {1, 2}, .bultos = {2, 3}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    auto n = Nota(1);
    for (std::size_t i = 0; i < c.precios.size(); ++i) {
      TLineaAlmacen& l = Agregar(*n, "SIMPLE", 1, c.precios[i]);
      // The rates are set on the line's own article, so the expected amounts do not hang on the
      // rates the fixture's rows hold.
      l.GetArticulo().GetIvaCompra().Datos().PorIva = 21;
      l.GetArticulo().GetIvaCompra().Datos().PorRec = 5.2;
      // Cases that name no packages leave the line's count as Agregar built it; the index check
      // keeps the shorter list from being read past its end.
      if (i < c.bultos.size()) l.Datos().BultosLin = c.bultos[i];
    }
    TDatosProveedor& p = n->GetProveedor().Datos();
    p.Cee = c.cee;
    p.TipoOper = c.tipoOper;
    p.TipoIva = c.tipoIva;
    p.TipoRetencion = 0;
    n->GetSerie().Datos().ConRecargo = c.conRecargo;
    n->GetIvaPortes().Datos().PorIva = 21;
    n->GetIvaPortes().Datos().PorRec = 5.2;
    // Only the special tax's VAT rate is set. Its surcharge rate stays as the note holds it, which
    // is enough because Esperados reads it from the same object.
    n->GetIvaImpEspecial().Datos().PorIva = 21;
    n->Datos().PorDto = c.porDto;
    n->Datos().Portes = c.portes;
    n->Datos().PorImpEspecial = c.porImpEspecial;
    n->Datos().NumBultos = 3;
    // The special tax's amounts a computation may leave as they were.
    const double impIvaEspAntes = c.porImpEspecial > 0 ? 7.5 : 0, recEspAntes = c.porImpEspecial > 0 ? 1.5 : 0;
    // With a special tax the earlier amounts are 7.5 and 1.5, so a value left alone can be told
    // from one set to zero. TipoIva 2 must keep both; TipoIva 1 without a surcharge series must
    // recompute the first and keep the 1.5.
    n->Datos().ImpIvaImpEspecial = impIvaEspAntes;
    n->Datos().RecImpEspecial = recEspAntes;
    n->CalcularTotales(Query());
    EXPECT_EQ(std::fegetround(), FE_TONEAREST);

    // Esperados has to run after CalcularTotales, since it reads the amounts that call left on the
    // lines. The earlier package count and special tax amounts are passed in because the header
    // may no longer hold them.
    const TTotales e = Esperados(*n, 3, impIvaEspAntes, recEspAntes);
    const TDatosEntradaAlmacen& d = n->Datos();
    // Equality is exact on purpose: the same operations in the same order and rounding mode must
    // give the same bits. A harmless-looking regrouping of either side's formula can fail here.
    EXPECT_EQ(d.TotalBase, e.base);
    EXPECT_EQ(d.TotalIva, e.iva);
    EXPECT_EQ(d.TotalRecargo, e.recargo);
    EXPECT_EQ(d.Subtotal, e.subtotal);
    EXPECT_EQ(d.ImporteDto, e.dto);
    EXPECT_EQ(d.ImporteRecFinanciero, e.recFinanciero);
    EXPECT_EQ(d.ImporteTotal, e.total);
    EXPECT_EQ(d.IvaPortes, e.ivaPortes);
    EXPECT_EQ(d.RecPortes, e.recPortes);
    EXPECT_EQ(d.ImpIvaImpEspecial, e.impIvaEsp);
    EXPECT_EQ(d.RecImpEspecial, e.recEsp);
    EXPECT_EQ(d.NumBultos, e.bultos);
    // NaN marks a value the case does not name, and isnan is needed because NaN compares unequal
    // even to itself. The tolerance covers an upward-rounded 10.01 that differs from the literal
    // in its last bits.
    if (!std::isnan(c.base)) {
      EXPECT_NEAR(d.TotalBase, c.base, 1e-9);
    }
    if (!std::isnan(c.iva)) {
      EXPECT_NEAR(d.TotalIva, c.iva, 1e-9);
    }
    if (!std::isnan(c.total)) {
      EXPECT_NEAR(d.ImporteTotal, c.total, 1e-9);
    }
  }
}

TEST_F(AlbaranCompraCalculosTest, ThePercentDiscountAndThePackagesAsTheCasesName) {
  auto n = Nota(1);
  Agregar(*n, "SIMPLE", 1, 100).Datos().BultosLin = 2;
  Agregar(*n, "SIMPLE", 1, 0).Datos().BultosLin = 3;
  n->Datos().PorDto = 10;
  // TipoIva 2 keeps VAT off the carriage, hence the zero IvaPortes below. The lines add up to 100
  // + 0, the 10 % discount takes 10, and the packages are 2 + 3.
  n->GetProveedor().Datos().TipoIva = 2;
  n->CalcularTotales(Query());
  EXPECT_NEAR(n->Datos().Subtotal, 90, 1e-9);
  EXPECT_NEAR(n->Datos().ImporteDto, 10, 1e-9);
  EXPECT_NEAR(n->Datos().TotalBase, 90, 1e-9);
  EXPECT_EQ(n->Datos().NumBultos, 5);
  EXPECT_EQ(n->Datos().IvaPortes, 0);
}

TEST_F(AlbaranCompraCalculosTest, TheThreadIsAtRoundToNearestAfterAFailedComputation) {
  auto n = Nota(1);
  Agregar(*n);
  // The callback makes CalcularTotales leave by an exception. The rounding mode belongs to the
  // thread, so if it stayed upward it would spill into whatever runs next, later tests included.
  n->SetOnCalcularTotales([](TDocumento*) { throw std::runtime_error("antes de calcular"); });
  EXPECT_THROW(n->CalcularTotales(Query()), std::runtime_error);
  EXPECT_EQ(std::fegetround(), FE_TONEAREST);
}

TEST_F(AlbaranCompraCalculosTest, CalcularDescuentosLineaCascadesUnrounded) {
  TAlbaranCompra n;
  TLineaAlmacen l;
  l.Datos().Precio = 10;
  l.Datos().Cantidad = 10;
  l.Datos().Dto = 10;
  l.Datos().Comercial.Cambiar().Dto2 = 10;
  l.Datos().Comercial.Cambiar().Dto3 = 0;
  l.Datos().Comercial.Cambiar().Dto4 = 50;
  n.CalcularDescuentosLinea(l);
  // Each discount works on what the previous one left: 100 less 10 is 90, less 9 is 81, a 0 % step
  // takes nothing, and 50 % of 81 is 40.5. That last amount keeps its fraction.
  EXPECT_EQ(l.Datos().ImpDto, 10);
  EXPECT_EQ(l.Datos().Comercial->ImpDto2, 9);
  EXPECT_EQ(l.Datos().Comercial->ImpDto3, 0);
  EXPECT_EQ(l.Datos().Comercial->ImpDto4, 40.5);
}

// Stock -------------------------------------------------------------------------------

class AlbaranCompraStockTest : public TAlbaranCompraBD {
 protected:
  // The stock row goes in after the base set-up has prepared the database, giving the tests of
  // this class a known start of 100 units.
  void SetUp() override {
    TAlbaranCompraBD::SetUp();
    Exec("INSERT INTO ARTALMACEN (ARTICULO_, ALMACEN_, STOCK) VALUES ('SIMPLE', '01', 100)");
  }
};

TEST_F(AlbaranCompraStockTest, BookingTwiceChangesTheStockOnceAndUndoingRestoresIt) {
  auto n = Nota(10);
  Agregar(*n, "SIMPLE", 3).GetArticulo().Datos().FactorCompra = 12;
  n->Guardar(Sql());
  n->ActualizarStock(Sql());
  // The second call must add nothing, because the first left the note marked as booked: 100 + 3 ×
  // 12 stays 136 instead of reaching 172. Undoing twice below follows the same rule with the mark
  // cleared.
  n->ActualizarStock(Sql());
  EXPECT_EQ(Stock("SIMPLE"), 136) << "3 units at factor 12";
  EXPECT_EQ(Cabecera("STOCK", 10), (TFilas{{"S"}}));
  n->DeshacerStock(Sql());
  n->DeshacerStock(Sql());
  EXPECT_EQ(Stock("SIMPLE"), 100);
  EXPECT_EQ(Cabecera("STOCK", 10), (TFilas{{"N"}}));

  // The booked mark is written alone, by the note's key.
  n->Datos().Stock = true;
  // The mark was set by hand, so this call has only the STOCK column to write. The difference of
  // the statement counter shows that a single statement ran, and its text is then split into
  // table, columns set and key columns.
  const std::uint64_t antes = SentenciasEjecutadas();
  EXPECT_EQ(n->GuardarEstadoStock(Sql()), 1);
  EXPECT_EQ(SentenciasEjecutadas() - antes, 1u);
  EXPECT_EQ(PartesUpdate(Sql().SQL().Text()),
            (TPartesUpdate{"ENTRADAALMACEN", {"STOCK"}, {"TIPO_", "SERIE_", "NUMEROENTRADA_"}}));
  EXPECT_EQ(Cabecera("STOCK", 10), (TFilas{{"S"}}));
}

TEST_F(AlbaranCompraStockTest, ANoteNotStoredChangesNothing) {
  auto n = Nota(11);
  Agregar(*n, "SIMPLE", 3);
  // The note was not saved, so there is no header row to carry the booked mark. Booking must then
  // leave both the mark and the stock alone.
  n->ActualizarStock(Sql());
  EXPECT_FALSE(n->Datos().Stock);
  EXPECT_EQ(Stock("SIMPLE"), 100);
}

TEST_F(AlbaranCompraStockTest, APackRaisesItsComponentsByTheirQuantity) {
  Exec("INSERT INTO ARTICULO (ARTICULO_, NOMBRE, MAGNITUD_) VALUES ('PIEZA', 'Pieza', 'UD')");
  Exec("INSERT INTO ARTALMACEN (ARTICULO_, ALMACEN_, STOCK) VALUES ('PIEZA', '01', 0)");
  auto n = Nota(12);
  TLineaAlmacen& l = Agregar(*n, "SIMPLE", 2);
  auto pack = std::make_unique<TPack>();
  TArticulo& componente = pack->AgregarComponente();
  componente.Datos().Articulo = "PIEZA";
  // Each unit of the line brings four pieces, so 2 units raise PIEZA by 8. The line's own article
  // is booked as well, from 100 to 102.
  componente.Datos().Factor = 4;
  l.SetKit(std::move(pack));
  n->Guardar(Sql());
  n->ActualizarStock(Sql());
  EXPECT_EQ(Stock("PIEZA"), 8);
  EXPECT_EQ(Stock("SIMPLE"), 102);
}

TEST_F(AlbaranCompraStockTest, MissingWarehouseAndBreakdownRowsAreCreatedAndUndoingCreatesNone) {
  auto n = Nota(13);
  TLineaAlmacen& l = Agregar(*n, "CAMISA", 5);
  DesgloseCamisa(l, 3, "AZUL", "S").SetArticulo(&l.GetArticulo());
  n->Guardar(Sql());
  // The rows are deleted after saving, values first and then the breakdown they describe, so that
  // booking meets a stored line whose breakdown is gone and has to create it again.
  Exec("DELETE FROM DESG_PROP_VAL WHERE ARTICULO_='CAMISA' AND DESGLOSE_=3");
  Exec("DELETE FROM DESGLOSE WHERE ARTICULO_='CAMISA' AND DESGLOSE_=3");
  n->ActualizarStock(Sql());
  EXPECT_EQ(Contar("FROM ARTALMACEN WHERE ARTICULO_='CAMISA' AND ALMACEN_='01'"), 1);
  EXPECT_EQ(Contar("FROM DESGLOSE WHERE ARTICULO_='CAMISA' AND DESGLOSE_=3"), 1);
  EXPECT_EQ(Valor("SELECT STOCK FROM DESG_ALMACEN WHERE ARTICULO_='CAMISA' AND DESGLOSE_=3 AND ALMACEN_='01'"), "5");
  n->DeshacerStock(Sql());
  EXPECT_EQ(Valor("SELECT STOCK FROM DESG_ALMACEN WHERE ARTICULO_='CAMISA' AND DESGLOSE_=3 AND ALMACEN_='01'"), "0");

  // Undoing a note whose rows are gone creates none.
  Exec("DELETE FROM DESG_ALMACEN WHERE ARTICULO_='CAMISA'");
  Exec("DELETE FROM ARTALMACEN WHERE ARTICULO_='CAMISA'");
  // The earlier undo cleared the mark, and undoing an unmarked note does nothing. Setting it again
  // makes the call reach the missing rows, which is the situation under test.
  n->Datos().Stock = true;
  n->DeshacerStock(Sql());
  EXPECT_EQ(Contar("FROM ARTALMACEN WHERE ARTICULO_='CAMISA'"), 0);
  EXPECT_EQ(Contar("FROM DESG_ALMACEN WHERE ARTICULO_='CAMISA'"), 0);
}

// Lines that share one article object and name their warehouse by its code book
// through them: the article stays shared, booking builds no warehouse object, and
// undoing restores the row.
TEST_F(AlbaranCompraStockTest, LinesBookThroughTheirSharedArticleAndTheirWarehouseByCode) {
  auto n = Nota(14);
  auto articulo = std::make_shared<TArticuloLinea>();
  Articulo(articulo->Articulo(), "SIMPLE");
  articulo->Articulo().Datos().FactorCompra = 2;
  for (const char* almacen : {"01", "", "01"}) {
    auto l = std::make_unique<TLineaAlmacen>();
    l->SetEntradaAlmacen(n.get());
    l->CompartirArticulo(articulo);
    l->CodigoAlmacen() = almacen;
    l->Datos().NumLin = n->Lineas().GetCount();
    l->Datos().Concepto = "L";
    // The count is read before the line is added, so the lines take numbers 0, 1, 2 and quantities
    // 1, 2, 3. Their 6 units at factor 2 raise the stock from 100 to 112.
    l->Datos().Cantidad = 1 + n->Lineas().GetCount();
    l->Datos().Precio = 10;
    n->Lineas().Agregar(std::move(l));
  }
  n->Guardar(Sql());
  const auto construidos = [&] {
    int c = 0;
    for (int i = 0; i < n->Lineas().GetCount(); ++i) c += n->Lineas().GetItem(i).AlmacenConstruido();
    return c;
  };
  // The baseline is taken after saving, so a warehouse object built by Guardar is not blamed on
  // the booking. The line with an empty code must still end up naming "01".
  const int antes = construidos();
  n->ActualizarStock(Sql());
  EXPECT_EQ(Stock("SIMPLE"), 112) << "6 units at factor 2";
  for (int i = 0; i < n->Lineas().GetCount(); ++i) {
    const TLineaAlmacen& l = n->Lineas().GetItem(i);
    EXPECT_EQ(&l.GetArticulo(), &articulo->Articulo()) << "line " << i;
    EXPECT_EQ(l.CodigoAlmacen(), "01") << "line " << i;
  }
  EXPECT_EQ(construidos(), antes);
  n->DeshacerStock(Sql());
  EXPECT_EQ(Stock("SIMPLE"), 100);
}

TEST_F(AlbaranCompraStockTest, TwoNotesBookingOneArticleAtOnceStoreBothOrOneCleanError) {
  SinFixture();
  Exec("INSERT INTO ARTALMACEN (ARTICULO_, ALMACEN_, STOCK) VALUES ('SIMPLE', '01', 100)");
  // The stock row must be committed for the second connection to see it. From here on the test has
  // to remove it itself, as a rollback no longer does.
  Confirmar();
  {
    TOtraConexion otra(*db_);
    auto uno = Nota(20), dos = Nota(21);
    Agregar(*uno, "SIMPLE", 1);
    Agregar(*dos, "SIMPLE", 2);
    uno->Guardar(Sql());
    dos->Guardar(otra.sql);
    // This update stays uncommitted and holds the stock row, so the other connection's booking
    // must fail with ERegistroOcupado and leave its note unmarked. Only the first note's unit
    // counts: 100 + 1.
    uno->ActualizarStock(Sql());
    try {
      dos->ActualizarStock(otra.sql);
      ADD_FAILURE() << "the row is held by the first";
    } catch (const ERegistroOcupado& e) {
      EXPECT_STREQ(e.what(), "El registro está siendo modificado por otra operación. Vuelva a intentarlo.");
    }
    EXPECT_FALSE(dos->Datos().Stock);
    otra.transaccion.Rollback();
  }
  EXPECT_EQ(Stock("SIMPLE"), 101);
  // The rollback drops the first note and its booking; the committed stock row then has to be
  // deleted and that deletion committed, or the next tests would find it.
  Deshacer();
  Exec("DELETE FROM ARTALMACEN WHERE ARTICULO_='SIMPLE'");
  Confirmar();
}

// Renumbering ---------------------------------------------------------------------------

TEST_F(AlbaranCompraCalculosTest, ActualizarNumeracionMovesTheNoteWithEveryRowKeyedByIt) {
  auto n = ConSatelites(5);
  Exec("INSERT INTO REFERENCIASENTRADA (TIPO_, SERIE_, NUMERO_, NUM_LIN, TIPO_REF, SERIE_REF, NUMERO_REF, NUM_LIN_REF, "
       "ES, ES_REF) VALUES (10, 1, 5, 0, 9, 1, 3, 0, 'E', 'E')");
  Exec("INSERT INTO REFERENCIASSALIDA (TIPO_, SERIE_, NUMERO_, NUM_LIN, TIPO_REF, SERIE_REF, NUMERO_REF, NUM_LIN_REF, "
       "ES, ES_REF) VALUES (10, 1, 7, 0, 10, 1, 5, 0, 'S', 'E')");
  // This row names the same type, series and number as the previous one, but its ES_REF is 'S': it
  // points to a sales document and must keep 1/5 while the row marked 'E' moves to 2/9.
  Exec("INSERT INTO REFERENCIASSALIDA (TIPO_, SERIE_, NUMERO_, NUM_LIN, TIPO_REF, SERIE_REF, NUMERO_REF, NUM_LIN_REF, "
       "ES, ES_REF) VALUES (10, 1, 8, 0, 10, 1, 5, 0, 'S', 'S')");
  Exec("INSERT INTO VTOANTIPAGO (VENCIMIENTO_, PROVEEDOR_, SERIE_, NUMEROENTRADA_, TIPO_) VALUES (900, 'P002', 1, 5, 10)");
  Exec("INSERT INTO REFERENCIASVTO (VENCIMIENTO_, SERIE_, NUMERODOC_, TIPODOC_, TIPO_REF, SERIE_REF, NUMDOC_REF, ES) "
       "VALUES (900, 1, 5, 10, 10, 1, 5, 'E')");

  // The object carries the new key, 2/9, and the old one, 1/5, is passed as arguments. The result
  // counts the note moved, so a second call finds nothing at 1/5 and answers 0.
  n->GetSerie().Datos().Serie = 2;
  n->Datos().Numero = 9;
  EXPECT_EQ(n->ActualizarNumeracion(Sql(), 1, 5), 1);
  EXPECT_EQ(n->ActualizarNumeracion(Sql(), 1, 5), 0) << "nothing left at the old key";
  EXPECT_EQ(Contar("FROM LINEAENTRADA" + DeNota(5)), 0);
  EXPECT_EQ(Contar("FROM VAL_PROP_LIN_ENT" + DeNota(9, 2)), 2);
  EXPECT_EQ(Contar("FROM INTST_DECLARACION" + DeNota(9, 2)), 1);
  EXPECT_EQ(Contar("FROM FICHERO_ENTRADAALMACEN" + DeNota(9, 2)), 1);
  EXPECT_EQ(Contar("FROM REFERENCIASENTRADA" + DeNota(9, 2)), 1);
  EXPECT_EQ(Valor("SELECT SERIE_REF || '/' || NUMERO_REF FROM REFERENCIASSALIDA WHERE NUMERO_=7"), "2/9");
  EXPECT_EQ(Valor("SELECT SERIE_REF || '/' || NUMERO_REF FROM REFERENCIASSALIDA WHERE NUMERO_=8"), "1/5")
      << "a sales document's key";
  EXPECT_EQ(Valor("SELECT SERIE_ || '/' || NUMEROENTRADA_ FROM VTOANTIPAGO WHERE VENCIMIENTO_=900"), "2/9");
  EXPECT_EQ(Filas("SELECT SERIE_, NUMERODOC_, SERIE_REF, NUMDOC_REF FROM REFERENCIASVTO WHERE VENCIMIENTO_=900"),
            (TFilas{{"2", "9", "2", "9"}}));
  EXPECT_EQ(Cabecera("NUMEROENTRADA_", 9, 2), (TFilas{{"9"}}));
}

}  // namespace
