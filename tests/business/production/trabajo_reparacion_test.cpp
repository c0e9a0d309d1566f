// The job catalogue and a job's numbering against the demo company: jobs 1 and 2
// (active) and 5 (inactive), all invoiced under TLR-MO.
#include "business/production/trabajo_reparacion.h"

#include <gtest/gtest.h>

#include <limits>

#include "tests/business/production/produccion_test.h"

using namespace produccion_test;

namespace {

using TrabajoReparacionTest = TProduccionBD;

TEST_F(TrabajoReparacionTest, NuevoCodigoWalksTheSortedCodes) {
  struct TCaso {
    std::vector<int> codigos;
    int nuevo;
  };
  // The first free code from 1 is wanted: an empty catalogue gives 1, codes 1, 2, 3 give 4, codes
  // 1, 2, 5 give the gap at 3, and codes 2, 3 give 1 because the walk does not start at the lowest
  // code present.
  const TCaso casos[] = {{{}, 1}, {{1, 2, 3}, 4}, {{1, 2, 5}, 3}, {{2, 3}, 1}};
  for (const TCaso& c : casos) {
    Exec("DELETE FROM TRABAJO_REPARACION");
    for (int codigo : c.codigos)
      Exec("INSERT INTO TRABAJO_REPARACION (TRABAJO_, DESCRIPCION) VALUES (" + std::to_string(codigo) + ", 'T')");
    TTrabajoReparacion t;
    // A code that no case expects, so a proposal written into the job by mistake would show.
    t.SetTrabajo(77);
    EXPECT_EQ(t.NuevoCodigo(Query()).AsInteger(), c.nuevo) << ::testing::PrintToString(c.codigos);
    EXPECT_EQ(t.Datos().Trabajo, 77) << "the job keeps its code";
  }
  // Never above 9999, taken or not.
  Exec("DELETE FROM TRABAJO_REPARACION");
  // A block run by the server takes the codes 1 to 9999 in one statement instead of 9,999 calls.
  // The next free code would be 10000, but the result stops at 9999, which is in use here, so a
  // caller cannot take that answer as a free code.
  Exec("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 9999) DO BEGIN "
       "INSERT INTO TRABAJO_REPARACION (TRABAJO_) VALUES (:I); I = I + 1; END END");
  TTrabajoReparacion t;
  EXPECT_EQ(t.NuevoCodigo(Query()).AsInteger(), 9999);
}

TEST_F(TrabajoReparacionTest, TheCatalogueRowWithItsArticle) {
  TTrabajoReparacion t;
  t.SetTrabajo(1);
  // Consultar looks the row up by the code set before and returns the number of rows found, so 0
  // means that there is no such job.
  ASSERT_EQ(t.Consultar(Query()), 1);
  EXPECT_EQ(t.Datos().Descripcion, "Cambio de neumáticos");
  EXPECT_EQ(t.GetDescripcion(), "Cambio de neumáticos");
  EXPECT_EQ(t.Datos().Observaciones, "Incluye equilibrado");
  EXPECT_TRUE(t.Datos().Activo);
  EXPECT_TRUE(t.GetCargado());
  EXPECT_EQ(t.GetArticulo().Datos().Articulo, "TLR-MO");
  EXPECT_EQ(t.GetArticulo().Datos().Nombre, "Mano de obra de taller");
  EXPECT_EQ(t.GetArticulo().GetIva()->Datos().Iva, 31);
  EXPECT_DOUBLE_EQ(t.GetArticulo().GetIva()->Datos().PorRec, 5.2) << "loaded whole";
  EXPECT_EQ(t.GetArticulo().GetMagnitud()->Datos().Descripcion, "Horas");

  TTrabajoReparacion inactivo;
  inactivo.SetTrabajo(5);
  ASSERT_EQ(inactivo.Consultar(Query()), 1);
  EXPECT_FALSE(inactivo.Datos().Activo);
  TTrabajoReparacion ausente;
  ausente.SetTrabajo(99);
  // The text is set beforehand to show that a lookup without a row leaves the job's fields as they
  // were.
  ausente.Datos().Descripcion = "sin tocar";
  EXPECT_EQ(ausente.Consultar(Query()), 0);
  EXPECT_EQ(ausente.Datos().Descripcion, "sin tocar");
}

TEST_F(TrabajoReparacionTest, ARowWithoutTheArticlesColumnsFillsTheJobAlone) {
  TTrabajoReparacion t;
  // A marker that would be overwritten if the article read its fields from this row.
  t.GetArticulo().Datos().Nombre = "antes";
  // The row comes from the job's table alone. It has the article's code but none of its other
  // columns, so the job keeps the code and the article's name must not change.
  Abrir("SELECT * FROM TRABAJO_REPARACION WHERE TRABAJO_ = 2");
  t.LeerDeDataSet(Query());
  Query().Close();
  EXPECT_EQ(t.Datos().Trabajo, 2);
  EXPECT_EQ(t.Datos().Descripcion, "Revisión de frenos");
  EXPECT_EQ(t.GetArticulo().Datos().Articulo, "TLR-MO");
  EXPECT_EQ(t.GetArticulo().Datos().Nombre, "antes") << "the article did not read itself";
  EXPECT_FALSE(t.GetNuevo());

  // A column the job itself needs is an error that reaches the caller.
  Abrir("SELECT TRABAJO_, DESCRIPCION, ARTICULO_, ACTIVO FROM TRABAJO_REPARACION WHERE TRABAJO_ = 2");
  // The select leaves out OBSERVACIONES, and unlike the article's columns, one of the job's own
  // may not be missing.
  EXPECT_THROW(t.LeerDeDataSet(Query()), EIBError);
  Query().Close();
}

// A company whose catalogue lost a column the job reads: the load fails, the
// database's error reaches the caller and the job is not marked loaded.
TEST(TrabajoSinColumnaTest, ALoadWithoutAColumnOfTheJobsOwnFails) {
  // A separate database, since the dropped column would break the other tests of the shared
  // company.
  TCompanyTestDatabase db("trabajo_sin_observaciones");
  AnadirTaller(db.Database(), db.Transaction());
  db.Transaction().StartTransaction();
  db.Exec("ALTER TABLE TRABAJO_REPARACION DROP OBSERVACIONES");
  db.Transaction().Commit();
  db.Transaction().StartTransaction();
  TTrabajoReparacion t;
  t.SetTrabajo(1);
  EXPECT_THROW(t.Consultar(db.Query()), EIBError);
  // The flags change only after a complete read, so a job whose load failed still counts as new.
  EXPECT_TRUE(t.GetNuevo());
  EXPECT_FALSE(t.GetCargado());
  db.Transaction().Rollback();
}

TEST_F(TrabajoReparacionTest, CatalogueWritesByTheBoundCode) {
  TTrabajoReparacion t;
  t.SetTrabajo(8);
  t.Datos().Descripcion = "Cambio de aceite";
  t.Datos().Activo = false;
  t.GetArticulo().Datos().Articulo = "TLR-ACEITE";
  EXPECT_EQ(t.Insertar(Sql()), 1);
  // After an insert the job is neither new nor loaded; it is the later Modificar that marks it
  // loaded.
  EXPECT_FALSE(t.GetNuevo() || t.GetCargado());
  const char* fila = "SELECT DESCRIPCION, ARTICULO_, OBSERVACIONES, ACTIVO FROM TRABAJO_REPARACION WHERE TRABAJO_ = 8";
  // The active flag is stored as the letters S and N, here N for false.
  EXPECT_EQ(Filas(fila), (TFilas{{"Cambio de aceite", "TLR-ACEITE", "", "N"}}));
  t.Datos().Activo = true;
  t.Datos().Observaciones = "Con filtro";
  EXPECT_EQ(t.Modificar(Sql()), 1);
  EXPECT_TRUE(t.GetCargado());
  EXPECT_EQ(Filas(fila), (TFilas{{"Cambio de aceite", "TLR-ACEITE", "Con filtro", "S"}}));
  EXPECT_TRUE(t.Existe(Query()));
  EXPECT_EQ(t.Eliminar(Sql()), 1);
  EXPECT_FALSE(t.Existe(Query()));
  // The demo jobs 1, 2 and 5 remain, so the delete removed the row of the bound code alone.
  EXPECT_EQ(Contar("FROM TRABAJO_REPARACION"), 3);
}

TEST_F(TrabajoReparacionTest, LinesAreNumberedInTheJobsThousand) {
  TDuenos d;
  TTrabajoReparacion& t = d.trabajo;
  for (int i = 0; i < 3; ++i) {
    TLineaMateriaPrima& l = t.NuevaLineaMateriaPrima();
    // Job 7 gives 7 * 100 + 1 = 701 for its first line. InsertarLineas renumbers it to 7 * 1000 +
    // 1 = 7001, also in memory.
    EXPECT_EQ(l.Datos().NumLin, 701 + i) << "provisional until stored";
    Articulo(l.GetArticulo(), "TLR-DISCO");
  }
  // The VAT type must be set before the cost lines are created, because each line copies it at
  // that moment.
  t.GetArticulo().GetIva()->Datos() = {31, 21, 5.2};
  for (TLineaCoste* l : std::initializer_list<TLineaCoste*>{&t.NuevaLineaMaquinaria(), &t.NuevaLineaManoObra(),
                                                           &t.NuevaLineaOtros(), &t.NuevaLineaOtros()}) {
    EXPECT_EQ(l->GetIva().Datos().Iva, 31) << "a copy of the article's VAT type";
    EXPECT_DOUBLE_EQ(l->GetIva().Datos().PorRec, 5.2);
  }
  t.LineasMaquinaria().begin()->get()->GetItem().SetClave("ELEVADOR");
  t.LineasManoObra().begin()->get()->GetOperario().DatosUsuario().Vendedor = "02";
  // Three material lines and four cost lines. Each kind is numbered from 7001 on its own, as each
  // has its own table.
  EXPECT_EQ(t.InsertarLineas(Sql()), 7);
  EXPECT_EQ(Filas("SELECT NUM_LIN FROM LINEASALIDA WHERE NUMERO_ = 7 ORDER BY NUM_LIN"),
            (TFilas{{"7001"}, {"7002"}, {"7003"}}));
  for (const char* tabla : {"ORDEN_TRABAJO_MAQ", "ORDEN_TRABAJO_MO"})
    EXPECT_EQ(Filas(std::string("SELECT NUMLIN FROM ") + tabla + " WHERE NUMERO_ = 7"), (TFilas{{"7001"}})) << tabla;
  EXPECT_EQ(Filas("SELECT NUMLIN FROM ORDEN_TRABAJO_OT WHERE NUMERO_ = 7 ORDER BY NUMLIN"),
            (TFilas{{"7001"}, {"7002"}}));
  EXPECT_EQ(t.LineasMateriaPrima().begin()->get()->Datos().NumLin, 7001);
  EXPECT_EQ(t.LimpiarLineasOtros(), 2);
  EXPECT_EQ(t.LineasOtros().GetCount(), 0);
}

TEST_F(TrabajoReparacionTest, ThousandLinesOfAKindAreRefusedBeforeAnythingIsWritten) {
  TDuenos d;
  for (int i = 0; i < 3; ++i) d.trabajo.NuevaLineaMateriaPrima();
  // Job 7 has the numbers 7001 to 7999, so a line number 1000 would be 8000 and leave the job's
  // thousand. The three material lines are within the limit and must not be written either, which
  // shows that all kinds are checked first.
  for (int i = 0; i < 1000; ++i) d.trabajo.NuevaLineaOtros();
  try {
    d.trabajo.InsertarLineas(Sql());
    FAIL() << "1,000 lines of one kind";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "El trabajo 7 tiene más de 999 líneas de un mismo tipo.");
  }
  EXPECT_EQ(Contar("FROM LINEASALIDA WHERE NUMERO_ = 7"), 0);
  EXPECT_EQ(Contar("FROM ORDEN_TRABAJO_OT WHERE NUMERO_ = 7"), 0);
}

TEST_F(TrabajoReparacionTest, ACodeWhoseLineNumbersOverflowIsRefused) {
  TTrabajoReparacion t;
  // A line number is code * 1000 + line and must fit in 32 bits. 2147483 * 1000 + 999 = 2147483999
  // exceeds the maximum of 2147483647, and -2147484 * 1000 is below the minimum. The lowest value
  // is written as a subtraction because 2147483648 does not fit in an int.
  for (std::int32_t malo : {2147483, -2147484, 2147483647, -2147483647 - 1}) {
    try {
      t.SetTrabajo(malo);
      FAIL() << malo;
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), "El trabajo " + std::to_string(malo) + " no es válido.");
    }
  }
  // The range must be checked on the 64-bit value. Cut to 32 bits, the largest one would become -1
  // and the smallest 0, and both would pass as valid codes.
  for (std::int64_t malo : {std::int64_t{5000000000}, std::numeric_limits<std::int64_t>::max(),
                            std::numeric_limits<std::int64_t>::min()})
    EXPECT_THROW(t.SetCodigo(TVariant(malo)), std::runtime_error) << malo;
  EXPECT_EQ(t.Datos().Trabajo, 0) << "a refused code is not taken";
  // The outermost codes accepted: 2147482 * 1000 + 999 = 2147482999 and -2147483 * 1000 =
  // -2147483000 both fit.
  t.SetTrabajo(2147482);
  t.SetTrabajo(-2147483);
  t.SetCodigo(TVariant(std::int64_t{12}));
  EXPECT_EQ(t.Datos().Trabajo, 12);
  // A code set directly in the record is refused where lines are numbered.
  t.Datos().Trabajo = 3000000;
  // 3000000 * 1000 is above the 32-bit maximum, and the check made by SetTrabajo was bypassed.
  EXPECT_THROW(t.NuevaLineaMateriaPrima(), std::runtime_error);
  EXPECT_THROW(t.InsertarLineas(Sql()), std::runtime_error);
}

// Order 24/2/7 is stored without jobs: its load leaves none of what its list held.
TEST_F(TrabajoReparacionTest, AnOrderWithoutStoredJobsLoadsNone) {
  TDuenos d;
  TTrabajoReparacion& t = d.orden.NuevoTrabajo();
  t.SetTrabajo(1);
  t.NuevaLineaMateriaPrima();
  t.NuevaLineaOtros();
  // Called on the order directly, since CargarTodo would first store a job row. The load destroys
  // the job that t refers to, so t may not be used from here on.
  EXPECT_EQ(d.orden.CargarLineas(Query()), 0);
  EXPECT_EQ(d.orden.Trabajos().GetCount(), 0) << "the list emptied first";
}

TEST_F(TrabajoReparacionTest, LimpiarKeepsTheBasesAndTheOrder) {
  TDuenos d;
  TTrabajoReparacion& t = d.trabajo;
  t.Datos().BaseTotal = 10;
  t.Datos().BaseOtros = 4;
  t.Datos().VentaTotal = 12;
  // Set to false because true is the value Limpiar gives; otherwise a flag left alone would look
  // the same as one reset.
  t.Datos().Activo = false;
  t.NuevaLineaManoObra();
  // Clears the code, the sale total and the lines, and marks the job as new. The two bases and the
  // link to the order survive, so code that reuses the job must set the bases itself.
  t.Limpiar();
  EXPECT_EQ(t.Datos().Trabajo, 0);
  EXPECT_EQ(t.Datos().VentaTotal, 0);
  EXPECT_TRUE(t.Datos().Activo);
  EXPECT_EQ(t.Datos().BaseTotal, 10);
  EXPECT_EQ(t.Datos().BaseOtros, 4);
  EXPECT_EQ(t.GetOrden(), &d.orden);
  EXPECT_EQ(t.LineasManoObra().GetCount(), 0);
  EXPECT_TRUE(t.GetNuevo());
}

}  // namespace
