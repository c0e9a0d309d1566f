/*
 * Stores sellers through TVendedor, reads them back and compares objects with table rows. A test
 * sets the key in DatosUsuario().Vendedor first, fills the objects hanging from the seller, then
 * calls Insertar, Consultar, Modificar or Eliminar. The outcome is checked twice over: in the
 * object's values and state flags, and in the tables through plain SQL that does not pass through
 * the class. All tests share one database object, and the rollback after each test takes its rows
 * away again.
 */
#include "business/users/vendedor.h"

#include <gtest/gtest.h>

#include <cmath>

#include "business/core/ficheros.h"
#include "tests/support/company_database.h"

namespace {

// The database is built once for the suite, so its starting rows, such as sellers 01, 02 and 03,
// serve several tests. A test may change or delete them because TearDown rolls back.
class VendedorTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { db_ = new TCompanyTestDatabase("vendedor", true); }
  static void TearDownTestSuite() { delete db_; }
  void SetUp() override {
    // Starting is skipped when a transaction is already open, so the fixture does not depend on
    // the state in which the database was handed over.
    if (!db_->Transaction().InTransaction()) db_->Transaction().StartTransaction();
  }
  void TearDown() override { db_->Transaction().Rollback(); }

  // The columns of one VENDEDOR row as text ("<null>" for NULL).
  static std::string Columna(const std::string& codigo, const std::string& columna) {
    // This is the same query object the tests pass to Consultar, hence the Close before its text
    // changes and again after the read.
    TIBQuery& q = db_->Query();
    q.Close();
    // A parameter can stand only for a value, so the column name is joined into the text while the
    // seller code is bound.
    q.SQL().SetText("SELECT " + columna + " FROM VENDEDOR WHERE VENDEDOR_ = :V");
    q.ParamByName("V").SetAsString(codigo);
    q.Open();
    const std::string v = q.IsEmpty() ? "<none>" : q.Fields(0).IsNull() ? "<null>" : q.Fields(0).AsString();
    q.Close();
    return v;
  }
  // Returns the first column of the first row as a number, so it also reads a single value such as
  // SERIE_. It does not test for an empty result; COUNT(*) always yields a row.
  static int Contar(const std::string& sql) {
    TIBQuery& q = db_->Query();
    q.Close();
    q.SQL().SetText(sql);
    q.Open();
    const int n = q.Fields(0).AsInteger();
    q.Close();
    return n;
  }

  static TCompanyTestDatabase* db_;
};
TCompanyTestDatabase* VendedorTest::db_ = nullptr;

// The order matters, as callers fill it by position: {true, false, false} means new, not modified,
// not loaded.
struct Flags { bool nuevo, modificado, cargado; };
// The moment goes into the message because a failure is reported at these lines, whichever call
// led here.
void ExpectFlags(const TObjetoGestion& o, Flags f, const char* momento) {
  EXPECT_EQ(o.GetNuevo(), f.nuevo) << momento;
  EXPECT_EQ(o.GetModificado(), f.modificado) << momento;
  EXPECT_EQ(o.GetCargado(), f.cargado) << momento;
}

TEST_F(VendedorTest, UntouchedNewSellerStoresDefaultsAndNulls) {
  TVendedor v;
  ExpectFlags(v, {true, false, false}, "constructed");
  // A TDateTime counts days, so 1.0 / 24 below is one hour: the joining date the object gives
  // itself must lie within an hour of this reading.
  const TDateTime antes = Now();
  v.DatosUsuario().Vendedor = ("N1");
  EXPECT_EQ(v.Insertar(db_->Sql()), 1);
  ExpectFlags(v, {false, false, false}, "inserted");
  EXPECT_EQ(Columna("N1", "PAIS_"), "724");
  EXPECT_EQ(Columna("N1", "PAIS"), "España");
  EXPECT_EQ(Columna("N1", "PROVINCIA"), "");
  // Codes and dates left unset are stored as NULL, while the texts PROVINCIA and NOMBRE are stored
  // as empty strings.
  for (const char* nula : {"MAGNITUD_", "MAGNITUD2_", "DEPARTAMENTO_", "USRTAGID", "TABLACOMISION", "PROVINCIA_",
                           "FECHABAJA", "PERFIL_"})
    EXPECT_EQ(Columna("N1", nula), "<null>") << nula;
  EXPECT_EQ(Columna("N1", "NOMBRE"), "") << "plain texts are never NULL";
  EXPECT_EQ(Columna("N1", "AVISO_ACCIONES"), "N");
  EXPECT_EQ(Columna("N1", "REPARTIDOR"), "0");
  EXPECT_NE(Columna("N1", "FECHAALTA"), "<null>");
  EXPECT_LT(std::fabs(v.Datos().FechaAlta - antes), 1.0 / 24);
  // Insertar writes the defaults row too, even when neither series nor warehouse was chosen.
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM VEND_DEFVAL WHERE VENDEDOR_ = 'N1' AND SERIE_ IS NULL AND ALMACEN_ IS NULL"), 1);
}

TEST_F(VendedorTest, EverythingRoundTripsThroughInsertAndConsultar) {
  // Both dates carry odd seconds, so a column or conversion that dropped the time of day would
  // show.
  const TDateTime alta = EncodeDate(2021, 2, 3) + EncodeTime(8, 15, 42, 0);
  const TDateTime baja = EncodeDate(2098, 11, 30) + EncodeTime(17, 0, 1, 0);
  TVendedor v;
  v.DatosUsuario().Vendedor = ("R1");
  v.Datos().Nombre = ("Rosa");
  v.DatosUsuario().Login = ("rosa");
  v.DatosUsuario().Pass = ("secreto");
  v.DatosUsuario().Pin = ("5555");
  v.DatosUsuario().UsrTagId = ("TAG-R");
  v.Datos().Comision = (3.5);
  v.Datos().CosteMO = (10.25);
  v.Datos().CosteMO2 = (11.5);
  v.Datos().TarifaMO1 = (20);
  v.Datos().TarifaMO2 = (21.75);
  v.Datos().Imagen = ("rosa.png");
  v.Datos().Categoria = ("A");
  v.Datos().Nif = ("1X");
  v.Datos().NombreCompleto = ("Rosa R");
  v.Datos().Direccion = ("C/ 1");
  v.Datos().Poblacion = ("Pueblo");
  v.Datos().CPostal = ("08001");
  v.Datos().TlfFijo = ("1");
  v.Datos().TlfMovil = ("2");
  v.Datos().Email = ("r@x.example");
  v.Datos().Puesto = ("Jefa");
  v.Datos().GoogleCalendarId = ("cal");
  v.Datos().AvisoAcciones = (true);
  v.Datos().AvisoAntelacionMin = (45);
  v.Datos().EmailCC = ("cc@x.example");
  v.Datos().FechaAlta = (alta);
  v.Datos().FechaBaja = (baja);
  v.Datos().CtaContable = ("623");
  v.Datos().Repartidor = (true);
  v.GetPerfil().Datos().Perfil = ("TECNICO");
  v.GetMagnitud().Datos().Magnitud = ("HR");
  v.GetMagnitud2().Datos().Magnitud = "CJ";
  v.GetDepartamento().Datos().Departamento = ("TEC");
  v.GetTablaComision().Datos().TablaComision = (4);
  v.GetProvincia().Datos().Provincia = (8);
  v.GetProvincia().Datos().Nombre = ("Barcelona");
  v.GetValoresDefecto() = {.serie = 2, .almacen = "   "};
  auto f = std::make_unique<TFicheroAdjunto>();
  f->SetPath("cv.pdf");
  // The length is given because the content holds a zero byte: without it the string would end
  // after the four characters "%PDF".
  f->SetContenido(std::string("%PDF\0x", 6));
  v.GetFicheros()->Agregar(std::move(f));
  ASSERT_EQ(v.Insertar(db_->Sql()), 1);
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM VEND_DEFVAL WHERE VENDEDOR_ = 'R1' AND SERIE_ = 2 AND ALMACEN_ IS NULL"), 1)
      << "a warehouse of blanks is NULL";

  // A second object starts empty, so what it shows after Consultar was not left over from the
  // insert.
  TVendedor l;
  l.DatosUsuario().Vendedor = ("R1");
  ASSERT_EQ(l.Consultar(db_->Query()), 1);
  ExpectFlags(l, {false, false, true}, "loaded");
  EXPECT_EQ(l.Datos().Nombre, "Rosa");
  EXPECT_EQ(l.DatosUsuario().Login, "rosa");
  EXPECT_EQ(l.DatosUsuario().Pass, "secreto");
  EXPECT_EQ(l.DatosUsuario().Pin, "5555");
  EXPECT_EQ(l.DatosUsuario().UsrTagId, "TAG-R");
  EXPECT_DOUBLE_EQ(l.Datos().Comision, 3.5);
  EXPECT_DOUBLE_EQ(l.Datos().CosteMO, 10.25);
  EXPECT_DOUBLE_EQ(l.Datos().CosteMO2, 11.5);
  EXPECT_DOUBLE_EQ(l.Datos().TarifaMO1, 20);
  EXPECT_DOUBLE_EQ(l.Datos().TarifaMO2, 21.75);
  EXPECT_EQ(l.GetDescripcionAux(), "rosa.png");
  EXPECT_EQ(l.Datos().NombreCompleto, "Rosa R");
  EXPECT_EQ(l.Datos().NombreProvincia, "Barcelona");
  EXPECT_EQ(l.Datos().NombrePais, "España");
  EXPECT_EQ(l.Datos().EmailCC, "cc@x.example");
  EXPECT_TRUE(l.Datos().AvisoAcciones);
  EXPECT_EQ(l.Datos().AvisoAntelacionMin, 45);
  EXPECT_EQ(l.Datos().CtaContable, "623");
  EXPECT_TRUE(l.Datos().Repartidor);
  // The tolerance of 1e-8 days is under a millisecond, enough for rounding but far below one
  // second.
  EXPECT_NEAR(l.Datos().FechaAlta, alta, 1e-8);
  EXPECT_NEAR(l.Datos().FechaBaja, baja, 1e-8);
  EXPECT_EQ(l.GetPerfil().Datos().Perfil, "TECNICO");
  EXPECT_EQ(l.GetMagnitud().Datos().Magnitud, "HR");
  // Only the code "HR" was set before the insert; this property has to come from loading the unit
  // itself.
  EXPECT_TRUE(l.GetMagnitud().Datos().Sexagesimal) << "units are loaded";
  EXPECT_TRUE(l.GetMagnitud2().Datos().PorCajas);
  EXPECT_EQ(l.GetDepartamento().Datos().Departamento, "TEC");
  EXPECT_EQ(l.GetTablaComision().Datos().TablaComision, 4);
  EXPECT_EQ(l.GetProvincia().Datos().Provincia, 8);
  // The test set no country: 724 is the default, and it reaches the province's own country object
  // as well.
  EXPECT_EQ(l.GetPais().Datos().Pais, 724);
  EXPECT_EQ(l.GetProvincia().GetPais().Datos().Pais, 724);
  EXPECT_EQ(l.GetValoresDefecto().serie, 2);
  ASSERT_EQ(l.GetFicheros()->GetCount(), 1);
  EXPECT_EQ(*l.GetFicheros()->GetItem(0).GetContenido(), std::string("%PDF\0x", 6));

  // Copies carry everything but the attachments.
  l.GetTablaComision().AgregarLinea(std::make_unique<TLineaTablaComision>());
  TVendedor c;
  c.Copiar(l);
  EXPECT_EQ(c.DatosUsuario().Vendedor, "R1");
  EXPECT_EQ(c.Datos().Nombre, "Rosa");
  EXPECT_EQ(c.GetPerfil().Datos().Perfil, "TECNICO");
  EXPECT_EQ(c.GetMagnitud().Datos().Magnitud, "HR");
  EXPECT_EQ(c.GetDepartamento().Datos().Departamento, "TEC");
  EXPECT_EQ(c.GetTablaComision().Lineas().GetCount(), 1);
  EXPECT_NEAR(c.Datos().FechaBaja, baja, 1e-8);
  EXPECT_EQ(c.GetFicheros()->GetCount(), 0);
}

TEST_F(VendedorTest, SavingKeepsStoredProvinceAndCountryNamesItDidNotChange) {
  // The row is written by SQL, so its names are independent of anything the class would fill in.
  db_->Exec("INSERT INTO VENDEDOR (VENDEDOR_, NOMBRE, PROVINCIA, PAIS, PROVINCIA_, PAIS_, PERFIL_) "
            "VALUES ('P1', 'Pedro', 'Lisboa', 'Portugal', 11, 620, 'VENTAS')");
  TVendedor v;
  v.DatosUsuario().Vendedor = ("P1");
  ASSERT_EQ(v.Consultar(db_->Query()), 1);
  EXPECT_EQ(v.GetPais().Datos().Pais, 620);
  EXPECT_EQ(v.GetProvincia().GetPais().Datos().Pais, 620);
  v.Datos().Nombre = ("Pedro P");
  EXPECT_EQ(v.Modificar(db_->Sql()), 1);
  // A loaded seller stays loaded after Modificar, whereas a new one is not marked loaded by
  // Insertar.
  ExpectFlags(v, {false, false, true}, "updated");
  EXPECT_EQ(Columna("P1", "PROVINCIA"), "Lisboa");
  EXPECT_EQ(Columna("P1", "PAIS"), "Portugal");
  EXPECT_EQ(Columna("P1", "PAIS_"), "620");

  // A country object the caller loads, and a province it names, are written.
  v.GetPais().Datos().Pais = (250);
  v.GetPais().Consultar(db_->Query());
  // Code 0 stands for no province code: PROVINCIA_ becomes NULL while the typed name is still
  // stored.
  v.GetProvincia().Datos().Provincia = (0);
  v.GetProvincia().Datos().Nombre = ("Paris");
  EXPECT_EQ(v.Modificar(db_->Sql()), 1);
  EXPECT_EQ(Columna("P1", "PAIS"), "Francia");
  EXPECT_EQ(Columna("P1", "PAIS_"), "250");
  EXPECT_EQ(Columna("P1", "PROVINCIA"), "Paris");
  EXPECT_EQ(Columna("P1", "PROVINCIA_"), "<null>");
}

TEST_F(VendedorTest, ModificarRefusesAnEmptyProfileAndWritesNothing) {
  TVendedor v;
  v.DatosUsuario().Vendedor = ("01");
  ASSERT_EQ(v.Consultar(db_->Query()), 1);
  // With the profile emptied, the lines below change the row, the defaults and the attachments, so
  // a partial write in any of the three tables would be noticed.
  v.GetPerfil().Datos().Perfil = ("");
  v.Datos().Nombre = ("Cambiado");
  v.GetValoresDefecto().serie = 2;
  auto f = std::make_unique<TFicheroAdjunto>();
  f->SetPath("x");
  v.GetFicheros()->Agregar(std::move(f));
  try {
    v.Modificar(db_->Sql());
    // Reached only if Modificar returns normally; without it a missing exception would go
    // unnoticed here.
    FAIL() << "no exception";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "Debe seleccionar un perfil");
  }
  EXPECT_EQ(Columna("01", "NOMBRE"), "Ana");
  EXPECT_EQ(Contar("SELECT SERIE_ FROM VEND_DEFVAL WHERE VENDEDOR_ = '01'"), 1);
  // Counts the whole table, so it relies on the starting data having no attachments and on earlier
  // tests being rolled back.
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM FICHERO_VENDEDOR"), 0);
}

TEST_F(VendedorTest, LeavingDateZeroIsNullAndAttachmentsAreReplacedOnUpdate) {
  TVendedor v;
  v.DatosUsuario().Vendedor = ("03");
  ASSERT_EQ(v.Consultar(db_->Query()), 1);
  EXPECT_EQ(v.GetMagnitud2().Datos().Magnitud, "CJ");
  v.Datos().FechaBaja = (0);
  auto f = std::make_unique<TFicheroAdjunto>();
  f->SetPath("a");
  v.GetFicheros()->Agregar(std::move(f));
  v.Modificar(db_->Sql());
  // The second save is the point: if attachments were added instead of replaced, the count below
  // would be 2.
  v.Modificar(db_->Sql());
  EXPECT_EQ(Columna("03", "FECHABAJA"), "<null>");
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM FICHERO_VENDEDOR WHERE VENDEDOR_ = '03'"), 1);

  // The "none" date reads as 0 as well.
  TVendedor luis;
  luis.DatosUsuario().Vendedor = ("02");
  ASSERT_EQ(luis.Consultar(db_->Query()), 1);
  EXPECT_EQ(luis.Datos().FechaBaja, 0);
  EXPECT_EQ(luis.GetValoresDefecto().serie, 2);
}

TEST_F(VendedorTest, DeleteLeavesDefaultsAndAttachments) {
  db_->Exec("INSERT INTO FICHERO_VENDEDOR (VENDEDOR_, PATH) VALUES ('02', 'f')");
  TVendedor v;
  v.DatosUsuario().Vendedor = ("02");
  // Marked as loaded without reading the row, so the flag check after Eliminar can show it being
  // cleared.
  v.SetCargado(true);
  EXPECT_EQ(v.Eliminar(db_->Sql()), 1);
  ExpectFlags(v, {false, false, false}, "deleted");
  EXPECT_EQ(Columna("02", "NOMBRE"), "<none>");
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM VEND_DEFVAL WHERE VENDEDOR_ = '02'"), 1);
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM FICHERO_VENDEDOR WHERE VENDEDOR_ = '02'"), 1);
}

}  // namespace
