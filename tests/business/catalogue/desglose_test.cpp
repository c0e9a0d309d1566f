/*
 * Exercises TDesglose, one breakdown of an article with its values, stock rows and bar codes,
 * together with TStock. The database tests build a breakdown in memory, write it with Insertar or
 * Modificar, or book stock with DescontarStock, and then read the tables back as text. A breakdown
 * with a variable value counts as free: it is not stored, and its stock is booked on the article's
 * own row through a formula. The remaining tests need no database and check the formula, prices
 * from margins, texts, copies and comparison.
 */
#include "business/catalogue/desglose.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "business/catalogue/almacen.h"
#include "business/catalogue/articulo.h"
#include "business/catalogue/calc_express.h"
#include "business/catalogue/stock.h"
#include "tests/business/catalogue/base_datos_catalogo.h"

namespace {

// A value of `propiedad` with its own property object.
std::unique_ptr<TValorPropiedad> ValorDe(const std::string& propiedad, const std::string& valor,
                                       const std::string& descripcion, bool variables = false) {
  // The property is created inside the value because a value carries its own. Passing true for
  // variables is what makes a breakdown free.
  auto v = std::make_unique<TValorPropiedad>();
  v->Datos().Valor = valor;
  v->Datos().Descripcion = descripcion;
  TPropiedad& p = v->CrearPropiedad();
  p.Datos().Propiedad = propiedad;
  p.Datos().ValoresVariables = variables;
  return v;
}

// The warehouse code is set on the row's own TAlmacen, the same place from which BuscarStock has
// to match it.
std::unique_ptr<TStock> Stock(const std::string& almacen, double stock, double exmin, double exmax) {
  auto s = std::make_unique<TStock>();
  s->GetAlmacen().Datos().Almacen = almacen;
  s->Datos().Stock = stock;
  s->Datos().ExMin = exmin;
  s->Datos().ExMax = exmax;
  return s;
}

std::unique_ptr<TCodigoBarras> Codigo(const std::string& codigo) {
  auto c = std::make_unique<TCodigoBarras>();
  c->Datos().Codigo = codigo;
  return c;
}

// The shared breakdown is number 3 of CAM, attached to an article that has just its code. Its row
// is not stored in SetUp, so each test decides whether number 3 exists in the database.
class DesgloseTest : public BaseDatosCatalogo {
 protected:
  void SetUp() override {
    BaseDatosCatalogo::SetUp();
    ArticuloConTallaYTono("CAM");
    ao_.articulo.Datos().Articulo = "CAM";
    // The breakdown points to the article without owning it, and takes the article's code from it
    // for its statements.
    desglose_.SetArticulo(&ao_.articulo);
    desglose_.Datos().Desglose = 3;
  }

  static std::vector<std::string> StockGuardado(const std::string& where = "") {
    // The filter is pasted in before ORDER BY, so it has to start with AND and end with a blank.
    return Filas("SELECT ALMACEN_, STOCK, EXMIN, EXMAX FROM DESG_ALMACEN WHERE ARTICULO_ = 'CAM' AND DESGLOSE_ = 3 " +
                 where + "ORDER BY ALMACEN_");
  }
  static std::vector<std::string> CodigosGuardados() {
    // Not limited to breakdown 3, so a test also sees codes of other breakdowns, and of the
    // article itself under number 0, being changed by mistake.
    return Filas("SELECT CODIGO_, DESGLOSE_ FROM CODIGOBARRAS WHERE ARTICULO_ = 'CAM' ORDER BY CODIGO_");
  }

  ArticuloConObjetos ao_;
  TDesglose desglose_;
};

TEST_F(DesgloseTest, InsertWritesTheRowItsValuesStockRowsAndNewBarCodes) {
  // The code already exists under another article, so Insertar must neither add it again nor move
  // it to this one.
  Exec("INSERT INTO CODIGOBARRAS (CODIGO_, ARTICULO_, DESGLOSE_) VALUES ('EN-OTRO', 'OTRO', 0)");
  TDatosDesglose& d = desglose_.Datos();
  d.Tarifa2S = 7.5;
  d.MargenComT3 = 12;
  d.Imagen = "c:\\fotos\\cam.jpg";
  d.FactorCompra = 6;
  d.Visible = false;
  // Day 45000 is 15 March 2023 and the .75 is 18:00. The column keeps the day alone, as the
  // comparison with a DATE below shows.
  d.FechaCad = 45000.75;
  desglose_.AgregarValor(ValorDe("TALLA", "M", "Mediana"));
  desglose_.AgregarValor(ValorDe("TONO", "A", "Azul"));
  desglose_.AgregarStock(Stock("01", 4, 1, 8));
  // AgregarStock takes ownership and returns the stored row, so the date can still be set. 44000.5
  // is noon on 18 June 2020, and here the time is kept.
  desglose_.AgregarStock(Stock("02", 2, 0, 0)).Datos().DesgFechaAlta = 44000.5;
  desglose_.AgregarCodigoBarras(Codigo("84100"));
  desglose_.AgregarCodigoBarras(Codigo("EN-OTRO"));

  // The result counts the breakdown's row and not its values, stock rows or codes.
  EXPECT_EQ(desglose_.Insertar(Sql()), 1);
  ExpectFlags(desglose_, {false, false, false}, "inserted");
  EXPECT_EQ(Fila("SELECT TARIFA2S, MARGENCOMT3, IMAGEN, FACTORCOMPRA, VISIBLE, FECHACAD FROM DESGLOSE "
                 "WHERE ARTICULO_ = 'CAM' AND DESGLOSE_ = 3"),
            "7.5/12/c:\\fotos\\cam.jpg/6/0/" + Valor("SELECT CAST('2023-03-15' AS DATE) FROM RDB$DATABASE"));
  EXPECT_EQ(Filas("SELECT PROPIEDAD_, VALOR_ FROM DESG_PROP_VAL WHERE ARTICULO_ = 'CAM' AND DESGLOSE_ = 3 ORDER BY 1"),
            (std::vector<std::string>{"TALLA/M", "TONO/A"}));
  EXPECT_EQ(StockGuardado(), (std::vector<std::string>{"01/4/1/8", "02/2/0/0"}));
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM DESG_ALMACEN WHERE ARTICULO_ = 'CAM' AND ALMACEN_ = '01' AND "
                   "DESGFECHAALTA > CURRENT_TIMESTAMP - 1"),
            1)
      << "a row without date takes the moment of the insert";
  EXPECT_EQ(Valor("SELECT DESGFECHAALTA FROM DESG_ALMACEN WHERE ARTICULO_ = 'CAM' AND ALMACEN_ = '02'"),
            Valor("SELECT CAST('2020-06-18 12:00:00' AS TIMESTAMP) FROM RDB$DATABASE"));
  EXPECT_EQ(CodigosGuardados(), (std::vector<std::string>{"84100/3"})) << "a code stored anywhere is left alone";
}

TEST_F(DesgloseTest, TheFeeFollowsTheArticlesKindOfFee) {
  struct Caso {
    double impTasaArticulo, porTasaArticulo;
    const char* guardado;  // IMPTASA/PORTASA
  };
  // The article decides which of the breakdown's two fees is stored, and the other goes in as 0. A
  // percentage on the article wins: with 0.5 and 4 the result is 0/7. With neither, both are 0,
  // although the breakdown holds 0.25 and 7.
  const Caso casos[] = {{0.5, 0, "0.25/0"}, {0, 4, "0/7"}, {0.5, 4, "0/7"}, {0, 0, "0/0"}};
  desglose_.Datos().ImpTasa = 0.25;
  desglose_.Datos().PorTasa = 7;
  desglose_.AgregarValor(ValorDe("TALLA", "S", "Pequeña"));
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::to_string(c.impTasaArticulo) + " " + std::to_string(c.porTasaArticulo));
    ao_.articulo.Datos().ImpTasa = c.impTasaArticulo;
    ao_.articulo.Datos().PorTasa = c.porTasaArticulo;
    // Removes the row left by the previous case, so that Insertar can write number 3 again.
    Exec("DELETE FROM DESG_PROP_VAL");
    Exec("DELETE FROM DESGLOSE");
    desglose_.Insertar(Sql());
    EXPECT_EQ(Fila("SELECT IMPTASA, PORTASA FROM DESGLOSE WHERE DESGLOSE_ = 3"), c.guardado);
    // The update has to apply the same rule as the insert, or saving a breakdown twice would
    // change its fee.
    desglose_.Modificar(Sql());
    EXPECT_EQ(Fila("SELECT IMPTASA, PORTASA FROM DESGLOSE WHERE DESGLOSE_ = 3"), c.guardado) << "updated";
  }
  // FechaCad was never set. A date of 0 is stored as NULL, not as day 0.
  EXPECT_EQ(Valor("SELECT FECHACAD FROM DESGLOSE WHERE DESGLOSE_ = 3"), "<null>") << "no expiry date";
  EXPECT_EQ(Valor("SELECT VISIBLE FROM DESGLOSE WHERE DESGLOSE_ = 3"), "1");
}

TEST_F(DesgloseTest, AFreeBreakdownWritesNothing) {
  desglose_.AgregarValor(ValorDe("TALLA", "S", "Pequeña"));
  // One variable value is enough: TALLA alone would be fixed, but with LOTE the whole breakdown is
  // free.
  desglose_.AgregarValor(ValorDe("LOTE", "L-77", "L-77", true));
  desglose_.AgregarStock(Stock("01", 4, 1, 8));
  // Set beforehand so that the check below proves Insertar clears it even when it writes nothing.
  desglose_.SetCargado(true);
  EXPECT_FALSE(desglose_.TieneValoresFijos());
  EXPECT_EQ(desglose_.Insertar(Sql()), 0);
  ExpectFlags(desglose_, {false, false, false}, "not written, flags cleared");
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM DESGLOSE WHERE ARTICULO_ = 'CAM'"), 0);
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM DESG_ALMACEN WHERE ARTICULO_ = 'CAM'"), 0);
}

TEST_F(DesgloseTest, UpdateKeepsStoredStockAndPrunesWithBoundCodes) {
  // The doubled quote is SQL for a single one, so the stored code is A'1. It has to survive as a
  // parameter when the update decides which rows to keep.
  GuardarDesglose("CAM", 3, "S", "R", {"A''1", "B", "C"});  // warehouse A'1 (a literal of the fixture)
  Exec("UPDATE DESG_ALMACEN SET STOCK = 40 WHERE ALMACEN_ = 'A''1'");
  // Codes of this breakdown, one of another breakdown and one of the article.
  for (const char* codigo : {"7'01", "KEEP ", "OLD", "X"})
    Exec(std::string("INSERT INTO CODIGOBARRAS (CODIGO_, ARTICULO_, DESGLOSE_) VALUES ('") +
         (std::string(codigo) == "7'01" ? "7''01" : codigo) + "', 'CAM', 3)");
  // The same code under breakdown 2 proves that the deletion is limited to breakdown 3.
  Exec("INSERT INTO CODIGOBARRAS (CODIGO_, ARTICULO_, DESGLOSE_) VALUES ('OLD', 'CAM', 2)");
  Exec("INSERT INTO CODIGOBARRAS (CODIGO_, ARTICULO_, DESGLOSE_) VALUES ('ART', 'CAM', 0)");

  // Size M differs on purpose from the stored S,R, to show that an update leaves the values alone.
  desglose_.AgregarValor(ValorDe("TALLA", "M", "Mediana"));
  // Stock 1 in memory against 40 stored: the update takes the limits 2 and 3 but not the stock,
  // otherwise an old copy would undo bookings made since it was loaded.
  desglose_.AgregarStock(Stock("A'1", 1, 2, 3));
  desglose_.AgregarStock(Stock("D", 6, 0, 12));
  for (const char* codigo : {"7'01", "KEEP", "NEW"}) desglose_.AgregarCodigoBarras(Codigo(codigo));
  desglose_.Datos().Tarifa1 = 55;

  EXPECT_EQ(desglose_.Modificar(Sql()), 1);
  ExpectFlags(desglose_, {false, false, true}, "updated");
  EXPECT_EQ(Valor("SELECT TARIFA1 FROM DESGLOSE WHERE ARTICULO_ = 'CAM' AND DESGLOSE_ = 3"), "55");
  EXPECT_EQ(StockGuardado(), (std::vector<std::string>{"A'1/40/2/3", "D/6/0/12"}))
      << "a stored row keeps its stock; a missing one comes with its stock; the others go";
  // The added bar makes the trailing blank of "KEEP " visible: the stored code is kept as it was,
  // with no second KEEP beside it.
  EXPECT_EQ(Filas("SELECT CODIGO_ || '|', DESGLOSE_ FROM CODIGOBARRAS WHERE ARTICULO_ = 'CAM' ORDER BY 1, 2"),
            (std::vector<std::string>{"7'01|/3", "ART|/0", "KEEP |/3", "NEW|/3", "OLD|/2"}))
      << "the kept codes match literally (a trailing blank compares equal); other breakdowns untouched";
  EXPECT_EQ(Filas("SELECT VALOR_ FROM DESG_PROP_VAL WHERE ARTICULO_ = 'CAM' AND DESGLOSE_ = 3 ORDER BY 1"),
            (std::vector<std::string>{"R", "S"}))
      << "the values are never rewritten";

  // With nothing left to keep, the update removes each stock row and code of breakdown 3 rather
  // than skipping the deletion.
  desglose_.LimpiarStock();
  desglose_.LimpiarCodigosBarras();
  desglose_.Modificar(Sql());
  EXPECT_EQ(StockGuardado(), std::vector<std::string>{});
  EXPECT_EQ(CodigosGuardados(), (std::vector<std::string>{"ART/0", "OLD/2"}));
}

TEST_F(DesgloseTest, StockBooking) {
  // Stocks of 100 for the article and 50 for the breakdown tell apart which of the two rows a
  // booking touched.
  Exec("INSERT INTO ARTALMACEN (ARTICULO_, ALMACEN_, STOCK) VALUES ('CAM', '01', 100)");
  Exec("INSERT INTO DESG_ALMACEN (ARTICULO_, DESGLOSE_, ALMACEN_, STOCK) VALUES ('CAM', 3, '01', 50)");
  TAlmacen almacen01, almacen02;
  almacen01.Datos().Almacen = "01";
  almacen02.Datos().Almacen = "02";
  struct Caso {
    const char* que;
    bool afectaStock;
    const char* formula;
    std::vector<std::pair<std::string, bool>> valores;  // description, variable
    std::vector<std::string> filas;                     // the breakdown's stock rows
    TAlmacen* almacen;
    double cantidad;
    bool reservado;
    const char* stockArticulo;
    const char* stockDesglose;
  };
  // Fixed values book on the breakdown's row, and need it both in memory and in the table. Free
  // ones book on the article's row the quantity times the formula: 2 * 1.5 * 3 = 9, so 100 becomes
  // 91. A size XL counts 0, so nothing moves but the booking still succeeds. True also comes back
  // when the article keeps no stock; false means no row was found.
  const Caso casos[] = {
      {"article without stock", false, "", {{"S", false}}, {"01"}, &almacen01, 2, true, "100", "50"},
      {"fixed values, no row for the warehouse", true, "", {{"S", false}}, {"01"}, &almacen02, 2, false, "100", "50"},
      {"fixed values", true, "", {{"S", false}}, {"01"}, &almacen01, 2, true, "100", "48"},
      {"a negative quantity puts stock in", true, "", {{"S", false}}, {"01"}, &almacen01, -5, true, "100", "55"},
      {"a row not stored is not booked", true, "", {{"S", false}}, {"02"}, &almacen02, 2, false, "100", "50"},
      {"free: quantity times the formula", true, "p1 * p2", {{"2", true}, {"1.5", false}}, {}, &almacen01, 3, true,
       "91", "50"},
      {"free: a size that is no number counts 0", true, "p1 * p2", {{"XL", true}, {"1.5", false}}, {}, &almacen01, 3,
       true, "100", "50"},
      {"free: no formula, the quantity itself", true, "", {{"2", true}}, {}, &almacen01, 3, true, "97", "50"},
      {"free: no article row", true, "p1", {{"2", true}}, {}, &almacen02, 3, false, "100", "50"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.que);
    Exec("SAVEPOINT CASO");
    TDesglose d;
    d.SetArticulo(&ao_.articulo);
    d.Datos().Desglose = 3;
    ao_.articulo.Datos().AfectaStock = c.afectaStock;
    ao_.articulo.Datos().FormulaStock = c.formula;
    for (const auto& [descripcion, variables] : c.valores) d.AgregarValor(ValorDe("P", descripcion, descripcion, variables));
    // The row in memory has stock 0, so the 48 and 55 expected can only come from arithmetic on
    // the stored 50.
    for (const std::string& fila : c.filas) d.AgregarStock(Stock(fila, 0, 0, 0));
    EXPECT_EQ(d.DescontarStock(Sql(), *c.almacen, c.cantidad), c.reservado);
    EXPECT_EQ(Valor("SELECT STOCK FROM ARTALMACEN WHERE ARTICULO_ = 'CAM' AND ALMACEN_ = '01'"), c.stockArticulo);
    EXPECT_EQ(Valor("SELECT STOCK FROM DESG_ALMACEN WHERE ARTICULO_ = 'CAM' AND ALMACEN_ = '01'"), c.stockDesglose);
    // The booking attaches the caller's warehouse to the article for a while. The same two objects
    // serve several cases, so a link left behind would reach the next one.
    EXPECT_EQ(c.almacen->GetArticulo(), nullptr) << "the warehouse is detached again";
    Exec("ROLLBACK TO SAVEPOINT CASO");
  }

  // A formula that gives no quantity raises and books nothing.
  TDesglose d;
  d.SetArticulo(&ao_.articulo);
  // AfectaStock is still true from the last case, since the rollback does not touch objects. There
  // is one value, so p3 has nothing to stand for and the evaluation raises.
  ao_.articulo.Datos().FormulaStock = "p1 * p3";
  d.AgregarValor(ValorDe("P", "2", "2", true));
  EXPECT_THROW(d.DescontarStock(Sql(), almacen01, 3), EFormulaStock);
  EXPECT_EQ(Valor("SELECT STOCK FROM ARTALMACEN WHERE ARTICULO_ = 'CAM' AND ALMACEN_ = '01'"), "100");
  // The warehouse must be detached on the way out of an exception too.
  EXPECT_EQ(almacen01.GetArticulo(), nullptr);
}

TEST_F(DesgloseTest, StockRowsLoadAndAreFound) {
  // Stored with 02 first, so the search below has to go by the warehouse's code and cannot count
  // on a position.
  GuardarDesglose("CAM", 3, "S", "R", {"02", "01"});
  EXPECT_EQ(desglose_.CargarStock(Query()), 2);
  ASSERT_EQ(desglose_.Stocks().GetCount(), 2);
  EXPECT_EQ(desglose_.GetStock(0).GetDesglose(), &desglose_);
  TAlmacen almacen;
  almacen.Datos().Almacen = "02";
  EXPECT_EQ(desglose_.GetStock(desglose_.BuscarStock(almacen)).Datos().ExMax, 9);
  // This one asks the database, while BuscarStock looks through the rows in memory, so the two may
  // differ until the rows are loaded again.
  EXPECT_TRUE(desglose_.ExisteEnAlmacen(Query(), almacen));
  almacen.Datos().Almacen = "09";
  EXPECT_EQ(desglose_.BuscarStock(almacen), -1);
  EXPECT_FALSE(desglose_.ExisteEnAlmacen(Query(), almacen));

  TStock suelto;
  suelto.Datos().ExMin = 4;
  EXPECT_EQ(suelto.Insertar(Sql()), 0) << "a row without breakdown writes nothing";
  EXPECT_EQ(suelto.DescontarStock(Sql(), 1), 0);
  // Counting statements tells a call that stops early from one that runs an update matching no
  // row; both would return 0.
  const std::uint64_t antes = SentenciasEjecutadas();
  EXPECT_EQ(suelto.ModificarMinimoMaximo(Sql()), 0);
  EXPECT_EQ(SentenciasEjecutadas(), antes) << "nor does it run a statement";

  TStock& fila = desglose_.GetStock(0);
  // Changed in memory to prove it is not written: the row read back keeps its stored 5 and takes
  // just the new minimum.
  fila.Datos().Stock = 1000;
  fila.Datos().ExMin = 4;
  EXPECT_EQ(fila.ModificarMinimoMaximo(Sql()), 1);
  EXPECT_EQ(Fila("SELECT STOCK, EXMIN FROM DESG_ALMACEN WHERE ALMACEN_ = '" + fila.GetCodigoAlmacen() + "'"), "5/4");

  // Without an article there is no key to search by. These reads raise instead of returning 0 or
  // false, which would look like a valid answer.
  TDesglose sinArticulo;
  EXPECT_THROW(sinArticulo.CargarStock(Query()), std::logic_error);
  EXPECT_THROW(sinArticulo.Existe(Query()), std::logic_error);
}

TEST_F(DesgloseTest, NextNumberAndExistence) {
  EXPECT_EQ(desglose_.NuevoCodigoDesglose(Query()), 1);
  EXPECT_FALSE(desglose_.Existe(Query()));
  for (int n : {1, 2, 7}) GuardarDesglose("CAM", n, "S", "");
  // One more than the highest stored number, so with 1, 2 and 7 it is 8. Gaps are not filled here,
  // unlike when a set generates its missing combinations.
  EXPECT_EQ(desglose_.NuevoCodigoDesglose(Query()), 8);
  desglose_.Datos().Desglose = 7;
  EXPECT_TRUE(desglose_.Existe(Query()));
  // The call is accepted and returns 0, but the three rows remain.
  EXPECT_EQ(desglose_.Eliminar(Sql()), 0);
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM DESGLOSE WHERE ARTICULO_ = 'CAM'"), 3) << "breakdowns are never deleted";

  desglose_.Datos().Tarifa1 = 1;
  desglose_.Datos().Tarifa3S = 3.5;
  // A changed field that is not a price, to show that ModificarTarifas leaves it out: the stored
  // cost is still 0.
  desglose_.Datos().PrecioCoste = 99;
  EXPECT_EQ(desglose_.ModificarTarifas(Sql()), 1);
  ExpectFlags(desglose_, {false, false, true}, "prices written");
  EXPECT_EQ(Fila("SELECT TARIFA1, TARIFA3S, PRECIOCOSTE FROM DESGLOSE WHERE ARTICULO_ = 'CAM' AND DESGLOSE_ = 7"),
            "1/3.5/0");
}

TEST(DesgloseCalculoTest, StockFormulaFactor) {
  struct Caso {
    const char* formula;
    std::vector<const char*> descripciones;
    double factor;
  };
  // p1 and p2 are the values by position, read from their descriptions; case does not matter. In "
  // 2 " the blanks are ignored, while "2,5" is no number because of its comma and counts 0, so the
  // sum is 2. An empty formula gives 1, which leaves the quantity as it is.
  const Caso casos[] = {
      {"", {"2"}, 1},          {"p1*p2", {"2", "1.5"}, 3}, {"p1*p2", {"XL", "1.5"}, 0},
      {"p1+p2", {" 2 ", "2,5"}, 2}, {"P1 * 10", {"0.25"}, 2.5},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.formula);
    TArticulo a;
    a.Datos().FormulaStock = c.formula;
    TDesglose d;
    d.SetArticulo(&a);
    for (const char* descripcion : c.descripciones) d.AgregarValor(ValorDe("P", "V", descripcion));
    EXPECT_DOUBLE_EQ(d.EvaluarFormulaStock(), c.factor);
  }
  TArticulo a;
  a.Datos().FormulaStock = "p1*p2";
  TDesglose d;
  d.SetArticulo(&a);
  d.AgregarValor(ValorDe("P", "V", "2"));
  // A text that is no number counts 0, but a missing value raises: the formula does not fit the
  // breakdown, and a 0 would hide that.
  EXPECT_THROW(d.EvaluarFormulaStock(), EFormulaStock) << "p2 has no value";
}

TEST(DesgloseCalculoTest, TariffFromMargin) {
  struct Caso {
    const char* que;
    double coste, margen, factor, factorCompra;
    bool ivaIncCompras, recIncCompras, ivaInc, recInc;
    double tarifa;
  };
  // The margin is a share of the price: 10 / (1 - 0.5) = 20. At 100 the divisor would be 0, so the
  // result is 0. A purchase factor of 2 halves the cost to 5 and gives 10. Taxes come off the cost
  // first, 12.1 / 1.21 = 10, and go onto the price last, 20 * 1.21 = 24.2. The surcharge adds to
  // the VAT rate, 21 + 5.2 = 26.2 percent, so 20 becomes 25.24.
  const Caso casos[] = {
      {"plain", 10, 50, 1, 1, false, false, false, false, 20},
      {"no cost", 0, 50, 1, 1, false, false, false, false, 0},
      {"a margin of 100", 10, 100, 1, 1, false, false, false, false, 0},
      {"purchase by boxes of two", 10, 50, 1, 2, false, false, false, false, 10},
      {"a factor of 0 leaves the conversion out", 10, 50, 0, 2, false, false, false, false, 20},
      {"a purchase factor of 0 too", 10, 50, 1, 0, false, false, false, false, 20},
      {"cost with VAT", 12.1, 50, 1, 1, true, false, false, false, 20},
      {"cost with VAT and surcharge", 12.62, 50, 1, 1, true, true, false, false, 20},
      {"price with VAT", 10, 50, 1, 1, false, false, true, false, 24.2},
      {"price with VAT and surcharge", 10, 50, 1, 1, false, false, true, true, 25.24},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.que);
    ArticuloConObjetos ao;
    TDatosArticulo& a = ao.articulo.Datos();
    a.IvaIncPreciosCompras = c.ivaIncCompras;
    a.RecIncPreciosCompras = c.recIncCompras;
    a.IvaIncPrecios = c.ivaInc;
    a.RecIncPrecios = c.recInc;
    // Sale and purchase VAT have equal rates, so the differences between cases come from the four
    // flags alone.
    ao.objetos.Iva().Datos().PorIva = 21;
    ao.objetos.Iva().Datos().PorRec = 5.2;
    ao.articulo.GetIvaCompra().Datos().PorIva = 21;
    ao.articulo.GetIvaCompra().Datos().PorRec = 5.2;
    TDesglose d;
    d.SetArticulo(&ao.articulo);
    d.Datos().PrecioCoste = c.coste;
    d.Datos().Factor = c.factor;
    d.Datos().FactorCompra = c.factorCompra;
    // Compared with a tolerance because the tax divisions are not exact in binary.
    EXPECT_NEAR(d.CalcularTarifaDesdeMargen(c.margen), c.tarifa, 1e-9);
  }

  ArticuloConObjetos ao;
  TDesglose d;
  d.SetArticulo(&ao.articulo);
  TDatosDesglose& t = d.Datos();
  t.PrecioCoste = 10;
  // The old price of 1 just says that the tariff is in use; the new one is worked out from the
  // cost and does not depend on it.
  t.Tarifa1 = 1;
  t.Tarifa3S = 1;
  t.MargenComT1 = 50;
  // Tarifa2 has a margin but no price, which checks that a tariff not in use is not brought to
  // life by its margin.
  t.MargenComT2 = 50;
  t.MargenComT3S = 100;
  d.CalcularTarifasDesdeMargen();
  EXPECT_EQ(t.Tarifa1, 20);
  EXPECT_EQ(t.Tarifa2, 0) << "a tariff of 0 stays 0";
  EXPECT_EQ(t.Tarifa3S, 0) << "a margin of 100";
}

TEST(DesgloseModeloTest, TextsCopyComparisonAndClear) {
  TArticulo a;
  // This property has a name but no code, so the label "Talla" found below cannot depend on
  // matching codes.
  a.GetPropiedades().Agregar(std::make_unique<TPropiedad>()).Datos().Nombre = "Talla";
  TDesglose d;
  d.SetArticulo(&a);
  d.Datos().FechaCad = 45000;
  EXPECT_EQ(d.GetTextoValores(), "") << "no values, no date";
  d.AgregarValor(ValorDe("TALLA", "M", "Mediana"));
  // ValorDe sets no name. The first value gets its label from the article's property, the second
  // from its own, and the third has neither and is printed bare.
  d.AgregarValor(ValorDe("TONO", "R", "Rojo")).GetPropiedad()->Datos().Nombre = "Color";
  d.AgregarValor(ValorDe("LOTE", "L", "L-7"));
  // The values are joined with commas, but the expiry date follows after a blank. The date alone,
  // with no values, gave an empty text above.
  EXPECT_EQ(d.GetTextoValores(), "Talla: Mediana, Color: Rojo, L-7 15/03/2023");
  EXPECT_EQ(d.GetTextoValoresCorto(), "Mediana, Rojo, L-7 15/03/2023");
  d.Datos().FechaCad = 0;
  EXPECT_EQ(d.GetTextoValoresCorto(), "Mediana, Rojo, L-7");

  d.Datos().Tarifa1 = 4;
  d.Datos().MargenT2 = 30;
  d.Datos().Seleccionado = true;
  d.AgregarStock(Stock("01", 3, 0, 0));
  d.AgregarCodigoBarras(Codigo("84"));
  d.SetCargado(true);
  d.SetNuevo(false);
  TDesglose copia;
  copia.Copiar(d);
  // Equal although the copy has no bar codes and no property objects, so neither takes part in the
  // comparison.
  EXPECT_TRUE(copia.Igual(&d));
  EXPECT_EQ(copia.GetArticulo(), &a);
  ExpectFlags(copia, {false, false, true}, "flags copied");
  EXPECT_TRUE(copia.Datos().Seleccionado);
  EXPECT_EQ(copia.Datos().MargenT2, 30);
  ASSERT_EQ(copia.Valores().GetCount(), 3);
  // Values and stock rows must point back to the copy. A pointer to the source would dangle once
  // the source is destroyed.
  EXPECT_EQ(copia.GetValorPropiedad(1).GetDesglose(), &copia);
  EXPECT_EQ(copia.GetValorPropiedad(1).GetPropiedad(), nullptr) << "the set attaches property objects";
  ASSERT_EQ(copia.Stocks().GetCount(), 1);
  EXPECT_EQ(copia.GetStock(0).GetDesglose(), &copia);
  EXPECT_EQ(copia.CodigosBarras().GetCount(), 0) << "bar codes are not copied";

  // What takes part in the comparison and what does not.
  const std::vector<std::pair<const char*, std::function<void(TDatosDesglose&)>>> cambios = {
      {"tariff", [](TDatosDesglose& x) { x.Tarifa2S = 1; }},  {"sale factor", [](TDatosDesglose& x) { x.Factor = 2; }},
      {"picture", [](TDatosDesglose& x) { x.Imagen = "i"; }}, {"cost", [](TDatosDesglose& x) { x.PrecioCoste = 1; }},
      {"fee", [](TDatosDesglose& x) { x.ImpTasa = 1; }},      {"gross cost", [](TDatosDesglose& x) { x.CosteBruto = 1; }},
      {"discount", [](TDatosDesglose& x) { x.DtoCompra = 1; }},
  };
  // Each change is made on a fresh copy, so a difference is due to that single field.
  for (const auto& [que, cambiar] : cambios) {
    TDesglose otro;
    otro.Copiar(d);
    cambiar(otro.Datos());
    EXPECT_TRUE(otro.Distinto(&d)) << que;
  }
  TDesglose otro;
  otro.Copiar(d);
  otro.Datos().MargenT1 = 9;
  otro.Datos().FactorCompra = 9;
  otro.Datos().FechaCad = 9;
  otro.Datos().Visible = false;
  EXPECT_FALSE(otro.Distinto(&d)) << "margins, purchase factor, expiry and visibility take no part";
  // The value's code is changed, not its description, and that is enough to make the breakdowns
  // differ.
  otro.GetValorPropiedad(2).Datos().Valor = "L2";
  EXPECT_TRUE(otro.Distinto(&d));
  EXPECT_TRUE(d.Distinto(nullptr));

  // Prepares the object for reuse but is not a full reset: margins go to 0 and bar codes are
  // dropped, while tariffs, values and stock rows remain and have to be replaced by the caller.
  d.Limpiar();
  ExpectFlags(d, {true, false, false}, "cleared");
  EXPECT_EQ(d.Datos().MargenT2, 0);
  EXPECT_TRUE(d.Datos().Visible);
  EXPECT_EQ(d.Datos().Tarifa1, 4) << "tariffs stay";
  EXPECT_EQ(d.Valores().GetCount(), 3) << "values stay";
  EXPECT_EQ(d.Stocks().GetCount(), 1) << "stock rows stay";
  EXPECT_EQ(d.CodigosBarras().GetCount(), 0);
}

}  // namespace
