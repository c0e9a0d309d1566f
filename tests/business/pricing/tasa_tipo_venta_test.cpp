/*
 * Checks how fees and sale types map to their rows, and how the two objects copy, clear and
 * compare. All database tests use one shared database, each within a transaction that is rolled
 * back at the end, so none depends on rows left by another. For fees the delicate part is the pair
 * of VAT types, which are written as codes but may be read in full from joined columns. For sale
 * types it is the code, which is stored in upper case while the object keeps its own spelling.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "business/catalogue/tipo_venta.h"
#include "business/pricing/tasa.h"
#include "tests/support/company_database.h"

namespace {

class TasaTipoVentaTest : public ::testing::Test {
 protected:
  // Creating the database is done once per suite; the static pointer owns it until
  // TearDownTestSuite deletes it.
  static void SetUpTestSuite() { db_ = new TCompanyTestDatabase("tasa_tipo_venta", false); }
  static void TearDownTestSuite() { delete db_; }
  void SetUp() override {
    // Starting a transaction that is already active would be an error, hence the check.
    if (!db_->Transaction().InTransaction()) db_->Transaction().StartTransaction();
  }
  // Undoes whatever the test wrote, including after a failed assertion.
  void TearDown() override { db_->Transaction().Rollback(); }

  static std::string Fila(const std::string& select) { return db_->Fila(select); }

  static TCompanyTestDatabase* db_;
};
TCompanyTestDatabase* TasaTipoVentaTest::db_ = nullptr;

void ExpectFlags(const TObjetoGestion& o, bool nuevo, bool modificado, bool cargado, const char* momento) {
  EXPECT_EQ(o.GetNuevo(), nuevo) << momento;
  EXPECT_EQ(o.GetModificado(), modificado) << momento;
  EXPECT_EQ(o.GetCargado(), cargado) << momento;
}

TEST_F(TasaTipoVentaTest, FeeWritesItsVatTypesAsCodesOrNull) {
  TTasa t;
  t.Datos().Tasa = 1;
  t.Datos().NombreTasa = "Envases";
  t.Datos().ImporteTasa = 2.5;
  // A new fee holds -1 as VAT code, meaning none, and it is stored as NULL.
  EXPECT_EQ(t.GetIvaVenta().Datos().Iva, -1);
  EXPECT_EQ(t.Insertar(db_->Sql()), 1);
  ExpectFlags(t, false, false, false, "inserted");
  // The expected text ends in a slash because the last column is an empty string; a NULL account
  // would print as <null>.
  EXPECT_EQ(Fila("SELECT IVAVENTA_TASA_, IVACOMPRA_TASA_, IMPORTE_TASA, TASA_INCLUIDA, CCVENTA_TASA FROM TASAS"),
            "<null>/<null>/2.5/N/") << "no VAT types; an empty account is an empty text";

  t.GetIvaVenta().Datos().Iva = 3;
  // Code 0 also counts as no VAT type and becomes NULL, while 3 is stored as it is.
  t.GetIvaCompra().Datos().Iva = 0;
  t.Datos().TasaIncluida = true;
  EXPECT_EQ(t.Modificar(db_->Sql()), 1);
  ExpectFlags(t, false, false, false, "updated");
  EXPECT_EQ(Fila("SELECT IVAVENTA_TASA_, IVACOMPRA_TASA_, TASA_INCLUIDA FROM TASAS"), "3/<null>/S");
  EXPECT_EQ(t.Eliminar(db_->Sql()), 1);
  ExpectFlags(t, false, false, true, "deleted");
}

TEST_F(TasaTipoVentaTest, FeeReadsWhatTheRowHasAndItsVatTypesFromTheJoin) {
  db_->Exec("INSERT INTO IVA VALUES (3, 21, 5.2)");
  db_->Exec("INSERT INTO IVA VALUES (4, 10, 1.4)");
  // Sales VAT 3 and purchase VAT 4 are different on purpose, so that swapping the two joins would
  // show up.
  db_->Exec("INSERT INTO TASAS VALUES (7, 'Ecotasa', 3, 4, 1.5, 0.2, 'S', '7000', '6000')");
  TTasa t;
  t.Datos().Tasa = 7;
  // As in an article's load: the article's two VAT joins come first, so the fee's
  // purchase VAT is the third IVA column (IVA2) and its sales VAT the fourth (IVA3).
  db_->Exec("INSERT INTO IVA VALUES (1, 99, 99)");
  // The first two joins both bring in the row with rates of 99. Reading a VAT type from the wrong
  // position would give 99 instead of 21 or 1.4.
  db_->Query().SQL().SetText(
      "SELECT T.*, I.*, IC.*, ICT.*, IVT.* FROM TASAS T JOIN IVA I ON I.IVA_ = 1 JOIN IVA IC ON IC.IVA_ = 1 "
      "JOIN IVA ICT ON ICT.IVA_ = T.IVACOMPRA_TASA_ JOIN IVA IVT ON IVT.IVA_ = T.IVAVENTA_TASA_");
  db_->Query().Open();
  t.LeerDeDataSet(db_->Query());
  db_->Query().Close();
  EXPECT_EQ(t.GetIvaVenta().Datos().Iva, 3);
  EXPECT_EQ(t.GetIvaVenta().Datos().PorIva, 21);
  EXPECT_EQ(t.GetIvaCompra().Datos().Iva, 4);
  EXPECT_EQ(t.GetIvaCompra().Datos().PorRec, 1.4);
  EXPECT_TRUE(t.Datos().TasaIncluida);
  ExpectFlags(t, false, false, true, "read");

  // Only TASA_ and PORCENTAJE_TASA: the rest, VAT types included, stays.
  db_->Query().SQL().SetText("SELECT 8 AS TASA_, 9.5 AS PORCENTAJE_TASA FROM RDB$DATABASE");
  db_->Query().Open();
  // This row has no name or VAT columns, so the values of the previous read must survive.
  t.LeerDeDataSet(db_->Query());
  db_->Query().Close();
  EXPECT_EQ(t.Datos().Tasa, 8);
  EXPECT_EQ(t.Datos().PorcentajeTasa, 9.5);
  EXPECT_EQ(t.Datos().NombreTasa, "Ecotasa");
  EXPECT_EQ(t.GetIvaVenta().Datos().PorIva, 21);

  // TASA_INCLUIDA true only for exactly "S".
  for (const char* texto : {"s", "N", "SI"}) {
    db_->Query().SQL().SetText(std::string("SELECT 1 AS TASA_, '") + texto + "' AS TASA_INCLUIDA FROM RDB$DATABASE");
    db_->Query().Open();
    t.LeerDeDataSet(db_->Query());
    db_->Query().Close();
    EXPECT_FALSE(t.Datos().TasaIncluida) << texto;
  }

  TTasa cargada;
  cargada.Datos().Tasa = 7;
  ASSERT_EQ(cargada.Consultar(db_->Query()), 1);
  EXPECT_EQ(cargada.GetDescripcion(), "Ecotasa");
  // Without the joins only the code 3 is known; the rates need a query that joins IVA.
  EXPECT_EQ(cargada.GetIvaVenta().Datos().Iva, 3) << "from the fee's own row: code only";
  TTasa ausente;
  ausente.Datos().Tasa = 99;
  ausente.Datos().NombreTasa = "Se queda";
  EXPECT_EQ(ausente.Consultar(db_->Query()), 0);
  EXPECT_EQ(ausente.Datos().NombreTasa, "Se queda");
}

TEST_F(TasaTipoVentaTest, FeeCopyIsDeepAndClearEmptiesTheVatTypes) {
  auto origen = std::make_unique<TTasa>();
  origen->Datos().Tasa = 2;
  origen->Datos().CCCompraTasa = "600";
  origen->GetIvaVenta().Datos().Iva = 1;
  origen->GetIvaVenta().Datos().PorIva = 21;
  TTasa copia;
  copia.Copiar(*origen);
  // The source is destroyed before the copy is examined, so a copy that shared its VAT types would
  // be caught.
  origen.reset();
  EXPECT_EQ(copia.Datos().Tasa, 2);
  EXPECT_EQ(copia.Datos().CCCompraTasa, "600");
  EXPECT_EQ(copia.GetIvaVenta().Datos().PorIva, 21);
  EXPECT_EQ(copia.GetIvaCompra().Datos().Iva, -1);
  copia.Limpiar();
  EXPECT_EQ(copia.Datos().Tasa, 0);
  // Clearing sets the codes to 0, not to the -1 of a new fee; both are stored as NULL.
  EXPECT_EQ(copia.GetIvaVenta().Datos().Iva, 0);
  EXPECT_EQ(copia.GetIvaCompra().Datos().Iva, 0);
  ExpectFlags(copia, true, false, false, "cleared");
}

TEST_F(TasaTipoVentaTest, SaleTypeCodeIsStoredUpperCasedWhileTheObjectKeepsItsOwn) {
  TTipoVenta t;
  t.Datos().TipoVenta = "mayor";
  t.Datos().DescTipoVenta = "Venta al por mayor";
  EXPECT_EQ(t.Insertar(db_->Sql()), 1);
  EXPECT_EQ(Fila("SELECT TIPOVENTA_, DESCTIPOVENTA FROM TIPOVENTA"), "MAYOR/Venta al por mayor");
  t.Datos().DescTipoVenta = "Otra";
  // The insert turned "mayor" into "MAYOR", but the object still holds the lower-case code, and
  // update and delete search with exactly that. To change a row after inserting it, load it by its
  // stored code, as done below.
  EXPECT_EQ(t.Modificar(db_->Sql()), 0) << "the lower-case code finds no row";
  EXPECT_EQ(t.Eliminar(db_->Sql()), 0);

  TTipoVenta leido;
  leido.Datos().TipoVenta = "MAYOR";
  ASSERT_EQ(leido.Consultar(db_->Query()), 1);
  ExpectFlags(leido, false, false, true, "loaded");
  leido.Datos().DescTipoVenta = "Mayorista";
  EXPECT_EQ(leido.Modificar(db_->Sql()), 1);
  ExpectFlags(leido, false, false, true, "updated");
  EXPECT_EQ(Fila("SELECT DESCTIPOVENTA FROM TIPOVENTA"), "Mayorista");
  EXPECT_EQ(leido.Eliminar(db_->Sql()), 1);
  ExpectFlags(leido, false, false, false, "deleted");
  EXPECT_EQ(leido.Consultar(db_->Query()), 0);
}

TEST(TipoVentaTest, EqualityComparesCodesExactlyAndDescriptionsTrimmed) {
  struct Caso {
    const char* codigoA;
    const char* descA;
    const char* codigoB;
    const char* descB;
    bool igual;
  };
  // Only descriptions are trimmed, at both ends and of tabs too: "  Mayor\t" equals "Mayor". In
  // codes a trailing space or a different case makes them unequal, and case also counts in
  // descriptions.
  const Caso casos[] = {
      {"MAY", "Mayor", "MAY", "  Mayor\t", true},
      {"MAY", "Mayor", "may", "Mayor", false},
      {"MAY", "Mayor", "MAY ", "Mayor", false},
      {"MAY", "Mayor", "MAY", "mayor", false},
      {"", "", "", "", true},
  };
  for (const Caso& c : casos) {
    TTipoVenta a, b;
    a.Datos() = {c.codigoA, c.descA};
    b.Datos() = {c.codigoB, c.descB};
    EXPECT_EQ(a.Igual(b), c.igual) << "'" << c.codigoB << "' '" << c.descB << "'";
    // Distinto has to be the exact opposite of Igual in every case.
    EXPECT_EQ(a.Distinto(b), !c.igual);
  }
  TTipoVenta copia;
  TTipoVenta origen;
  origen.Datos() = {"MAY", "Mayor"};
  copia.Copiar(origen);
  EXPECT_TRUE(copia.Igual(origen));
}

}  // namespace
