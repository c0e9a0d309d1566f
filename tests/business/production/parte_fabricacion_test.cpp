// Production reports against the demo company: report 2/1 (customer 41, seller
// 02, warehouse 01, not validated) made four tyres of size 205/55 R16 (80 % of
// the cost) and two filters (20 %) through a cutting step (a hose of 1.5 m and an
// operator's time, 21.5) and a fitting step (oil and waste, 9, "Apretar a 110
// Nm").
#include "business/production/parte_fabricacion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "business/catalogue/almacen.h"
#include "business/catalogue/desglose.h"
#include "business/catalogue/kit.h"
#include "business/core/consulta.h"
#include "business/core/ficheros.h"
#include "business/documents/albaran_venta.h"
#include "business/documents/documento_declarado.h"
#include "business/documents/presupuesto.h"
#include "business/parties/cliente.h"
#include "business/users/vendedor.h"
#include "erp/catalogue.h"
#include "tests/business/production/produccion_test.h"
#include "tests/business/sentencia_update.h"

using namespace produccion_test;

namespace {

// What a report's key holds in each of its tables.
const char* const kTablas[] = {"LINEAENTRADA",     "VAL_PROP_LIN_ENT", "ENTRADAFORMULA",   "LINEASALIDA",
                               "VAL_PROP_LIN_SAL", "SALIDAFORMULA",    "PARTE_PROCESO",    "PARTE_PROCESO_MO",
                               "PARTE_PROCESO_MA", "PARTE_PROCESO_OT", "FICHERO_PARTEALMACEN"};

// Sets the key and loads nothing. A test calls Consultar itself when it needs the rows and can
// check the result, or it runs a method on the bare key to see what that method writes without a
// load.
class TParte : public TParteFabricacion {
 public:
  TParte(std::int32_t serie, std::int32_t numero) {
    GetSerie().Datos().Serie = serie;
    Datos().Numero = numero;
  }
};

class ParteTest : public TProduccionBD {
 protected:
  // Counts the report's rows in each table, in the order of kTablas. Tests compare the whole
  // vector and also address it by position, so a table added or moved in that array shifts their
  // expected numbers.
  static std::vector<int> PorTabla(std::int32_t numero) {
    std::vector<int> n;
    for (const char* tabla : kTablas)
      n.push_back(Contar(std::string("FROM ") + tabla + " WHERE TIPO_ = 22 AND SERIE_ = 2 AND NUMERO_ = " +
                         std::to_string(numero)));
    return n;
  }
  // Joins the requested header columns with "/". A NULL comes out as the word NULL and an empty
  // string as nothing, so "NULL//N" reads as a NULL, an empty text and an N.
  static std::string Cabecera(std::int32_t numero, const std::string& columnas) {
    const TFilas f = Filas("SELECT " + columnas + " FROM PARTEALMACEN WHERE TIPO_ = 22 AND SERIE_ = 2 AND NUMERO_ = " +
                           std::to_string(numero));
    std::string texto;
    for (const std::string& v : f.empty() ? std::vector<std::string>{"<none>"} : f.front())
      texto += (texto.empty() ? "" : "/") + v;
    return texto;
  }
};

TEST_F(ParteTest, TheDemoReportLoadsWhole) {
  TParte p(2, 1);
  // An ASSERT, because the checks below index into products and steps that exist only if the
  // header and its lines were read.
  ASSERT_EQ(p.Consultar(Query()), 1);
  EXPECT_FALSE(p.GetNuevo());
  EXPECT_TRUE(p.GetErrorLectura().empty()) << p.GetErrorLectura();
  const TDatosParteFabricacion& d = p.Datos();
  EXPECT_EQ(d.Referencia, "OF-1");
  EXPECT_EQ(d.Observaciones, "Primer lote");
  // Two products plus two steps; the raw materials inside a step are not counted. The save with a
  // third step below stores 5.
  EXPECT_EQ(d.NumLineas, 4);
  EXPECT_FALSE(d.Stock);
  // The two steps added up: 21.5 + 9.
  EXPECT_DOUBLE_EQ(p.GetCosteTotal(), 30.5);
  EXPECT_DOUBLE_EQ(d.ImporteTotal, 30.5);
  EXPECT_EQ(p.GetFecha(), EncodeDateTime({2024, 5, 3, 9, 0, 0, 0}));
  EXPECT_EQ(d.TimeUpdate, EncodeDateTime({2024, 5, 3, 12, 0, 0, 0}));
  EXPECT_EQ(p.GetAlmacen().Datos().Almacen, "01");
  EXPECT_EQ(p.GetAlmacenDestino().Datos().Almacen, "01");
  EXPECT_EQ(p.GetVendedor().Datos().Nombre, "Luis");
  EXPECT_EQ(p.GetCliente().Datos().Nombre, "Ferretería López");
  // The demo report is linked to no delivery note or quotation. The document type belongs to the
  // linked object itself, so it cannot be used to tell whether a link exists.
  EXPECT_EQ(p.GetAlbaran().Datos().Tipo, 10);
  EXPECT_EQ(p.GetPresupuesto().Datos().Tipo, 8);

  ASSERT_EQ(p.Productos().GetCount(), 2);
  const TLineaProductoTerminado& neumatico = p.Productos().GetItem(0);
  // Lines point back to the report that owns them, and steps do the same below, so the address
  // must be that of this object.
  EXPECT_EQ(neumatico.GetParte(), &p);
  EXPECT_EQ(neumatico.GetArticulo().Datos().Nombre, "Neumático de turismo") << "loaded whole";
  // 30.5 x 80 % / 4 = 6.1. The line's article gets the same figure as its cost price, as the next
  // check shows.
  EXPECT_DOUBLE_EQ(neumatico.Fabricacion().CosteUd, 6.1);
  EXPECT_DOUBLE_EQ(neumatico.GetArticulo().Datos().PrecioCoste, 6.1);
  EXPECT_DOUBLE_EQ(neumatico.Datos().ImputacionCoste, 80);
  EXPECT_EQ(neumatico.Fabricacion().SerieFormula, 2);
  EXPECT_EQ(neumatico.Fabricacion().NumeroFormula, 1);
  // A product line has a seller of its own, here "0", and does not take over the header's seller
  // 02.
  EXPECT_EQ(neumatico.GetVendedor().DatosUsuario().Vendedor, "0");
  const TDesglose* medida = neumatico.GetArticulo().GetDesgloses().GetSeleccionado();
  ASSERT_NE(medida, nullptr);
  EXPECT_EQ(medida->Datos().Desglose, 1);
  // A line whose article has no breakdown gives a null pointer, which callers must test before
  // using it.
  EXPECT_EQ(p.Productos().GetItem(1).GetArticulo().GetDesgloses().GetSeleccionado(), nullptr);

  ASSERT_EQ(p.Procesos().GetCount(), 2);
  TProceso& corte = p.GetProceso(0);
  EXPECT_EQ(corte.GetParte(), &p);
  EXPECT_EQ(corte.GetDescripcion(), "Corte");
  ASSERT_EQ(corte.LineasMateriaPrima().GetCount(), 1);
  // In the demo rows a raw material's number starts with its step: 101 belongs to step 1 and 201
  // to step 2.
  EXPECT_EQ(corte.LineasMateriaPrima().GetItem(0).Datos().NumLin, 101);
  ASSERT_NE(corte.LineasMateriaPrima().GetItem(0).GetArticulo().GetDesgloses().GetSeleccionado(), nullptr);
  EXPECT_DOUBLE_EQ(corte.Datos().CosteTotal, 21.5);
  EXPECT_EQ(p.GetProceso(1).Datos().Observaciones, "Apretar a 110 Nm");
  EXPECT_EQ(p.GetProceso(1).LineasOtros().GetCount(), 1);
}

// The demo company fills its catalogue and runs the stock demo rows before the
// workshop's: report 5/2 makes cloth (whose lot property has a counter) from a brake pack.
class ParteLoteTest : public TEmpresaTest {
 protected:
  // Hides the base class's static method and so has to call it first, since db_ is set up there.
  // The commit comes before the two loaders because they are given the database and not this
  // transaction.
  static void SetUpTestSuite() {
    TEmpresaTest::SetUpTestSuite();
    db_->Transaction().Commit();
    FillCatalogue(db_->Database(), kDemoCatalogue);
    RunSqlScript(db_->Database(), CompanyStockDemoScript());
    AnadirTaller(db_->Database(), db_->Transaction());
  }
};

TEST_F(ParteLoteTest, TheClothReportLoadsItsLotAndThePackItConsumes) {
  TParte p(5, 2);
  ASSERT_EQ(p.Consultar(Query()), 1);
  EXPECT_TRUE(p.GetErrorLectura().empty()) << p.GetErrorLectura();
  EXPECT_EQ(p.Datos().Referencia, "OF-52");
  EXPECT_FALSE(p.Datos().Stock);
  EXPECT_DOUBLE_EQ(p.GetCosteTotal(), 38);

  ASSERT_EQ(p.Productos().GetCount(), 1);
  const TLineaProductoTerminado& tela = p.Productos().GetItem(0);
  EXPECT_EQ(tela.GetArticulo().Datos().Articulo, "INV-TELA");
  EXPECT_DOUBLE_EQ(tela.Fabricacion().CosteUd, 1.9);
  const TDesglose* lote = tela.GetArticulo().GetDesgloses().GetSeleccionado();
  ASSERT_NE(lote, nullptr);
  // The lot is the cloth's one property; the count is asserted before index 0 is used.
  ASSERT_EQ(lote->Valores().GetCount(), 1);
  const TValorPropiedad& valor = lote->GetValorPropiedad(0);
  ASSERT_NE(valor.GetPropiedad(), nullptr);
  EXPECT_EQ(valor.GetPropiedad()->Datos().Propiedad, "LOTE");
  // The value is the lot's code, while its description holds a separate text, here "20".
  EXPECT_EQ(valor.Datos().Valor, "L-00043");
  EXPECT_EQ(valor.Datos().Descripcion, "20");

  ASSERT_EQ(p.Procesos().GetCount(), 1);
  const TProceso& embalaje = p.GetProceso(0);
  EXPECT_EQ(embalaje.GetDescripcion(), "Embalaje");
  ASSERT_EQ(embalaje.LineasMateriaPrima().GetCount(), 1);
  const TLineaMateriaPrima& kit = embalaje.LineasMateriaPrima().GetItem(0);
  EXPECT_EQ(kit.GetArticulo().Datos().Articulo, "TLR-KITFRENO");
  // A pack's components hang from the line's kit and not from the article, so the pointer is
  // asserted before the loop goes through it.
  ASSERT_NE(kit.GetKit(), nullptr) << "the pack loads as the line's kit";
  std::vector<std::string> componentes;
  for (int i = 0; i < kit.GetKit()->GetCountComponentes(); ++i)
    componentes.push_back(kit.GetKit()->GetComponente(i).Datos().Articulo);
  // Sorted because the order in which the components are read is not part of what is checked.
  std::sort(componentes.begin(), componentes.end());
  EXPECT_EQ(componentes, (std::vector<std::string>{"TLR-DISCO", "TLR-PASTILLA"}));
}

TEST_F(ParteTest, TheStoredStateOfStockAndAStepsCostAreReadAsTheyAre) {
  struct TCaso {
    const char* stock;
    bool reservado;
  };
  // 'S' alone means booked; NULL counts as not booked, the same as 'N'.
  for (const TCaso& c : {TCaso{"'N'", false}, TCaso{"NULL", false}, TCaso{"'S'", true}}) {
    SCOPED_TRACE(c.stock);
    Exec(std::string("UPDATE PARTEALMACEN SET STOCK = ") + c.stock + " WHERE TIPO_ = 22 AND NUMERO_ = 1");
    TParte p(2, 1);
    p.Consultar(Query());
    EXPECT_EQ(p.Datos().Stock, c.reservado);
  }
  // A stored step cost is replaced by the sum of its lines.
  Exec("UPDATE PARTE_PROCESO SET COSTETOTAL = 999 WHERE TIPO_ = 22 AND NUMERO_ = 1");
  TParte p(2, 1);
  p.Consultar(Query());
  // The stored 999 is dropped for both steps: the first sums to 21.5 again and the second to 9.
  EXPECT_DOUBLE_EQ(p.GetProceso(0).Datos().CosteTotal, 21.5);
  EXPECT_DOUBLE_EQ(p.GetProceso(1).Datos().CosteTotal, 9);
  // A step whose process left the catalogue still loads.
  Exec("DELETE FROM PROCESOFABRICACION WHERE PROCESOFABRICACION_ = 1");
  // The same object is loaded a second time. Still finding two steps shows that Consultar replaces
  // what it held and does not add to it.
  p.Consultar(Query());
  ASSERT_EQ(p.Procesos().GetCount(), 2);
  // The process number comes from the step's own row, so it survives the loss of the catalogue
  // entry, and the step's raw materials still hang from it.
  EXPECT_EQ(p.GetProceso(0).GetProcesoFabricacion(), 1);
  EXPECT_EQ(p.GetProceso(0).LineasMateriaPrima().GetCount(), 1);
}

TEST_F(ParteTest, AKeyWithoutAHeaderLoadsWhatItsLinesHold) {
  Exec("DELETE FROM PARTEALMACEN WHERE TIPO_ = 22 AND NUMERO_ = 1");
  TParte p(2, 1);
  // The result counts headers, so 0 does not mean that the object is empty: products and steps are
  // loaded by key all the same.
  EXPECT_EQ(p.Consultar(Query()), 0);
  // A load without a header does not turn the report into a new one. GetNuevo therefore cannot
  // tell whether a report exists; the result of Consultar can.
  EXPECT_FALSE(p.GetNuevo());
  EXPECT_EQ(p.Productos().GetCount(), 2);
  EXPECT_EQ(p.Procesos().GetCount(), 2);
  TParte vacio(2, 77);
  // A key with no rows at all is no error either: the result is 0 and both lists are empty.
  EXPECT_EQ(vacio.Consultar(Query()), 0);
  EXPECT_EQ(vacio.Productos().GetCount() + vacio.Procesos().GetCount(), 0);
}

// A product of an article with two properties comes as two rows; one whose
// article has properties but whose line has no value rows gets no breakdown and
// writes none on the next save.
TEST_F(ParteTest, ProductBreakdownsAreRebuiltFromTheirValueRows) {
  Exec("INSERT INTO ART_PROP (ARTICULO_, PROPIEDAD_) VALUES ('TLR-NEUMATICO', 'LARGO')");
  Exec("INSERT INTO VAL_PROP_LIN_ENT (TIPO_, SERIE_, NUMERO_, NUM_LIN, PROPIEDAD_, DESGLOSE_, ARTICULO_, VALOR_, "
       "VALOR_LIN) VALUES (22, 2, 1, 0, 'LARGO', 1, 'TLR-NEUMATICO', 'L20', '2')");
  // The filter's line becomes a tyre too, but without any value row, which is the second case to
  // cover.
  Exec("UPDATE LINEAENTRADA SET ARTICULO_ = 'TLR-NEUMATICO' WHERE TIPO_ = 22 AND NUMERO_ = 1 AND NUM_LIN = 1");
  TParte p(2, 1);
  EXPECT_EQ(p.CargarProductosTerminados(Query()), 3) << "rows read";
  ASSERT_EQ(p.Productos().GetCount(), 2);
  const TDesglose* dos = p.Productos().GetItem(0).GetArticulo().GetDesgloses().GetSeleccionado();
  ASSERT_NE(dos, nullptr);
  EXPECT_EQ(dos->Valores().GetCount(), 2);
  EXPECT_FALSE(dos->GetNuevo()) << "unmatched: loaded, not new";
  EXPECT_EQ(p.Productos().GetItem(1).GetArticulo().GetDesgloses().GetSeleccionado(), nullptr);

  // The save uses a second object loaded with Consultar, because p has read its products and
  // nothing else.
  TParte guardado(2, 1);
  guardado.Consultar(Query());
  const std::string desgloses = Valor("SELECT COUNT(*) FROM DESGLOSE WHERE ARTICULO_ = 'TLR-NEUMATICO'");
  EXPECT_EQ(guardado.Modificar(Sql()), 1);
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM DESGLOSE WHERE ARTICULO_ = 'TLR-NEUMATICO'"), desgloses);
  EXPECT_EQ(Contar("FROM VAL_PROP_LIN_ENT WHERE TIPO_ = 22 AND NUMERO_ = 1 AND NUM_LIN = 1"), 0);
}

TEST_F(ParteTest, TotalsSumTheStepsBeforeTheProductsShareThem) {
  TDuenos d;
  TParteFabricacion& p = d.parte;
  // The step totals are set directly on one operator line each, so the sum of 100 comes from two
  // different steps.
  for (double coste : {30.0, 70.0}) p.NuevoProceso().NuevaLineaManoObra().Fabricacion().CosteTotal = coste;
  TLineaProductoTerminado& producto = p.NuevoProducto();
  producto.Datos().ImputacionCoste = 50;
  producto.Datos().Cantidad = 10;
  // Each event adds its own weight, 1 for the totals and 10 for the change, so a final 11 means
  // that each was raised once.
  int avisos = 0;
  p.SetOnCalcularTotales([&](TDocumento*) { ++avisos; });
  p.SetOnCambio([&](TDocumento*) { avisos += 10; });
  p.CalcularTotales(Query());
  EXPECT_DOUBLE_EQ(p.Datos().CosteTotal, 100);
  EXPECT_DOUBLE_EQ(p.Datos().ImporteTotal, 100);
  // 100 x 50 % / 10 = 5. Shared out before the steps were summed, the product would have had a
  // cost of 0 to divide.
  EXPECT_DOUBLE_EQ(producto.Fabricacion().CosteUd, 5);
  EXPECT_EQ(avisos, 11);
}

// Run under LeakSanitizer too: the products go with all they own (article,
// breakdowns, pack), the steps stay.
TEST_F(ParteTest, LimpiarLineasFreesTheProductsWhole) {
  TParte p(2, 1);
  p.Consultar(Query());
  ASSERT_EQ(p.Productos().GetCount(), 2);
  // Clears the products alone. The steps, with the raw materials they hold, need LimpiarProcesos,
  // whose result is the number of steps removed.
  p.LimpiarLineas();
  EXPECT_EQ(p.Productos().GetCount(), 0);
  EXPECT_EQ(p.Procesos().GetCount(), 2);
  EXPECT_EQ(p.LimpiarProcesos(), 2);
}

TEST_F(ParteTest, GetDescripcionPadsSeriesAndNumber) {
  EXPECT_EQ(TParte(12, 7).GetDescripcion(), "Parte de Fabricacion : 0012/0000007");
  // The widths of 4 and 7 are minimums: a number with nine digits is written in full and not cut.
  EXPECT_EQ(TParte(3, 123456789).GetDescripcion(), "Parte de Fabricacion : 0003/123456789");
}

// The demo report stored under number 3: its header's NULL forms and links,
// products numbered from 0, steps with their observations, and back.
TEST_F(ParteTest, ASavedReportLoadsBackAsItWas) {
  TParte p(2, 1);
  p.Consultar(Query());
  // The key changes in memory alone; the SetNuevo below then makes Guardar insert a second report
  // where it would otherwise update.
  p.Datos().Numero = 3;
  p.Datos().Observaciones.clear();
  p.Datos().Referencia.clear();
  p.GetCliente().Datos().Cliente = 0;
  p.GetAlbaran().GetSerie().Datos().Serie = 2;  // series 2, number 0: present
  // The third step has no lines, so it adds a row to PARTE_PROCESO and to no other table.
  p.NuevoProceso().SetProcesoFabricacion(3);
  p.SetNuevo(true);
  p.Guardar(Sql());
  // 5 is two products plus three steps. Customer 0 and empty observations are stored as NULL,
  // while an empty reference stays an empty string, hence the two slashes in a row.
  EXPECT_EQ(Cabecera(3, "NUMLINEAS, CLIENTE_, OBSERVACIONES, ID_TERMINAL, REFERENCIA, STOCK, ALMACENORIGEN_, "
                        "VENDEDOR_"),
            "5/NULL/NULL/NULL//N/01/02");
  // The series decides whether a link is present: series 2 with number 0 is written as 10/2/0, and
  // the quotation, with series 0, as three NULLs.
  EXPECT_EQ(Cabecera(3, "ALB_TIPO_, ALB_SERIE_, ALB_NUMEROSALIDA_, PRES_TIPO_, PRES_SERIE_, PRES_NUMEROSALIDA_"),
            "10/2/0/NULL/NULL/NULL");
  EXPECT_EQ(Filas("SELECT NUM_LIN, ARTICULO_ FROM LINEAENTRADA WHERE TIPO_ = 22 AND NUMERO_ = 3 ORDER BY 1"),
            (TFilas{{"0", "TLR-NEUMATICO"}, {"1", "TLR-FILTRO"}}));
  // A step's empty observations stay an empty string, unlike the header's, which become NULL.
  EXPECT_EQ(Filas("SELECT PROCESOFABRICACION_, OBSERVACIONES FROM PARTE_PROCESO WHERE TIPO_ = 22 AND NUMERO_ = 3 "
                  "ORDER BY 1"),
            (TFilas{{"1", ""}, {"2", "Apretar a 110 Nm"}, {"3", ""}}));
  // The expected counts are those of report 1, corrected at the positions of kTablas where a save
  // writes more rows than the demo data holds.
  std::vector<int> esperadas = PorTabla(1);
  esperadas[2] = 2;  // every product writes its formula link, "from none" included
  esperadas[5] = 2;  // and every raw material
  esperadas[6] += 1;  // the new step
  EXPECT_EQ(PorTabla(3), esperadas);

  TParte copia(2, 3);
  ASSERT_EQ(copia.Consultar(Query()), 1);
  ASSERT_EQ(copia.Procesos().GetCount(), 3);
  EXPECT_EQ(copia.GetProceso(0).GetProcesoFabricacion(), 1) << "the steps keep their order";
  EXPECT_EQ(copia.GetProceso(2).GetProcesoFabricacion(), 3);
  EXPECT_EQ(copia.Productos().GetItem(1).GetArticulo().Datos().Articulo, "TLR-FILTRO");
  // Series 2 with number 0 also reads back as a link, so the save and the load agree on what
  // counts as present.
  EXPECT_EQ(copia.GetAlbaran().ClaveSerie(), 2);
  EXPECT_EQ(copia.GetCliente().Datos().Cliente, 0);
}

TEST_F(ParteTest, TheLinksAreRewrittenOnTheirOwn) {
  struct TCaso {
    std::int32_t serieAlbaran, seriePresupuesto, numeroPresupuesto;
    const char* presupuesto;
  };
  // The first case writes a quotation while the delivery note has no series; the second does the
  // reverse and must also clear the 8/2/15 that the first one left in the row.
  const TCaso casos[] = {{0, 2, 15, "8/2/15"}, {2, 0, 0, "NULL/NULL/NULL"}};
  for (const TCaso& c : casos) {
    SCOPED_TRACE(c.presupuesto);
    // The report is not loaded, so its other fields are blank; an update that wrote the whole
    // header would wipe the stored one.
    TParte p(2, 1);
    p.GetAlbaran().GetSerie().Datos().Serie = c.serieAlbaran;
    p.GetPresupuesto().GetSerie().Datos().Serie = c.seriePresupuesto;
    p.GetPresupuesto().Datos().Numero = c.numeroPresupuesto;
    EXPECT_EQ(p.ActualizarPresupuesto(Sql()), 1);
    // Takes the statement just run apart into its table, the columns it sets and those of its
    // WHERE, so an extra column in the update fails the test.
    EXPECT_EQ(PartesUpdate(Sql().SQL().Text()),
              (TPartesUpdate{"PARTEALMACEN", {"PRES_TIPO_", "PRES_SERIE_", "PRES_NUMEROSALIDA_", "TIMEUPDATE"},
                             {"TIPO_", "SERIE_", "NUMERO_"}}));
    EXPECT_EQ(Cabecera(1, "PRES_TIPO_, PRES_SERIE_, PRES_NUMEROSALIDA_"), c.presupuesto);
    // In the second case a delivery note of series 2 is set in memory and must still not reach the
    // row.
    EXPECT_EQ(Cabecera(1, "ALB_TIPO_"), "NULL") << "the other link stays";
    EXPECT_EQ(Cabecera(1, "TIMEUPDATE"), "14/03/2026 10:20:30") << "the moment of the call";
    // The new time goes to the row and not to the object, which therefore no longer matches its
    // header until it is loaded again.
    EXPECT_EQ(p.Datos().TimeUpdate, 0);
  }
  TParte p(2, 1);
  p.GetAlbaran().GetSerie().Datos().Serie = 2;
  p.GetAlbaran().Datos().Numero = 4;
  EXPECT_EQ(p.ActualizarAlbaran(Sql()), 1);
  EXPECT_EQ(PartesUpdate(Sql().SQL().Text()),
            (TPartesUpdate{"PARTEALMACEN", {"ALB_TIPO_", "ALB_SERIE_", "ALB_NUMEROSALIDA_", "TIMEUPDATE"},
                           {"TIPO_", "SERIE_", "NUMERO_"}}));
  EXPECT_EQ(Cabecera(1, "ALB_TIPO_, ALB_SERIE_, ALB_NUMEROSALIDA_"), "10/2/4");
}

TEST_F(ParteTest, UpdatesLeaveTheRowsOfOneSave) {
  TParte p(2, 1);
  p.Consultar(Query());
  p.GetProceso(0).Datos().Observaciones = "Medir dos veces";
  EXPECT_EQ(p.Modificar(Sql()), 1);
  // The first save is the reference because it already completes the formula links, which can
  // differ in number from the demo rows.
  const std::vector<int> unaVez = PorTabla(1);
  // In the order of kTablas: 2 products with 1 value and 2 formula links, 2 raw materials with 1
  // value and 2 links, 2 steps, 1 operator line, no machine, 1 other item and no file.
  EXPECT_EQ(unaVez, (std::vector<int>{2, 1, 2, 2, 1, 2, 2, 1, 0, 1, 0}));
  // Saving the same object again must replace its lines; if rows piled up, the counts would grow
  // with each round.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(p.Modificar(Sql()), 1);
  EXPECT_EQ(PorTabla(1), unaVez);
  EXPECT_EQ(Cabecera(1, "NUMLINEAS"), "4");
  TParte otra(2, 1);
  otra.Consultar(Query());
  EXPECT_EQ(otra.GetProceso(0).Datos().Observaciones, "Medir dos veces");
  EXPECT_DOUBLE_EQ(otra.Datos().CosteTotal, 30.5);
}

TEST_F(ParteTest, AnUpdateWithoutAHeaderWritesNothing) {
  TParte p(2, 1);
  p.Consultar(Query());
  // The key changes without SetNuevo, so the save is an update of a header that does not exist.
  p.Datos().Numero = 9;
  // The result is the number of headers updated. With 0 the lines must not be written either, or
  // report 9 would have lines and no header.
  EXPECT_EQ(p.Modificar(Sql()), 0);
  EXPECT_EQ(PorTabla(9), std::vector<int>(std::size(kTablas), 0));
}

// Every row of the report goes, each before the rows it depends on.
TEST_F(ParteTest, EliminarLeavesNoRowOfTheReport) {
  // The demo report has no attached file, so one is added to give the deletion a row in that table
  // too.
  Exec("INSERT INTO FICHERO_PARTEALMACEN (TIPO_, SERIE_, NUMERO_, DESCRIPCION, PATH) VALUES (22, 2, 1, 'Foto', 'f.jpg')");
  TParte p(2, 1);
  p.Consultar(Query());
  EXPECT_EQ(p.Eliminar(Sql()), 1);
  EXPECT_EQ(PorTabla(1), std::vector<int>(std::size(kTablas), 0));
  // The header lies outside kTablas and is checked on its own.
  EXPECT_EQ(Cabecera(1, "NUMERO_"), "<none>");
}

TEST_F(ParteTest, AProcessTwiceIsRefusedBeforeAnythingIsWritten) {
  const std::vector<int> antes = PorTabla(1);
  TParte p(2, 1);
  p.Consultar(Query());
  // Process 2 is already the report's second step, so this makes it appear twice.
  p.NuevoProceso().SetProcesoFabricacion(2);
  // The changed reference is a marker: if the header were written before the check, the stored
  // OF-1 would be gone.
  p.Datos().Referencia = "CAMBIADA";
  try {
    p.Modificar(Sql());
    ADD_FAILURE() << "saved";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "El parte de fabricación incluye el proceso 2 más de una vez.");
  }
  // The steps are compared with the counts from before the save, so deleting the old lines ahead
  // of the check would show up as well.
  EXPECT_EQ(PorTabla(1), antes);
  EXPECT_EQ(Cabecera(1, "REFERENCIA"), "OF-1");
}

// What a raw material's read puts into its article.
auto ValoresLeidos(const TArticulo& a) {
  return std::make_tuple(a.Datos().Articulo, a.Datos().Nombre, a.Datos().PrecioCoste, a.Datos().Factor,
                         a.Datos().FactorCompra, a.Datos().AfectaStock, a.GetMagnitud()->Datos().Magnitud,
                         a.GetMagnitud()->Datos().PorCajas, a.GetIva()->Datos().Iva, a.GetIva()->Datos().PorIva,
                         a.GetIva()->Datos().PorRec, a.GetSubFamilia()->Datos().SubFamilia,
                         a.GetFamilia()->Datos().Familia, a.CodigoProveedor());
}

// A page's raw materials whose rows give their article the same values share
// one article object, across reports too; a row whose cost price differs, or
// that names a breakdown, has its own. Each holds what a single load reads, and
// a change through one line stays on that line, in memory and once saved.
TEST_F(ParteTest, APagesRawMaterialsShareTheirArticleAndAChangeStaysOnItsLine) {
  const std::string copia =
      "INSERT INTO LINEASALIDA (TIPO_, SERIE_, NUMERO_, NUM_LIN, ARTICULO_, MAGNITUD_, IVA_, SUBFAMILIA_, FAMILIA_, "
      "PROVEEDOR_, ALMACEN_, COMENTARIO, CONCEPTO, CANTIDAD, PRECIO, DTO, IMPORTEDTO, PRECIOCOSTE, BASE, IVA, "
      "IMPORTEIVA, RECARGO, IMPORTERECARGO, IMPORTETOTAL, HORA, PROCESOFABRICACION_, FACTORV) "
      "SELECT TIPO_, SERIE_, NUMERO_, ";
  const std::string resto =
      ", ARTICULO_, MAGNITUD_, IVA_, SUBFAMILIA_, FAMILIA_, PROVEEDOR_, ALMACEN_, COMENTARIO, CONCEPTO, 2, PRECIO, "
      "DTO, IMPORTEDTO, ";
  const std::string fin =
      ", BASE, IVA, IMPORTEIVA, RECARGO, IMPORTERECARGO, IMPORTETOTAL, HORA, PROCESOFABRICACION_, FACTORV "
      "FROM LINEASALIDA WHERE TIPO_ = 22 AND SERIE_ = 2 AND NUMERO_ = 1 AND NUM_LIN = 201";
  Exec(copia + "202" + resto + "PRECIOCOSTE" + fin);  // the oil again
  Exec(copia + "203" + resto + "7" + fin);            // the oil at another cost price
  // Loads three reports in one call. The ORDER BY fixes their order as 2/1, 2/2 and 5/2, which the
  // positions used below depend on.
  const auto partes = CargarDocumentos<TParteFabricacion>(
      Query(), TConsulta("SELECT * FROM PARTEALMACEN WHERE TIPO_ = 22 AND ((SERIE_ = 2 AND NUMERO_ IN (1, 2)) OR "
                         "(SERIE_ = 5 AND NUMERO_ = 2)) ORDER BY SERIE_, NUMERO_"));
  ASSERT_EQ(partes.size(), 3u);
  std::vector<TLineaMateriaPrima*> lineas;
  for (const auto& parte : partes) {
    ASSERT_TRUE(parte);
    // The same report loaded on its own is the reference: sharing must not change what a line
    // shows.
    TParte sola(parte->GetSerie().Datos().Serie, parte->Datos().Numero);
    ASSERT_EQ(sola.Consultar(Query()), 1);
    ASSERT_EQ(sola.Procesos().GetCount(), parte->Procesos().GetCount());
    for (int p = 0; p < parte->Procesos().GetCount(); ++p) {
      // Not const, because pointers to these lines are kept so that one of them can be changed
      // later.
      TConjuntoDetalle<TLineaMateriaPrima>& pagina = parte->GetProceso(p).LineasMateriaPrima();
      const TConjuntoDetalle<TLineaMateriaPrima>& propia = sola.GetProceso(p).LineasMateriaPrima();
      ASSERT_EQ(pagina.GetCount(), propia.GetCount());
      for (int i = 0; i < pagina.GetCount(); ++i) {
        SCOPED_TRACE(parte->GetDescripcion() + " line " + std::to_string(pagina.GetItem(i).Datos().NumLin));
        // The const GetArticulo reads the shared article. The other overload gives the line a copy
        // of its own, so calling it here would undo the sharing before it is checked.
        EXPECT_EQ(ValoresLeidos(std::as_const(pagina.GetItem(i)).GetArticulo()),
                  ValoresLeidos(propia.GetItem(i).GetArticulo()));
        // The pointers stay usable because partes owns the lines until the end of the test.
        lineas.push_back(&pagina.GetItem(i));
      }
    }
  }
  // 2/1: the hose (with its breakdown), the oil twice, the oil at 7; 2/2 and 5/2: a brake kit each.
  ASSERT_EQ(lineas.size(), 6u);
  // Goes through the const overload for the same reason: comparing addresses must not itself
  // separate the articles.
  const auto articulo = [&](int i) { return &std::as_const(*lineas[static_cast<std::size_t>(i)]).GetArticulo(); };
  EXPECT_EQ(articulo(1), articulo(2)) << "the same oil";
  EXPECT_EQ(articulo(4), articulo(5)) << "the same kit in two reports";
  // A set of addresses holds each one once, so a size of 4 shows that hose, oil, oil at 7 and kit
  // are four different objects.
  const std::set<const TArticulo*> distintos = {articulo(0), articulo(1), articulo(3), articulo(4)};
  EXPECT_EQ(distintos.size(), 4u) << "a breakdown, another cost price, another article: each its own";
  ASSERT_NE(articulo(0)->GetDesgloses().GetSeleccionado(), nullptr);
  EXPECT_DOUBLE_EQ(articulo(3)->Datos().PrecioCoste, 7);

  // A change through the second oil gives it its own copy; the first keeps the page's.
  const TArticulo* compartido = articulo(1);
  const auto antes = ValoresLeidos(*compartido);
  // Asking for the article without const is what makes the copy, before the new price is written
  // to it.
  lineas[2]->GetArticulo().Datos().PrecioCoste = 9.25;
  EXPECT_NE(articulo(2), compartido);
  EXPECT_EQ(articulo(1), compartido);
  EXPECT_EQ(ValoresLeidos(*compartido), antes);
  // The expected values are the old ones with just the price replaced, which shows that the copy
  // kept everything else.
  auto cambiado = antes;
  std::get<2>(cambiado) = 9.25;
  EXPECT_EQ(ValoresLeidos(*articulo(2)), cambiado);

  EXPECT_EQ(partes[0]->Modificar(Sql()), 1);
  // Each line is stored with the price of the article it holds: 6 for the untouched oil, 9.25 for
  // the changed one and 7 for the third, which had its own from the start.
  EXPECT_EQ(Filas("SELECT NUM_LIN, ARTICULO_, MAGNITUD_, CONCEPTO, PRECIOCOSTE, FACTORV FROM LINEASALIDA "
                  "WHERE TIPO_ = 22 AND SERIE_ = 2 AND NUMERO_ = 1 AND NUM_LIN > 200 ORDER BY NUM_LIN"),
            (TFilas{{"201", "TLR-ACEITE", "CJ", "Aceite 5W30 (caja de 12)", "6", "1"},
                    {"202", "TLR-ACEITE", "CJ", "Aceite 5W30 (caja de 12)", "9.25", "1"},
                    {"203", "TLR-ACEITE", "CJ", "Aceite 5W30 (caja de 12)", "7", "1"}}));
  TParte guardado(2, 1);
  ASSERT_EQ(guardado.Consultar(Query()), 1);
  EXPECT_EQ(ValoresLeidos(guardado.GetProceso(1).LineasMateriaPrima().GetItem(0).GetArticulo()), antes);
  EXPECT_EQ(ValoresLeidos(guardado.GetProceso(1).LineasMateriaPrima().GetItem(1).GetArticulo()), cambiado);
}

// A company whose PARTEALMACEN lost REFERENCIA: the report serves what it read
// and refuses to be written back or to move stock.
TEST(ParteSinColumnaTest, AHeaderReadOnlyInPartIsNeverWritten) {
  // Dropping a column is committed, so the test works in a database of its own.
  TCompanyTestDatabase db("parte_sin_referencia");
  AnadirTaller(db.Database(), db.Transaction());
  db.Transaction().StartTransaction();
  db.Exec("ALTER TABLE PARTEALMACEN DROP REFERENCIA");
  db.Transaction().Commit();
  db.Transaction().StartTransaction();
  TParte p(2, 1);
  // The result is still 1 because the header exists; that it was read in part shows in
  // GetErrorLectura alone, which a caller has to look at.
  EXPECT_EQ(p.Consultar(db.Query()), 1);
  EXPECT_EQ(p.Datos().Fecha, EncodeDateTime({2024, 5, 3, 9, 0, 0, 0})) << "read before the missing column";
  EXPECT_NE(p.GetErrorLectura().find("REFERENCIA"), std::string::npos) << p.GetErrorLectura();
  // The products are loaded even so, and the report can be shown although it cannot be saved.
  EXPECT_EQ(p.Productos().GetCount(), 2);
  const std::string lineas = db.Valor("SELECT COUNT(*) FROM LINEAENTRADA");
  // Writing back a header that was read in part could replace stored values with blanks, so each
  // operation that writes throws an exception.
  EXPECT_THROW(p.Modificar(db.Sql()), std::runtime_error);
  EXPECT_THROW(p.Eliminar(db.Sql()), std::runtime_error);
  EXPECT_THROW(p.ValidarStock(db.Sql()), std::runtime_error);
  // DeshacerStock does nothing on a report that is not booked, so the flag is set by hand to make
  // it reach the refusal.
  p.Datos().Stock = true;
  EXPECT_THROW(p.DeshacerStock(db.Sql()), std::runtime_error);
  // The exceptions alone do not show that nothing was written first; the unchanged number of
  // product lines and the lack of stock rows do.
  EXPECT_EQ(db.Valor("SELECT COUNT(*) FROM LINEAENTRADA"), lineas);
  EXPECT_EQ(db.Valor("SELECT COUNT(*) FROM ARTALMACEN WHERE ARTICULO_ LIKE 'TLR-%'"), "0") << "no stock moved";
  db.Transaction().Rollback();
}

}  // namespace
