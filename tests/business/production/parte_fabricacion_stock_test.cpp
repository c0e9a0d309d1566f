// A production report's stock and costs against the demo company's report 2/1:
// it consumes a hose of 1.5 m (breakdown 1) and a box of oil from warehouse 01
// and makes four tyres of size 205/55 R16 (breakdown 1, 80 % of its cost of
// 30.5) and two filters (20 %) into warehouse 01. No TLR article has a stock row
// yet.
#include <gtest/gtest.h>

#include "business/catalogue/almacen.h"
#include "business/production/parte_fabricacion.h"
#include "tests/business/documents/otra_conexion.h"
#include "tests/business/production/produccion_test.h"

using namespace produccion_test;

namespace {

// A report of series 2 that loads itself on construction, so a test must change the database
// before it declares one. The result of Consultar is not checked here: a number without rows gives
// an object that holds little more than its key, which the locking test relies on.
class TParte : public TParteFabricacion {
 public:
  TParte(TIBQuery& query, std::int32_t numero = 1) {
    GetSerie().Datos().Serie = 2;
    Datos().Numero = numero;
    Consultar(query);
  }
};

class ParteStockTest : public TProduccionBD {
 protected:
  static std::string Stock(const char* articulo) {
    return Valor(std::string("SELECT STOCK FROM ARTALMACEN WHERE ALMACEN_ = '01' AND ARTICULO_ = '") + articulo + "'");
  }
  // Stock is kept a second time per breakdown. Checking this table as well as the article's row
  // shows that both levels moved by the same quantity.
  static std::string StockDesglose(const char* articulo, int desglose) {
    return Valor(std::string("SELECT STOCK FROM DESG_ALMACEN WHERE ALMACEN_ = '01' AND ARTICULO_ = '") + articulo +
                 "' AND DESGLOSE_ = " + std::to_string(desglose));
  }
  // Reads the stored flag, 'S' or 'N'. Datos().Stock is the copy in memory, and the two are
  // checked apart because either could change without the other.
  static std::string EstadoStock() {
    return Valor("SELECT STOCK FROM PARTEALMACEN WHERE TIPO_ = 22 AND SERIE_ = 2 AND NUMERO_ = 1");
  }
};

TEST_F(ParteStockTest, ValidatingMovesRawMaterialsOutAndProductsInAndUndoingMovesThemBack) {
  TParte p(Query());
  // Starting without a row means that the figures below are the whole movement.
  EXPECT_EQ(Stock("TLR-ACEITE"), "<none>");
  p.ValidarStock(Sql());
  EXPECT_TRUE(p.Datos().Stock);
  EXPECT_EQ(EstadoStock(), "S");
  struct TFila {
    const char* articulo;
    const char* validado;
  };
  // Raw materials fall by the line's quantity and products rise by theirs. The hose falls by 1 and
  // not by 1.5, because its length belongs to the breakdown and not to the quantity.
  const TFila filas[] = {{"TLR-ACEITE", "-1"}, {"TLR-MANGUERA", "-1"}, {"TLR-NEUMATICO", "4"}, {"TLR-FILTRO", "2"}};
  for (const TFila& f : filas) EXPECT_EQ(Stock(f.articulo), f.validado) << f.articulo << ": a row made on validation";
  EXPECT_EQ(StockDesglose("TLR-NEUMATICO", 1), "4");
  EXPECT_EQ(StockDesglose("TLR-MANGUERA", 1), "-1");
  // Each product stores its cost: 30.5 x 80 % / 4 in the tyre's breakdown.
  EXPECT_EQ(Valor("SELECT PRECIOCOSTE FROM DESGLOSE WHERE ARTICULO_ = 'TLR-NEUMATICO' AND DESGLOSE_ = 1"), "6.1");
  // 30.5 x 20 % / 2 = 3.05. The filter has no breakdown, so its cost goes to the article itself,
  // where the tyre's goes to the breakdown.
  EXPECT_EQ(Valor("SELECT PRECIOCOSTE FROM ARTICULO WHERE ARTICULO_ = 'TLR-FILTRO'"), "3.05");

  // Without the check of the flag, this second call would take the tyres from 4 to 8.
  p.ValidarStock(Sql());
  EXPECT_EQ(Stock("TLR-NEUMATICO"), "4") << "a booked report is not booked again";

  // A new object knows of the booking through the stored row alone, so the undo below does not
  // lean on anything that p remembers.
  TParte cargado(Query());
  EXPECT_TRUE(cargado.Datos().Stock);
  cargado.DeshacerStock(Sql());
  EXPECT_FALSE(cargado.Datos().Stock);
  EXPECT_EQ(EstadoStock(), "N");
  for (const TFila& f : filas) EXPECT_EQ(Stock(f.articulo), "0") << f.articulo;
  EXPECT_EQ(StockDesglose("TLR-NEUMATICO", 1), "0");
  // A second undo that was carried out would leave the tyres at -4.
  cargado.DeshacerStock(Sql());
  EXPECT_EQ(Stock("TLR-NEUMATICO"), "0") << "a report not booked is not undone";
}

TEST_F(ParteStockTest, FactorsOwnWarehousesAndArticlesThatMoveNoStock) {
  // The factor the line was stored with.
  Exec("UPDATE LINEASALIDA SET CANTIDAD = 3, FACTORV = 2, ALMACEN_ = '02' WHERE TIPO_ = 22 AND NUMERO_ = 1 AND "
       "NUM_LIN = 201");
  // One product and one raw material are switched off, so both directions of movement are covered.
  Exec("UPDATE ARTICULO SET AFECTA_STOCK = 'N' WHERE ARTICULO_ IN ('TLR-FILTRO', 'TLR-MANGUERA')");
  TParte p(Query());
  p.ValidarStock(Sql());
  EXPECT_EQ(Valor("SELECT STOCK FROM ARTALMACEN WHERE ALMACEN_ = '02' AND ARTICULO_ = 'TLR-ACEITE'"), "-6")
      << "3 at its factor 2, out of the line's own warehouse";
  // No part of the oil's movement may fall on the header's warehouse 01 when the line names 02.
  EXPECT_EQ(Stock("TLR-ACEITE"), "<none>");
  EXPECT_EQ(Stock("TLR-FILTRO"), "<none>") << "moves no stock";
  EXPECT_EQ(Stock("TLR-MANGUERA"), "<none>");
  EXPECT_EQ(Valor("SELECT PRECIOCOSTE FROM ARTICULO WHERE ARTICULO_ = 'TLR-FILTRO'"), "3.05") << "its cost still stored";
  // The undo has to use the same factor and warehouse as the booking: -6 + 3 x 2 = 0.
  p.DeshacerStock(Sql());
  EXPECT_EQ(Valor("SELECT STOCK FROM ARTALMACEN WHERE ALMACEN_ = '02' AND ARTICULO_ = 'TLR-ACEITE'"), "0");
  // The undo also passes over articles that move no stock; otherwise it would make a row here with
  // +1.
  EXPECT_EQ(Stock("TLR-MANGUERA"), "<none>");
}

TEST_F(ParteStockTest, APackMovesItsComponentsByTheirFactors) {
  // The brake pack (a disc at factor 2, pads at factor 5 for this test) as 3 packs.
  Exec("UPDATE ARTPACK SET FACTOR = 5 WHERE PACK_ = 'TLR-KITFRENO' AND ARTICULO_ = 'TLR-PASTILLA'");
  Exec("UPDATE ARTPACK SET FACTOR = 2 WHERE PACK_ = 'TLR-KITFRENO' AND ARTICULO_ = 'TLR-DISCO'");
  // The pack is made to move stock itself, so its own row can be checked beside those of its
  // components.
  Exec("UPDATE ARTICULO SET AFECTA_STOCK = 'S' WHERE ARTICULO_ = 'TLR-KITFRENO'");
  Exec("UPDATE LINEASALIDA SET ARTICULO_ = 'TLR-KITFRENO', CANTIDAD = 3 WHERE TIPO_ = 22 AND NUMERO_ = 1 AND "
       "NUM_LIN = 201");
  // Components move where they have a row; none is made for them.
  for (const char* componente : {"TLR-DISCO", "TLR-PASTILLA"})
    Exec(std::string("INSERT INTO ARTALMACEN (ARTICULO_, ALMACEN_, STOCK) VALUES ('") + componente + "', '01', 0)");
  TParte p(Query());
  p.ValidarStock(Sql());
  // The pack's own row is made by the validation, as for any article that moves stock: 0 - 3.
  EXPECT_EQ(Stock("TLR-KITFRENO"), "-3");
  // 3 packs x factor 2 = 6 discs, and 3 x 5 = 15 pads on the next line.
  EXPECT_EQ(Stock("TLR-DISCO"), "-6");
  EXPECT_EQ(Stock("TLR-PASTILLA"), "-15");
}

TEST_F(ParteStockTest, ANewProductBreakdownIsStoredOnceWithItsStockRow) {
  Exec("DELETE FROM DESG_PROP_VAL WHERE ARTICULO_ = 'TLR-NEUMATICO' AND DESGLOSE_ = 2");
  Exec("DELETE FROM DESGLOSE WHERE ARTICULO_ = 'TLR-NEUMATICO' AND DESGLOSE_ = 2");
  // The tyre's line now names breakdown 2, which the two deletions above took out of the
  // catalogue.
  Exec("UPDATE VAL_PROP_LIN_ENT SET DESGLOSE_ = 2, VALOR_ = '195/65R15', VALOR_LIN = '195/65 R15' WHERE TIPO_ = 22 "
       "AND NUMERO_ = 1");
  TParte p(Query());
  ASSERT_NE(p.Productos().GetItem(0).GetArticulo().GetDesgloses().GetSeleccionado(), nullptr);
  // Loading does not mark a breakdown that the catalogue lacks as new, so the test sets the flag
  // that asks for it to be stored.
  p.Productos().GetItem(0).GetArticulo().GetDesgloses().GetSeleccionado()->SetNuevo(true);
  p.ValidarStock(Sql());
  EXPECT_EQ(Filas("SELECT DESGLOSE_ FROM DESGLOSE WHERE ARTICULO_ = 'TLR-NEUMATICO' ORDER BY 1"),
            (TFilas{{"1"}, {"2"}}));
  EXPECT_EQ(StockDesglose("TLR-NEUMATICO", 2), "4");
  // Storing the breakdown and moving its stock both concern this row; there must be one row
  // holding 4, not one from each.
  EXPECT_EQ(Contar("FROM DESG_ALMACEN WHERE ARTICULO_ = 'TLR-NEUMATICO' AND DESGLOSE_ = 2"), 1);
}

TEST_F(ParteStockTest, ALineWithoutAnyWarehouseIsRefusedBeforeStockMoves) {
  Exec("UPDATE LINEASALIDA SET ALMACEN_ = '' WHERE TIPO_ = 22 AND NUMERO_ = 1");
  // The header's source warehouse is emptied too, so neither the line nor the report names one for
  // the raw materials.
  Exec("UPDATE PARTEALMACEN SET ALMACENORIGEN_ = '' WHERE TIPO_ = 22 AND NUMERO_ = 1");
  TParte p(Query());
  try {
    p.ValidarStock(Sql());
    // ADD_FAILURE does not leave the test as FAIL would, so the state below is still checked.
    ADD_FAILURE() << "booked";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "La línea 101 (artículo TLR-MANGUERA) no tiene almacén: no se puede mover su stock.");
  }
  EXPECT_FALSE(p.Datos().Stock);
  // The products still have their warehouse, and yet they have no row either: the refusal comes
  // before the first movement of the whole report.
  EXPECT_EQ(Contar("FROM ARTALMACEN WHERE ARTICULO_ LIKE 'TLR-%'"), 0);
  EXPECT_EQ(Contar("FROM ARTALMACEN WHERE ALMACEN_ = ''"), 0);
  EXPECT_EQ(EstadoStock(), "N");
}

TEST_F(ParteStockTest, RecalcularCostesTakesTheCurrentCostOfEachLine) {
  Exec("UPDATE ARTICULO SET COSTE_BRUTO = 7 WHERE ARTICULO_ = 'TLR-MANGUERA'");
  Exec("UPDATE VENDEDOR SET COSTEMO = 20 WHERE VENDEDOR_ = '02'");
  Exec("UPDATE ITEMPROCESOVARIOS SET COSTE = 2 WHERE ITEMPROCESOVARIOS_ = 'RESIDUOS'");
  // The machine line starts with a unit cost of 1 and a total of 2, so both figures must change
  // once the machine costs 12.
  Exec("INSERT INTO PARTE_PROCESO_MA (TIPO_, SERIE_, NUMERO_, PROCESOFABRICACION_, MAQUINA_, CANTIDAD, COSTEUD, "
       "COSTETOTAL) VALUES (22, 2, 1, 2, 'ELEVADOR', 2, 1, 2)");
  Exec("UPDATE MAQUINA SET COSTE = 12 WHERE MAQUINA_ = 'ELEVADOR'");
  TParte p(Query());
  EXPECT_EQ(p.RecalcularCostes(Query()), 0);
  const TProceso& corte = p.GetProceso(0);
  // A raw material takes the article's COSTE_BRUTO as its price, while time, machines and other
  // items take theirs as unit cost.
  EXPECT_DOUBLE_EQ(corte.LineasMateriaPrima().GetItem(0).Datos().Precio, 7);
  EXPECT_DOUBLE_EQ(p.GetProceso(0).LineasManoObra().GetItem(0).Fabricacion().CosteUd, 20);
  EXPECT_DOUBLE_EQ(p.GetProceso(1).LineasOtros().GetItem(0).Fabricacion().CosteUd, 2);
  EXPECT_DOUBLE_EQ(p.GetProceso(1).LineasMaquinaria().GetItem(0).Fabricacion().CosteUd, 12);
  // The line's total follows its new unit cost: 2 x 12 = 24.
  EXPECT_DOUBLE_EQ(p.GetProceso(1).LineasMaquinaria().GetItem(0).Fabricacion().CosteTotal, 24);
  EXPECT_DOUBLE_EQ(p.GetProceso(1).LineasMateriaPrima().GetItem(0).Datos().Precio, 0) << "the oil has no gross cost";
  // The step is summed again from its lines: oil 0, waste 4 and machine 24 make 28.
  EXPECT_DOUBLE_EQ(p.GetProceso(1).Datos().CosteTotal, 0 + 4 + 24);
  // The report's own total keeps its old value although its steps have changed, so a caller needs
  // CalcularTotales afterwards.
  EXPECT_DOUBLE_EQ(p.Datos().CosteTotal, 30.5) << "left to CalcularTotales";
}

// A failure half-way through a validation (the second product's stock row
// refused, in a company whose ARTALMACEN refuses one warehouse code) reaches the
// caller; its rollback leaves stock, breakdowns, costs and STOCK as they were.
TEST(ParteValidacionFallidaTest, AValidationThatFailsHalfWayLeavesNothingOnceRolledBack) {
  // The test commits a table constraint and a changed line, which no rollback would take back, so
  // it has a database of its own.
  TCompanyTestDatabase db("parte_validacion_fallida");
  AnadirTaller(db.Database(), db.Transaction());
  db.Transaction().StartTransaction();
  db.Exec("ALTER TABLE ARTALMACEN ADD CONSTRAINT CK_ALMACEN_RECHAZADO CHECK (ALMACEN_ <> 'ZZ9')");
  db.Transaction().Commit();
  db.Transaction().StartTransaction();
  // Products are numbered from 0, so NUM_LIN 1 is the filter, the second of the two.
  db.Exec("UPDATE LINEAENTRADA SET ALMACEN_ = 'ZZ9' WHERE TIPO_ = 22 AND NUMERO_ = 1 AND NUM_LIN = 1");
  // Committing here keeps the preparation apart: the rollback further down then undoes the
  // validation and nothing else.
  db.Transaction().Commit();
  db.Transaction().StartTransaction();
  const std::string costes = db.Fila("SELECT LIST(ARTICULO_ || '=' || PRECIOCOSTE) FROM ARTICULO WHERE ARTICULO_ LIKE 'TLR-%'");
  const std::string desgloses = db.Fila("SELECT LIST(PRECIOCOSTE) FROM DESGLOSE WHERE ARTICULO_ LIKE 'TLR-%'");
  TParte p(db.Query());
  EXPECT_ANY_THROW(p.ValidarStock(db.Sql()));
  // The object must not claim to be booked after the exception, or a later DeshacerStock would
  // take back stock that was never moved.
  EXPECT_FALSE(p.Datos().Stock);
  // The rollback is left to the caller; ValidarStock throws with its transaction still open.
  db.Transaction().Rollback();
  db.Transaction().StartTransaction();
  EXPECT_EQ(db.Valor("SELECT COUNT(*) FROM ARTALMACEN WHERE ARTICULO_ LIKE 'TLR-%'"), "0");
  EXPECT_EQ(db.Valor("SELECT COUNT(*) FROM DESG_ALMACEN WHERE ARTICULO_ LIKE 'TLR-%'"), "0");
  EXPECT_EQ(db.Fila("SELECT LIST(ARTICULO_ || '=' || PRECIOCOSTE) FROM ARTICULO WHERE ARTICULO_ LIKE 'TLR-%'"), costes);
  EXPECT_EQ(db.Fila("SELECT LIST(PRECIOCOSTE) FROM DESGLOSE WHERE ARTICULO_ LIKE 'TLR-%'"), desgloses);
  EXPECT_EQ(db.Valor("SELECT STOCK FROM PARTEALMACEN WHERE TIPO_ = 22 AND NUMERO_ = 1"), "N");
  db.Transaction().Rollback();
}

// Two transactions lock one report: the second fails at once and cleanly.
TEST_F(ParteStockTest, BloquearFailsAtOnceForASecondTransaction) {
  TParte primero(Query());
  // The lock lasts as long as the fixture's transaction, which stays open until the test is over.
  EXPECT_EQ(primero.Bloquear(Query()), 1);
  TOtraConexion otra(*db_);
  // Number 0 keeps the constructor from loading report 1; the key is set afterwards, which is all
  // that Bloquear needs here.
  TParte segundo(otra.query, 0);
  segundo.Datos().Numero = 1;
  // The dedicated exception type lets a caller tell a busy document from other database errors.
  EXPECT_THROW(segundo.Bloquear(otra.query), EDocumentoOcupado);
  otra.transaccion.Rollback();
}

}  // namespace

namespace {

// Two validations consuming the same oil at once: the second transaction fails
// at once on the row the first holds and leaves nothing; once the first has
// committed it books too, and the stock falls by both quantities.
TEST(ParteConcurrenciaTest, TwoValidationsOfOneRawMaterialBookBothOrOneFailsCleanly) {
  TCompanyTestDatabase db("parte_concurrencia");
  AnadirTaller(db.Database(), db.Transaction());
  db.Transaction().StartTransaction();
  // With rows already at 10, both validations update the same rows, so the clash is over an
  // existing row and not over its insertion.
  for (const char* articulo : {"TLR-ACEITE", "TLR-MANGUERA", "TLR-NEUMATICO", "TLR-FILTRO"})
    db.Exec(std::string("INSERT INTO ARTALMACEN (ARTICULO_, ALMACEN_, STOCK) VALUES ('") + articulo + "', '01', 10)");
  TParte copia(db.Query());
  copia.Datos().Numero = 3;
  // Marked as new, the loaded report is inserted under number 3 with the same lines as report 1.
  copia.SetNuevo(true);
  copia.Guardar(db.Sql());
  // The second connection can see report 3 and the stock rows only once they are committed.
  db.Transaction().Commit();

  db.Transaction().StartTransaction();
  TOtraConexion otra(db);
  TParte uno(db.Query(), 1);
  TParte dos(otra.query, 3);
  // Left uncommitted on purpose: the changed stock rows stay held while the other transaction
  // tries.
  uno.ValidarStock(db.Sql());
  EXPECT_ANY_THROW(dos.ValidarStock(otra.sql));
  EXPECT_FALSE(dos.Datos().Stock);
  otra.transaccion.Rollback();
  db.Transaction().Commit();

  // The retry needs a new transaction, which sees the first one's committed stock, and a report
  // loaded again within it.
  otra.transaccion.StartTransaction();
  TParte otraVez(otra.query, 3);
  otraVez.ValidarStock(otra.sql);
  otra.transaccion.Commit();
  db.Transaction().StartTransaction();
  // 10 - 1 - 1 = 8 for the oil, and 10 + 4 + 4 = 18 for the tyres below: neither booking overwrote
  // the other.
  EXPECT_EQ(db.Valor("SELECT STOCK FROM ARTALMACEN WHERE ARTICULO_ = 'TLR-ACEITE' AND ALMACEN_ = '01'"), "8");
  EXPECT_EQ(db.Valor("SELECT STOCK FROM ARTALMACEN WHERE ARTICULO_ = 'TLR-NEUMATICO' AND ALMACEN_ = '01'"), "18");
  EXPECT_EQ(db.Valor("SELECT COUNT(*) FROM PARTEALMACEN WHERE TIPO_ = 22 AND NUMERO_ IN (1, 3) AND STOCK = 'S'"), "2");
  db.Transaction().Rollback();
}

}  // namespace
