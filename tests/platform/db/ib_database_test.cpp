/*
 * Exercises connections, transactions and error reporting against a live server: how database
 * names resolve, which codes an error carries, how text crosses character sets, and what happens
 * to dependent objects when a transaction or connection ends. The tests share one SERIE table and
 * several rely on its row 'A', so a test that commits must leave that row alone. Scalar reads
 * through a transaction of its own, so it sees what a test wrote in tr_ only after a commit.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "tests/platform/db/db_test_fixture.h"

namespace {

constexpr std::int64_t kLogin = 335544472;         // isc_login: user name and password not defined
constexpr std::int64_t kLockConflict = 335544345;  // isc_lock_conflict
constexpr std::int64_t kDeadlock = 335544336;      // isc_deadlock
constexpr std::int64_t kUniqueViolation = 335544665;

// The primary key on SERIE_ is what the unique-violation test collides with, and NOTA puts a text
// blob beside the VARCHAR in TEXTO so that both ways of storing text are covered.
class DatabaseTest : public DbTest {
 protected:
  static void SetUpTestSuite() {
    SetUpSuite({
        "CREATE TABLE SERIE (SERIE_ VARCHAR(10) NOT NULL PRIMARY KEY, CONTADOR INTEGER, TEXTO VARCHAR(40),"
         " NOTA BLOB SUB_TYPE TEXT)",
        "INSERT INTO SERIE (SERIE_, CONTADOR) VALUES ('A', 1)",
    });
  }

  // Returns the first column of the first row as text. Opening the query starts the local
  // transaction, and nothing commits it, so this suits reads only. A NULL comes back as an empty
  // string.
  static std::string Scalar(TIBDatabase& db, const std::string& sql) {
    TIBTransaction tr(&db);
    TIBQuery q(&db, &tr);
    q.SetSQL(sql);
    q.Open();
    return q.Fields(0).AsString();
  }
};

TEST_F(DatabaseTest, CreatesTheDatabaseWithPageSizeAndDefaultCharacterSet) {
  EXPECT_TRUE(Db().Connected());
  EXPECT_EQ(Scalar(Db(), "SELECT TRIM(RDB$CHARACTER_SET_NAME) FROM RDB$DATABASE"), "WIN1252");
  EXPECT_EQ(Scalar(Db(), "SELECT MON$PAGE_SIZE FROM MON$DATABASE"), "8192");
}

TEST_F(DatabaseTest, PlainPathGoesThroughTheServerAndChecksThePassword) {
  // A plain path names the local server's file: the connection must be a network one
  // (an embedded engine would skip the password check).
  const TFirebirdTestEnv& env = TFirebirdTestEnv::Get();
  TIBDatabase db;
  db.SetDatabaseName(Scratch().Path());
  db.SetUserName(env.user);
  db.SetPassword(env.password);
  db.Open();
  // MON$REMOTE_PROTOCOL is NULL for an embedded attachment, which Scalar would return as an empty
  // string, so a non-empty value proves the network path.
  EXPECT_FALSE(Scalar(db, "SELECT MON$REMOTE_PROTOCOL FROM MON$ATTACHMENTS"
                          " WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION")
                   .empty());
  db.Close();
  EXPECT_FALSE(db.Connected());

  // The same object is opened again with nothing but the password changed, so the login is the one
  // thing that can fail.
  db.SetPassword(env.password + "-wrong");
  try {
    db.Open();
    FAIL() << "a wrong password was accepted";
  } catch (const EIBError& e) {
    EXPECT_TRUE(e.HasGdsCode(kLogin)) << e.what();
    EXPECT_EQ(e.SQLState(), "28000") << e.what();
  }
  EXPECT_FALSE(db.Connected());
}

TEST_F(DatabaseTest, ConnectionStringForms) {
  const TFirebirdTestEnv& env = TFirebirdTestEnv::Get();
  // For host srv on port 3050 the list holds srv/3050:path and srv:path. On another port the short
  // form would look for a server on 3050, so it is left out.
  std::vector<std::string> names = {env.host + "/" + std::to_string(env.port) + ":" + Scratch().Path()};
  if (env.port == 3050) names.push_back(env.host + ":" + Scratch().Path());  // the default port
  for (const std::string& name : names) {
    TIBDatabase db;
    db.SetDatabaseName(name);
    db.SetUserName(env.user);
    db.SetPassword(env.password);
    db.Open();
    EXPECT_EQ(Scalar(db, "SELECT COUNT(*) FROM SERIE WHERE SERIE_ = 'A'"), "1") << name;
  }
}

TEST_F(DatabaseTest, MissingDatabaseRaisesWithItsGdsCode) {
  TIBDatabase db;
  TFirebirdTestEnv::Get().Configure(db, "no-such-file.fdb");
  try {
    db.Open();
    FAIL();
  } catch (const EIBError& e) {
    // A code other than 0 shows that the error came from Firebird; one raised by the wrapper
    // itself, such as an unknown parameter name, carries 0.
    EXPECT_NE(e.IBErrorCode(), 0);
    EXPECT_NE(std::string(e.what()).find("no-such-file.fdb"), std::string::npos) << e.what();
  }
}

TEST_F(DatabaseTest, SecondNoWaitTransactionFailsAtOnceOnALockedRow) {
  // This update keeps the row locked until tr_ ends, which happens only after the second update
  // has been tried.
  TIBSQL first(&Db(), tr_.get());
  first.SetSQL("UPDATE SERIE SET CONTADOR = CONTADOR + 1 WHERE SERIE_ = :S");
  first.ParamByName("S").SetAsString("A");
  first.ExecQuery();

  // No parameters are set, so the test depends on no-wait being the default. A waiting transaction
  // would hang here, because the lock belongs to this same thread.
  TIBTransaction other(&Db());
  other.StartTransaction();
  TIBSQL second(&Db(), &other);
  second.SetSQL("UPDATE SERIE SET CONTADOR = CONTADOR + 1 WHERE SERIE_ = :S");
  second.ParamByName("S").SetAsString("A");
  try {
    second.ExecQuery();
    FAIL() << "the locked row was updated";
  } catch (const EIBError& e) {
    // Firebird can report the conflict under either code, and both map to the same SQLSTATE.
    EXPECT_TRUE(e.HasGdsCode(kLockConflict) || e.HasGdsCode(kDeadlock)) << e.what();
    EXPECT_EQ(e.SQLState(), "40001");
  }
  // The failed statement leaves the transaction usable for a rollback.
  EXPECT_TRUE(other.InTransaction());
  other.Rollback();
  tr_->Rollback();
}

TEST_F(DatabaseTest, UniqueViolationCarriesCodesSqlStateAndText) {
  TIBSQL insert(&Db(), tr_.get());
  insert.SetSQL("INSERT INTO SERIE (SERIE_) VALUES ('A')");
  try {
    insert.ExecQuery();
    FAIL();
  } catch (const EIBError& e) {
    // IBErrorCode gives the one main code, while GdsCodes keeps the list with the detail that
    // follows it.
    EXPECT_EQ(e.IBErrorCode(), kUniqueViolation);
    EXPECT_GT(e.GdsCodes().size(), 1u);
    EXPECT_EQ(e.SQLState(), "23000");
    EXPECT_EQ(e.SQLCode(), -803);
    EXPECT_NE(e.Message().find("SERIE"), std::string::npos) << e.what();
  }
}

TEST_F(DatabaseTest, WindowsCharactersRoundTripAsUtf8) {
  const std::vector<std::string> texts = {"Álmacén", "ñ", "€", "Ñandú 25 € — «ok»"};
  TIBSQL insert(&Db(), tr_.get());
  insert.SetSQL("INSERT INTO SERIE (SERIE_, TEXTO, NOTA) VALUES (:K, :T, :N)");
  // The statement is run again with new values on each pass, giving the keys W0 to W3; W0 and W2
  // are read back later through the UTF8 connection.
  for (std::size_t i = 0; i < texts.size(); ++i) {
    insert.ParamByName("K").SetAsString("W" + std::to_string(i));
    insert.ParamByName("T").SetAsString(texts[i]);
    insert.ParamByName("N").SetAsMemo(texts[i]);
    insert.ExecQuery();
  }
  tr_->Commit();

  TIBQuery q(&Db(), tr_.get());
  q.SetSQL("SELECT TEXTO, NOTA, OCTET_LENGTH(TEXTO) AS BYTES, CHAR_LENGTH(TEXTO) AS CHARS"
           " FROM SERIE WHERE SERIE_ = :K");
  for (std::size_t i = 0; i < texts.size(); ++i) {
    // Closing comes before the new value and the reopening. On the first pass nothing is open yet
    // and the call does nothing.
    q.Close();
    q.ParamByName("K").SetAsString("W" + std::to_string(i));
    q.Open();
    EXPECT_EQ(q.FieldByName("TEXTO").AsString(), texts[i]);
    EXPECT_EQ(q.FieldByName("NOTA").AsString(), texts[i]);
    // Stored as Windows-1252: one byte per character.
    EXPECT_EQ(q.FieldByName("BYTES").AsInteger(), q.FieldByName("CHARS").AsInteger()) << texts[i];
  }

  // A UTF8 connection sees the same characters (the server transliterates).
  TIBDatabase utf8;
  TFirebirdTestEnv::Get().Configure(utf8, Scratch().FileName(), "UTF8");
  utf8.Open();
  EXPECT_EQ(Scalar(utf8, "SELECT TEXTO FROM SERIE WHERE SERIE_ = 'W0'"), "Álmacén");
  EXPECT_EQ(Scalar(utf8, "SELECT NOTA FROM SERIE WHERE SERIE_ = 'W2'"), "€");
  {
    TIBTransaction tr(&utf8);
    tr.StartTransaction();
    TIBSQL s(&utf8, &tr);
    s.SetSQL("INSERT INTO SERIE (SERIE_, TEXTO, NOTA) VALUES ('U8', :T, :T)");
    // One value feeds both placeholders of :T, so a memo has to arrive correctly in a VARCHAR and
    // in a text blob.
    s.ParamByName("T").SetAsMemo("Ñu €");
    s.ExecQuery();
    tr.Commit();
  }
  EXPECT_EQ(Scalar(Db(), "SELECT TEXTO || '|' || NOTA FROM SERIE WHERE SERIE_ = 'U8'"), "Ñu €|Ñu €");
  // Text that Windows-1252 lacks is refused at its edge, not stored wrongly.
  EXPECT_EQ(Scalar(Db(), "SELECT '日本' FROM RDB$DATABASE"), "??");
}

TEST_F(DatabaseTest, EndingATransactionClosesItsQueriesAndRetainingKeepsThem) {
  TIBQuery q(&Db(), tr_.get());
  q.SetSQL("SELECT SERIE_ FROM SERIE");
  q.Open();
  // A retaining commit keeps the cursor and its current row, so the field can still be read; the
  // plain commit below closes the query.
  tr_->CommitRetaining();
  EXPECT_TRUE(q.Active());
  EXPECT_EQ(q.FieldByName("SERIE_").AsString(), "A");
  tr_->Commit();
  EXPECT_FALSE(q.Active());
  EXPECT_THROW(q.FieldByName("SERIE_"), EIBError);
  // A dataset starts its transaction again when opened.
  q.Open();
  EXPECT_TRUE(tr_->InTransaction());
  tr_->Rollback();
  EXPECT_FALSE(q.Active());
}

TEST_F(DatabaseTest, DestroyedOrClosedTransactionRollsBack) {
  {
    TIBTransaction tr(&Db());
    tr.StartTransaction();
    TIBSQL s(&Db(), &tr);
    // Left uncommitted: the statement goes out of scope first, then the transaction, whose
    // destructor has to undo the insert.
    s.SetSQL("INSERT INTO SERIE (SERIE_) VALUES ('GONE1')");
    s.ExecQuery();
  }
  {
    TIBDatabase db;
    TFirebirdTestEnv::Get().Configure(db, Scratch().FileName());
    TIBTransaction tr(&db);
    TIBSQL s(&db, &tr);
    db.Open();
    tr.StartTransaction();
    s.SetSQL("INSERT INTO SERIE (SERIE_) VALUES ('GONE2')");
    s.ExecQuery();
    // Closing the connection ends the active transaction and closes the statement, though the test
    // touches neither object.
    db.Close();
    EXPECT_FALSE(tr.InTransaction());
    EXPECT_FALSE(s.Open());
  }
  EXPECT_EQ(Scalar(Db(), "SELECT COUNT(*) FROM SERIE WHERE SERIE_ STARTING WITH 'GONE'"), "0");
}

TEST_F(DatabaseTest, ObjectsMayBeDestroyedInAnyOrder) {
  // Held by pointer so that the transaction and then the database can be destroyed while the
  // query, which refers to both, lives on.
  auto db = std::make_unique<TIBDatabase>();
  TFirebirdTestEnv::Get().Configure(*db, Scratch().FileName());
  auto tr = std::make_unique<TIBTransaction>(db.get());
  TIBQuery q(db.get(), tr.get());
  q.SetSQL("SELECT SERIE_ FROM SERIE");
  q.Open();
  tr.reset();
  EXPECT_FALSE(q.Active());
  // The query learns that its transaction is gone and drops the pointer. The same happens with the
  // database below, so Open raises instead of reaching a destroyed object.
  EXPECT_EQ(q.Transaction(), nullptr);
  db.reset();
  EXPECT_EQ(q.Database(), nullptr);
  EXPECT_THROW(q.Open(), EIBError);
}

TEST_F(DatabaseTest, TransactionParametersAreChecked) {
  TIBTransaction tr(&Db());
  // A name that is not known makes the whole call raise; the valid list set next is the one that
  // governs the transaction.
  EXPECT_THROW(tr.SetParams({"read_committed", "no_such_thing"}), EIBError);
  tr.SetParams({"concurrency", "nowait", "read"});
  tr.StartTransaction();
  TIBSQL s(&Db(), &tr);
  // Without a WHERE this would empty the shared table, so the test rests on the "read" parameter
  // being honoured.
  s.SetSQL("DELETE FROM SERIE");
  EXPECT_THROW(s.ExecQuery(), EIBError);  // a read-only transaction
  // Starting a transaction that is already active raises, and so does committing one that has
  // ended.
  EXPECT_THROW(tr.StartTransaction(), EIBError);
  tr.Rollback();
  EXPECT_THROW(tr.Commit(), EIBError);
}

TEST_F(DatabaseTest, ThreadsUseTheirOwnConnectionsAtOnce) {
  std::vector<std::thread> threads;
  // Sized before the threads start and given one slot per thread, so the threads write without a
  // lock. The strings are compared only after the joins.
  std::vector<std::string> failures(6);
  for (std::size_t t = 0; t < failures.size(); ++t) {
    threads.emplace_back([t, &failures] {
      try {
        TIBDatabase db;
        TFirebirdTestEnv::Get().Configure(db, Scratch().FileName());
        TIBTransaction tr(&db);
        TIBQuery q(&db, &tr);
        q.SetSQL("SELECT CAST(:N AS INTEGER) * 2 AS V FROM RDB$DATABASE");
        for (int i = 0; i < 30; ++i) {
          q.Close();
          // Thread 2 on pass 5 binds 2005 and expects 4010. With 30 passes the ranges of the
          // threads never overlap, so a value leaking from another thread shows up as wrong.
          q.ParamByName("N").SetAsInteger(static_cast<int>(t) * 1000 + i);
          q.Open();
          if (q.FieldByName("V").AsInteger() != 2 * (static_cast<int>(t) * 1000 + i)) failures[t] = "wrong value";
        }
      } catch (const std::exception& e) {
        // An exception that left the thread function would end the whole program, so its text is
        // kept for the main thread to report.
        failures[t] = e.what();
      }
    });
  }
  for (auto& th : threads) th.join();
  for (const std::string& f : failures) EXPECT_EQ(f, "");
}

}  // namespace
