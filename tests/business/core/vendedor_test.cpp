/*
 * Checks how a TVendedor is saved and loaded together with what hangs from it: its VENDEDOR row,
 * its default values in VEND_DEFVAL and its attachments in FICHERO_VENDEDOR. Tests change an
 * object, save it, and then read columns and row counts directly, or load a second object to
 * compare. Some tests insert their own sellers, while others start from sellers 01, 02 and 03,
 * which the test database already holds. Each test's transaction is rolled back, so changes to
 * those shared rows do not reach the next test.
 */
#include "business/core/vendedor.h"

#include <gtest/gtest.h>

#include <cmath>

#include "business/core/ficheros.h"
#include "tests/support/company_database.h"

namespace {

class VendedorTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { db_ = new TCompanyTestDatabase("vendedor", true); }
  static void TearDownTestSuite() { delete db_; }
  void SetUp() override {
    if (!db_->Transaction().InTransaction()) db_->Transaction().StartTransaction();
  }
  // Besides dropping inserted sellers, this restores the ones a test has updated or deleted, which
  // later tests count on.
  void TearDown() override { db_->Transaction().Rollback(); }

  // The columns of one VENDEDOR row as text ("<null>" for NULL).
  static std::string Columna(const std::string& codigo, const std::string& columna) {
    TIBQuery& q = db_->Query();
    q.Close();
    q.SQL().SetText("SELECT " + columna + " FROM VENDEDOR WHERE VENDEDOR_ = :V");
    q.ParamByName("V").SetAsString(codigo);
    q.Open();
    const std::string v = q.IsEmpty() ? "<none>" : q.Fields(0).IsNull() ? "<null>" : q.Fields(0).AsString();
    q.Close();
    return v;
  }
  // Returns the first column of the first row as an integer. Besides counts it is used to read a
  // single number, such as a stored series code.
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

// Filled by position, so the order matters: {false, false, true} means not new, not modified,
// loaded.
struct Flags { bool nuevo, modificado, cargado; };
// `momento` names the step in the failure message, since one test may check the flags several
// times.
void ExpectFlags(const TObjetoGestion& o, Flags f, const char* momento) {
  EXPECT_EQ(o.GetNuevo(), f.nuevo) << momento;
  EXPECT_EQ(o.GetModificado(), f.modificado) << momento;
  EXPECT_EQ(o.GetCargado(), f.cargado) << momento;
}

TEST_F(VendedorTest, UntouchedNewSellerStoresDefaultsAndNulls) {
  TVendedor v;
  ExpectFlags(v, {true, false, false}, "constructed");
  // Taken before the insert as a reference for the joining date, which the test does not set
  // itself.
  const TDateTime antes = Now();
  v.SetVendedor("N1");
  EXPECT_EQ(v.Insertar(db_->Sql()), 1);
  ExpectFlags(v, {false, false, false}, "inserted");
  EXPECT_EQ(Columna("N1", "PAIS_"), "724");
  EXPECT_EQ(Columna("N1", "PAIS"), "España");
  EXPECT_EQ(Columna("N1", "PROVINCIA"), "");
  // Codes left at zero or empty, and the unset leaving date, have to be stored as NULL rather than
  // as 0 or an empty text.
  for (const char* nula : {"MAGNITUD_", "MAGNITUD2_", "DEPARTAMENTO_", "USRTAGID", "TABLACOMISION", "PROVINCIA_",
                           "FECHABAJA", "PERFIL_"})
    EXPECT_EQ(Columna("N1", nula), "<null>") << nula;
  EXPECT_EQ(Columna("N1", "NOMBRE"), "") << "plain texts are never NULL";
  EXPECT_EQ(Columna("N1", "AVISO_ACCIONES"), "N");
  // The two yes/no columns are stored differently: the notice flag as "N", this one as a number.
  EXPECT_EQ(Columna("N1", "REPARTIDOR"), "0");
  EXPECT_NE(Columna("N1", "FECHAALTA"), "<null>");
  // TDateTime counts in days, so 1.0 / 24 allows one hour between the two times.
  EXPECT_LT(std::fabs(v.GetFechaAlta() - antes), 1.0 / 24);
  // A defaults row is written even when no default was chosen, with both of its codes NULL.
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM VEND_DEFVAL WHERE VENDEDOR_ = 'N1' AND SERIE_ IS NULL AND ALMACEN_ IS NULL"), 1);
}

TEST_F(VendedorTest, EverythingRoundTripsThroughInsertAndConsultar) {
  // A date plus a fraction of a day. The odd seconds, 42 here and 1 below, would expose a column
  // that kept only the date or the minutes.
  const TDateTime alta = EncodeDate(2021, 2, 3) + EncodeTime(8, 15, 42, 0);
  const TDateTime baja = EncodeDate(2098, 11, 30) + EncodeTime(17, 0, 1, 0);
  TVendedor v;
  v.SetVendedor("R1");
  v.SetNombre("Rosa");
  v.SetLogin("rosa");
  v.SetPass("secreto");
  v.SetPin("5555");
  v.SetUsrTagId("TAG-R");
  v.SetComision(3.5);
  v.SetCosteMO(10.25);
  v.SetCosteMO2(11.5);
  v.SetTarifaMO1(20);
  v.SetTarifaMO2(21.75);
  v.SetImagen("rosa.png");
  v.SetCategoria("A");
  v.SetNif("1X");
  v.SetNombreCompleto("Rosa R");
  v.SetDireccion("C/ 1");
  v.SetPoblacion("Pueblo");
  v.SetCPostal("08001");
  v.SetTlfFijo("1");
  v.SetTlfMovil("2");
  v.SetEmail("r@x.example");
  v.SetPuesto("Jefa");
  v.SetGoogleCalendarId("cal");
  v.SetAvisoAcciones(true);
  v.SetAvisoAntelacionMin(45);
  v.SetEmailCC("cc@x.example");
  v.SetFechaAlta(alta);
  v.SetFechaBaja(baja);
  v.SetCtaContable("623");
  v.SetRepartidor(true);
  v.GetPerfil().SetPerfil("TECNICO");
  v.GetMagnitud().SetMagnitud("HR");
  v.GetMagnitud2().SetMagnitud("CJ");
  v.GetDepartamento().SetDepartamento("TEC");
  v.GetTablaComision().SetTablaComision(4);
  v.GetProvincia().SetProvincia(8);
  v.GetProvincia().SetNombre("Barcelona");
  // The series is given but the warehouse is only blanks, so one default is stored and the other
  // has to become NULL.
  v.GetValoresDefecto() = {.serie = 2, .almacen = "   "};
  auto f = std::make_unique<TFicheroAdjunto>();
  f->SetPath("cv.pdf");
  // The length is given because the content has a zero byte inside: "%PDF", the zero and "x" make
  // 6 bytes, while building from the bare literal would stop after 4.
  f->SetContenido(std::string("%PDF\0x", 6));
  // The list takes ownership of the attachment, so `f` is empty from here on.
  v.GetFicheros()->Agregar(std::move(f));
  ASSERT_EQ(v.Insertar(db_->Sql()), 1);
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM VEND_DEFVAL WHERE VENDEDOR_ = 'R1' AND SERIE_ = 2 AND ALMACEN_ IS NULL"), 1)
      << "a warehouse of blanks is NULL";

  TVendedor l;
  l.SetVendedor("R1");
  ASSERT_EQ(l.Consultar(db_->Query()), 1);
  ExpectFlags(l, {false, false, true}, "loaded");
  EXPECT_EQ(l.GetNombre(), "Rosa");
  EXPECT_EQ(l.GetLogin(), "rosa");
  EXPECT_EQ(l.GetPass(), "secreto");
  EXPECT_EQ(l.GetPin(), "5555");
  EXPECT_EQ(l.GetUsrTagId(), "TAG-R");
  EXPECT_DOUBLE_EQ(l.GetComision(), 3.5);
  EXPECT_DOUBLE_EQ(l.GetCosteMO(), 10.25);
  EXPECT_DOUBLE_EQ(l.GetCosteMO2(), 11.5);
  EXPECT_DOUBLE_EQ(l.GetTarifaMO1(), 20);
  EXPECT_DOUBLE_EQ(l.GetTarifaMO2(), 21.75);
  // The auxiliary description of a seller is its image name, set above with SetImagen.
  EXPECT_EQ(l.GetDescripcionAux(), "rosa.png");
  EXPECT_EQ(l.GetNombreCompleto(), "Rosa R");
  EXPECT_EQ(l.GetNombreProvincia(), "Barcelona");
  EXPECT_EQ(l.GetNombrePais(), "España");
  EXPECT_EQ(l.GetEmailCC(), "cc@x.example");
  EXPECT_TRUE(l.GetAvisoAcciones());
  EXPECT_EQ(l.GetAvisoAntelacionMin(), 45);
  EXPECT_EQ(l.GetCtaContable(), "623");
  EXPECT_TRUE(l.GetRepartidor());
  // The tolerance is in days: 1e-8 is a little under a millisecond, enough for rounding in storage
  // but not for a lost second.
  EXPECT_NEAR(l.GetFechaAlta(), alta, 1e-8);
  EXPECT_NEAR(l.GetFechaBaja(), baja, 1e-8);
  EXPECT_EQ(l.GetPerfil().GetPerfil(), "TECNICO");
  EXPECT_EQ(l.GetMagnitud().GetMagnitud(), "HR");
  // Only the code "HR" was given before saving, so this property can only come from loading the
  // unit itself.
  EXPECT_TRUE(l.GetMagnitud().GetSexagesimal()) << "units are loaded";
  EXPECT_TRUE(l.GetMagnitud2().GetPorCajas());
  EXPECT_EQ(l.GetDepartamento().GetDepartamento(), "TEC");
  EXPECT_EQ(l.GetTablaComision().GetTablaComision(), 4);
  EXPECT_EQ(l.GetProvincia().GetProvincia(), 8);
  EXPECT_EQ(l.GetPais().GetPais(), 724);
  EXPECT_EQ(l.GetProvincia().GetPais().GetPais(), 724);
  EXPECT_EQ(l.GetValoresDefecto().serie, 2);
  // Has to stop the test if the list is empty, because the next line takes item 0.
  ASSERT_EQ(l.GetFicheros()->GetCount(), 1);
  EXPECT_EQ(*l.GetFicheros()->GetItem(0).GetContenido(), std::string("%PDF\0x", 6));

  // Copies carry everything but the attachments.
  l.GetTablaComision().AgregarLinea({.numLinea = 1});
  TVendedor c;
  c.Copiar(l);
  EXPECT_EQ(c.GetVendedor(), "R1");
  EXPECT_EQ(c.GetNombre(), "Rosa");
  EXPECT_EQ(c.GetPerfil().GetPerfil(), "TECNICO");
  EXPECT_EQ(c.GetMagnitud().GetMagnitud(), "HR");
  EXPECT_EQ(c.GetDepartamento().GetDepartamento(), "TEC");
  EXPECT_EQ(c.GetTablaComision().GetLineas().size(), 1u);
  EXPECT_NEAR(c.GetFechaBaja(), baja, 1e-8);
  EXPECT_EQ(c.GetFicheros()->GetCount(), 0);
}

TEST_F(VendedorTest, SavingKeepsStoredProvinceAndCountryNamesItDidNotChange) {
  // The names are put straight into the row, so the checks after saving show whether changing only
  // the seller's name disturbs them.
  db_->Exec("INSERT INTO VENDEDOR (VENDEDOR_, NOMBRE, PROVINCIA, PAIS, PROVINCIA_, PAIS_, PERFIL_) "
            "VALUES ('P1', 'Pedro', 'Lisboa', 'Portugal', 11, 620, 'VENTAS')");
  TVendedor v;
  v.SetVendedor("P1");
  ASSERT_EQ(v.Consultar(db_->Query()), 1);
  EXPECT_EQ(v.GetPais().GetPais(), 620);
  EXPECT_EQ(v.GetProvincia().GetPais().GetPais(), 620);
  v.SetNombre("Pedro P");
  EXPECT_EQ(v.Modificar(db_->Sql()), 1);
  ExpectFlags(v, {false, false, true}, "updated");
  EXPECT_EQ(Columna("P1", "PROVINCIA"), "Lisboa");
  EXPECT_EQ(Columna("P1", "PAIS"), "Portugal");
  EXPECT_EQ(Columna("P1", "PAIS_"), "620");

  // A country object the caller loads, and a province it names, are written.
  v.GetPais().SetPais(250);
  // Setting the code alone does not bring the name; loading the country does, and the save then
  // writes "Francia".
  v.GetPais().Consultar(db_->Query());
  // A province can be stored by name alone: code 0 becomes NULL while the text "Paris" is still
  // written.
  v.GetProvincia().SetProvincia(0);
  v.GetProvincia().SetNombre("Paris");
  EXPECT_EQ(v.Modificar(db_->Sql()), 1);
  EXPECT_EQ(Columna("P1", "PAIS"), "Francia");
  EXPECT_EQ(Columna("P1", "PAIS_"), "250");
  EXPECT_EQ(Columna("P1", "PROVINCIA"), "Paris");
  EXPECT_EQ(Columna("P1", "PROVINCIA_"), "<null>");
}

TEST_F(VendedorTest, ModificarRefusesAnEmptyProfileAndWritesNothing) {
  TVendedor v;
  v.SetVendedor("01");
  ASSERT_EQ(v.Consultar(db_->Query()), 1);
  // The rest of the seller is valid, so the empty profile is the only reason for the refusal.
  v.GetPerfil().SetPerfil("");
  v.SetNombre("Cambiado");
  // Together with the name above and the attachment below, this changes something in each of the
  // three tables, so a save refused too late would leave a trace in one of them.
  v.GetValoresDefecto().serie = 2;
  auto f = std::make_unique<TFicheroAdjunto>();
  f->SetPath("x");
  v.GetFicheros()->Agregar(std::move(f));
  try {
    v.Modificar(db_->Sql());
    // FAIL ends the test here if Modificar returns normally; otherwise control goes to the
    // handler, which checks the exact message.
    FAIL() << "no exception";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "Debe seleccionar un perfil");
  }
  EXPECT_EQ(Columna("01", "NOMBRE"), "Ana");
  // Reads the stored series itself, not a count: it must still be 1 and not the 2 set above.
  EXPECT_EQ(Contar("SELECT SERIE_ FROM VEND_DEFVAL WHERE VENDEDOR_ = '01'"), 1);
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM FICHERO_VENDEDOR"), 0);
}

TEST_F(VendedorTest, LeavingDateZeroIsNullAndAttachmentsAreReplacedOnUpdate) {
  TVendedor v;
  v.SetVendedor("03");
  ASSERT_EQ(v.Consultar(db_->Query()), 1);
  EXPECT_EQ(v.GetMagnitud2().GetMagnitud(), "CJ");
  // Zero stands for "no leaving date" in the object and has to reach the row as NULL.
  v.SetFechaBaja(0);
  auto f = std::make_unique<TFicheroAdjunto>();
  f->SetPath("a");
  v.GetFicheros()->Agregar(std::move(f));
  v.Modificar(db_->Sql());
  // The second save is deliberate: the attachment list is unchanged, so if saving merely added
  // rows the count below would be 2 instead of 1.
  v.Modificar(db_->Sql());
  EXPECT_EQ(Columna("03", "FECHABAJA"), "<null>");
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM FICHERO_VENDEDOR WHERE VENDEDOR_ = '03'"), 1);

  // The "none" date reads as 0 as well.
  TVendedor luis;
  luis.SetVendedor("02");
  ASSERT_EQ(luis.Consultar(db_->Query()), 1);
  EXPECT_EQ(luis.GetFechaBaja(), 0);
  EXPECT_EQ(luis.GetValoresDefecto().serie, 2);
}

TEST_F(VendedorTest, DeleteLeavesDefaultsAndAttachments) {
  db_->Exec("INSERT INTO FICHERO_VENDEDOR (VENDEDOR_, PATH) VALUES ('02', 'f')");
  TVendedor v;
  v.SetVendedor("02");
  // Nothing is loaded here; the flag is raised by hand so that the check after the delete can see
  // it go down.
  v.SetCargado(true);
  // The code alone is enough to delete the row. The seller's row in VEND_DEFVAL and the attachment
  // added above stay, as the counts below confirm.
  EXPECT_EQ(v.Eliminar(db_->Sql()), 1);
  ExpectFlags(v, {false, false, false}, "deleted");
  EXPECT_EQ(Columna("02", "NOMBRE"), "<none>");
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM VEND_DEFVAL WHERE VENDEDOR_ = '02'"), 1);
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM FICHERO_VENDEDOR WHERE VENDEDOR_ = '02'"), 1);
}

}  // namespace
