/*
 * Checks TAppDBStorage against a real Firebird CONFIG table, looking both at the answers it gives
 * and at the rows it leaves behind. One database serves the whole suite, while each test gets a
 * new storage and a table emptied inside an open transaction. Tests either write through the
 * storage and inspect the rows with plain SQL, or insert rows with SQL and read them through the
 * storage. Both routes have to share the fixture's transaction, because the rows are normally
 * uncommitted and are rolled back afterwards. The transaction test ends and commits that
 * transaction itself, so it also does its own cleanup.
 */
#include "business/config/config_storage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/ib_statement.h"
#include "tests/platform/rtl/app_storage_cases.h"
#include "tests/support/company_database.h"
#include "tests/support/firebird_test_env.h"

namespace {

// The company schema's CONFIG table, emptied by rolling back after each test.
class ConfigStorageTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { db_ = new TCompanyTestDatabase("config_storage", false); }
  static void TearDownTestSuite() { delete db_; }
  void SetUp() override {
    // The DELETE must run inside a transaction that stays open, so that TearDown can undo it along
    // with the test's own rows.
    if (!db_->Transaction().InTransaction()) db_->Transaction().StartTransaction();
    db_->Exec("DELETE FROM CONFIG");
    storage_ = std::make_unique<TAppDBStorage>(db_->Database(), db_->Transaction());
  }
  void TearDown() override {
    // The storage was built on this database and transaction, so it goes before the rollback. The
    // check below covers a test that has already ended the transaction itself.
    storage_.reset();
    if (db_->Transaction().InTransaction()) db_->Transaction().Rollback();
  }

  // OPTIONVALUE of every row of the section and key, as stored ("<NULL>" for NULL).
  static std::vector<std::string> Rows(const std::string& section, const std::string& key) {
    // The query object is shared with RowCount, so it is closed before its SQL changes and again
    // after the values are copied out.
    TIBQuery& q = db_->Query();
    q.Close();
    q.SetSQL("SELECT OPTIONVALUE FROM CONFIG WHERE SECTION = :S AND OPTIONNAME = :K ORDER BY RDB$DB_KEY");
    q.ParamByName("S").SetAsString(section);
    q.ParamByName("K").SetAsString(key);
    std::vector<std::string> values;
    for (q.Open(); !q.Eof(); q.Next()) {
      TField& f = q.FieldByName("OPTIONVALUE");
      values.push_back(f.IsNull() ? "<NULL>" : f.AsString());
    }
    q.Close();
    return values;
  }

  static int RowCount() {
    TIBQuery& q = db_->Query();
    q.Close();
    q.SetSQL("SELECT COUNT(*) AS N FROM CONFIG");
    q.Open();
    const int n = q.FieldByName("N").AsInteger();
    q.Close();
    return n;
  }

  TAppDBStorage& S() { return *storage_; }

  static TCompanyTestDatabase* db_;
  // Rebuilt for each test, so values read together in one test cannot answer reads in the next.
  std::unique_ptr<TAppDBStorage> storage_;
};
TCompanyTestDatabase* ConfigStorageTest::db_ = nullptr;

TEST_F(ConfigStorageTest, SharedStorageBehaviour) {
  {
    // SetUp empties the table once for the whole test, so rows left by one block are still there
    // for the next. Each block's braces end its trace, so a failure names only the case it came
    // from.
    SCOPED_TRACE("typed round trips");
    app_storage_cases::TypedValuesRoundTrip(S());
  }
  {
    SCOPED_TRACE("defaults");
    app_storage_cases::MissingOrUnreadableValuesGiveTheDefault(S());
  }
  {
    SCOPED_TRACE("floats");
    app_storage_cases::FloatsReadWithCommaOrPoint(S());
  }
  {
    SCOPED_TRACE("paths");
    app_storage_cases::PathsSplitAtTheLastBackslash(S());
  }
  {
    SCOPED_TRACE("deleting");
    app_storage_cases::DeletingValuesSectionsAndSubTrees(S());
  }
  {
    SCOPED_TRACE("lists");
    app_storage_cases::ListsAreACountAndNumberedItems(S());
  }
  {
    SCOPED_TRACE("quotes");
    app_storage_cases::QuotesAreStoredLiterally(S());
  }
}

TEST_F(ConfigStorageTest, EveryValueIsStoredAsTextInOneRowPerSectionAndKey) {
  S().WriteBool("Ventas\\RedondearLineas", true);
  S().WriteBool("Ventas\\RedondearTotales", false);
  S().WriteInteger("General\\NDecimales", -3);
  // The fraction .125 is exactly one eighth, so the double holds it without rounding and the
  // expected text can be exact.
  S().WriteFloat("Varios\\MaxCantidad", -1234.125);
  S().WriteDateTime("Sync\\Ultima", EncodeDateTime({2024, 3, 5, 8, 7, 6, 0}));
  // The path splits at its last backslash: the section is "Botonera\Perfil1" and the key "Ancho".
  S().WriteString("Botonera\\Perfil1\\Ancho", "120");

  EXPECT_EQ(Rows("Ventas", "RedondearLineas"), std::vector<std::string>{"TRUE"});
  EXPECT_EQ(Rows("Ventas", "RedondearTotales"), std::vector<std::string>{"FALSE"});
  EXPECT_EQ(Rows("General", "NDecimales"), std::vector<std::string>{"-3"});
  EXPECT_EQ(Rows("Varios", "MaxCantidad"), std::vector<std::string>{"-1234.125"});
  // Day 5 and month 3 differ, so the text also proves that the day comes first, with zero padding
  // and a 24-hour time.
  EXPECT_EQ(Rows("Sync", "Ultima"), std::vector<std::string>{"05/03/2024 08:07:06"});
  EXPECT_EQ(Rows("Botonera\\Perfil1", "Ancho"), std::vector<std::string>{"120"});

  // Two more writes to a path that already holds -3 must update its row. Six different paths were
  // written in all, hence six rows below.
  S().WriteInteger("General\\NDecimales", 4);
  S().WriteInteger("General\\NDecimales", 2);
  EXPECT_EQ(Rows("General", "NDecimales"), std::vector<std::string>{"2"});
  EXPECT_EQ(RowCount(), 6);
}

TEST_F(ConfigStorageTest, BooleanWords) {
  // conTrue and conFalse are the results expected when the default passed is true and false. Equal
  // flags mean the word is recognised; true then false means the default came back, as for "1",
  // "SI" or " Y", whose leading space is not trimmed.
  struct Caso { const char* texto; bool conTrue; bool conFalse; };
  const Caso casos[] = {
      {"TRUE", true, true},   {"true", true, true},    {"Yes", true, true},   {"YES", true, true},
      {"y", true, true},      {"Y", true, true},       {"FALSE", false, false}, {"False", false, false},
      {"no", false, false},   {"NO", false, false},    {"n", false, false},   {"N", false, false},
      {"1", true, false},     {"0", true, false},      {"SI", true, false},   {"S", true, false},
      {"", true, false},      {" Y", true, false},     {"YES ", true, false}, {"T", true, false},
      {"NOPE", true, false},
  };
  for (const Caso& c : casos) {
    S().WriteString("Flags\\Valor", c.texto);
    EXPECT_EQ(S().ReadBool("Flags\\Valor", true), c.conTrue) << '"' << c.texto << '"';
    EXPECT_EQ(S().ReadBool("Flags\\Valor", false), c.conFalse) << '"' << c.texto << '"';
  }
}

TEST_F(ConfigStorageTest, NamesMatchExactly) {
  S().WriteInteger("General\\NDecimales", 4);
  // The default 2 differs from the stored 4, so getting 2 shows that the row was not matched.
  EXPECT_EQ(S().ReadInteger("GENERAL\\NDecimales", 2), 2);
  EXPECT_EQ(S().ReadInteger("General\\ndecimales", 2), 2);
  EXPECT_EQ(S().ReadInteger("General\\NDecimales", 2), 4);
}

// Device registrations repeat a section and key: reads take the first row stored
// (the table has no key: the rows' physical order, which need not be the order of
// their inserts once rows were deleted), a write updates every one of them.
TEST_F(ConfigStorageTest, RepeatedRowsAreReadFirstAndWrittenAll) {
  db_->Exec("INSERT INTO CONFIG (SECTION, OPTIONNAME, OPTIONVALUE) VALUES ('Tavenor', 'REGID', 'uno')");
  db_->Exec("INSERT INTO CONFIG (SECTION, OPTIONNAME, OPTIONVALUE) VALUES ('Tavenor', 'REGID', 'dos')");
  db_->Exec("INSERT INTO CONFIG (SECTION, OPTIONNAME, OPTIONVALUE) VALUES ('Tavenor', 'Nulo', NULL)");
  std::vector<std::string> seccion = S().ReadSection("Tavenor");
  const auto primera = std::find_if(seccion.begin(), seccion.end(), [](const std::string& l) { return l.rfind("REGID=", 0) == 0; });
  // Stops the test here if no line matched, since the next check dereferences the iterator.
  ASSERT_NE(primera, seccion.end());
  EXPECT_EQ("REGID=" + S().ReadString("Tavenor\\REGID", ""), *primera) << "the section's first";
  // Sorted only after the first REGID line was compared, because sorting loses the stored order
  // and changes what primera points to.
  std::sort(seccion.begin(), seccion.end());
  EXPECT_EQ(seccion, (std::vector<std::string>{"Nulo=", "REGID=dos", "REGID=uno"}));

  // A NULL value still counts as stored: read as a string it gives empty text instead of the
  // default, but as an integer it has no number to give, so the default 9 returns.
  EXPECT_TRUE(S().ValueStored("Tavenor\\Nulo"));
  EXPECT_EQ(S().ReadString("Tavenor\\Nulo", "def"), "");
  EXPECT_EQ(S().ReadInteger("Tavenor\\Nulo", 9), 9);

  S().WriteString("Tavenor\\REGID", "tres");
  EXPECT_EQ(Rows("Tavenor", "REGID"), (std::vector<std::string>{"tres", "tres"}));
  S().DeleteValue("Tavenor\\REGID");
  EXPECT_TRUE(Rows("Tavenor", "REGID").empty());
}

// Paths read together answer as each read alone would (first row, NULL as empty
// text, no row as missing, names matched exactly) from one statement, until a
// write of the storage or the next ReadTogether reads the store again.
TEST_F(ConfigStorageTest, PathsReadTogetherAnswerAsAloneUntilTheNextWrite) {
  db_->Exec("INSERT INTO CONFIG (SECTION, OPTIONNAME, OPTIONVALUE) VALUES ('Tavenor', 'REGID', 'uno')");
  db_->Exec("INSERT INTO CONFIG (SECTION, OPTIONNAME, OPTIONVALUE) VALUES ('Tavenor', 'REGID', 'dos')");
  db_->Exec("INSERT INTO CONFIG (SECTION, OPTIONNAME, OPTIONVALUE) VALUES ('Tavenor', 'Nulo', NULL)");
  db_->Exec("INSERT INTO CONFIG (SECTION, OPTIONNAME, OPTIONVALUE) VALUES ('General', 'NDecimales', '4')");
  const std::vector<std::string_view> rutas = {"Tavenor\\REGID", "Tavenor\\Nulo", "General\\NDecimales",
                                               "GENERAL\\NDecimales", "General\\Falta"};
  // Gives "-" for a path not stored and brackets around a stored value, so a NULL read as empty
  // text shows as "[]" and differs from a missing row.
  const auto leer = [&] {
    std::vector<std::string> valores;
    for (const std::string_view r : rutas)
      valores.push_back(S().ValueStored(r) ? "[" + S().ReadString(r, "def") + "]" : "-");
    return valores;
  };
  const std::vector<std::string> solas = leer();
  EXPECT_EQ(solas, (std::vector<std::string>{"[uno]", "[]", "[4]", "-", "-"}));

  const std::uint64_t antes = SentenciasEjecutadas();
  S().ReadTogether(rutas);
  EXPECT_EQ(leer(), solas);
  // The five ValueStored and three ReadString calls inside leer must add no statement; the single
  // one counted is ReadTogether's own.
  EXPECT_EQ(SentenciasEjecutadas() - antes, 1u);

  // Rows changed behind the storage: its reads keep what it read together.
  db_->Exec("UPDATE CONFIG SET OPTIONVALUE = '6' WHERE OPTIONNAME = 'NDecimales'");
  db_->Exec("INSERT INTO CONFIG (SECTION, OPTIONNAME, OPTIONVALUE) VALUES ('General', 'Falta', 'x')");
  EXPECT_EQ(leer(), solas);
  EXPECT_EQ(S().ReadString("Tavenor\\Otra", "def"), "def") << "a path not read together reads the store";

  // The path written is not among rutas, yet the write is enough to end the reuse of all of them:
  // the 6 and the x inserted by SQL now appear.
  S().WriteString("Tavenor\\Otra", "y");
  EXPECT_EQ(leer(), (std::vector<std::string>{"[uno]", "[]", "[6]", "-", "[x]"}));
  db_->Exec("UPDATE CONFIG SET OPTIONVALUE = '7' WHERE OPTIONNAME = 'NDecimales'");
  S().ReadTogether(rutas);
  EXPECT_EQ(S().ReadInteger("General\\NDecimales", 2), 7);
}

// The owner's transaction: started by the storage when idle, never committed by it.
TEST_F(ConfigStorageTest, WritesRunInTheOwnersTransactionAndWaitForItsCommit) {
  // Ends the transaction SetUp opened, so the read below meets an idle one. This also undoes
  // SetUp's DELETE.
  db_->Transaction().Rollback();
  EXPECT_EQ(S().ReadString("Google\\GoogleAuthCode", "none"), "none");
  EXPECT_TRUE(db_->Transaction().InTransaction()) << "a read starts the idle transaction";
  db_->Transaction().Rollback();

  S().WriteString("Google\\GoogleAuthCode", "4/abc");
  EXPECT_TRUE(db_->Transaction().InTransaction()) << "a write starts the idle transaction";

  // A second connection with its own transaction sees only committed rows, so its count tells
  // whether the storage committed.
  std::unique_ptr<TIBDatabase> otra = db_->Connect();
  TIBTransaction otraTr(otra.get());
  TIBQuery q(otra.get(), &otraTr);
  q.SetSQL("SELECT COUNT(*) AS N FROM CONFIG WHERE SECTION = 'Google'");
  q.Open();
  EXPECT_EQ(q.FieldByName("N").AsInteger(), 0) << "not committed by the storage";
  q.Close();

  db_->Transaction().Commit();
  // The query is reopened without ending otraTr, so the count of 1 relies on that transaction
  // seeing commits made after it began.
  q.Open();
  EXPECT_EQ(q.FieldByName("N").AsInteger(), 1);
  q.Close();
  otraTr.Commit();

  // The row is now committed and TearDown's rollback cannot remove it, so it is deleted and that
  // deletion committed too.
  db_->Transaction().StartTransaction();
  db_->Exec("DELETE FROM CONFIG");
  db_->Transaction().Commit();
}

TEST_F(ConfigStorageTest, StoreErrorsReachTheCaller) {
  TIBDatabase cerrada;
  TIBTransaction tr(&cerrada);
  TAppDBStorage sinConexion(cerrada, tr);
  // The database was never opened. The error has to surface instead of the default, or a failed
  // read would look like a value that was never stored.
  EXPECT_THROW(sinConexion.ReadString("General\\Caja", ""), EIBError);
  EXPECT_THROW(sinConexion.WriteString("General\\Caja", "1"), EIBError);

  // Here there is a database to work with but no CONFIG table, so the failure comes from the
  // statement and not from the connection.
  TScratchDatabase sinTabla("config_storage_notable");
  TIBTransaction trSinTabla(&sinTabla.Database());
  TAppDBStorage storage(sinTabla.Database(), trSinTabla);
  EXPECT_THROW(storage.ReadInteger("General\\Caja", 0), EIBError);
  EXPECT_THROW(storage.WriteInteger("General\\Caja", 1), EIBError);
}

}  // namespace
