// The pool of attachments on a real server: leases reuse one attachment and come
// back clean, the bound per database, idle closing, and an attachment that died
// while idle replaced by the next lease's first request.
#include "platform/db/ib_pool.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tests/platform/db/db_test_fixture.h"
#include "tests/support/manual_clock.h"

namespace {

using namespace std::chrono_literals;

class PoolTest : public DbTest {
 protected:
  static void SetUpTestSuite() {
    SetUpSuite({"CREATE TABLE T (K INTEGER NOT NULL PRIMARY KEY)"});
  }

  // A database object over the suite's database that leases from `pool`.
  static void Preparar(TIBDatabase& db, TPoolConexiones& pool) {
    TFirebirdTestEnv::Get().Configure(db, Scratch().FileName());
    db.SetPool(&pool);
  }
  static std::string Uno(TIBDatabase& db, const std::string& sql) {
    TIBTransaction tr(&db);
    TIBQuery q(&db, &tr);
    q.SetSQL(sql);
    q.Open();
    return q.Fields(0).AsString();
  }
  // 1 for a `desde` under 1, else 0: a query given its value before its
  // transaction starts.
  static std::string Contar(TIBDatabase& db, int desde) {
    TIBTransaction tr(&db);
    TIBQuery q(&db, &tr);
    q.SetSQL("SELECT COUNT(*) FROM RDB$DATABASE WHERE 1 > :DESDE");
    q.ParamByName("DESDE").SetAsInteger(desde);
    q.Open();
    return q.Fields(0).AsString();
  }
};

TEST_F(PoolTest, ALeaseReusesTheAttachmentAndComesBackClean) {
  TPoolConexiones pool;
  std::string primera;
  {
    TIBDatabase db;
    Preparar(db, pool);
    db.Open();
    primera = Uno(db, "SELECT CURRENT_CONNECTION FROM RDB$DATABASE");
    TIBTransaction tr(&db);
    tr.StartTransaction();
    TIBSQL sql(&db, &tr);
    sql.SetSQL("INSERT INTO T (K) VALUES (1)");
    sql.ExecQuery();
    // Closed with the transaction active: rolled back, not carried to the next lease.
  }
  EXPECT_EQ(pool.Abiertas(), 1u);
  EXPECT_EQ(pool.Libres(), 1u);
  TIBDatabase otra;
  Preparar(otra, pool);
  otra.Open();
  EXPECT_EQ(Uno(otra, "SELECT CURRENT_CONNECTION FROM RDB$DATABASE"), primera);
  EXPECT_EQ(Uno(otra, "SELECT COUNT(*) FROM T"), "0");
  EXPECT_EQ(pool.Libres(), 0u);
  otra.Close();
  EXPECT_EQ(pool.Libres(), 1u);
}

TEST_F(PoolTest, OpenWaitsForAFreeAttachmentThenRaises) {
  TPoolConexiones pool({.maximoPorBase = 1, .esperaMaxima = 100ms});
  TIBDatabase a, b;
  Preparar(a, pool);
  Preparar(b, pool);
  a.Open();
  try {
    b.Open();
    ADD_FAILURE() << "a second attachment beyond the bound";
  } catch (const EIBError& e) {
    EXPECT_NE(std::string(e.what()).find("conexión libre"), std::string::npos) << e.what();
  }
  a.Close();
  b.Open();  // the one given back
  EXPECT_TRUE(b.Connected());
}

// Another connection ends an idle attachment, as a server restart would; the
// next lease is served on a new attachment whatever its first request (no check
// round trip before it), keeps its slot and leaves no statement of the dead one.
TEST_F(PoolTest, AnAttachmentEndedWhileIdleIsReplacedByTheNextLeaseFirstRequest) {
  const auto matar = [](const std::string& conexion) {
    TIBTransaction tr(&Db());
    TIBSQL sql(&Db(), &tr);
    tr.StartTransaction();
    sql.SetSQL("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = " + conexion);
    sql.ExecQuery();
    tr.Commit();
  };
  struct Caso {
    const char* primera;
    void (*usar)(TIBDatabase&);
  };
  const Caso casos[] = {
      {"a query that starts its transaction", [](TIBDatabase& db) { Uno(db, "SELECT 1 FROM RDB$DATABASE"); }},
      // It takes the dead attachment's idle preparation of its text with its
      // value, before its transaction finds the attachment gone.
      {"a query of a kept text given its value first", [](TIBDatabase& db) { EXPECT_EQ(Contar(db, 0), "1"); }},
      {"a write transaction started by hand", [](TIBDatabase& db) {
         TIBTransaction tr(&db);
         tr.StartTransaction();
         TIBSQL sql(&db, &tr);
         sql.SetSQL("INSERT INTO T (K) VALUES (2)");
         sql.ExecQuery();
         tr.Rollback();
       }},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.primera);
    TPoolConexiones pool;
    std::string muerta;
    {
      TIBDatabase db;
      Preparar(db, pool);
      db.Open();
      // Prepared on the attachment that dies, kept in its cache.
      muerta = Uno(db, "SELECT CURRENT_CONNECTION FROM RDB$DATABASE");
      Contar(db, 0);
    }
    matar(muerta);
    TIBDatabase db;
    Preparar(db, pool);
    db.Open();
    caso.usar(db);
    EXPECT_NE(Uno(db, "SELECT CURRENT_CONNECTION FROM RDB$DATABASE"), muerta);
    EXPECT_EQ(pool.Abiertas(), 1u);
    db.Close();
    EXPECT_EQ(pool.Libres(), 1u);
  }
}

TEST_F(PoolTest, IdleAttachmentsAreClosed) {
  TManualClock reloj;
  TPoolConexiones pool({.inactividadMaxima = 1h}, reloj);
  {
    TIBDatabase db;
    Preparar(db, pool);
    db.Open();
    Uno(db, "SELECT 1 FROM RDB$DATABASE");
  }
  EXPECT_EQ(pool.CerrarInactivas(), 0u);
  reloj.Advance(1h);
  EXPECT_EQ(pool.CerrarInactivas(), 1u);
  EXPECT_EQ(pool.Abiertas(), 0u);
}

}  // namespace
