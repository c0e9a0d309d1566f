/*
 * Checks how the signature picture and signing date of an invoice get from the FACTURA table into
 * an invoice object. A fixture test inserts a row, builds an object with a series and number, and
 * passes it to CargarFirmaFactura with the query of a database shared by the suite. The rows live
 * in a transaction that is rolled back after the test, so the database is created only once. The
 * old-schema test has its own database, because it drops columns the others need.
 */
#include "service/tavenor_methods.h"

#include <gtest/gtest.h>

#include "platform/rtl/datetime.h"
#include "tests/business/documents/documentos_prueba.h"
#include "tests/business/documents/firmas_muestra.h"
#include "tests/support/company_database.h"

namespace {

using TFactura = TDocumentoPrueba<TDocumento>;

// Differs from kFechaPrevia so that a test can tell a date read from the row from one the object
// already had.
const TDateTime kFechaFirma = EncodeDate(2024, 5, 6) + EncodeTime(12, 0, 0, 0);
const TDateTime kFechaPrevia = EncodeDate(2020, 1, 1);

class CargarFirmaFacturaTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { db_ = new TCompanyTestDatabase("firma_factura", false); }
  static void TearDownTestSuite() { delete db_; }
  // A test needs an open transaction for its inserts; the check avoids starting a second one on
  // top of an active one.
  void SetUp() override {
    if (!db_->Transaction().InTransaction()) db_->Transaction().StartTransaction();
  }
  // Discards the inserted invoices, so no test sees the rows of another.
  void TearDown() override { db_->Transaction().Rollback(); }

  static void Factura(int numero, const std::string* firma, bool conFecha) {
    TIBSQL& sql = db_->Sql();
    sql.Close();
    sql.SQL().SetText("INSERT INTO FACTURA (SERIE_, FACTURA_, FV_FIRMA, FV_FECHAFIRMA) VALUES (2, :N, :F, :D)");
    sql.ParamByName("N").SetAsInteger(numero);
    // A null pointer stores SQL NULL, which is not the same as an empty picture.
    firma ? sql.ParamByName("F").SetAsBlob(*firma) : sql.ParamByName("F").Clear();
    conFecha ? sql.ParamByName("D").SetAsDateTime(kFechaFirma) : sql.ParamByName("D").Clear();
    sql.ExecQuery();
    sql.Close();
  }

  // An invoice object of series 2 that already holds a picture and a date.
  static std::unique_ptr<TFactura> Objeto(int numero) {
    auto f = std::make_unique<TFactura>();
    f->GetSerie().Datos().Serie = 2;
    f->Datos().Numero = numero;
    // The preset picture is a JPEG, so a PNG found later can only have come from the row.
    f->SetFirma(PictureFromStream(kFirmaJpeg));
    f->SetFechaFirma(kFechaPrevia);
    return f;
  }

  static TCompanyTestDatabase* db_;
};
TCompanyTestDatabase* CargarFirmaFacturaTest::db_ = nullptr;

TEST_F(CargarFirmaFacturaTest, LoadsSignatureAndDate) {
  Factura(1, &kFirmaPng, true);
  auto f = Objeto(1);
  TTavenorMethods().CargarFirmaFactura(*f, db_->Query());
  ASSERT_NE(f->GetFirma(), nullptr);
  EXPECT_EQ(f->GetFirma()->Format(), TPictureFormat::Png);
  EXPECT_EQ(f->GetFirma()->Data(), kFirmaPng);
  EXPECT_FALSE(f->GetFirma()->Transparent());  // a PNG keeps its own alpha
  EXPECT_DOUBLE_EQ(f->GetFechaFirma(), kFechaFirma);

  Factura(2, &kFirmaJpeg, true);
  TFactura nueva;  // no picture yet
  nueva.GetSerie().Datos().Serie = 2;
  nueva.Datos().Numero = 2;
  TTavenorMethods().CargarFirmaFactura(nueva, db_->Query());
  ASSERT_NE(nueva.GetFirma(), nullptr);
  EXPECT_EQ(nueva.GetFirma()->Format(), TPictureFormat::Jpeg);
  EXPECT_TRUE(nueva.GetFirma()->Transparent());
}

TEST_F(CargarFirmaFacturaTest, NullSignatureClearsAndNullDateKeeps) {
  Factura(3, nullptr, false);
  auto f = Objeto(3);
  TTavenorMethods().CargarFirmaFactura(*f, db_->Query());
  EXPECT_EQ(f->GetFirma(), nullptr);
  EXPECT_DOUBLE_EQ(f->GetFechaFirma(), kFechaPrevia);
}

TEST_F(CargarFirmaFacturaTest, AMissingInvoiceLeavesTheObjectUntouched) {
  // Invoice 4 exists while the object asks for 5, so the table is not empty and the number alone
  // decides that nothing is loaded.
  Factura(4, &kFirmaPng, true);
  auto f = Objeto(5);  // same series, no such number
  TTavenorMethods().CargarFirmaFactura(*f, db_->Query());
  ASSERT_NE(f->GetFirma(), nullptr);
  EXPECT_EQ(f->GetFirma()->Format(), TPictureFormat::Jpeg);
  EXPECT_DOUBLE_EQ(f->GetFechaFirma(), kFechaPrevia);
}

TEST_F(CargarFirmaFacturaTest, DatabaseErrorsReachTheCaller) {
  // These bytes do not load as a picture, and the resulting exception must leave
  // CargarFirmaFactura instead of being swallowed as missing columns are.
  db_->Exec("INSERT INTO FACTURA (SERIE_, FACTURA_, FV_FIRMA) VALUES (2, 6, x'89504E470D0A1A0A00')");
  auto f = Objeto(6);
  EXPECT_THROW(TTavenorMethods().CargarFirmaFactura(*f, db_->Query()), EInvalidGraphic);
}

// An older ERP schema: FACTURA without the signature columns.
TEST(CargarFirmaFacturaEsquemaAntiguoTest, MissingColumnsAreNotAnError) {
  TCompanyTestDatabase db("firma_factura_antigua", false);
  db.Exec("ALTER TABLE FACTURA DROP FV_FIRMA, DROP FV_FECHAFIRMA");
  // The dropped columns must be committed before the new transaction works with the altered table.
  db.Transaction().Commit();
  db.Transaction().StartTransaction();
  // The row does exist, so only the absent columns can keep the object from being filled.
  db.Exec("INSERT INTO FACTURA (SERIE_, FACTURA_) VALUES (2, 1)");
  auto f = std::make_unique<TFactura>();
  f->GetSerie().Datos().Serie = 2;
  f->Datos().Numero = 1;
  f->SetFirma(PictureFromStream(kFirmaPng));
  f->SetFechaFirma(kFechaPrevia);
  EXPECT_NO_THROW(TTavenorMethods().CargarFirmaFactura(*f, db.Query()));
  EXPECT_NE(f->GetFirma(), nullptr);
  EXPECT_DOUBLE_EQ(f->GetFechaFirma(), kFechaPrevia);
}

}  // namespace
