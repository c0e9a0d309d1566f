/*
 * Checks how ErpForm strips a schema script of what its "-- [added" comments mark. The first two
 * tests work on short texts alone: one compares whole results, the other expects ESqlScriptError.
 * The last one goes through real databases: SetSchemaForm picks a form, CreateDemo builds the
 * files under that form, and queries on the Firebird system tables compare the two sets. The
 * chosen form outlasts the call that sets it, so it has to be set before CreateDemo and put back
 * afterwards.
 */
#include "erp/erp_form.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>

#include "erp/erp_databases.h"
#include "erp/sql_script.h"
#include "platform/db/ibx.h"
#include "tests/erp/erp_scratch_folder.h"

namespace {

// Dropping the last item of a list leaves a comma on the item before, which has to go too. In the
// second case the constraint goes, and the comma after VARCHAR(3) goes with it, while the comma
// inside the comment "-- code, 3" stays. Comment and blank lines between the two items are stepped
// over and kept.
TEST(ErpFormTest, DropsTheMarkedLinesAndTheCommaTheyLeave) {
  struct {
    const char* name;
    const char* script;
    const char* expected;
  } cases[] = {
      {"unmarked script kept as written", "CREATE TABLE A (\n  X INTEGER, -- a, b\n  Y INTEGER\n);\n",
       "CREATE TABLE A (\n  X INTEGER, -- a, b\n  Y INTEGER\n);\n"},
      {"first column and last constraint",
       "CREATE TABLE A (\n  ID INTEGER,  -- [added] key\n  X VARCHAR(3),  -- code, 3\n"
       "  CONSTRAINT PK_A PRIMARY KEY (ID)  -- [added]\n);",
       "CREATE TABLE A (\n  X VARCHAR(3)  -- code, 3\n);"},
      {"a comma inside a literal stays", "CREATE TABLE A (\n  X CHAR(1) DEFAULT ',',\n  Y INTEGER  -- [added]\n);",
       "CREATE TABLE A (\n  X CHAR(1) DEFAULT ','\n);"},
      {"comment lines between", "CREATE TABLE A (\n  X INTEGER,\n  -- why\n\n  Y INTEGER  -- [added]\n);",
       "CREATE TABLE A (\n  X INTEGER\n  -- why\n\n);"},
      {"a block of statements",
       "CREATE TABLE A (X INTEGER);\n-- [added begin] for tests\nCREATE TABLE B (X INTEGER);\n"
       "CREATE INDEX I ON B (X);\n  -- [added end]\nCREATE TABLE C (X INTEGER);",
       "CREATE TABLE A (X INTEGER);\nCREATE TABLE C (X INTEGER);"},
      {"a column list closing on the same line",
       "CREATE TABLE A (X INTEGER,\n  Y INTEGER  -- [added]\n  );", "CREATE TABLE A (X INTEGER\n  );"},
  };
  // Whole texts are compared, so indentation, kept comments and a missing final newline count as
  // much as the columns.
  for (const auto& c : cases) EXPECT_EQ(ErpForm(c.script), c.expected) << c.name;
}

// Blocks do not nest: the third script is refused although an end line follows, because a second
// begin comes while the first is still open.
TEST(ErpFormTest, RefusesBlocksThatDoNotPair) {
  for (const char* script : {"-- [added begin] x\nCREATE TABLE A (X INTEGER);\n",
                             "CREATE TABLE A (X INTEGER);\n-- [added end]\n",
                             "-- [added begin] x\n-- [added begin] y\n-- [added end]\n"}) {
    EXPECT_THROW(ErpForm(script), ESqlScriptError) << script;
  }
}

// The ERP's form of our scripts makes the same tables without an identity column.
TEST(ErpFormTest, OurSchemasInTheErpsFormHaveNoIdentityColumn) {
  ErpScratchFolder folder("erp_form");
  const TErpServer& server = folder.Server();
  // Opens its own connection for each query and returns the first column of the rows, so the SQL
  // must put the value wanted there. The transaction and the query are given the address of db,
  // hence the order of declaration: they are destroyed before it.
  const auto consulta = [&](const std::filesystem::path& file, const std::string& sql) {
    TIBDatabase db;
    db.SetDatabaseName(server.DatabaseName(file));
    db.SetUserName(server.user);
    db.SetPassword(server.password);
    db.Open();
    TIBTransaction t(&db);
    TIBQuery q(&db, &t);
    q.SetSQL(sql);
    q.Open();
    std::set<std::string> filas;
    for (; !q.Eof(); q.Next()) filas.insert(q.Fields(0).AsString());
    return filas;
  };
  // The condition is appended after AND, so it must be a complete one; "1 = 1" selects all the
  // columns. Names come back as TABLE.COLUMN, trimmed because Firebird pads them with blanks.
  const auto columnas = [&](const std::filesystem::path& file, const char* where) {
    return consulta(file, std::string("SELECT TRIM(F.RDB$RELATION_NAME) || '.' || TRIM(F.RDB$FIELD_NAME) "
                                      "FROM RDB$RELATION_FIELDS F JOIN RDB$RELATIONS R "
                                      "ON R.RDB$RELATION_NAME = F.RDB$RELATION_NAME "
                                      "WHERE COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0 AND ") + where);
  };
  const auto tablas = [&](const std::filesystem::path& file) {
    return consulta(file, "SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0");
  };

  for (const auto& [form, sub] : {std::pair{TSchemaForm::kOurs, "nuestra"}, std::pair{TSchemaForm::kErp, "erp"}}) {
    std::filesystem::create_directories(folder.Path() / sub);
    // The permissions of the parent folder are not inherited, and the server, which may run as
    // another user, has to create files here.
    std::filesystem::permissions(folder.Path() / sub, std::filesystem::perms::all);
    SetSchemaForm(form);
    CreateDemo(server, folder.Path() / sub, TExistingFile::kRefuse);
  }
  // Later tests in the same process would otherwise build their schemas in the ERP's form.
  SetSchemaForm(TSchemaForm::kOurs);

  for (const char* file : {"EMPRESA1.FDB", "ZOVOREVURO.SISTEMA.FDB"}) {
    const auto nuestra = folder.Path() / "nuestra" / file;
    const auto erp = folder.Path() / "erp" / file;
    // Our form must show at least one identity column; without this check the next one would also
    // pass if the query found nothing at all.
    EXPECT_FALSE(columnas(nuestra, "F.RDB$IDENTITY_TYPE IS NOT NULL").empty()) << file;
    EXPECT_TRUE(columnas(erp, "F.RDB$IDENTITY_TYPE IS NOT NULL").empty()) << file;
    EXPECT_EQ(tablas(erp), tablas(nuestra)) << file;
    const std::set<std::string> deErp = columnas(erp, "1 = 1"), nuestras = columnas(nuestra, "1 = 1");
    // A subset is enough, since the ERP's form may lack columns that ours adds. std::includes
    // needs sorted ranges, which the sets provide.
    EXPECT_TRUE(std::includes(nuestras.begin(), nuestras.end(), deErp.begin(), deErp.end())) << file;
  }
}

}  // namespace
