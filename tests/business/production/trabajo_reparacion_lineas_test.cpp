// A job's four line loaders against the demo company: repair order 24/2/1 with
// job 1 (a tyre of size 1, the brake pack, a labour, a machine and another-item
// line), and lines of order 24/2/7 written by the tests.
#include <gtest/gtest.h>

#include <string>

#include "business/catalogue/kit.h"
#include "business/catalogue/pack.h"
#include "business/production/trabajo_reparacion.h"
#include "tests/business/production/produccion_test.h"

using namespace produccion_test;

namespace {

using TrabajoLineasTest = TProduccionBD;

// Job `trabajo` of repair order 24/2/`numero`: standing alone until the order's
// jobs are loaded (CargarTodo), the order's job of that code after.
struct TOrden {
  TDuenos d;
  std::int32_t codigo;
  // Replaces the order number and job code that TDuenos sets, 7 and 7, while its series 2 stays:
  // TOrden(8, 1) stands for job 1 of order 24/2/8.
  TOrden(std::int32_t numero, std::int32_t trabajo) : codigo(trabajo) {
    d.orden.Datos().Numero = numero;
    d.trabajo.SetTrabajo(trabajo);
  }
  // The order's list is searched on every call, and d.trabajo is the fallback when no job there
  // has the code. A reference taken before a load may therefore name another object than one taken
  // after it, so call this again once CargarTodo has run.
  TTrabajoReparacion& Trabajo() {
    for (int i = 0; i < d.orden.Trabajos().GetCount(); ++i)
      if (d.orden.GetTrabajo(i).Datos().Trabajo == codigo) return d.orden.GetTrabajo(i);
    return d.trabajo;
  }
};

// The order's jobs loaded with their lines as the order's detail reads them
// (their articles and totals left alone), after a row of job `o.codigo` is
// written where the order has none; returns the lines of that job.
int CargarTodo(TOrden& o, TIBQuery& q) {
  // Runs in the transaction of the query that loads next, so the load sees this row without a
  // commit.
  TIBSQL fila(q.Database(), q.Transaction());
  // The statement names key columns alone, so where the row exists it rewrites the same values and
  // leaves the row's other columns as they were.
  fila.SQL().SetText("UPDATE OR INSERT INTO ORDEN_TRABAJO (TIPO_, SERIE_, NUMERO_, TRABAJO_) VALUES (24, 2, " +
                     std::to_string(o.d.orden.Datos().Numero) + ", " + std::to_string(o.codigo) +
                     ") MATCHING (TIPO_, SERIE_, NUMERO_, TRABAJO_)");
  fila.ExecQuery();
  fila.Close();
  // The qualified name bypasses virtual dispatch: TDocumento's own load runs even where the
  // order's class overrides it. Its result is not used; the count returned below is taken from the
  // job's lists.
  o.d.orden.TDocumento::CargarLineas(q);
  // Looked up after the load, because the load replaces the order's list of jobs.
  TTrabajoReparacion& t = o.Trabajo();
  return t.LineasMateriaPrima().GetCount() + t.LineasManoObra().GetCount() + t.LineasMaquinaria().GetCount() +
         t.LineasOtros().GetCount();
}

TEST_F(TrabajoLineasTest, TheDemoJobLoadsItsFourKinds) {
  TOrden o(1, 1);
  // Five is two material lines plus one each of labour, machine and another item.
  EXPECT_EQ(CargarTodo(o, Query()), 5);
  TTrabajoReparacion& t = o.Trabajo();

  ASSERT_EQ(t.LineasMateriaPrima().GetCount(), 2);
  const TLineaMateriaPrima& neumatico = *t.LineasMateriaPrima().begin()->get();
  // The provisional number is the job's code times 100 plus the line's place: 1 * 100 + 1 = 101.
  // Once stored, the same line is 1001.
  EXPECT_EQ(neumatico.Datos().NumLin, 101) << "numbered by the job until stored";
  EXPECT_EQ(neumatico.Datos().Concepto, "Neumático 205/55 R16");
  EXPECT_EQ(neumatico.GetArticulo().Datos().Nombre, "Neumático de turismo") << "loaded whole";
  EXPECT_DOUBLE_EQ(neumatico.Datos().PrecioVenta, 85);
  EXPECT_DOUBLE_EQ(neumatico.Fabricacion().CosteUd, 55) << "PRECIO";
  EXPECT_DOUBLE_EQ(neumatico.Fabricacion().CosteTotal, 220) << "IMPORTETOTAL";
  EXPECT_EQ(neumatico.GetAlmacen().Datos().Almacen, "01");
  EXPECT_EQ(neumatico.GetVendedor().DatosUsuario().Vendedor, "0");
  EXPECT_EQ(neumatico.GetTasa(), nullptr);
  EXPECT_EQ(neumatico.GetKit(), nullptr);
  const TConjuntoDesgloses& desgloses = neumatico.GetArticulo().GetDesgloses();
  // The article has two breakdowns of its own. The one the line names is found among them and
  // selected, so the count stays at two; a breakdown that had to be built would make it three.
  EXPECT_EQ(desgloses.GetCount(), 2) << "matched, not added";
  ASSERT_NE(desgloses.GetSeleccionado(), nullptr);
  EXPECT_EQ(desgloses.GetSeleccionado()->Datos().Desglose, 1);

  const TLineaMateriaPrima& kit = *(++t.LineasMateriaPrima().begin())->get();
  EXPECT_EQ(kit.Datos().NumLin, 102);
  // The cast gives null both for a line without a kit and for a kit that is not a pack, so this
  // one check covers both.
  ASSERT_NE(dynamic_cast<const TPack*>(kit.GetKit()), nullptr);
  EXPECT_EQ(kit.GetKit()->GetCountComponentes(), 2);
  EXPECT_EQ(kit.GetArticulo().GetDesgloses().GetSeleccionado(), nullptr);

  ASSERT_EQ(t.LineasManoObra().GetCount(), 1);
  TLineaManoObra& mo = *t.LineasManoObra().begin()->get();
  EXPECT_EQ(mo.GetOperario().Datos().Nombre, "Luis");
  EXPECT_EQ(mo.GetOperario().GetMagnitud().Datos().Descripcion, "Horas") << "its units by code";
  EXPECT_EQ(mo.GetOperario().GetMagnitud2().Datos().Descripcion, "Unidades");
  EXPECT_EQ(mo.Datos().Inicio, EncodeDateTime({2024, 5, 6, 9, 45, 0, 0}));
  ASSERT_EQ(t.LineasMaquinaria().GetCount(), 1);
  const TItemMaquinaria& elevador = t.LineasMaquinaria().begin()->get()->GetItem();
  EXPECT_EQ(elevador.GetClave(), "ELEVADOR");
  EXPECT_EQ(elevador.GetMagnitud().Datos().Descripcion, "Horas");
  ASSERT_EQ(t.LineasOtros().GetCount(), 1);
  EXPECT_EQ(t.LineasOtros().begin()->get()->GetItem().GetDescripcionItem(), "Gestión de residuos");
  EXPECT_FALSE(t.LineasOtros().begin()->get()->Datos().Facturable);

  // The list's type is spelled out because the three pointers are of different classes, from which
  // no common element type would be deduced. Through their base, the VAT checks are written once
  // for the three kinds.
  for (const TLineaCoste* l : std::initializer_list<const TLineaCoste*>{
           &mo, t.LineasMaquinaria().begin()->get(), t.LineasOtros().begin()->get()}) {
    EXPECT_EQ(l->GetIva().Datos().Iva, 31);
    EXPECT_DOUBLE_EQ(l->GetIva().Datos().PorIva, 21);
    // The catalogue test finds 5.2 as the surcharge of VAT type 31, so a zero here shows that the
    // rate comes from the line's row and not from the type.
    EXPECT_DOUBLE_EQ(l->GetIva().Datos().PorRec, 0) << "stored without surcharge";
  }
}

// The demo job stored under another order and loaded again from there: the same
// lines, the tyre with its size's breakdown, the brake pack with its kit.
TEST_F(TrabajoLineasTest, AStoredJobLoadsBackAsItWas) {
  TOrden origen(1, 1);
  ASSERT_EQ(CargarTodo(origen, Query()), 5);
  // Changing the number of the loaded order redirects the write: the lines take their key from the
  // order that owns them, so InsertarLineas stores them under 24/2/8, whose header the suite wrote
  // beforehand.
  origen.d.orden.Datos().Numero = 8;
  EXPECT_EQ(origen.Trabajo().InsertarLineas(Sql()), 5);
  // The tyre is the job's first material line, 1 * 1000 + 1 = 1001. It is the only line with a
  // value row, as the pack has no breakdown selected.
  EXPECT_EQ(Filas("SELECT NUM_LIN, DESGLOSE_, VALOR_ FROM VAL_PROP_LIN_SAL WHERE NUMERO_ = 8"),
            (TFilas{{"1001", "1", "205/55R16"}}));

  TOrden copia(8, 1);
  EXPECT_EQ(CargarTodo(copia, Query()), 5);
  TTrabajoReparacion& t = copia.Trabajo();
  ASSERT_EQ(t.LineasMateriaPrima().GetCount(), 2);
  const TLineaMateriaPrima& neumatico = *t.LineasMateriaPrima().begin()->get();
  ASSERT_NE(neumatico.GetArticulo().GetDesgloses().GetSeleccionado(), nullptr);
  EXPECT_EQ(neumatico.GetArticulo().GetDesgloses().GetSeleccionado()->Datos().Desglose, 1);
  EXPECT_EQ(neumatico.GetArticulo().GetDesgloses().GetCount(), 2);
  EXPECT_NE((++t.LineasMateriaPrima().begin())->get()->GetKit(), nullptr);
  EXPECT_EQ(t.LineasManoObra().begin()->get()->Datos().Comentario, "Montaje y equilibrado");
  EXPECT_EQ(t.LineasMaquinaria().begin()->get()->GetItem().GetClave(), "ELEVADOR");
  EXPECT_EQ(t.LineasOtros().begin()->get()->Datos().Comentario, "Neumáticos usados");
  // The load leaves the totals alone, so both jobs are computed here before they are compared. The
  // copy is measured against the original instead of fixed amounts, which keeps the check valid if
  // the demo prices change.
  t.CalcularTotales();
  origen.Trabajo().CalcularTotales();
  EXPECT_DOUBLE_EQ(t.Datos().CosteTotal, origen.Trabajo().Datos().CosteTotal);
  EXPECT_DOUBLE_EQ(t.Datos().VentaTotal, origen.Trabajo().Datos().VentaTotal);
}

// A cost line keeps the rates it was saved with: recomputed after a load, a
// surcharge of 5.2 % stays 5.2 %, whatever the VAT table says now.
TEST_F(TrabajoLineasTest, ALoadedCostLineKeepsItsSurchargeRate) {
  // The table's rate is moved to 4 and the stored lines are given 5.2, so the two sources differ
  // and the checks below tell which one was used.
  Exec("UPDATE IVA SET REC = 4 WHERE IVA_ = 31");
  for (const char* tabla : {"ORDEN_TRABAJO_MO", "ORDEN_TRABAJO_MAQ", "ORDEN_TRABAJO_OT"})
    Exec(std::string("UPDATE ") + tabla + " SET RECARGO = 5.2 WHERE NUMERO_ = 1");
  TOrden o(1, 1);
  CargarTodo(o, Query());
  TTrabajoReparacion& t = o.Trabajo();
  // The customer's surcharge flag is set before CalcularTotales, the step whose amounts are
  // checked below.
  o.d.Cliente().ConRecargo = true;
  t.CalcularTotales();
  for (const TLineaCoste* l : std::initializer_list<const TLineaCoste*>{
           t.LineasManoObra().begin()->get(), t.LineasMaquinaria().begin()->get(), t.LineasOtros().begin()->get()}) {
    EXPECT_DOUBLE_EQ(l->GetIva().Datos().PorRec, 5.2);
    EXPECT_DOUBLE_EQ(l->Datos().Recargo, 5.2);
    // A base of 100 gives a surcharge of 5.2. The tolerance allows for the rounding of a rate
    // applied as 5.2 / 100 instead of 0.052.
    EXPECT_NEAR(l->Datos().ImporteRecargo, l->Datos().Base * 0.052, 1e-12);
  }
}

TEST_F(TrabajoLineasTest, CostLinesLoadByNumberThoseWithoutOneLast) {
  // The rows go in out of order: b, d, c, a, e. By number they are 7001 a, 7002 b and 10001 c,
  // followed by the two without a number in the order they were written, d and e.
  for (const char* tabla : {"ORDEN_TRABAJO_MO", "ORDEN_TRABAJO_MAQ", "ORDEN_TRABAJO_OT"}) {
    SCOPED_TRACE(tabla);
    // The number is kept as text so that NULL can be pasted into the statement unquoted. 10001
    // would come before 7001 if compared as text, so it proves a numeric order; it also lies
    // outside the thousand of job 7 and must still load.
    for (const auto& [numlin, comentario] : {std::pair{"7002", "b"}, std::pair{"NULL", "d"},
                                             std::pair{"10001", "c"}, std::pair{"7001", "a"},
                                             std::pair{"NULL", "e"}})
      Exec(std::string("INSERT INTO ") + tabla + " (TIPO_, SERIE_, NUMERO_, TRABAJO_, NUMLIN, COMENTARIO) VALUES (24, 2, 7, 7, " +
           numlin + ", '" + comentario + "')");
  }
  TOrden o(7, 7);
  // Three tables with five rows each.
  EXPECT_EQ(CargarTodo(o, Query()), 15);
  TTrabajoReparacion& t = o.Trabajo();
  // The lambda is generic because each list holds lines of a different class. Joining the comments
  // into one string checks the order and the number of lines at once.
  const auto comentarios = [](const auto& lista) {
    std::string s;
    for (const auto& l : lista) s += l->Datos().Comentario;
    return s;
  };
  EXPECT_EQ(comentarios(t.LineasManoObra()), "abcde");
  EXPECT_EQ(comentarios(t.LineasMaquinaria()), "abcde");
  EXPECT_EQ(comentarios(t.LineasOtros()), "abcde");
}

TEST_F(TrabajoLineasTest, ALineWhoseMasterRowIsGoneStillLoadsAndIsWrittenBack) {
  // Salesman 99, machine BORRADA and item NOEXISTE have no row in their own tables. The inserts
  // are accepted all the same, so such lines can exist in a company's data and the load must not
  // drop them.
  Exec("INSERT INTO ORDEN_TRABAJO_MO (TIPO_, SERIE_, NUMERO_, TRABAJO_, NUMLIN, VENDEDOR_, CANTIDAD) "
       "VALUES (24, 2, 7, 7, 7001, '99', 1)");
  Exec("INSERT INTO ORDEN_TRABAJO_MAQ (TIPO_, SERIE_, NUMERO_, TRABAJO_, NUMLIN, MAQUINA_, CANTIDAD) "
       "VALUES (24, 2, 7, 7, 7001, 'BORRADA', 2)");
  Exec("INSERT INTO ORDEN_TRABAJO_OT (TIPO_, SERIE_, NUMERO_, TRABAJO_, NUMLIN, ITEMPROCESOVARIOS_, CANTIDAD) "
       "VALUES (24, 2, 7, 7, 7001, 'NOEXISTE', 3)");
  TOrden o(7, 7);
  EXPECT_EQ(CargarTodo(o, Query()), 3);
  TTrabajoReparacion& t = o.Trabajo();
  ASSERT_EQ(t.LineasManoObra().GetCount(), 1);
  // The code comes from the line's own row and survives, while the name, which only the master row
  // could give, stays empty. Keeping the code is what lets the line be written back unchanged.
  EXPECT_EQ(t.LineasManoObra().begin()->get()->GetOperario().DatosUsuario().Vendedor, "99");
  EXPECT_EQ(t.LineasManoObra().begin()->get()->GetOperario().Datos().Nombre, "");
  ASSERT_EQ(t.LineasMaquinaria().GetCount(), 1);
  EXPECT_EQ(t.LineasMaquinaria().begin()->get()->GetItem().GetClave(), "BORRADA");
  EXPECT_EQ(t.LineasMaquinaria().begin()->get()->GetItem().GetDescripcionItem(), "");
  ASSERT_EQ(t.LineasOtros().GetCount(), 1);
  EXPECT_EQ(t.LineasOtros().begin()->get()->GetItem().GetClave(), "NOEXISTE");

  // The stored rows are removed while the job keeps its lines in memory, so the queries below see
  // only what InsertarLineas writes.
  for (const char* tabla : {"ORDEN_TRABAJO_MO", "ORDEN_TRABAJO_MAQ", "ORDEN_TRABAJO_OT"})
    Exec(std::string("DELETE FROM ") + tabla + " WHERE NUMERO_ = 7");
  EXPECT_EQ(t.InsertarLineas(Sql()), 3);
  EXPECT_EQ(Filas("SELECT VENDEDOR_, CANTIDAD FROM ORDEN_TRABAJO_MO WHERE NUMERO_ = 7"), (TFilas{{"99", "1"}}));
  EXPECT_EQ(Filas("SELECT MAQUINA_, CANTIDAD FROM ORDEN_TRABAJO_MAQ WHERE NUMERO_ = 7"), (TFilas{{"BORRADA", "2"}}));
  EXPECT_EQ(Filas("SELECT ITEMPROCESOVARIOS_ FROM ORDEN_TRABAJO_OT WHERE NUMERO_ = 7"), (TFilas{{"NOEXISTE"}}));
}

// An article of two properties (PA, PB) with breakdowns 1 (X, Y) and 2 (Z, W) and a
// stock row of breakdown 5.
class TrabajoDesglosesTest : public TProduccionBD {
 protected:
  void SetUp() override {
    TProduccionBD::SetUp();
    // Breakdown 5 gets a stock row but no DESGLOSE row, so a line that names it has to build the
    // breakdown and can still find stock for it. The value descriptions are in lower case to tell
    // them from the texts stored with the lines.
    for (const char* sql : {
             "INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE) VALUES ('PA', 'Ancho')",
             "INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE) VALUES ('PB', 'Perfil')",
             "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, MAGNITUD_, IVA_) VALUES ('DOBLE', 'Doble', 'UD', 31)",
             "INSERT INTO ART_PROP (ARTICULO_, PROPIEDAD_) VALUES ('DOBLE', 'PA')",
             "INSERT INTO ART_PROP (ARTICULO_, PROPIEDAD_) VALUES ('DOBLE', 'PB')",
             "INSERT INTO DESGLOSE (ARTICULO_, DESGLOSE_) VALUES ('DOBLE', 1)",
             "INSERT INTO DESGLOSE (ARTICULO_, DESGLOSE_) VALUES ('DOBLE', 2)",
             "INSERT INTO DESG_PROP_VAL (ARTICULO_, DESGLOSE_, PROPIEDAD_, VALOR_) VALUES ('DOBLE', 1, 'PA', 'X')",
             "INSERT INTO DESG_PROP_VAL (ARTICULO_, DESGLOSE_, PROPIEDAD_, VALOR_) VALUES ('DOBLE', 1, 'PB', 'Y')",
             "INSERT INTO DESG_PROP_VAL (ARTICULO_, DESGLOSE_, PROPIEDAD_, VALOR_) VALUES ('DOBLE', 2, 'PA', 'Z')",
             "INSERT INTO DESG_PROP_VAL (ARTICULO_, DESGLOSE_, PROPIEDAD_, VALOR_) VALUES ('DOBLE', 2, 'PB', 'W')",
             "INSERT INTO DESG_ALMACEN (ALMACEN_, ARTICULO_, DESGLOSE_, STOCK) VALUES ('01', 'DOBLE', 5, 7)",
             "INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION) VALUES ('PA', 'X', 'x')",
             "INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION) VALUES ('PA', 'Z', 'z')",
             "INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION) VALUES ('PB', 'Y', 'y')",
             "INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION) VALUES ('PB', 'W', 'w')",
         })
      Exec(sql);
  }

  // Line `numLin` of order 24/2/7, job 7, of DOBLE with these value rows.
  static void Linea(int numLin, std::initializer_list<std::tuple<const char*, int, const char*>> valores) {
    // An empty list of values writes the line alone. Each value's VALOR_LIN is the value with a v
    // before it, so Z is stored as vZ and cannot be mistaken for the catalogue's z.
    Exec("INSERT INTO LINEASALIDA (TIPO_, SERIE_, NUMERO_, NUM_LIN, ARTICULO_, TRABAJO_, CANTIDAD) VALUES (24, 2, 7, " +
         std::to_string(numLin) + ", 'DOBLE', 7, 1)");
    for (const auto& [propiedad, desglose, valor] : valores)
      Exec("INSERT INTO VAL_PROP_LIN_SAL (TIPO_, SERIE_, NUMERO_, NUM_LIN, PROPIEDAD_, DESGLOSE_, ARTICULO_, VALOR_, "
           "VALOR_LIN) VALUES (24, 2, 7, " + std::to_string(numLin) + ", '" + propiedad + "', " +
           std::to_string(desglose) + ", 'DOBLE', '" + valor + "', 'v" + valor + "')");
  }
};

TEST_F(TrabajoDesglosesTest, EachLineRebuildsItsBreakdownFromItsValueRows) {
  Linea(7001, {{"PA", 2, "Z"}, {"PB", 2, "W"}});
  Linea(7002, {});
  // X belongs to breakdown 1 and W to breakdown 2, so this pair matches neither of them.
  Linea(7003, {{"PA", 5, "X"}, {"PB", 5, "W"}});
  // No breakdown 0 is stored, yet this line must end with breakdown 2: the match is made by the
  // values and not by the number in the row.
  Linea(7004, {{"PA", 0, " Z "}, {"PB", 0, "W"}});
  TOrden o(7, 7);
  EXPECT_EQ(CargarTodo(o, Query()), 4) << "a line of its rows, one per value";
  TTrabajoReparacion& t = o.Trabajo();
  ASSERT_EQ(t.LineasMateriaPrima().GetCount(), 4);
  // The pointers give access by index. They stay valid while the job keeps these lines, so nothing
  // may be reloaded before the last check.
  std::vector<const TLineaMateriaPrima*> l;
  for (const auto& linea : t.LineasMateriaPrima()) l.push_back(linea.get());

  // Two values matching the article's breakdown 2: that one, selected.
  const TConjuntoDesgloses& d1 = l[0]->GetArticulo().GetDesgloses();
  EXPECT_EQ(d1.GetCount(), 2);
  ASSERT_NE(d1.GetSeleccionado(), nullptr);
  EXPECT_EQ(d1.GetSeleccionado()->Datos().Desglose, 2);

  // Properties but no value rows: no breakdown.
  EXPECT_EQ(l[1]->GetArticulo().GetDesgloses().GetSeleccionado(), nullptr);
  EXPECT_EQ(l[1]->GetArticulo().GetDesgloses().GetCount(), 2);

  // Values of no stored breakdown: the built one, added, loaded, with its stock.
  const TDesglose* nuevo = l[2]->GetArticulo().GetDesgloses().GetSeleccionado();
  ASSERT_NE(nuevo, nullptr);
  EXPECT_EQ(l[2]->GetArticulo().GetDesgloses().GetCount(), 3);
  // The built breakdown takes its number from the value rows, and that number then finds the stock
  // row with 7 units.
  EXPECT_EQ(nuevo->Datos().Desglose, 5);
  EXPECT_FALSE(nuevo->GetNuevo());
  EXPECT_TRUE(nuevo->GetCargado());
  // The breakdown must point to the article held by its own line, since a pointer to an article
  // used only during the load would outlive it.
  EXPECT_EQ(nuevo->GetArticulo(), &l[2]->GetArticulo());
  ASSERT_EQ(nuevo->Valores().GetCount(), 2);
  // The description is the VALOR_LIN text saved with the line, not the catalogue's w.
  EXPECT_EQ(nuevo->GetValorPropiedad(1).Datos().Descripcion, "vW");
  EXPECT_EQ(nuevo->GetValorPropiedad(0).GetPropiedad()->Datos().Nombre, "Ancho") << "the article's property";
  ASSERT_EQ(nuevo->Stocks().GetCount(), 1);
  EXPECT_DOUBLE_EQ(nuevo->GetStock(0).Datos().Stock, 7);

  // Codes are compared trimmed.
  ASSERT_NE(l[3]->GetArticulo().GetDesgloses().GetSeleccionado(), nullptr);
  // The stored value has a space on each side and still equals the Z of breakdown 2.
  EXPECT_EQ(l[3]->GetArticulo().GetDesgloses().GetSeleccionado()->Datos().Desglose, 2);
}

}  // namespace

// A company without DESG_ALMACEN: the first line (an article without properties)
// loads, the second (a size of no stored breakdown) fails on its stock rows. The
// error reaches the caller and the job, with what it had read, is freed whole.
TEST(TrabajoCargaFallidaTest, ALoadThatFailsHalfWayReachesTheCaller) {
  // A database of its own, because the table dropped below would be missing for every later test
  // of a shared company.
  TCompanyTestDatabase db("trabajo_carga_fallida");
  AnadirTaller(db.Database(), db.Transaction());
  // AnadirTaller commits whatever transaction was open, so a new one is started here.
  db.Transaction().StartTransaction();
  db.Exec("DROP TABLE DESG_ALMACEN");
  // The drop takes effect when it is committed; the rows and the load then run in a new
  // transaction that no longer has the table.
  db.Transaction().Commit();
  db.Transaction().StartTransaction();
  db.Exec("INSERT INTO LINEASALIDA (TIPO_, SERIE_, NUMERO_, NUM_LIN, ARTICULO_, TRABAJO_, CANTIDAD) "
          "VALUES (24, 2, 7, 7001, 'TLR-DISCO', 7, 1)");
  db.Exec("INSERT INTO LINEASALIDA (TIPO_, SERIE_, NUMERO_, NUM_LIN, ARTICULO_, TRABAJO_, CANTIDAD) "
          "VALUES (24, 2, 7, 7002, 'TLR-NEUMATICO', 7, 1)");
  // Breakdown 9 with size 225/45R17 is not among the article's own, so the load has to build it
  // and read its stock, which needs the dropped table.
  db.Exec("INSERT INTO VAL_PROP_LIN_SAL (TIPO_, SERIE_, NUMERO_, NUM_LIN, PROPIEDAD_, DESGLOSE_, ARTICULO_, VALOR_, "
          "VALOR_LIN) VALUES (24, 2, 7, 7002, 'MEDIDA', 9, 'TLR-NEUMATICO', '225/45R17', '225/45 R17')");
  {
    TOrden o(7, 7);
    // A job with a line is put in memory first. Finding no other-item lines after the failure
    // proves that the list was emptied before the stored jobs were read.
    o.d.orden.NuevoTrabajo().NuevaLineaOtros();
    // The exception leaves CargarTodo from inside the load, so its line count is not reached and
    // the order stays partly loaded.
    EXPECT_THROW(CargarTodo(o, db.Query()), EIBError);
    ASSERT_EQ(o.d.orden.Trabajos().GetCount(), 1) << "the list replaced by the stored jobs";
    TTrabajoReparacion& t = o.Trabajo();
    EXPECT_EQ(t.LineasOtros().GetCount(), 0);
    // At least one, because the test does not fix whether the line that failed stays in the list.
    ASSERT_GE(t.LineasMateriaPrima().GetCount(), 1);
    EXPECT_EQ(t.LineasMateriaPrima().begin()->get()->GetArticulo().Datos().Nombre, "Disco de freno");
  }
  // Undoes the lines and the job row written since the last commit. The order has already been
  // destroyed by the end of the block above.
  db.Transaction().Rollback();
}
