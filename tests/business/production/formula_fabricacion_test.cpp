// Production formulas against the demo company: formula 2/1 makes four tyres
// of size 205/55 R16 (breakdown 1) and the brake pack; its step 1 (Corte) cuts a
// hose of 1.5 m with an operator's and the lift's time (55.5), its step 2
// (Montaje, "Apretar a 110 Nm") uses oil and leaves waste (9).
#include "business/production/formula_fabricacion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "business/catalogue/desglose.h"
#include "business/catalogue/pack.h"
#include "business/core/ficheros.h"
#include "platform/db/ib_error.h"
#include "tests/business/documents/otra_conexion.h"
#include "tests/business/production/produccion_test.h"

using namespace produccion_test;

namespace {

// What a formula's key holds in each of its tables.
const char* const kTablas[] = {"LINEAFORMULA",       "VAL_PROP_LIN_FRM",   "FORMULA_PROCESO",  "FORMULA_PROCESO_MO",
                               "FORMULA_PROCESO_MA", "FORMULA_PROCESO_OT", "FICHERO_FORMULAFAB"};

// Opens a formula by its key. The series lives in the formula's series object and the number in
// its own data, and both must be set before Consultar, which reads by them.
class TFormula : public TFormulaFabricacion {
 public:
  TFormula(std::int32_t serie, std::int32_t numero) {
    GetSerie().Datos().Serie = serie;
    Datos().Numero = numero;
  }
};

class FormulaTest : public TProduccionBD {
 protected:
  // Counts follow the order of kTablas, so two results can be compared table by table. The header
  // table is not among them and is checked apart.
  static std::vector<int> PorTabla(std::int32_t serie, std::int32_t numero) {
    std::vector<int> n;
    for (const char* tabla : kTablas)
      n.push_back(Contar(std::string("FROM ") + tabla + " WHERE SERIE_ = " + std::to_string(serie) +
                         " AND NUMERO_ = " + std::to_string(numero)));
    return n;
  }
};

TEST_F(FormulaTest, TheDemoFormulaLoadsWhole) {
  TFormula f(2, 1);
  // The result counts the header: 1 here, 0 for a key that has none.
  ASSERT_EQ(f.Consultar(Query()), 1);
  EXPECT_FALSE(f.GetNuevo());
  EXPECT_TRUE(f.GetErrorLectura().empty());
  const TDatosFormulaFabricacion& d = f.Datos();
  EXPECT_EQ(d.Referencia, "RUEDAS-4");
  EXPECT_EQ(d.Observaciones, "Juego de ruedas montadas");
  // Both kinds of line count: two products and one raw material in each of the two steps.
  EXPECT_EQ(d.NumLineas, 4);
  // The sum of the steps, 55.5 + 9.
  EXPECT_DOUBLE_EQ(d.CosteTotal, 64.5);
  EXPECT_DOUBLE_EQ(d.ImporteTotal, 64.5);
  EXPECT_EQ(d.Fecha, EncodeDateTime({2024, 5, 2, 8, 0, 0, 0}));
  EXPECT_FALSE(f.GetSerie().Datos().Descripcion.empty()) << "the series loads with the header";
  // The key is padded with zeros to four digits for the series and seven for the number.
  EXPECT_EQ(f.GetDescripcion(), "Fórmula de Fabricacion : 0002/0000001");

  ASSERT_EQ(f.Lineas().GetCount(), 2);
  const TLineaFormula& neumatico = f.Lineas().GetItem(0);
  // Lines and steps point back to the formula that holds them, which is how they find their key
  // when they are written.
  EXPECT_EQ(neumatico.GetFormula(), &f);
  EXPECT_EQ(neumatico.Datos().Concepto, "Neumático 205/55 R16");
  EXPECT_DOUBLE_EQ(neumatico.Datos().ImputacionCoste, 70);
  EXPECT_DOUBLE_EQ(neumatico.Datos().CosteTotal, 220);
  // The product's share of the formula's cost per unit: 70 % of 64.5 is 45.15, and over four tyres
  // 11.2875, here with two decimals.
  EXPECT_DOUBLE_EQ(neumatico.GetArticulo().Datos().PrecioCoste, 11.29);
  const TDesglose* medida = neumatico.GetArticulo().GetDesgloses().GetSeleccionado();
  ASSERT_NE(medida, nullptr);
  EXPECT_EQ(medida->Datos().Desglose, 1);
  // The cast checks the type of the kit as well as its presence: a line with no kit, or with
  // another kind, would give null.
  EXPECT_NE(dynamic_cast<const TPack*>(f.Lineas().GetItem(1).GetKit()), nullptr);

  ASSERT_EQ(f.Procesos().GetCount(), 2);
  TProceso& corte = f.GetProceso(0);
  EXPECT_EQ(corte.GetFormula(), &f);
  EXPECT_EQ(corte.GetDescripcion(), "Corte");
  EXPECT_DOUBLE_EQ(corte.Datos().CosteTotal, 55.5) << "recomputed from its lines";
  ASSERT_EQ(corte.LineasFormula().GetCount(), 1);
  const TLineaFormula& manguera = corte.LineasFormula().GetItem(0);
  // Raw materials are numbered by process: 1 x 100 + 1 here, and 201 for the first one of process
  // 2.
  EXPECT_EQ(manguera.Datos().NumLin, 101);
  EXPECT_EQ(manguera.GetProceso(), &corte);
  const TDesglose* largo = manguera.GetArticulo().GetDesgloses().GetSeleccionado();
  ASSERT_NE(largo, nullptr);
  EXPECT_EQ(largo->Datos().Desglose, 1) << "matched by its value's description";
  EXPECT_EQ(corte.LineasManoObra().GetCount(), 1);
  EXPECT_EQ(corte.LineasMaquinaria().GetCount(), 1);
  TProceso& montaje = f.GetProceso(1);
  EXPECT_EQ(montaje.Datos().Observaciones, "Apretar a 110 Nm");
  EXPECT_DOUBLE_EQ(montaje.Datos().CosteTotal, 9);
  EXPECT_EQ(montaje.LineasOtros().GetCount(), 1);
}

TEST_F(FormulaTest, AStepWhoseProcessLeftTheCatalogueStillLoads) {
  // Removes the process from the catalogue while the formula's own step row and lines stay.
  Exec("DELETE FROM PROCESOFABRICACION WHERE PROCESOFABRICACION_ = 2");
  TFormula f(2, 1);
  f.Consultar(Query());
  ASSERT_EQ(f.Procesos().GetCount(), 2);
  EXPECT_EQ(f.GetProceso(1).GetProcesoFabricacion(), 2);
  // The name comes from the catalogue, so it is empty now; the process number and the lines come
  // from the formula's tables.
  EXPECT_EQ(f.GetProceso(1).GetDescripcion(), "");
  EXPECT_EQ(f.GetProceso(1).LineasFormula().GetCount(), 1);
}

TEST_F(FormulaTest, AKeyWithoutAHeaderLoadsAnEmptyFormula) {
  TFormula f(2, 99);
  EXPECT_EQ(f.Consultar(Query()), 0);
  // Loading clears the new flag even when nothing was found, so the flag does not tell whether the
  // formula exists; the result of Consultar does.
  EXPECT_FALSE(f.GetNuevo());
  EXPECT_EQ(f.Lineas().GetCount(), 0);
  EXPECT_EQ(f.Procesos().GetCount(), 0);
  EXPECT_EQ(f.GetFicheros()->GetCount(), 0);
  EXPECT_EQ(f.Datos().Numero, 99);
}

TEST_F(FormulaTest, TwoLoadsLeaveOneCopy) {
  TFormula f(2, 1);
  f.Consultar(Query());
  // The second load has to empty the products, the steps and the lines inside the steps before
  // filling them, or the counts would double.
  f.Consultar(Query());
  EXPECT_EQ(f.Lineas().GetCount(), 2);
  ASSERT_EQ(f.Procesos().GetCount(), 2);
  EXPECT_EQ(f.GetProceso(0).LineasFormula().GetCount(), 1);
  EXPECT_EQ(f.GetProceso(0).LineasManoObra().GetCount(), 1);
}

TEST_F(FormulaTest, NuevoNumeroTakesTheFirstFreeNumberOfTheSeriesAndLeavesTheCounters) {
  struct TCaso {
    std::vector<int> numeros;
    int nuevo;
  };
  // A gap is filled first, so 1, 2, 4 gives 3; an empty series starts at 1; without gaps the
  // number after the last is taken, 6 after 5.
  const TCaso casos[] = {{{1, 2, 4}, 3}, {{}, 1}, {{1, 2, 3, 4, 5}, 6}};
  // Kept to show at the end that neither asking for a number nor inserting touches the series'
  // counters.
  const TFilas contadores = Filas("SELECT * FROM SERIE");
  for (const TCaso& c : casos) {
    // The cases share one transaction, so the numbers of the case before are cleared first.
    Exec("DELETE FROM FORMULAFABRICACION WHERE SERIE_ = 5");
    for (int n : c.numeros)
      Exec("INSERT INTO FORMULAFABRICACION (SERIE_, NUMERO_) VALUES (5, " + std::to_string(n) + ")");
    // Another series' number is no obstacle.
    Exec("INSERT INTO FORMULAFABRICACION (SERIE_, NUMERO_) VALUES (6, " + std::to_string(c.nuevo) + ")");
    TFormula f(5, 0);
    // The number is both returned and stored in the formula, so a caller need not set it.
    EXPECT_EQ(f.NuevoNumero(Query()).AsInteger(), c.nuevo) << ::testing::PrintToString(c.numeros);
    EXPECT_EQ(f.Datos().Numero, c.nuevo);
    Exec("DELETE FROM FORMULAFABRICACION WHERE SERIE_ = 6");
  }
  // An insert replaces a number set before.
  TFormula f(2, 50);
  // The 50 is ignored: series 2 holds number 1 alone, so the first free number is 2.
  EXPECT_EQ(f.Insertar(Sql()), 1);
  EXPECT_EQ(f.Datos().Numero, 2);
  EXPECT_EQ(Filas("SELECT * FROM SERIE"), contadores);
}

// The demo formula saved under a new number and loaded back.
TEST_F(FormulaTest, ASavedFormulaLoadsBackAsItWas) {
  TFormula f(2, 1);
  f.Consultar(Query());
  // Marking the loaded formula as new makes Guardar insert it under a free number instead of
  // updating 2/1, which stays as the model for the comparison.
  f.SetNuevo(true);
  f.Guardar(Sql());
  ASSERT_EQ(f.Datos().Numero, 2);
  EXPECT_EQ(PorTabla(2, 2), PorTabla(2, 1));
  EXPECT_EQ(Filas("SELECT NUMLINEAS, REFERENCIA, COSTETOTAL, OBSERVACIONES FROM FORMULAFABRICACION "
                  "WHERE SERIE_ = 2 AND NUMERO_ = 2"),
            (TFilas{{"4", "RUEDAS-4", "64.5", "Juego de ruedas montadas"}}));
  // Raw materials (TIPO_ 0) name their process; products (TIPO_ 1) have none and are numbered from
  // 0.
  EXPECT_EQ(Filas("SELECT TIPO_, NUM_LIN, PROCESOFABRICACION_ FROM LINEAFORMULA WHERE SERIE_ = 2 AND NUMERO_ = 2 "
                  "ORDER BY TIPO_, NUM_LIN"),
            (TFilas{{"0", "101", "1"}, {"0", "201", "2"}, {"1", "0", "NULL"}, {"1", "1", "NULL"}}));
  EXPECT_EQ(Filas("SELECT PROCESOFABRICACION_, COSTETOTAL, OBSERVACIONES FROM FORMULA_PROCESO "
                  "WHERE SERIE_ = 2 AND NUMERO_ = 2 ORDER BY 1"),
            (TFilas{{"1", "55.5", ""}, {"2", "9", "Apretar a 110 Nm"}}))
      << "the observations are kept";

  TFormula copia(2, 2);
  ASSERT_EQ(copia.Consultar(Query()), 1);
  ASSERT_EQ(copia.Procesos().GetCount(), 2);
  EXPECT_EQ(copia.GetProceso(0).GetProcesoFabricacion(), 1) << "the steps keep their order";
  EXPECT_EQ(copia.GetProceso(1).Datos().Observaciones, "Apretar a 110 Nm");
  ASSERT_EQ(copia.Lineas().GetCount(), 2);
  // The line finds its breakdown again from the value rows saved with it.
  EXPECT_EQ(copia.Lineas().GetItem(0).GetArticulo().GetDesgloses().GetSeleccionado()->Datos().Desglose, 1);
  EXPECT_DOUBLE_EQ(copia.Datos().CosteTotal, 64.5);
}

// Product lines stored as 5 and 2, beside a step's raw material of TIPO_ 0
// numbered 3: they come back as 2, 5 and are saved as 0, 1.
TEST_F(FormulaTest, ProductLinesComeInNumberOrderAndAreRenumberedOnSave) {
  // The value rows carry the number of their line, so they go before the lines are renumbered.
  Exec("DELETE FROM VAL_PROP_LIN_FRM WHERE SERIE_ = 2 AND NUMERO_ = 1 AND TIPO_ = 1");
  // The tyre moves from 0 to 5 and the brake pack from 1 to 2, which also reverses their order:
  // the pack must now come first.
  Exec("UPDATE LINEAFORMULA SET NUM_LIN = 5 WHERE SERIE_ = 2 AND NUMERO_ = 1 AND TIPO_ = 1 AND NUM_LIN = 0");
  Exec("UPDATE LINEAFORMULA SET NUM_LIN = 2 WHERE SERIE_ = 2 AND NUMERO_ = 1 AND TIPO_ = 1 AND NUM_LIN = 1");
  // Process 3 is in the catalogue but is no step of this formula, so no step picks this row up.
  Exec("INSERT INTO LINEAFORMULA (TIPO_, SERIE_, NUMERO_, NUM_LIN, ARTICULO_, CONCEPTO, PROCESOFABRICACION_) "
       "VALUES (0, 2, 1, 3, 'TLR-FILTRO', 'Sin paso', 3)");
  TFormula f(2, 1);
  f.Consultar(Query());
  ASSERT_EQ(f.Lineas().GetCount(), 2) << "a TIPO_ 0 row is never a product";
  EXPECT_EQ(f.Lineas().GetItem(0).GetArticulo().Datos().Articulo, "TLR-KITFRENO");
  EXPECT_EQ(f.Lineas().GetItem(1).GetArticulo().Datos().Articulo, "TLR-NEUMATICO");
  EXPECT_EQ(f.Modificar(Sql()), 1);
  EXPECT_EQ(Filas("SELECT NUM_LIN, ARTICULO_ FROM LINEAFORMULA WHERE SERIE_ = 2 AND NUMERO_ = 1 AND TIPO_ = 1 "
                  "ORDER BY NUM_LIN"),
            (TFilas{{"0", "TLR-KITFRENO"}, {"1", "TLR-NEUMATICO"}}));
  EXPECT_EQ(Contar("FROM LINEAFORMULA WHERE SERIE_ = 2 AND NUMERO_ = 1 AND TIPO_ = 0"), 2)
      << "the steps' lines, the row of no step gone with the old lines";
}

TEST_F(FormulaTest, ProductBreakdownsFollowTheArticlesProperties) {
  // Three properties on the filter, none on the pack.
  Exec("INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE) VALUES ('COLOR', 'Color')");
  Exec("INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION, ORDEN) VALUES ('COLOR', 'R', 'Rojo', 1)");
  for (const char* p : {"MEDIDA", "LARGO", "COLOR"})
    Exec(std::string("INSERT INTO ART_PROP (ARTICULO_, PROPIEDAD_) VALUES ('TLR-FILTRO', '") + p + "')");
  // Turns the first product into the filter, which has just been given three properties.
  Exec("UPDATE LINEAFORMULA SET ARTICULO_ = 'TLR-FILTRO' WHERE SERIE_ = 2 AND NUMERO_ = 1 AND TIPO_ = 1 AND "
       "NUM_LIN = 0");
  Exec("DELETE FROM VAL_PROP_LIN_FRM WHERE SERIE_ = 2 AND NUMERO_ = 1 AND TIPO_ = 1");
  // Writes one value row of a product line of formula 2/1, with an empty article.
  const auto valor = [&](int numLin, const char* propiedad, int desglose, const char* codigo, const char* texto) {
    Exec("INSERT INTO VAL_PROP_LIN_FRM (TIPO_, SERIE_, NUMERO_, NUM_LIN, PROPIEDAD_, DESGLOSE_, ARTICULO_, VALOR_, "
         "VALOR_LIN) VALUES (1, 2, 1, " +
         std::to_string(numLin) + ", '" + propiedad + "', " + std::to_string(desglose) + ", '', '" + codigo + "', '" +
         texto + "')");
  };
  valor(0, "MEDIDA", 4, "195/65R15", "195/65 R15");
  valor(0, "LARGO", 4, "L20", "2");
  valor(0, "COLOR", 4, "R", "Rojo");
  valor(1, "MEDIDA", 4, "195/65R15", "195/65 R15");  // the pack has no properties
  TFormula f(2, 1);
  // Loads the products alone, without the header. The line and its values come in one result, one
  // row per value: three for the filter and one for the pack. The reader has to stop at the change
  // of line without skipping the pack's row.
  EXPECT_EQ(f.CargarLineasProducto(Query()), 4) << "rows read";
  ASSERT_EQ(f.Lineas().GetCount(), 2) << "the next line starts at the next row";
  const TDesglose* d = f.Lineas().GetItem(0).GetArticulo().GetDesgloses().GetSeleccionado();
  ASSERT_NE(d, nullptr);
  std::vector<std::string> codigos;
  for (const auto& v : d->Valores()) codigos.push_back(v->Datos().Valor);
  // Sorted because the order in which the values come is not what is checked.
  std::sort(codigos.begin(), codigos.end());
  EXPECT_EQ(codigos, (std::vector<std::string>{"195/65R15", "L20", "R"}));
  EXPECT_EQ(f.Lineas().GetItem(1).GetArticulo().Datos().Articulo, "TLR-KITFRENO");
  // The pack's value row is read but not used, since its article has no property to match it with.
  EXPECT_EQ(f.Lineas().GetItem(1).GetArticulo().GetDesgloses().GetSeleccionado(), nullptr);
}

TEST_F(FormulaTest, TotalsSumTheStepsBeforeTheProductsShareThem) {
  // Without steps or products the totals are 0, and sharing the cost among no products must not
  // fail.
  TFormula vacia(2, 0);
  vacia.CalcularTotales(Query());
  EXPECT_DOUBLE_EQ(vacia.Datos().CosteTotal, 0);
  EXPECT_DOUBLE_EQ(vacia.Datos().ImporteTotal, 0);

  TFormula f(2, 1);
  f.Consultar(Query());
  // The waste line cost 3 of the step's 9. With 23 the step costs 29, and the formula 55.5 + 29 =
  // 84.5.
  f.GetProceso(1).LineasOtros().GetItem(0).Fabricacion().CosteTotal = 23;
  f.CalcularTotales(Query());
  EXPECT_DOUBLE_EQ(f.Datos().CosteTotal, 84.5);
  EXPECT_DOUBLE_EQ(f.Datos().ImporteTotal, 84.5);
  // Shows the order of the work: 70 % of the new total over four tyres is 14.7875. Sharing before
  // the sum would use the old 64.5 and give 11.2875.
  EXPECT_DOUBLE_EQ(f.Lineas().GetItem(0).Datos().PrecioCoste, 84.5 * 70 / 100 / 4);
}

TEST_F(FormulaTest, UpdatesLeaveTheRowsOfOneSave) {
  const std::vector<int> antes = PorTabla(2, 1);
  TFormula f(2, 1);
  f.Consultar(Query());
  f.GetProceso(0).Datos().Observaciones = "Medir dos veces";
  // An update replaces the formula's rows, so repeating it must neither pile up copies nor clash
  // with the keys of the save before.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(f.Modificar(Sql()), 1);
  EXPECT_EQ(PorTabla(2, 1), antes);
  EXPECT_EQ(Valor("SELECT OBSERVACIONES FROM FORMULA_PROCESO WHERE SERIE_ = 2 AND NUMERO_ = 1 AND "
                  "PROCESOFABRICACION_ = 1"),
            "Medir dos veces");
  EXPECT_EQ(Valor("SELECT NUMLINEAS FROM FORMULAFABRICACION WHERE SERIE_ = 2 AND NUMERO_ = 1"), "4");

  // A second object reads the text from the database, not from the memory of the one that wrote
  // it.
  TFormula otra(2, 1);
  otra.Consultar(Query());
  EXPECT_EQ(otra.GetProceso(0).Datos().Observaciones, "Medir dos veces");
}

TEST_F(FormulaTest, AnUpdateWithoutAHeaderWritesNothing) {
  TFormula f(2, 1);
  f.Consultar(Query());
  // The formula still holds its products and steps in memory but now points at 2/9, which has no
  // header. The update has to notice this before writing any child row.
  f.Datos().Numero = 9;
  EXPECT_EQ(f.Modificar(Sql()), 0);
  EXPECT_EQ(PorTabla(2, 9), std::vector<int>(std::size(kTablas), 0));
}

// Every row of the formula goes, deleted before the rows it depends on: the
// value rows before their lines, the cost lines before their steps.
TEST_F(FormulaTest, EliminarLeavesNoRowOfTheFormula) {
  // Puts a row in the file table, so that its zero count below really shows a deletion.
  Exec("INSERT INTO FICHERO_FORMULAFAB (TIPO_, SERIE_, NUMERO_, DESCRIPCION, PATH) VALUES (26, 2, 1, 'Plano', 'p.pdf')");
  TFormula f(2, 1);
  f.Consultar(Query());
  EXPECT_EQ(f.Eliminar(Sql()), 1);
  EXPECT_EQ(PorTabla(2, 1), std::vector<int>(std::size(kTablas), 0));
  EXPECT_EQ(Contar("FROM FORMULAFABRICACION WHERE SERIE_ = 2"), 0);
  // The formula refers to these processes but does not own them, so deleting it leaves them.
  EXPECT_EQ(Contar("FROM PROCESOFABRICACION"), 3) << "the catalogue stays";
}

TEST_F(FormulaTest, TheStockOperationsMoveNothing) {
  // Whole tables are compared before and after, in a fixed order, so a change in any article or
  // warehouse would show.
  const TFilas stock = Filas("SELECT * FROM ARTALMACEN ORDER BY 1, 2");
  const TFilas desgloses = Filas("SELECT * FROM DESG_ALMACEN ORDER BY 1, 2, 3");
  TFormula f(2, 1);
  f.Consultar(Query());
  f.ActualizarStock(Sql());
  f.DeshacerStock(Sql());
  EXPECT_EQ(Filas("SELECT * FROM ARTALMACEN ORDER BY 1, 2"), stock);
  EXPECT_EQ(Filas("SELECT * FROM DESG_ALMACEN ORDER BY 1, 2, 3"), desgloses);
}

TEST_F(FormulaTest, StepsAreCheckedBeforeAnythingIsWritten) {
  struct TCaso {
    const char* nombre;
    std::function<void(TFormulaFabricacion&)> preparar;
    const char* error;
  };
  const TCaso casos[] = {
      {"a process twice",
       [](TFormulaFabricacion& f) { f.NuevoProceso().SetProcesoFabricacion(1); },
       "La fórmula de fabricación incluye el proceso 1 más de una vez."},
      {"100 raw materials",
       [](TFormulaFabricacion& f) {
         // Step 2 already has one raw material, so 99 more make 100. With numbers starting at 201
         // the hundredth would be 300, out of the two digits left for the position and next to the
         // 301 of process 3.
         for (int i = 0; i < 99; ++i) f.GetProceso(1).NuevaLineaFormula();
       },
       "El proceso 2 tiene más de 99 líneas de materia prima."},
  };
  // Nothing is rolled back between the cases: each failed save must leave the demo formula as the
  // next one expects to load it.
  const std::vector<int> antes = PorTabla(2, 1);
  for (const TCaso& c : casos)
    for (bool nueva : {false, true}) {
      SCOPED_TRACE(std::string(c.nombre) + (nueva ? ", insert" : ", update"));
      TFormula f(2, 1);
      f.Consultar(Query());
      c.preparar(f);
      // Changes the header too, so a header written before the steps were checked would show in
      // REFERENCIA.
      f.Datos().Referencia = "CAMBIADA";
      // Caught by hand to compare the message; ADD_FAILURE is reached when the save does not
      // throw.
      try {
        if (nueva)
          f.Insertar(Sql());
        else
          f.Modificar(Sql());
        ADD_FAILURE() << "saved";
      } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), c.error);
      }
      EXPECT_EQ(PorTabla(2, 1), antes);
      // After a failed insert there must be no second header either, although no child row was
      // written.
      EXPECT_EQ(Contar("FROM FORMULAFABRICACION WHERE SERIE_ = 2"), 1);
      EXPECT_EQ(Valor("SELECT REFERENCIA FROM FORMULAFABRICACION WHERE SERIE_ = 2"), "RUEDAS-4");
    }
}

// A company whose FORMULAFABRICACION lost REFERENCIA: the header read stops
// there, the formula serves what it read and refuses to be written back.
TEST(FormulaSinColumnaTest, AHeaderReadOnlyInPartIsNeverWritten) {
  // A company of its own, because dropping the column is committed and could not be undone for
  // other tests.
  TCompanyTestDatabase db("formula_sin_referencia");
  AnadirTaller(db.Database(), db.Transaction());
  db.Transaction().StartTransaction();
  db.Exec("ALTER TABLE FORMULAFABRICACION DROP REFERENCIA");
  // The change of the table is committed first, and the formula is read in a new transaction that
  // sees the table without the column.
  db.Transaction().Commit();
  db.Transaction().StartTransaction();
  TFormula f(2, 1);
  // The header exists, so the result is 1 even though its reading broke off. The sign of the
  // partial read is GetErrorLectura.
  EXPECT_EQ(f.Consultar(db.Query()), 1);
  EXPECT_EQ(f.Datos().Fecha, EncodeDateTime({2024, 5, 2, 8, 0, 0, 0})) << "read before the missing column";
  EXPECT_NE(f.GetErrorLectura().find("REFERENCIA"), std::string::npos) << f.GetErrorLectura();
  EXPECT_EQ(f.Lineas().GetCount(), 2) << "the rest loads";
  // Counted before the attempts: an update deletes the old rows before writing, so a refusal that
  // came too late would show here.
  const std::string lineas = db.Valor("SELECT COUNT(*) FROM LINEAFORMULA");
  const std::string pasos = db.Valor("SELECT COUNT(*) FROM FORMULA_PROCESO_MO");
  try {
    f.Modificar(db.Sql());
    ADD_FAILURE() << "written";
  } catch (const std::runtime_error& e) {
    // The refusal repeats the reading error, so the user is told which column is missing.
    EXPECT_EQ(e.what(), f.GetErrorLectura());
  }
  EXPECT_THROW(f.Eliminar(db.Sql()), std::runtime_error);
  EXPECT_EQ(db.Valor("SELECT COUNT(*) FROM LINEAFORMULA"), lineas);
  EXPECT_EQ(db.Valor("SELECT COUNT(*) FROM FORMULA_PROCESO_MO"), pasos);
  db.Transaction().Rollback();
}

// Two formulas of one series inserted at once take the same first free number:
// the second fails cleanly on the key and leaves nothing; once the first has
// committed, a new attempt takes the next number.
TEST(FormulaConcurrenciaTest, TwoInsertsOfOneSeriesGetTwoNumbersOrOneCleanFailure) {
  TCompanyTestDatabase db("formula_concurrencia");
  AnadirTaller(db.Database(), db.Transaction());
  db.Transaction().StartTransaction();
  // A second connection with its own transaction, which does not see what the first has not
  // committed.
  TOtraConexion otra(db);
  // Gives a copy of 2/1 ready to be inserted; the number is chosen later, inside Insertar.
  const auto nueva = [](TIBQuery& query) {
    auto f = std::make_unique<TFormula>(2, 1);
    f->Consultar(query);
    f->SetNuevo(true);
    return f;
  };
  auto uno = nueva(db.Query());
  auto dos = nueva(otra.query);
  EXPECT_EQ(uno->Insertar(db.Sql()), 1);
  EXPECT_EQ(uno->Datos().Numero, 2);
  // The first connection's number 2 is not committed, so the second finds 2 free as well and fails
  // on the key.
  EXPECT_THROW(dos->Insertar(otra.sql), EIBError);
  // The failed transaction is closed before the first commits; the retry then starts a new one,
  // which can see number 2 taken.
  otra.transaccion.Rollback();
  db.Transaction().Commit();

  otra.transaccion.StartTransaction();
  // The same object is used again: the failed insert must leave it new and complete, and it drops
  // the 2 it had tried in favour of 3.
  EXPECT_EQ(dos->Insertar(otra.sql), 1);
  EXPECT_EQ(dos->Datos().Numero, 3);
  otra.transaccion.Commit();
  db.Transaction().StartTransaction();
  EXPECT_EQ(db.Valor("SELECT COUNT(*) FROM FORMULAFABRICACION WHERE SERIE_ = 2"), "3");
  // Three formulas of four lines each.
  EXPECT_EQ(db.Valor("SELECT COUNT(*) FROM LINEAFORMULA WHERE SERIE_ = 2"), "12") << "no half-written formula";
  db.Transaction().Rollback();
}

}  // namespace
