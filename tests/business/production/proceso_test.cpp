// Production processes against the demo company: the catalogue (1 Corte, 2
// Montaje, 3 Embalaje), the numbering and costs of a step's lines, and its
// loaders over report 22/1/5 (rows the tests write) and formula 2/1 of the demo.
#include "business/production/proceso.h"

#include <gtest/gtest.h>

#include <limits>

#include "business/catalogue/desglose.h"
#include "business/catalogue/pack.h"
#include "business/production/formula_fabricacion.h"
#include "business/production/parte_fabricacion.h"
#include "tests/business/production/produccion_test.h"

using namespace produccion_test;

namespace {

// Runs a production step against a live database to check how it picks a code, numbers its stock
// lines, adds up its costs, writes its lines and loads them back. The fixture's static helpers put
// raw SQL rows under report 22/1/5, process 4. PasoCargado then adds the step's own row and has
// the report load it, so a test must insert its stock rows before calling it. The report, formula
// and loose step come from a TDuenos that each test declares locally, and the lines point back to
// these owners.
class ProcesoTest : public TProduccionBD {
 protected:
  // A raw material of report 22/1/5, process 4, as the ERP stores it, and one of
  // its property values.
  static void MateriaPrima(int numLin, const std::string& articulo, double cantidad, double precio) {
    // IMPORTETOTAL is derived here, so 4 units at 55 store 220, while PRECIOCOSTE is fixed at 3.5
    // so that a test can tell which price column a loaded value came from. CONCEPTO carries the
    // stored number, which still identifies the row after loading renumbers it.
    Exec("INSERT INTO LINEASALIDA (TIPO_, SERIE_, NUMERO_, NUM_LIN, ARTICULO_, MAGNITUD_, IVA_, CONCEPTO, ALMACEN_, "
         "CANTIDAD, PRECIO, PRECIOCOSTE, IMPORTETOTAL, PROCESOFABRICACION_, FACTORV) VALUES (22, 1, 5, " +
         std::to_string(numLin) + ", '" + articulo + "', 'UD', 31, 'Consumo " + std::to_string(numLin) + "', '01', " +
         std::to_string(cantidad) + ", " + std::to_string(precio) + ", 3.5, " + std::to_string(cantidad * precio) +
         ", 4, 1)");
  }
  static void ValorLinea(int numLin, const std::string& articulo, const std::string& propiedad, int desglose,
                         const std::string& valor, const std::string& descripcion) {
    // The article comes second in the parameters but after the breakdown in the columns. Two calls
    // with the same numLin and desglose but different properties describe one breakdown with two
    // values.
    Exec("INSERT INTO VAL_PROP_LIN_SAL (TIPO_, SERIE_, NUMERO_, NUM_LIN, PROPIEDAD_, DESGLOSE_, ARTICULO_, VALOR_, "
         "VALOR_LIN) VALUES (22, 1, 5, " +
         std::to_string(numLin) + ", '" + propiedad + "', " + std::to_string(desglose) + ", '" + articulo + "', '" +
         valor + "', '" + descripcion + "')");
  }
  // Step 4 of report 22/1/5 (its row written here) as `d`'s report loads it.
  static TProceso& PasoCargado(TDuenos& d) {
    // The step's code 4 has to equal the PROCESOFABRICACION_ that MateriaPrima writes, or the rows
    // would belong to another step.
    Exec("INSERT INTO PARTE_PROCESO (TIPO_, SERIE_, NUMERO_, PROCESOFABRICACION_) VALUES (22, 1, 5, 4)");
    // EXPECT rather than ASSERT, because gtest's fatal assertions need a function returning void
    // and this one returns a reference.
    EXPECT_EQ(d.parte.CargarProcesos(Query()), 1);
    // The step belongs to `d`'s report, so the reference is good only while `d` lives.
    return d.parte.GetProceso(0);
  }
};

// The expected code is the lowest free one from 1 up: {1, 2, 4} gives the gap 3, {1, 2, 3, 4} has
// no gap and gives 5, and {5, 6} gives 1 because the search doesn't start at the smallest stored
// code.
TEST_F(ProcesoTest, NuevoCodigoWalksTheSortedCodesUpTo9999) {
  struct TCaso {
    std::vector<int> codigos;
    int nuevo;
  };
  // A code of 0 is no process: 1 is still free.
  const TCaso casos[] = {{{1, 2, 4}, 3}, {{}, 1}, {{1, 2, 3, 4}, 5}, {{5, 6}, 1}, {{0, 2}, 1}};
  for (const TCaso& c : casos) {
    // The demo's own codes 1 to 3 and those of the previous case would fill the gaps being tested.
    Exec("DELETE FROM PROCESOFABRICACION");
    for (int codigo : c.codigos)
      Exec("INSERT INTO PROCESOFABRICACION (PROCESOFABRICACION_, DESCRIPCION) VALUES (" + std::to_string(codigo) +
           ", 'P')");
    TProceso p;
    // An arbitrary code set beforehand shows that NuevoCodigo only returns its proposal and
    // doesn't assign it.
    p.SetProcesoFabricacion(77);
    EXPECT_EQ(p.NuevoCodigo(Query()).AsInteger(), c.nuevo) << ::testing::PrintToString(c.codigos);
    EXPECT_EQ(p.GetProcesoFabricacion(), 77) << "the process keeps its code";
  }
  Exec("DELETE FROM PROCESOFABRICACION");
  // One server-side block fills the whole range 1 to 9999 without sending 9999 statements. The
  // table is emptied first because the last case left code 2 in it, which the loop inserts again.
  Exec("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 9999) DO BEGIN "
       "INSERT INTO PROCESOFABRICACION (PROCESOFABRICACION_) VALUES (:I); I = I + 1; END END");
  // With the range full the result is a code in use, so a caller can't take the returned value as
  // proof that it is free.
  EXPECT_EQ(TProceso().NuevoCodigo(Query()).AsInteger(), 9999) << "never above 9999, taken or not";
}

TEST_F(ProcesoTest, TheCatalogueRowIsReadWrittenAndDeletedByItsCode) {
  TProceso p;
  p.SetProcesoFabricacion(2);
  ASSERT_EQ(p.Consultar(Query()), 1);
  EXPECT_EQ(p.GetDescripcion(), "Montaje");
  p.SetProcesoFabricacion(8);
  p.Datos().Descripcion = "Pintura";
  EXPECT_EQ(p.Insertar(Sql()), 1);
  EXPECT_EQ(Valor("SELECT DESCRIPCION FROM PROCESOFABRICACION WHERE PROCESOFABRICACION_ = 8"), "Pintura");
  EXPECT_EQ(p.Eliminar(Sql()), 1);
  EXPECT_EQ(Valor("SELECT DESCRIPCION FROM PROCESOFABRICACION WHERE PROCESOFABRICACION_ = 8"), "<none>");
  // Deleting a row that is already gone reports 0 rows and doesn't throw.
  EXPECT_EQ(p.Eliminar(Sql()), 0);
  EXPECT_EQ(Contar("FROM PROCESOFABRICACION"), 3) << "only its own row";
}

// A stock line's number is the process code times 100 plus its position in its list: code 7 gives
// 701 for the first line and 704 for the fourth. Raw materials and formula lines each start again
// at 1.
TEST_F(ProcesoTest, StockLinesAreNumberedByTheProcessCodeEachListApart) {
  TDuenos d;
  TProceso& p = d.proceso;
  p.SetProcesoFabricacion(7);
  p.SetParte(&d.parte);
  EXPECT_EQ(p.NuevaLineaMateriaPrima().Datos().NumLin, 701);
  p.NuevaLineaMateriaPrima();
  p.NuevaLineaMateriaPrima();
  TLineaMateriaPrima& cuarta = p.NuevaLineaMateriaPrima();
  EXPECT_EQ(cuarta.Datos().NumLin, 704);
  EXPECT_EQ(cuarta.GetProceso(), &p);
  EXPECT_EQ(cuarta.GetParte(), &d.parte) << "the process's report";
  EXPECT_EQ(p.NuevaLineaFormula().Datos().NumLin, 701) << "formula lines count on their own";
  EXPECT_EQ(p.NuevaLineaManoObra().Fabricacion().NumLinFormula, -1) << "cost lines carry no number";
  EXPECT_EQ(p.NuevaLineaMaquinaria().GetProceso(), &p);
  // Clearing returns how many lines were removed. `cuarta` refers to one of them and must not be
  // used after this.
  EXPECT_EQ(p.LimpiarLineasMateriaPrima(), 4);
  EXPECT_EQ(p.LimpiarLineasFormula(), 1);
}

TEST_F(ProcesoTest, ACodeWhoseLineNumbersOverflowIsRefusedWhereItIsSet) {
  // Room is kept for 99 lines, not just one: 21474835 * 100 + 99 = 2147483599 still fits in 32
  // bits, whereas 21474836 would reach 2147483699, above the maximum 2147483647.
  constexpr std::int32_t kMayor = (std::numeric_limits<std::int32_t>::max() - 99) / 100;
  // The lowest number is the first line's, code * 100 + 1: -21474836 gives -2147483599, which
  // fits, and -21474837 gives -2147483699, which doesn't. The sum is done in 64 bits because 1
  // minus the 32-bit minimum overflows an int32.
  constexpr std::int32_t kMenor = -((std::int64_t{1} - std::numeric_limits<std::int32_t>::min()) / 100);
  TProceso p;
  p.SetProcesoFabricacion(kMayor);
  EXPECT_EQ(p.NuevaLineaMateriaPrima().Datos().NumLin, kMayor * 100 + 1);
  p.SetProcesoFabricacion(kMenor);
  EXPECT_EQ(p.NuevaLineaFormula().Datos().NumLin, kMenor * 100 + 1);
  // The first value on each side lies just past its limit; the 64-bit extremes would pass for
  // other codes if they were narrowed before the check.
  for (std::int64_t codigo : {std::int64_t{kMayor} + 1, std::int64_t{kMenor} - 1,
                              std::int64_t{std::numeric_limits<std::int32_t>::max()},
                              std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::min()}) {
    SCOPED_TRACE(codigo);
    // Caught by hand instead of with EXPECT_THROW because the message, with the full 64-bit code
    // in it, is checked too.
    try {
      p.SetCodigo(TVariant(codigo));
      ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(e.what(), "El proceso " + std::to_string(codigo) + " no es válido.");
    }
    EXPECT_EQ(p.GetProcesoFabricacion(), kMenor) << "the code stays";
  }
  // A code set past the check is refused when a line is numbered.
  p.Datos().ProcesoFabricacion = std::numeric_limits<std::int32_t>::max();
  EXPECT_THROW(p.NuevaLineaMateriaPrima(), std::runtime_error);
}

TEST_F(ProcesoTest, TheStepCostIsTheUnroundedSumOfItsLines) {
  TDuenos d;
  TProceso& p = d.proceso;
  p.NuevaLineaManoObra().Fabricacion().CosteTotal = 10;
  p.NuevaLineaManoObra().Fabricacion().CosteTotal = 5;
  p.NuevaLineaMateriaPrima().Datos().ImporteTotal = 20;
  // The call returns the total and also stores it, together with the subtotal of each kind, in the
  // step's data: 10 + 5 of labour plus 20 of raw material.
  EXPECT_DOUBLE_EQ(p.CalcularCosteTotal(), 35);
  EXPECT_DOUBLE_EQ(p.Datos().CosteTotal, 35);
  EXPECT_DOUBLE_EQ(p.Datos().CosteManoObra, 15);
  EXPECT_DOUBLE_EQ(p.Datos().CosteMateriaPrima, 20);
  p.NuevaLineaFormula().Datos().ImporteTotal = 0.1;
  p.NuevaLineaMaquinaria().Fabricacion().CosteTotal = 0.2;
  p.NuevaLineaOtros().Fabricacion().CosteTotal = 0.004;
  // The second call starts from zero, giving 35 + 0.1 + 0.2 + 0.004 = 35.304 and not the earlier
  // 35 on top. Rounding to cents would lose the 0.004.
  EXPECT_DOUBLE_EQ(p.CalcularCosteTotal(), 35.304) << "nothing rounded";
  EXPECT_DOUBLE_EQ(p.Datos().CosteOtros, 0.004);
}

// Writes its owner's stock lines (a report's raw materials, a formula's lines),
// machines, labour and other items in that order: a line that fails leaves the
// kinds before it written and none after.
TEST_F(ProcesoTest, InsertarLineasWritesTheKindsInOrderAndCountsThem) {
  // Longer than the comment columns hold, so the insert of the line that carries it fails in the
  // database.
  const std::string largo(300, 'x');
  struct TCaso {
    const char* dueno;
    std::vector<std::string> tablas;
    std::string paso;     // the step's own row, which its lines name
    std::string numeros;  // the stock line's NUM_LIN and process as written
  };
  const std::vector<TCaso> casos = {
      {"report", {"LINEASALIDA", "PARTE_PROCESO_MA", "PARTE_PROCESO_MO", "PARTE_PROCESO_OT"},
       "INSERT INTO PARTE_PROCESO (TIPO_, SERIE_, NUMERO_, PROCESOFABRICACION_) VALUES (22, 1, 5, 4)",
       "SELECT NUM_LIN, PROCESOFABRICACION_ FROM LINEASALIDA WHERE TIPO_ = 22 AND NUMERO_ = 5"},
      {"formula", {"LINEAFORMULA", "FORMULA_PROCESO_MA", "FORMULA_PROCESO_MO", "FORMULA_PROCESO_OT"},
       "INSERT INTO FORMULA_PROCESO (SERIE_, NUMERO_, PROCESOFABRICACION_) VALUES (1, 3, 4)",
       "SELECT NUM_LIN, PROCESOFABRICACION_ FROM LINEAFORMULA WHERE TIPO_ = 0 AND NUMERO_ = 3"},
  };
  for (const TCaso& c : casos) {
    const bool parte = std::string(c.dueno) == "report";
    // Lists the tables of this owner that hold rows, in writing order. Number 5 is the report's
    // and 3 the formula's, so one condition serves both.
    const auto escritas = [&] {
      std::vector<std::string> t;
      for (const std::string& tabla : c.tablas)
        if (Contar("FROM " + tabla + " WHERE NUMERO_ IN (3, 5) AND SERIE_ = 1") > 0) t.push_back(tabla);
      return t;
    };
    // Values 0 to 3 make the kind at that index fail; the last, 4, equals the number of tables and
    // is the run in which all are written.
    for (std::size_t falla = 0; falla <= c.tablas.size(); ++falla) {
      SCOPED_TRACE(std::string(c.dueno) + " " + std::to_string(falla));
      Exec(c.paso);
      TDuenos d;
      TProceso& p = d.proceso;
      if (parte)
        p.SetParte(&d.parte);
      else
        p.SetFormula(&d.formula);
      std::string* comentario = nullptr;
      if (parte) {
        TLineaMateriaPrima& mp = p.NuevaLineaMateriaPrima();
        mp.GetArticulo().Datos().Articulo = "TLR-ACEITE";
        comentario = &mp.Datos().Comentario;
      } else {
        TLineaFormula& lf = p.NuevaLineaFormula();
        lf.GetArticulo().Datos().Articulo = "TLR-ACEITE";
        comentario = &lf.Datos().Comentario;
      }
      p.NuevaLineaMaquinaria().GetItem().SetClave("ELEVADOR");
      p.NuevaLineaManoObra().GetOperario().DatosUsuario().Vendedor = "02";
      p.NuevaLineaOtros().GetItem().SetClave("RESIDUOS");
      // Same order as c.tablas, so `falla` picks both the comment to spoil and the table that must
      // stay empty.
      const std::vector<std::string*> comentarios = {comentario, &p.LineasMaquinaria().GetItem(0).Datos().Comentario,
                                                     &p.LineasManoObra().GetItem(0).Datos().Comentario,
                                                     &p.LineasOtros().GetItem(0).Datos().Comentario};
      if (falla < c.tablas.size()) {
        *comentarios[falla] = largo;
        EXPECT_THROW(p.InsertarLineas(Sql()), EIBError);
        // With falla = 2 the first two tables have rows; with 0 none has.
        EXPECT_EQ(escritas(), std::vector<std::string>(c.tablas.begin(), c.tablas.begin() + static_cast<long>(falla)));
      } else {
        EXPECT_EQ(p.InsertarLineas(Sql()), 4);
        EXPECT_EQ(escritas(), c.tablas);
        // 401 is process 4 times 100 plus 1.
        EXPECT_EQ(Filas(c.numeros), (TFilas{{"401", "4"}})) << "the numbers the process gave";
      }
      // Each pass inserts the same step row and expects tables free of earlier lines, so the
      // previous pass has to be undone first.
      Deshacer();
    }
  }
}

TEST_F(ProcesoTest, RawMaterialsLoadRenumberedWithTheirArticleLinkAndBreakdown) {
  MateriaPrima(402, "TLR-NEUMATICO", 4, 55);
  ValorLinea(402, "TLR-NEUMATICO", "MEDIDA", 1, "205/55R16", "205/55 R16");
  // The formula link is keyed by the stored number 402, although the line becomes 401 in memory,
  // so it has to be matched before or apart from the renumbering.
  Exec("INSERT INTO SALIDAFORMULA (TIPO_, SERIE_, NUMERO_, NUM_LIN, TIPO_FORMULA, SERIE_FORMULA, NUMERO_FORMULA, "
       "NUM_LIN_FORMULA) VALUES (22, 1, 5, 402, 0, 2, 1, 101)");
  // A value row that names no breakdown: DESGLOSE_ 0 and a blank property.
  MateriaPrima(405, "TLR-NEUMATICO", 1, 78);
  ValorLinea(405, "TLR-NEUMATICO", " ", 0, "", "");
  MateriaPrima(406, "TLR-KITFRENO", 1, 38);
  TDuenos d;
  TProceso& p = PasoCargado(d);
  ASSERT_EQ(p.LineasMateriaPrima().GetCount(), 3);

  const TLineaMateriaPrima& neumatico = p.LineasMateriaPrima().GetItem(0);
  // Gaps in the stored numbers close on loading: 402, 405 and 406 are the first, second and third
  // lines, and the first two are checked as 401 and 402.
  EXPECT_EQ(neumatico.Datos().NumLin, 401) << "stored as 402";
  EXPECT_EQ(neumatico.GetParte(), &d.parte);
  EXPECT_EQ(neumatico.Datos().Concepto, "Consumo 402");
  const TDatosArticulo& articulo = neumatico.GetArticulo().Datos();
  EXPECT_EQ(articulo.Nombre, "Consumo 402") << "the article takes the row's columns only";
  EXPECT_DOUBLE_EQ(articulo.PrecioCoste, 3.5);
  EXPECT_DOUBLE_EQ(neumatico.GetArticulo().GetIva()->Datos().PorIva, 0) << "the line's stored rate";
  EXPECT_EQ(neumatico.GetAlmacen().Datos().Almacen, "01");
  EXPECT_EQ(neumatico.GetVendedor().DatosUsuario().Vendedor, "0");
  // The unit cost is the row's PRECIO, 55, not its PRECIOCOSTE of 3.5, which goes to the article.
  EXPECT_DOUBLE_EQ(neumatico.Fabricacion().CosteUd, 55);
  EXPECT_DOUBLE_EQ(neumatico.Fabricacion().CosteTotal, 220);
  EXPECT_EQ(neumatico.Fabricacion().SerieFormula, 2);
  EXPECT_EQ(neumatico.Fabricacion().NumLinFormula, 101);
  const TDesglose* seleccionado = neumatico.GetArticulo().GetDesgloses().GetSeleccionado();
  ASSERT_NE(seleccionado, nullptr);
  EXPECT_EQ(seleccionado->Datos().Desglose, 1) << "the stored breakdown it matches";
  // Still the article's two stored breakdowns: a match selects one of them and appends nothing.
  EXPECT_EQ(neumatico.GetArticulo().GetDesgloses().GetCount(), 2);

  const TLineaMateriaPrima& sinDesglose = p.LineasMateriaPrima().GetItem(1);
  EXPECT_EQ(sinDesglose.Datos().NumLin, 402) << "stored as 405";
  EXPECT_EQ(sinDesglose.GetArticulo().GetDesgloses().GetSeleccionado(), nullptr);
  EXPECT_EQ(sinDesglose.Fabricacion().SerieFormula, -1) << "from no formula";

  const TLineaMateriaPrima& kit = p.LineasMateriaPrima().GetItem(2);
  // dynamic_cast gives null for a null pointer as well as for another type, so this one check
  // covers a missing kit and a wrong one.
  ASSERT_NE(dynamic_cast<const TPack*>(kit.GetKit()), nullptr);
  EXPECT_EQ(kit.GetKit()->GetCountComponentes(), 2);
}

TEST_F(ProcesoTest, TwoValueRowsMakeOneLineWithABreakdownOfTwoValues) {
  Exec("INSERT INTO ART_PROP (ARTICULO_, PROPIEDAD_) VALUES ('TLR-NEUMATICO', 'LARGO')");
  MateriaPrima(401, "TLR-NEUMATICO", 1, 55);
  ValorLinea(401, "TLR-NEUMATICO", "MEDIDA", 7, "195/65R15", "195/65 R15");
  ValorLinea(401, "TLR-NEUMATICO", "LARGO", 7, "L20", "2");
  TDuenos duenos;
  TProceso& p = PasoCargado(duenos);
  // A loader that made a line from each value row would count the material, and its cost, twice.
  ASSERT_EQ(p.LineasMateriaPrima().GetCount(), 1) << "of two rows";
  const TConjuntoDesgloses& desgloses = p.LineasMateriaPrima().GetItem(0).GetArticulo().GetDesgloses();
  const TDesglose* d = desgloses.GetSeleccionado();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->Datos().Desglose, 7) << "matches none of the stored ones: the rebuilt one";
  EXPECT_EQ(desgloses.GetCount(), 3) << "appended";
  // Although rebuilt in memory, it isn't flagged as new.
  EXPECT_FALSE(d->GetNuevo());
  ASSERT_EQ(d->Valores().GetCount(), 2);
  EXPECT_EQ(d->Valores().GetItem(1).Datos().Valor, "L20");
  EXPECT_EQ(d->Valores().GetItem(1).GetPropiedad()->Datos().Nombre, "Largo");
}

// LINEAFORMULA and LINEASALIDA rows of one key and process: a report's step
// takes the raw materials alone, a formula's step its formula lines alone.
TEST_F(ProcesoTest, EachOwnerLoadsItsOwnKindOfStockLinesOnly) {
  MateriaPrima(401, "TLR-ACEITE", 1, 6);
  // Shares series, number, line number and process with the raw material above; the table and
  // TIPO_, 0 against 22, tell them apart.
  Exec("INSERT INTO LINEAFORMULA (TIPO_, SERIE_, NUMERO_, NUM_LIN, ARTICULO_, CANTIDAD, PRECIO, IMPORTETOTAL, "
       "PROCESOFABRICACION_) VALUES (0, 1, 5, 401, 'TLR-ACEITE', 2, 3, 6, 4)");
  Exec("INSERT INTO FORMULA_PROCESO (SERIE_, NUMERO_, PROCESOFABRICACION_) VALUES (1, 5, 4)");
  TDuenos d;
  const TProceso& p = PasoCargado(d);
  EXPECT_EQ(p.LineasMateriaPrima().GetCount(), 1);
  EXPECT_EQ(p.LineasFormula().GetCount(), 0) << "a report's step has no formula lines";

  TFormulaFabricacion formula;
  formula.GetSerie().Datos().Serie = 1;
  formula.Datos().Numero = 5;
  ASSERT_EQ(formula.CargarProcesos(Query()), 1);
  const TProceso& f = formula.GetProceso(0);
  EXPECT_EQ(f.LineasMateriaPrima().GetCount(), 0) << "a formula's step has no raw materials";
  ASSERT_EQ(f.LineasFormula().GetCount(), 1);
  EXPECT_EQ(f.LineasFormula().GetItem(0).Datos().NumLin, 401);
  EXPECT_EQ(f.LineasFormula().GetItem(0).GetProceso(), &f);
  // The test never calls CalcularCosteTotal, so loading the steps has already worked out the cost:
  // 2 units at 3 make 6.
  EXPECT_DOUBLE_EQ(f.Datos().CosteTotal, 6) << "its cost from the lines it loaded";
}

// The demo formula's first step: its cost lines, one of which names a machine,
// an operator and an item that are no longer in their tables.
TEST_F(ProcesoTest, CostLinesLoadEvenWhenTheirMasterRowIsGone) {
  // The three rows name keys absent from the master tables; a loader that required the master row
  // would drop them and their costs.
  Exec("INSERT INTO FORMULA_PROCESO_MA (SERIE_, NUMERO_, PROCESOFABRICACION_, MAQUINA_, CANTIDAD, COSTEUD, "
       "COSTETOTAL, COMENTARIO) VALUES (2, 1, 1, 'VENDIDA', 3, 2, 6, 'Otra')");
  Exec("INSERT INTO FORMULA_PROCESO_MO (SERIE_, NUMERO_, PROCESOFABRICACION_, VENDEDOR_, CANTIDAD, COSTEUD, "
       "COSTETOTAL) VALUES (2, 1, 1, 'ZZ', 1, 4, 4)");
  Exec("INSERT INTO FORMULA_PROCESO_OT (SERIE_, NUMERO_, PROCESOFABRICACION_, ITEMPROCESOVARIOS_, CANTIDAD, "
       "COSTEUD, COSTETOTAL) VALUES (2, 1, 1, 'NINGUNO', 1, 1, 1)");
  TDuenos d;
  d.formula.GetSerie().Datos().Serie = 2;
  d.formula.Datos().Numero = 1;
  ASSERT_GT(d.formula.CargarProcesos(Query()), 0);
  TProceso& p = d.formula.GetProceso(0);
  ASSERT_EQ(p.GetProcesoFabricacion(), 1);
  // The demo's own machine line plus the one inserted above.
  ASSERT_EQ(p.LineasMaquinaria().GetCount(), 2);
  EXPECT_EQ(p.LineasMaquinaria().GetItem(0).GetItem().GetClave(), "ELEVADOR") << "storage order";
  EXPECT_EQ(p.LineasMaquinaria().GetItem(0).GetItem().GetMagnitud().Datos().Descripcion, "Horas");
  const TLineaMaquinaria& vendida = p.LineasMaquinaria().GetItem(1);
  // Without a master row the line keeps the key it was stored with, along with its own costs and
  // comment.
  EXPECT_EQ(vendida.GetItem().GetClave(), "VENDIDA");
  EXPECT_DOUBLE_EQ(vendida.Fabricacion().CosteTotal, 6);
  EXPECT_EQ(vendida.Datos().Comentario, "Otra");
  ASSERT_EQ(p.LineasManoObra().GetCount(), 2);
  EXPECT_EQ(p.LineasManoObra().GetItem(0).GetOperario().DatosUsuario().Vendedor, "02");
  EXPECT_EQ(p.LineasManoObra().GetItem(1).GetOperario().DatosUsuario().Vendedor, "ZZ");
  ASSERT_EQ(p.LineasOtros().GetCount(), 1);
  EXPECT_EQ(p.LineasOtros().GetItem(0).GetItem().GetClave(), "NINGUNO");
  // The demo lines give 12.5 for the machine and 37 for labour; the inserted ones add 6, 4 and 1,
  // which makes 60.5, so lines without a master row count in the step's cost.
  EXPECT_DOUBLE_EQ(p.Datos().CosteMaquinaria + p.Datos().CosteManoObra + p.Datos().CosteOtros, 12.5 + 6 + 37 + 4 + 1);
}

}  // namespace
