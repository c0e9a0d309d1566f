/*
 * Covers queries from text to rows: parsing and binding parameters, reuse of prepared statements,
 * field lookup, moving through the buffered rows, blobs, and the codes that errors carry. The
 * tests share ARTICULO and NUMEROS and mostly work in tr_, whose uncommitted changes vanish with
 * the test; one that commits rows or a trigger on them removes these again. NUMEROS holds 1 to
 * 1500, with PAR 'S' for even numbers and 'N' for odd ones, and many expected values are computed
 * from that.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/sql_params.h"
#include "platform/rtl/exceptions.h"
#include "tests/platform/db/db_test_fixture.h"

namespace {

constexpr std::int64_t kConvertError = 335544334;  // isc_convert_error
constexpr std::int64_t kDsqlError = 335544569;     // isc_dsql_error

// ARTICULO has columns of many types, nearly all nullable, so one table serves the tests of nulls,
// conversions, dates and blobs.
class QueryTest : public DbTest {
 protected:
  static void SetUpTestSuite() {
    SetUpSuite({
        "CREATE TABLE ARTICULO (ARTICULO_ INTEGER NOT NULL PRIMARY KEY, CODIGO VARCHAR(20),"
         " DESCRIPCION VARCHAR(60), PRECIO NUMERIC(15,4), CANTIDAD DOUBLE PRECISION, PESO FLOAT,"
         " ALTA DATE, HORA TIME, MODIFICADO TIMESTAMP, ACTIVO CHAR(1), FAMILIA CHAR(6),"
         " NOTAS BLOB SUB_TYPE TEXT, FOTO BLOB SUB_TYPE BINARY, HUELLA VARCHAR(16) CHARACTER SET OCTETS,"
         " VISIBLE BOOLEAN, GRANDE BIGINT, PEQUE SMALLINT)",
        "CREATE TABLE NUMEROS (N INTEGER NOT NULL PRIMARY KEY, PAR CHAR(1))",
        "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 1500) DO BEGIN"
         " INSERT INTO NUMEROS VALUES (:I, IIF(MOD(:I, 2) = 0, 'S', 'N')); I = I + 1; END END",
        "CREATE PROCEDURE DOBLE (X INTEGER) RETURNS (Y INTEGER, Z VARCHAR(10)) AS"
         " BEGIN Y = :X * 2; Z = 'doble'; SUSPEND; END",
    });
  }

  // Adds a row in tr_ with just the key and the code, leaving the other columns NULL. Nothing is
  // committed, so the row lasts as long as the test's transaction.
  void Insert(int id, const std::string& code) {
    TIBSQL s(&Db(), tr_.get());
    s.SetSQL("INSERT INTO ARTICULO (ARTICULO_, CODIGO) VALUES (:ID, :CODIGO)");
    s.ParamByName("ID").SetAsInteger(id);
    s.ParamByName("CODIGO").SetAsString(code);
    s.ExecQuery();
  }
};

TEST_F(QueryTest, NamedParametersAreCaseInsensitiveAndARepeatedNameHasOneValue) {
  TIBQuery q(&Db(), tr_.get());
  q.SQL().Add("SELECT N FROM NUMEROS");
  // Three spellings of two names make two parameters. With VALOR 10 and DELTA 5 the filter reads N
  // = 10 OR N = 10 + 5, hence the rows 10 and 15.
  q.SQL().Add("WHERE N = :Valor OR N = :VALOR + :delta");
  q.SQL().Add("ORDER BY N");
  EXPECT_EQ(q.ParamCount(), 2);
  q.ParamByName("valor").SetAsInteger(10);
  q.ParamByName("DELTA").SetAsInteger(5);
  q.Open();
  ASSERT_EQ(q.RecordCount(), 2);
  EXPECT_EQ(q.FieldByName("N").AsInteger(), 10);
  q.Next();
  EXPECT_EQ(q.FieldByName("n").AsInteger(), 15);

  // An unknown name raises from ParamByName, while FindParam returns null for callers that want to
  // test for it.
  EXPECT_THROW(q.ParamByName("NOPE"), EIBError);
  EXPECT_EQ(q.FindParam("NOPE"), nullptr);
  try {
    q.ParamByName("NOPE");
  } catch (const EIBError& e) {
    EXPECT_NE(std::string(e.what()).find("NOPE"), std::string::npos);
    // The wrapper raises this error itself, so it has no server code and no SQLSTATE.
    EXPECT_EQ(e.IBErrorCode(), 0);
    EXPECT_TRUE(e.SQLState().empty());
  }
}

// A text is parsed for its parameters once while its connection keeps it
// prepared: each new statement of the text binds its own values by position
// through the kept parse. A text that differs only in its parameters' names
// (the same text for the server) keeps a parse of its own.
TEST_F(QueryTest, ATextIsParsedOncePerConnectionAndEachStatementBindsItsOwnValues) {
  // The two texts differ in their parameter names alone, and the lookups use another letter case
  // than some of the placeholders.
  const struct {
    const char* texto;
    const char* desde;
    const char* paso;
  } textos[] = {
      {"SELECT N FROM NUMEROS WHERE N = :DESDE + :PASO OR N = :Desde + 2 * :PASO ORDER BY N", "desde", "PASO"},
      {"SELECT N FROM NUMEROS WHERE N = :A + :B OR N = :A + 2 * :B ORDER BY N", "A", "b"},
  };
  for (const auto& t : textos) {
    SCOPED_TRACE(t.texto);
    // The counter runs on across tests, so only the difference from this starting point means
    // anything.
    const std::uint64_t antes = ibx_detail::TextosAnalizados();
    for (int i = 1; i <= 3; ++i) {
      TIBSQL s(&Db(), tr_.get());
      s.SetSQL(t.texto);
      // Bound in the opposite order to the text, so a mix-up of positions would show. For i = 2
      // the values are 200 and 2, and the rows found are 202 and 204, that is 101 * 2 and 102 * 2.
      s.ParamByName(t.paso).SetAsInteger(i);
      s.ParamByName(t.desde).SetAsInteger(100 * i);
      s.ExecQuery();
      EXPECT_EQ(s.FieldByName("N").AsInteger(), 101 * i);
      s.Next();
      EXPECT_EQ(s.FieldByName("N").AsInteger(), 102 * i);
      s.Next();
      EXPECT_TRUE(s.Eof());
    }
    // Three statements of the text cost one parse. A count of two for the second text would mean
    // its parse was not kept, and 0 that it was confused with the first text's.
    EXPECT_EQ(ibx_detail::TextosAnalizados() - antes, 1u);
  }
}

// A statement takes an idle preparation of its text as soon as it is given a
// value: one still open in another statement is never shared, and neither an
// earlier statement's values, its failure nor a transaction's end reaches the
// next statement of the text.
TEST_F(QueryTest, AStatementOfAKeptTextRunsWithItsOwnPreparationAndValues) {
  const std::string rango = "SELECT N FROM NUMEROS WHERE N BETWEEN :DESDE AND :HASTA ORDER BY N";
  // Opens the text on three rows: desde, desde + 1 and desde + 2.
  const auto abrir = [&](TIBSQL& s, int desde) {
    s.SetSQL(rango);
    s.ParamByName("DESDE").SetAsInteger(desde);
    s.ParamByName("HASTA").SetAsInteger(desde + 2);
    s.ExecQuery();
  };
  {
    // Its destruction leaves one idle preparation, which a can take over. That one is busy by the
    // time b is opened, so b needs another.
    TIBSQL idle(&Db(), tr_.get());
    abrir(idle, 1);
  }
  // Two cursors of the text open at once on the connection.
  TIBSQL a(&Db(), tr_.get());
  abrir(a, 10);
  EXPECT_EQ(a.FieldByName("N").AsInteger(), 10);
  {
    TIBSQL b(&Db(), tr_.get());
    abrir(b, 100);
    // b is read to its end while a still stands on its first row. When a then moves on to 11 and
    // 12, the two cursors are shown to keep separate positions.
    for (int n : {100, 101, 102}) {
      ASSERT_FALSE(b.Eof());
      EXPECT_EQ(b.FieldByName("N").AsInteger(), n);
      b.Next();
    }
    EXPECT_TRUE(b.Eof());
  }
  a.Next();
  EXPECT_EQ(a.FieldByName("N").AsInteger(), 11);
  a.Next();
  EXPECT_EQ(a.FieldByName("N").AsInteger(), 12);
  a.Next();
  EXPECT_TRUE(a.Eof());

  // Inserts of one text, a text blob among their values: a failed one, then
  // others given their values before and after their transaction started.
  const std::string insertar = "INSERT INTO ARTICULO (ARTICULO_, CODIGO, NOTAS) VALUES (:ID, :CODIGO, :NOTAS)";
  // Makes a new statement per call, so the calls have nothing in common but the text and whatever
  // preparation is kept for it.
  const auto insertarUno = [&](int id, const std::string& codigo) {
    TIBSQL s(&Db(), tr_.get());
    s.SetSQL(insertar);
    s.ParamByName("ID").SetAsInteger(id);
    s.ParamByName("CODIGO").SetAsString(codigo);
    s.ParamByName("NOTAS").SetAsString("notas de " + codigo);
    s.ExecQuery();
    return s.RowsAffected();
  };
  EXPECT_EQ(insertarUno(9001, "primero"), 1);
  // The key is taken, so the insert fails. The insert after it must succeed with its own values,
  // which shows that the failure left nothing behind in the kept preparation.
  EXPECT_THROW(insertarUno(9001, "repetido"), EIBError);
  EXPECT_EQ(insertarUno(9002, "segundo"), 1);
  // Ends the transaction, so the next statement gets its values while none is active.
  tr_->Commit();
  {
    TIBSQL s(&Db(), tr_.get());
    s.SetSQL(insertar);
    s.ParamByName("ID").SetAsInteger(9003);
    s.ParamByName("CODIGO").SetAsString("tercero");
    // A blob can be created on the server only inside a transaction, so this text has to be held
    // until ExecQuery, after the start below.
    s.ParamByName("NOTAS").SetAsString("notas de tercero");
    tr_->StartTransaction();
    s.ExecQuery();
    EXPECT_EQ(s.RowsAffected(), 1);
  }
  TIBQuery q(&Db(), tr_.get());
  q.SetSQL("SELECT ARTICULO_, CODIGO, NOTAS FROM ARTICULO WHERE ARTICULO_ BETWEEN 9001 AND 9003 ORDER BY 1");
  q.Open();
  const std::vector<std::pair<int, std::string>> esperados = {{9001, "primero"}, {9002, "segundo"}, {9003, "tercero"}};
  ASSERT_EQ(q.RecordCount(), 3);
  for (const auto& [id, codigo] : esperados) {
    EXPECT_EQ(q.FieldByName("ARTICULO_").AsInteger(), id);
    EXPECT_EQ(q.FieldByName("CODIGO").AsString(), codigo);
    EXPECT_EQ(q.FieldByName("NOTAS").AsString(), "notas de " + codigo);
    q.Next();
  }
  q.Close();
  // The rollback drops 9003, which was never committed. 9001 and 9002 were, so a committed delete
  // has to remove them for the rest of the suite.
  tr_->Rollback();
  Exec("DELETE FROM ARTICULO WHERE ARTICULO_ BETWEEN 9001 AND 9003");
}

TEST_F(QueryTest, UnboundAndClearedParametersAreNull) {
  TIBQuery q(&Db(), tr_.get());
  q.SetSQL("SELECT COALESCE(CAST(:A AS INTEGER), -1) AS A, COALESCE(CAST(:B AS VARCHAR(5)), 'null') AS B"
           " FROM RDB$DATABASE");
  // A is never given a value and B is given one and then cleared. Both reach the server as NULL,
  // so COALESCE returns its fallbacks.
  q.ParamByName("B").SetAsString("x");
  q.ParamByName("B").Clear();
  q.Open();
  EXPECT_EQ(q.FieldByName("A").AsInteger(), -1);
  EXPECT_EQ(q.FieldByName("B").AsString(), "null");

  // An optional filter: the same parameter in "IS NULL" and in a comparison.
  q.SetSQL("SELECT COUNT(*) AS N FROM NUMEROS WHERE (:TOPE IS NULL OR N <= :TOPE)");
  // With NULL the first half of the filter is true for all 1500 rows; with 10 the comparison
  // decides and leaves 10. Both placeholders must receive the same value.
  q.ParamByName("TOPE").Clear();
  q.Open();
  EXPECT_EQ(q.FieldByName("N").AsInteger(), 1500);
  q.Close();
  q.ParamByName("TOPE").SetAsInteger(10);
  q.Open();
  EXPECT_EQ(q.FieldByName("N").AsInteger(), 10);
}

TEST_F(QueryTest, RepeatedColumnNamesGetNumberedSuffixes) {
  TIBQuery q(&Db(), tr_.get());
  // The second ID would become ID1, but the first column already has that name, so it moves on to
  // ID2. The second PAR finds PAR1 free. The joined row pairs N = 2 with N = 3, which tells the
  // renamed columns apart.
  q.SetSQL("SELECT 1 AS ID1, A.N AS ID, B.N AS ID, A.PAR, B.PAR FROM NUMEROS A JOIN NUMEROS B ON B.N = A.N + 1"
           " WHERE A.N = 2");
  q.Open();
  ASSERT_EQ(q.FieldCount(), 5);
  std::vector<std::string> names;
  for (int i = 0; i < q.FieldCount(); ++i) names.push_back(q.Fields(i).FieldName());
  EXPECT_EQ(names, (std::vector<std::string>{"ID1", "ID", "ID2", "PAR", "PAR1"}));
  EXPECT_EQ(q.FieldByName("ID").AsInteger(), 2);
  EXPECT_EQ(q.FieldByName("ID2").AsInteger(), 3);
  EXPECT_EQ(q.FieldByName("PAR").AsString(), "S");
  EXPECT_EQ(q.FieldByName("PAR1").AsString(), "N");
  EXPECT_EQ(q.FindField("PAR2"), nullptr);
  EXPECT_THROW(q.FieldByName("PAR2"), EIBError);
}

// A name is found by the place its caller keeps it in only while that place
// still holds it, and only among the columns of the statement as it stands now.
TEST_F(QueryTest, FieldsByNameFollowTheNameTheStatementAndItsColumns) {
  TIBQuery q(&Db(), tr_.get());
  q.SetSQL("SELECT N AS UNO, PAR AS DOS FROM NUMEROS WHERE N = 3");
  q.Open();
  // A writable buffer, so the view below keeps its address and length while the letters change. A
  // lookup that trusted the address alone would return the previous column.
  char name[] = "UNO";
  const std::string_view held(name, 3);
  EXPECT_EQ(q.FieldByName(held).AsInteger(), 3);
  std::memcpy(name, "DOS", 3);  // the same place, another name
  EXPECT_EQ(q.FieldByName(held).AsString(), "N");
  std::memcpy(name, "dos", 3);
  EXPECT_EQ(q.FieldByName(held).AsString(), "N");
  // No column has this name, so a result remembered for the address must not be returned.
  std::memcpy(name, "TRE", 3);
  EXPECT_EQ(q.FindField(held), nullptr);

  // Another text puts the names at other columns; the same text run again keeps them.
  q.Close();
  // The two columns swap places compared with the first text, so a position remembered from it
  // would give the wrong field.
  q.SetSQL("SELECT PAR AS DOS, N AS UNO FROM NUMEROS WHERE N = :N");
  q.ParamByName("N").SetAsInteger(4);
  q.Open();
  std::memcpy(name, "UNO", 3);
  EXPECT_EQ(q.FieldByName(held).AsInteger(), 4);
  EXPECT_EQ(q.FieldByName("DOS").AsString(), "S");
  q.Close();
  q.ParamByName("N").SetAsInteger(5);
  q.Open();
  EXPECT_EQ(q.FieldByName(held).AsInteger(), 5);
  EXPECT_EQ(q.FieldByName("DOS").AsString(), "N");

  // The same text prepared again after its table lost a column: the name is at
  // another place of a shorter row.
  TIBSQL s(&Db(), tr_.get());
  s.SetSQL("CREATE TABLE CAMBIANTE (A INTEGER, B VARCHAR(10))");
  s.ExecQuery();
  // The new table can be used by other statements once its creation is committed.
  tr_->Commit();
  tr_->StartTransaction();
  s.SetSQL("INSERT INTO CAMBIANTE VALUES (1, 'uno')");
  s.ExecQuery();
  tr_->Commit();
  TIBQuery t(&Db(), tr_.get());
  t.SetSQL("SELECT * FROM CAMBIANTE");
  t.Open();
  EXPECT_EQ(t.FieldByName("B").AsString(), "uno");
  // Gives up the preparation, which describes a row of two columns, so that the next Open has to
  // ask the server for the new shape.
  t.Unprepare();
  // With the query closed and the transaction committed, no cursor of this test is left open when
  // the table is altered.
  q.Close();
  tr_->Commit();
  tr_->StartTransaction();
  s.SetSQL("ALTER TABLE CAMBIANTE DROP A");
  s.ExecQuery();
  tr_->Commit();
  t.Open();
  ASSERT_EQ(t.FieldCount(), 1);
  // B was at index 1 and is now at 0. Using the old place would read past the end of the row.
  EXPECT_EQ(t.FieldByName("B").Index(), 0);
  EXPECT_EQ(t.FieldByName("B").AsString(), "uno");
  EXPECT_EQ(t.FindField("A"), nullptr);
}

// A reader holds its table of fields across the rows while other readers of the
// same results add theirs: the table stays where it was, with what it holds,
// until the results close.
TEST_F(QueryTest, AReadersFieldTableStaysPutWhileOthersAreAdded) {
  TIBSQL s(&Db(), tr_.get());
  s.SetSQL("SELECT N, PAR FROM NUMEROS WHERE N <= 2 ORDER BY N");
  s.ExecQuery();
  // Only the addresses matter: they stand for forty different readers.
  const int duenos[40] = {};
  bool nueva = false;
  // Returns the table kept for this owner, number and prefix, and sets the flag when it had to be
  // made. The reference is held through all that follows.
  std::vector<TField*>& primera = s.FieldTable(&duenos[0], 0, {}, nueva);
  ASSERT_TRUE(nueva);
  primera.push_back(s.FindField("PAR"));
  // The first owner appears again here, but with the prefix "L.", so it gets another table. Forty
  // additions would move the elements of a container that grows by reallocating, which the address
  // check below would catch.
  for (const int& dueno : duenos) s.FieldTable(&dueno, 0, "L.", nueva);  // other readers' tables
  s.Next();
  EXPECT_EQ(&s.FieldTable(&duenos[0], 0, {}, nueva), &primera);
  EXPECT_FALSE(nueva);
  ASSERT_EQ(primera.size(), 1u);
  // The field was looked up on the first row, yet it reads the row the statement is on now, N = 2.
  EXPECT_EQ(primera[0]->AsString(), "S");
  s.Close();
  s.ExecQuery();
  // After closing and running again, the same key gives an empty table marked as new, so the
  // reader has to fill it afresh.
  EXPECT_TRUE(s.FieldTable(&duenos[0], 0, {}, nueva).empty());
  EXPECT_TRUE(nueva);
}

// Rows are kept in blocks of several rows each; every row reads back its own
// values wherever it falls, whatever the width of the row.
TEST_F(QueryTest, RowsOfEveryWidthReadBackAcrossTheirBlocks) {
  // The widths go from a tiny row to one close to the longest VARCHAR, so the number of rows that
  // fit in one block varies widely.
  for (const int width : {1, 700, 5000, 32000}) {
    SCOPED_TRACE(width);
    TIBQuery q(&Db(), tr_.get());
    q.SetSQL("SELECT N, CAST(LPAD(N, :W, '*') AS VARCHAR(" + std::to_string(width) +
             ")) AS T FROM NUMEROS WHERE N <= 300 ORDER BY N");
    q.ParamByName("W").SetAsInteger(width);
    q.Open();
    // Repeats what LPAD does, cutting included: for 42, width 1 gives "4" and width 5000 gives
    // 4998 asterisks followed by "42".
    const auto expected = [&](int n) {
      const std::string digits = std::to_string(n);
      return width <= static_cast<int>(digits.size()) ? digits.substr(0, static_cast<std::size_t>(width))
                                                      : std::string(width - digits.size(), '*') + digits;
    };
    int rows = 0;
    for (; !q.Eof(); q.Next()) {
      ++rows;
      ASSERT_EQ(q.FieldByName("N").AsInteger(), rows);
      ASSERT_EQ(q.FieldByName("T").AsString(), expected(rows));
    }
    EXPECT_EQ(rows, 300);
    // Stepping past the end left the query on row 300, so walking back can begin without a call to
    // Last.
    for (int n = 300; n >= 1; --n, q.Prior()) {
      ASSERT_EQ(q.FieldByName("N").AsInteger(), n);
      ASSERT_EQ(q.FieldByName("T").AsString(), expected(n));
    }
    q.First();
    EXPECT_EQ(q.FieldByName("T").AsString(), expected(1));
  }
}

TEST_F(QueryTest, NavigationFollowsTheBuffer) {
  TIBQuery q(&Db(), tr_.get());
  q.SetSQL("SELECT N FROM NUMEROS WHERE N <= 4 ORDER BY N");
  q.Open();
  EXPECT_TRUE(q.Bof());
  EXPECT_FALSE(q.Eof());
  EXPECT_EQ(q.RecNo(), 1);

  std::vector<int> forward;
  while (!q.Eof()) {
    forward.push_back(q.FieldByName("N").AsInteger());
    q.Next();
  }
  EXPECT_EQ(forward, (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(q.FieldByName("N").AsInteger(), 4);  // Eof stays on the last row

  std::vector<int> backward;
  // Last sets Eof at once, while a loop with Next sees it only after trying to pass the final row.
  // The backward loop therefore tests Bof.
  q.Last();
  EXPECT_TRUE(q.Eof());
  while (!q.Bof()) {
    backward.push_back(q.FieldByName("N").AsInteger());
    q.Prior();
  }
  EXPECT_EQ(backward, (std::vector<int>{4, 3, 2, 1}));

  // The last Prior found no earlier row and stayed on row 1, setting Bof. One Next therefore
  // reaches row 2.
  q.Next();
  EXPECT_EQ(q.FieldByName("N").AsInteger(), 2);
  q.First();
  EXPECT_TRUE(q.Bof());
  EXPECT_FALSE(q.Eof());
  EXPECT_EQ(q.FieldByName("N").AsInteger(), 1);
  EXPECT_EQ(q.RecordCount(), 4);
}

TEST_F(QueryTest, RecordCountIsTheTrueCountAndKeepsTheCurrentRow) {
  TIBQuery q(&Db(), tr_.get());
  q.SetSQL("SELECT N FROM NUMEROS ORDER BY N");
  q.Open();
  q.Next();
  // The count covers the whole result although only two rows have been visited, and the query must
  // still be on row 2 afterwards.
  EXPECT_EQ(q.RecordCount(), 1500);
  EXPECT_EQ(q.FieldByName("N").AsInteger(), 2);
  q.Last();
  EXPECT_EQ(q.FieldByName("N").AsInteger(), 1500);
  q.Prior();
  EXPECT_EQ(q.FieldByName("N").AsInteger(), 1499);
}

TEST_F(QueryTest, EmptyResultHasBofEofAndNullFields) {
  TIBQuery q(&Db(), tr_.get());
  q.SetSQL("SELECT N, PAR FROM NUMEROS WHERE N < 0");
  q.Open();
  EXPECT_TRUE(q.IsEmpty());
  EXPECT_TRUE(q.Bof());
  EXPECT_TRUE(q.Eof());
  EXPECT_EQ(q.RecordCount(), 0);
  // The columns are known even without a row, so the fields exist and read as NULL with the
  // matching zero or empty value.
  EXPECT_TRUE(q.FieldByName("N").IsNull());
  EXPECT_EQ(q.FieldByName("N").AsInteger(), 0);
  EXPECT_EQ(q.FieldByName("PAR").AsString(), "");
  // Moving within an empty result is allowed and changes nothing; RecNo stays 0, whereas the first
  // row of a result is 1.
  q.Next();
  q.Last();
  EXPECT_TRUE(q.Eof());
  EXPECT_EQ(q.RecNo(), 0);
}

TEST_F(QueryTest, ClosedQueryRaises) {
  TIBQuery q(&Db(), tr_.get());
  q.SetSQL("SELECT N FROM NUMEROS WHERE N = 1");
  q.Open();
  // Kept across Close and Open on purpose. Reading it while the query is closed raises, and
  // reopening the same text makes the same object usable again.
  TField& n = q.FieldByName("N");
  q.Close();
  EXPECT_THROW(n.AsInteger(), EIBError);
  EXPECT_THROW(q.FieldByName("N"), EIBError);
  // As with parameters, the Find form returns null where the ByName form raises.
  EXPECT_EQ(q.FindField("N"), nullptr);
  EXPECT_THROW(q.Next(), EIBError);
  EXPECT_THROW(q.RecordCount(), EIBError);
  q.Open();
  EXPECT_EQ(n.AsInteger(), 1);  // the same field again
}

TEST_F(QueryTest, NullsOfEveryType) {
  // Sets the key and the code alone, which is why the loop below skips exactly those two columns.
  Insert(1, "NULOS");
  TIBQuery q(&Db(), tr_.get());
  q.SetSQL("SELECT * FROM ARTICULO WHERE ARTICULO_ = 1");
  q.Open();
  for (int i = 0; i < q.FieldCount(); ++i) {
    const TField& f = q.Fields(i);
    if (f.FieldName() == "ARTICULO_" || f.FieldName() == "CODIGO") continue;
    SCOPED_TRACE(f.FieldName());
    EXPECT_TRUE(f.IsNull());
    // NULL converts to the empty or zero value of the requested type without raising, unlike empty
    // text, which AsInteger refuses. A caller that must tell NULL from 0 has to ask IsNull.
    EXPECT_EQ(f.AsString(), "");
    EXPECT_EQ(f.AsInteger(), 0);
    EXPECT_EQ(f.AsInt64(), 0);
    EXPECT_EQ(f.AsDouble(), 0.0);
    EXPECT_EQ(f.AsDateTime(), 0.0);
    EXPECT_FALSE(f.AsBoolean());
    EXPECT_EQ(f.AsBytes(), "");
  }
}

// A value bound with one type into a placeholder of another: the server converts.
struct CoercionCase {
  const char* name;
  const char* column;
  // A plain function pointer, so the lambdas in the table cannot capture anything.
  void (*bind)(TParam&);
  const char* expected;  // AsString of the stored value
};

TEST_F(QueryTest, BoundValuesAreConvertedToTheDeclaredType) {
  // The expected text shows the column's own precision. PRECIO keeps four decimals, so 12.34567
  // comes back as 12.3457, and ALTA drops the time, so 18:00 on 2 January 2023 comes back as the
  // date alone.
  const std::vector<CoercionCase> cases = {
      {"text into integer", "PEQUE", [](TParam& p) { p.SetAsString("42"); }, "42"},
      {"integer into varchar", "DESCRIPCION", [](TParam& p) { p.SetAsInteger(-7); }, "-7"},
      {"double into numeric", "PRECIO", [](TParam& p) { p.SetAsDouble(12.34567); }, "12.3457"},
      {"text into numeric", "PRECIO", [](TParam& p) { p.SetAsString("99999999999.9999"); }, "99999999999.9999"},
      {"int64 into double", "CANTIDAD", [](TParam& p) { p.SetAsInt64(1234567890123LL); }, "1234567890123"},
      {"float into double", "CANTIDAD", [](TParam& p) { p.SetAsFloat(0.5f); }, "0.5"},
      {"text into date", "ALTA", [](TParam& p) { p.SetAsString("2024-02-29"); }, "29/02/2024"},
      {"timestamp into date", "ALTA", [](TParam& p) { p.SetAsDateTime(EncodeDate(2023, 1, 2) + 0.75); }, "02/01/2023"},
      {"text into timestamp", "MODIFICADO", [](TParam& p) { p.SetAsString("2024-03-01 08:09:10"); },
       "01/03/2024 08:09:10"},
      {"integer into bigint", "GRANDE", [](TParam& p) { p.SetAsInteger(2147483647); }, "2147483647"},
      {"boolean", "VISIBLE", [](TParam& p) { p.SetAsBoolean(true); }, "True"},
      {"text into boolean", "VISIBLE", [](TParam& p) { p.SetAsString("false"); }, "False"},
      {"text into char", "FAMILIA", [](TParam& p) { p.SetAsString("AB"); }, "AB"},
      {"memo into varchar", "DESCRIPCION", [](TParam& p) { p.SetAsMemo("memo"); }, "memo"},
      {"text into text blob", "NOTAS", [](TParam& p) { p.SetAsString("nota"); }, "nota"},
  };
  TIBSQL update(&Db(), tr_.get());
  TIBQuery read(&Db(), tr_.get());
  Insert(2, "COERCION");
  for (const CoercionCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A placeholder can stand for a value but not for a column, so the column name is joined into
    // the text and the statement is prepared for each case.
    update.SetSQL(std::string("UPDATE ARTICULO SET ") + c.column + " = :V WHERE ARTICULO_ = 2");
    c.bind(update.ParamByName("V"));
    update.ExecQuery();
    EXPECT_EQ(update.RowsAffected(), 1);
    read.SetSQL(std::string("SELECT ") + c.column + " FROM ARTICULO WHERE ARTICULO_ = 2");
    // Reads in the same transaction as the update, so the uncommitted value is visible.
    read.Open();
    EXPECT_EQ(read.Fields(0).AsString(), c.expected);
  }

  update.SetSQL("UPDATE ARTICULO SET PEQUE = :V WHERE ARTICULO_ = 2");
  // The bind itself accepts the text. The failure comes from the server when the statement runs,
  // with its codes.
  update.ParamByName("V").SetAsString("not a number");
  try {
    update.ExecQuery();
    FAIL();
  } catch (const EIBError& e) {
    EXPECT_TRUE(e.HasGdsCode(kConvertError)) << e.what();
    EXPECT_EQ(e.SQLState(), "22018") << e.what();
  }
}

TEST_F(QueryTest, DatesTimesAndTimestampsRoundTrip) {
  const std::vector<TDateTime> stamps = {
      EncodeDate(2024, 2, 29) + EncodeTime(23, 59, 59, 999),
      EncodeDate(1850, 6, 15) - EncodeTime(10, 30, 0, 0),  // before 30/12/1899
      EncodeDate(1899, 12, 30),
      EncodeDate(2099, 12, 31) + EncodeTime(0, 0, 0, 1),
  };
  Insert(3, "FECHAS");
  TIBSQL update(&Db(), tr_.get());
  update.SetSQL("UPDATE ARTICULO SET ALTA = :D, HORA = :T, MODIFICADO = :TS WHERE ARTICULO_ = 3");
  TIBQuery read(&Db(), tr_.get());
  read.SetSQL("SELECT ALTA, HORA, MODIFICADO FROM ARTICULO WHERE ARTICULO_ = 3");
  for (TDateTime stamp : stamps) {
    // The same stamp is bound three times; the date, time and timestamp setters decide which part
    // is sent.
    update.ParamByName("D").SetAsDate(stamp);
    update.ParamByName("T").SetAsTime(stamp);
    update.ParamByName("TS").SetAsDateTime(stamp);
    update.ExecQuery();
    read.Close();
    read.Open();
    EXPECT_EQ(read.FieldByName("ALTA").AsDateTime(), DateOf(stamp));
    // A billionth of a day is about 0.09 milliseconds, so the tolerance absorbs floating-point
    // noise but not an error of one millisecond.
    EXPECT_NEAR(read.FieldByName("HORA").AsDateTime(), TimeOf(stamp), 1e-9);
    EXPECT_NEAR(read.FieldByName("MODIFICADO").AsDateTime(), stamp, 1e-9);
    const TDateTimeParts a = DecodeDateTime(read.FieldByName("MODIFICADO").AsDateTime());
    const TDateTimeParts b = DecodeDateTime(stamp);
    // Comparing the decoded parts catches a value that is numerically close but rounds into the
    // next second or day, as 23:59:59.999 could.
    EXPECT_EQ(std::tie(a.year, a.month, a.day, a.hour, a.minute, a.second, a.msec),
              std::tie(b.year, b.month, b.day, b.hour, b.minute, b.second, b.msec));
  }
  EXPECT_EQ(read.FieldByName("ALTA").AsString(), "31/12/2099");
  // The last stamp is one millisecond past midnight, and the text form leaves the milliseconds
  // out.
  EXPECT_EQ(read.FieldByName("HORA").AsString(), "00:00:00");
}

TEST_F(QueryTest, TextAndBinaryBlobsOfAnySize) {
  // Both large values are longer than 64 KB, the most a single blob segment can hold, so they have
  // to be written and read in several pieces.
  std::string largeText;
  while (largeText.size() < 200 * 1024) largeText += "Línea de almacén nº " + std::to_string(largeText.size()) + " €\n";
  std::string binary;
  // The pattern moves on by one every 256 bytes: byte 0 is 0 and byte 256 is 1. A piece lost,
  // repeated or swapped would therefore break the comparison.
  for (int i = 0; i < 300 * 1024; ++i) binary += static_cast<char>((i * 7 + i / 256) & 0xFF);
  // The length is given because the first byte is zero and would end a C string. 0x81 and 0x9D
  // have no character in Windows-1252, so a conversion of this column as text would show.
  const std::string octets("\x00\xFF\x80\x81\x9D\n", 6);

  TIBSQL insert(&Db(), tr_.get());
  insert.SetSQL("INSERT INTO ARTICULO (ARTICULO_, NOTAS, FOTO, HUELLA) VALUES (:ID, :NOTAS, :FOTO, :HUELLA)");
  insert.ParamByName("ID").SetAsInteger(10);
  insert.ParamByName("NOTAS").SetAsMemo(largeText);
  insert.ParamByName("FOTO").SetAsBlob(binary);
  insert.ParamByName("HUELLA").SetAsBlob(octets);
  insert.ExecQuery();
  // The second run replaces all four values, so nothing of the large blobs may carry over into row
  // 11.
  insert.ParamByName("ID").SetAsInteger(11);
  insert.ParamByName("NOTAS").SetAsMemo("corta ñ");
  insert.ParamByName("FOTO").SetAsBlob(std::string("\0\1", 2));
  insert.ParamByName("HUELLA").SetAsString("ñ");  // binary column: the UTF-8 bytes as they are
  insert.ExecQuery();

  TIBQuery q(&Db(), tr_.get());
  q.SetSQL("SELECT ARTICULO_, NOTAS, FOTO, HUELLA, OCTET_LENGTH(NOTAS) AS LEN FROM ARTICULO"
           " WHERE ARTICULO_ IN (10, 11) ORDER BY ARTICULO_");
  q.Open();
  q.Last();  // blobs of every row are read as rows are fetched, so going back works
  EXPECT_EQ(q.FieldByName("NOTAS").AsString(), "corta ñ");
  EXPECT_EQ(q.FieldByName("HUELLA").AsBytes(), "ñ");
  q.First();
  EXPECT_EQ(q.FieldByName("NOTAS").AsString(), largeText);
  EXPECT_EQ(q.FieldByName("FOTO").AsBytes(), binary);
  EXPECT_EQ(q.FieldByName("FOTO").AsString(), binary);
  EXPECT_EQ(q.FieldByName("HUELLA").AsBytes(), octets);
  EXPECT_TRUE(q.FieldByName("FOTO").IsBlob());
  // Stored as Windows-1252 (ñ, á, é, º and € one byte each).
  EXPECT_LT(q.FieldByName("LEN").AsInt64(), static_cast<std::int64_t>(largeText.size()));
}

TEST_F(QueryTest, SameTextOpenTwiceAtOnceAndAfterReconnect) {
  TIBQuery outer(&Db(), tr_.get());
  TIBQuery inner(&Db(), tr_.get());
  const std::string sql = "SELECT N FROM NUMEROS WHERE N BETWEEN :A AND :B ORDER BY N";
  outer.SetSQL(sql);
  inner.SetSQL(sql);
  outer.ParamByName("A").SetAsInteger(1);
  outer.ParamByName("B").SetAsInteger(3);
  outer.Open();
  int sum = 0;
  while (!outer.Eof()) {
    inner.Close();
    // The inner query runs once per outer row: for N = 2 it reads 200 and 201. If both queries
    // shared one cursor, the outer loop would lose its place.
    inner.ParamByName("A").SetAsInteger(outer.FieldByName("N").AsInteger() * 100);
    inner.ParamByName("B").SetAsInteger(outer.FieldByName("N").AsInteger() * 100 + 1);
    inner.Open();
    while (!inner.Eof()) {
      sum += inner.FieldByName("N").AsInteger();
      inner.Next();
    }
    outer.Next();
  }
  EXPECT_EQ(sum, 100 + 101 + 200 + 201 + 300 + 301);

  // Closing the database frees the prepared statements; they are prepared again.
  TIBDatabase db;
  TFirebirdTestEnv::Get().Configure(db, Scratch().FileName());
  TIBTransaction tr(&db);
  TIBQuery q(&db, &tr);
  q.SetSQL(sql);
  q.ParamByName("A").SetAsInteger(5);
  q.ParamByName("B").SetAsInteger(5);
  q.Open();
  EXPECT_TRUE(q.Prepared());
  // Closing the connection reaches the query as well, which ends up closed and unprepared but
  // keeps its text and values.
  db.Close();
  EXPECT_FALSE(q.Prepared());
  EXPECT_FALSE(q.Active());
  q.Open();  // connects and starts the transaction again
  // A and B were not bound again after the reconnection, so the 5 comes from the values the query
  // held on to.
  EXPECT_EQ(q.FieldByName("N").AsInteger(), 5);
}

TEST_F(QueryTest, ExecSqlCountsRowsAndOpenNeedsAResultSet) {
  TIBQuery q(&Db(), tr_.get());
  // Sets PAR to itself, so the rows count as affected while the shared data stays the same.
  q.SetSQL("UPDATE NUMEROS SET PAR = PAR WHERE N <= :N");
  q.ParamByName("N").SetAsInteger(37);
  q.ExecSQL();
  EXPECT_EQ(q.RowsAffected(), 37);
  // An UPDATE without RETURNING yields no columns, so there is nothing to open.
  EXPECT_THROW(q.Open(), EIBError);

  q.SetSQL("SELECT Y, Z FROM DOBLE(:X)");
  // DOBLE returns twice its input, so 21 gives 42 through the select and 5 gives 10 through the
  // direct call below.
  q.ParamByName("X").SetAsInteger(21);
  q.Open();
  EXPECT_EQ(q.FieldByName("Y").AsInteger(), 42);

  q.SetSQL("EXECUTE PROCEDURE DOBLE :X");  // outputs without a cursor: one row
  q.ParamByName("X").SetAsInteger(5);
  q.Open();
  EXPECT_EQ(q.RecordCount(), 1);
  EXPECT_EQ(q.FieldByName("Y").AsInteger(), 10);
  EXPECT_EQ(q.FieldByName("Z").AsString(), "doble");
}

TEST_F(QueryTest, SqlErrorsCarryTheirCodes) {
  TIBQuery q(&Db(), tr_.get());
  q.SetSQL("SELEC N FROM NUMEROS");
  try {
    q.Open();
    FAIL();
  } catch (const EIBError& e) {
    EXPECT_EQ(e.IBErrorCode(), kDsqlError);
    EXPECT_EQ(e.SQLState(), "42000");
    EXPECT_EQ(e.SQLCode(), -104);
  }
  EXPECT_FALSE(q.Active());
  // The same object recovers from the failed Open: a valid text is all it needs.
  q.SetSQL("SELECT N FROM NUMEROS WHERE N = 1");
  q.Open();
  EXPECT_EQ(q.FieldByName("N").AsInteger(), 1);
}

TEST_F(QueryTest, PsqlBodiesKeepTheirVariables) {
  TIBSQL s(&Db(), tr_.get());
  // P is a variable of the trigger body, and :P must reach the server as written. Treating it as a
  // parameter would put a marker in its place.
  s.SetSQL("CREATE TRIGGER NUMEROS_BI FOR NUMEROS BEFORE INSERT AS DECLARE P CHAR(1);"
           " BEGIN P = IIF(MOD(NEW.N, 2) = 0, 'S', 'N'); NEW.PAR = :P; END");
  s.ExecQuery();
  tr_->Commit();
  tr_->StartTransaction();
  s.SetSQL("INSERT INTO NUMEROS (N) VALUES (:N) RETURNING PAR");
  // 2000 lies outside the 1 to 1500 loaded at set-up, so the key is free, and being even it makes
  // the trigger store 'S'.
  s.ParamByName("N").SetAsInteger(2000);
  s.ExecQuery();
  EXPECT_EQ(s.FieldByName("PAR").AsString(), "S");
  // Removes the inserted row. The trigger was committed earlier, so it needs its own committed
  // DROP to keep it from acting on other inserts.
  tr_->Rollback();
  tr_->StartTransaction();
  s.SetSQL("DROP TRIGGER NUMEROS_BI");
  s.ExecQuery();
  tr_->Commit();
}

TEST_F(QueryTest, PreparedStatementsDoNotBlockDdlOfTheirConnection) {
  TIBSQL s(&Db(), tr_.get());
  s.SetSQL("CREATE TABLE EFIMERA (X INTEGER)");
  s.ExecQuery();
  tr_->Commit();
  TIBQuery q(&Db(), tr_.get());
  q.SetSQL("SELECT X FROM EFIMERA");
  q.Open();
  q.Close();
  q.SetSQL("SELECT 1 FROM RDB$DATABASE");  // the select above is now idle, still prepared
  q.Open();
  // The idle preparation still refers to EFIMERA, and the drop and its commit must succeed all the
  // same.
  s.SetSQL("DROP TABLE EFIMERA");
  s.ExecQuery();
  tr_->Commit();
  tr_->StartTransaction();
  q.SetSQL("SELECT X FROM EFIMERA");
  // The text is the same as the earlier one, so a preparation kept from before the drop must not
  // make it look as if the table still existed.
  EXPECT_THROW(q.Open(), EIBError);
}

TEST_F(QueryTest, ParamCheckOffSendsTheTextAsItIs) {
  TIBQuery q(&Db(), tr_.get());
  // Set before the text is given, so the text is never searched for names.
  q.SetParamCheck(false);
  q.SetSQL("SELECT N FROM NUMEROS WHERE N = ? OR N = ? ORDER BY N");
  ASSERT_EQ(q.ParamCount(), 0);  // known once prepared
  q.Prepare();
  ASSERT_EQ(q.ParamCount(), 2);
  // Bare markers have no names, so they are reached by position. The second gets text for an
  // integer comparison and relies on the server to convert it.
  q.Params(0).SetAsInteger(7);
  q.Params(1).SetAsString("8");
  q.Open();
  EXPECT_EQ(q.RecordCount(), 2);
}

}  // namespace
