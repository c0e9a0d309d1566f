/*
 * Checks how a free key is proposed for a table and how a row is inserted under a number that
 * others may have taken meanwhile. NuevoCodigoObjeto reads the keys in use and continues from the
 * current code; InsertarConNumeroLibre runs a caller's insert and moves on to another number when
 * the key is refused. The tables are created and committed once for the suite, and each test works
 * inside a transaction that is rolled back. Tests that go through several cases empty their table
 * before each one.
 */
#include "business/core/nuevo_codigo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/company_database.h"

namespace {

class NuevoCodigoTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    db_ = new TCompanyTestDatabase("nuevo_codigo", false);
    db_->Exec("CREATE TABLE T_TEXTO (K VARCHAR(8) NOT NULL PRIMARY KEY)");
    // K has no key or NOT NULL here, so that a case can store a NULL key.
    db_->Exec("CREATE TABLE T_ENTERO (K INTEGER)");
    // Two constraints that can refuse a row: K, where another number helps, and U, where it does
    // not.
    db_->Exec("CREATE TABLE T_NUMERADA (K INTEGER NOT NULL PRIMARY KEY, U VARCHAR(8) UNIQUE)");
    // Has no constraints, so a row left here can only mean that the attempt that wrote it was not
    // undone.
    db_->Exec("CREATE TABLE T_LADO (K INTEGER)");
    db_->Transaction().Commit();
  }
  static void TearDownTestSuite() { delete db_; }
  void SetUp() override { db_->Transaction().StartTransaction(); }
  void TearDown() override { db_->Transaction().Rollback(); }

  static void Guardar(const char* tabla, const std::vector<std::string>& claves) {
    // Each key is pasted in as an SQL literal: text keys bring their own quotes, as in "'0007'",
    // and "NULL" stores a null.
    for (const auto& k : claves) db_->Exec(std::string("INSERT INTO ") + tabla + " (K) VALUES (" + k + ")");
  }
  static TVariant Nuevo(const TIdentidadObjeto& id, const TVariant& actual) {
    return NuevoCodigoObjeto(id, actual, db_->Query());
  }

  static TCompanyTestDatabase* db_;
};
TCompanyTestDatabase* NuevoCodigoTest::db_ = nullptr;

// The length of 8 matches the VARCHAR(8) key column and bounds the codes that can be proposed.
const TIdentidadObjeto kTexto{.longitudCodigo = 8, .tabla = "T_TEXTO", .columnaClave = "K"};
const TIdentidadObjeto kEntero{.tabla = "T_ENTERO", .columnaClave = "K", .claveEntera = true};

TEST_F(NuevoCodigoTest, IntegerKeysTakeTheFirstGapFromOne) {
  // The lowest unused number from 1 up is expected, not the highest plus one: 1, 2, 4 gives 3, and
  // 2, 3 gives 1. Nulls, zero and negatives do not count, so NULL, -5, 1 gives 2.
  struct Caso { std::vector<std::string> claves; std::int64_t esperado; } casos[] = {
      {{}, 1},
      {{"1", "2", "3"}, 4},
      {{"1", "2", "4"}, 3},
      {{"0", "1", "2"}, 3},  // 0 is a "none" row
      {{"NULL", "-5", "1"}, 2},
      {{"2", "3"}, 1},
  };
  for (const auto& c : casos) {
    db_->Exec("DELETE FROM T_ENTERO");
    Guardar("T_ENTERO", c.claves);
    EXPECT_EQ(Nuevo(kEntero, {}).AsInt64(), c.esperado) << ::testing::PrintToString(c.claves);
  }
}

TEST_F(NuevoCodigoTest, TextKeysContinueTheCurrentCode) {
  // The seed supplies the prefix and the width of the number. With AB01, AB02 and AB04 stored,
  // seed AB05 gives the gap AB03; with 0006, 0007 and 0009 stored, seed 0005 gives 0008, the gap
  // between the stored codes, though 0005 itself is free. In the last case neither stored key
  // begins with a literal "A_", so numbering starts at A_01.
  struct Caso { std::vector<std::string> claves; std::string semilla; std::string esperado; } casos[] = {
      {{"'1'", "'2'", "'10'", "'0007'"}, "", "3"},  // zero-padded codes ignored
      {{}, "", "1"},
      {{"'0006'", "'0007'", "'0009'"}, "0005", "0008"},
      {{"'AB01'", "'AB02'", "'AB03'", "'AB04'"}, "AB05", "AB05"},
      {{"'AB01'", "'AB02'", "'AB03'", "'AB04'", "'AB05'"}, "AB05", "AB06"},
      {{"'AB01'", "'AB02'", "'AB04'"}, "AB05", "AB03"},
      {{"'ABC1'"}, "ABC", "ABC2"},            // second attempt after a taken candidate
      {{"'1'", "'2'"}, "ABCDEFGH", "3"},       // prefix fills the code: plain numbering
      {{"'7'", "'8'", "'10'"}, "7", "9"},
      {{"'A%01'", "'AX01'"}, "A_05", "A_01"},  // the prefix is matched literally
  };
  for (const auto& c : casos) {
    db_->Exec("DELETE FROM T_TEXTO");
    Guardar("T_TEXTO", c.claves);
    EXPECT_EQ(Nuevo(kTexto, TVariant(c.semilla)).AsString(), c.esperado)
        << "seed " << c.semilla << " over " << ::testing::PrintToString(c.claves);
  }
}

TEST_F(NuevoCodigoTest, CompositeKeysGiveNullWithoutTouchingTheQuery) {
  // The table does not exist, so any statement run over it would raise an error; a plain null
  // result shows that the column list with ";" is turned away first.
  const TIdentidadObjeto compuesta{.tabla = "NO_EXISTE", .columnaClave = "ENTIDAD;SUCURSAL"};
  EXPECT_TRUE(Nuevo(compuesta, {}).IsNull());
}

TEST_F(NuevoCodigoTest, MenusPacksAndVouchersShareTheArticleKeys) {
  db_->Exec("CREATE TABLE T_NUM (K VARCHAR(8))");  // rolled back with the test
  for (const char* tabla : {"MENU", "PACK", "BONO"}) {
    // The column is missing on purpose: a search that used the identity's own column would throw.
    const TIdentidadObjeto id{.longitudCodigo = 8, .tabla = tabla, .columnaClave = "NO_EXISTE"};
    EXPECT_NO_THROW(Nuevo(id, {})) << tabla;  // runs over ARTICULO.ARTICULO_
  }
  const TIdentidadObjeto menu{.longitudCodigo = 8, .tabla = "Menu", .columnaClave = "ARTICULO_"};
  EXPECT_ANY_THROW(Nuevo(menu, {}));  // other letter case: its own (missing) table
}

TEST_F(NuevoCodigoTest, DatabaseErrorsReachTheCaller) {
  const TIdentidadObjeto sinLongitud{.longitudCodigo = 0, .tabla = "T_TEXTO", .columnaClave = "K"};
  EXPECT_THROW(Nuevo(sinLongitud, {}), EIBError);  // DECIMAL(0,0) is refused
}

// Numbers another transaction holds (committed or not) are skipped by trying the
// next free one; what a refused attempt wrote is gone, and the stored row is the
// last attempt's.
TEST_F(NuevoCodigoTest, AnInsertUnderAFreeNumberSkipsTheNumbersOthersTook) {
  const TIdentidadObjeto numerada{.tabla = "T_NUMERADA", .columnaClave = "K", .claveEntera = true};
  // Visible to this transaction, so 4 is passed over without an attempt, unlike 3 and 5 below.
  db_->Exec("INSERT INTO T_NUMERADA (K, U) VALUES (4, 'cuatro')");
  auto otra = db_->Connect();
  // A second connection whose inserts stay uncommitted: this transaction cannot see 3 and 5 when
  // it looks for a free number and learns of them only when its own insert is refused.
  TIBTransaction tOtra(otra.get());
  tOtra.StartTransaction();
  TIBSQL sOtra(otra.get(), &tOtra);
  for (const char* k : {"3", "5"}) {
    sOtra.SetSQL(std::string("INSERT INTO T_NUMERADA (K, U) VALUES (") + k + ", 'otra" + k + "')");
    sOtra.ExecQuery();
  }
  std::vector<std::int32_t> intentos;
  const auto insertar = [&](const std::string& u) {
    // u is captured by value because the returned function outlives this call and its parameter;
    // the remaining captures refer to locals that last until the test ends.
    return [&, u](std::int32_t n) {
      // Recorded before any statement runs, and a vector is not undone with the database work, so
      // refused numbers stay listed here while their T_LADO rows vanish.
      intentos.push_back(n);
      db_->Exec("INSERT INTO T_LADO (K) VALUES (" + std::to_string(n) + ")");  // written before the key
      db_->Exec("INSERT INTO T_NUMERADA (K, U) VALUES (" + std::to_string(n) + ", '" + u + "')");
    };
  };
  const std::int32_t primero = static_cast<std::int32_t>(Nuevo(numerada, {}).AsInt64());
  ASSERT_EQ(primero, 1);
  db_->Exec("INSERT INTO T_NUMERADA (K, U) VALUES (1, 'uno')");
  db_->Exec("INSERT INTO T_NUMERADA (K, U) VALUES (2, 'dos')");

  // 3 is refused, 4 is known to be taken, 5 is refused and 6 is stored, so the caller's function
  // runs three times.
  EXPECT_EQ(InsertarConNumeroLibre(db_->Sql(), numerada, 3, 100, insertar("nueva")), 6);
  EXPECT_EQ(intentos, (std::vector<std::int32_t>{3, 5, 6}));
  EXPECT_EQ(db_->Valor("SELECT LIST(K) FROM (SELECT K FROM T_LADO ORDER BY K)"), "6");
  EXPECT_EQ(db_->Valor("SELECT U FROM T_NUMERADA WHERE K = 6"), "nueva");

  // Another key's refusal is no reason to try another number.
  intentos.clear();
  // Number 7 is free but 'uno' already stands in U, so the error comes out after a single attempt.
  EXPECT_THROW(InsertarConNumeroLibre(db_->Sql(), numerada, 7, 100, insertar("uno")), EIBError);
  EXPECT_EQ(intentos, (std::vector<std::int32_t>{7}));

  // No number left in the range: the duplicate reaches the caller.
  intentos.clear();
  try {
    // The upper limit is inclusive: 5 is still tried, and 6 is not, since it lies past the range.
    InsertarConNumeroLibre(db_->Sql(), numerada, 3, 5, insertar("tope"));
    ADD_FAILURE() << "stored past the range";
  } catch (const EIBError& e) {
    EXPECT_FALSE(e.ConstraintName().empty());
  }
  EXPECT_EQ(intentos, (std::vector<std::int32_t>{3, 5}));
  // The one row is the 6 of the first call; the failed attempts with 7, 3 and 5 left nothing
  // behind.
  EXPECT_EQ(db_->Valor("SELECT COUNT(*) FROM T_LADO"), "1");
  tOtra.Rollback();
}

}  // namespace
