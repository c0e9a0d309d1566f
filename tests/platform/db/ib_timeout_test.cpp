// Time-outs of the database layer against a server that stalls: a TCP relay in
// front of the test server plays one that accepts and never answers.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/db/ib_pool.h"
#include "tests/platform/db/db_test_fixture.h"
#include "tests/support/tcp_relay.h"

namespace {

using namespace std::chrono_literals;

// A liveness bound, far above the time-outs under test: not a speed figure.
constexpr auto kLiveness = 30s;
constexpr std::int64_t kCancelled = 335544794;  // isc_cancelled: operation was cancelled

class TimeoutTest : public DbTest {
 protected:
  // The server part of the names Connect gives.
  std::string Server() const { return "127.0.0.1/" + std::to_string(relay_.Port()); }

  void Connect(TIBDatabase& db, TPoolConexiones* pool = nullptr) {
    const TFirebirdTestEnv& env = TFirebirdTestEnv::Get();
    db.SetPool(pool);
    db.SetDatabaseName(Server() + ":" + Scratch().Path());
    db.SetUserName(env.user);
    db.SetPassword(env.password);
    db.SetConnectTimeout(1000ms);
    db.SetRequestTimeout(1000ms);
  }

  // Runs `work` on its own thread; fails the test when it does not end in time.
  template <class F>
  auto Bounded(F work) {
    auto result = std::async(std::launch::async, work);
    if (result.wait_for(kLiveness) != std::future_status::ready) {
      ADD_FAILURE() << "still waiting on the database after " << kLiveness.count() << " s";
      relay_.SetMode(TTcpRelay::Mode::Cut);  // let the thread end
    }
    return result.get();
  }

  static std::string One(TIBDatabase& db) {
    TIBTransaction tr(&db);
    TIBQuery q(&db, &tr);
    q.SetSQL("SELECT 1 FROM RDB$DATABASE");
    q.Open();
    return q.Fields(0).AsString();
  }

  // Billions of rows to count on the server, far longer than the bound: true
  // when the server cancelled it.
  bool SlowCountCancelled(TIBDatabase& db) {
    TIBTransaction tr(&db);
    TIBQuery slow(&db, &tr);
    slow.SetSQL("SELECT COUNT(*) FROM RDB$TYPES A, RDB$TYPES B, RDB$TYPES C, RDB$TYPES D");
    const bool cancelled = Bounded([&] {
      try {
        slow.Open();
        return false;
      } catch (const EIBError& e) {
        return e.HasGdsCode(kCancelled);
      }
    });
    if (tr.InTransaction()) tr.Rollback();
    return cancelled;
  }

  TTcpRelay relay_{TFirebirdTestEnv::Get().host, static_cast<std::uint16_t>(TFirebirdTestEnv::Get().port)};
};

TEST_F(TimeoutTest, AStalledServerCostsEveryRequestABoundedTime) {
  TIBDatabase db;
  Connect(db);
  db.Open();
  EXPECT_EQ(One(db), "1");

  relay_.SetMode(TTcpRelay::Mode::Stall);
  const std::string error = Bounded([&]() -> std::string {
    try {
      One(db);
      return "no error";
    } catch (const EIBError& e) {
      return e.what();
    }
  });
  EXPECT_NE(error, "no error");
  Bounded([&] { db.Close(); });  // detaching a cut connection does not wait either
  EXPECT_FALSE(db.Connected());

  // A new attach to the stalled server gives up after the connect time-out.
  TIBDatabase other;
  Connect(other);
  EXPECT_TRUE(Bounded([&] {
    try {
      other.Open();
      return false;
    } catch (const EIBError&) {
      return true;
    }
  }));

  relay_.SetMode(TTcpRelay::Mode::Pass);
  other.Open();
  EXPECT_EQ(One(other), "1");
}

TEST_F(TimeoutTest, ASlowStatementIsCancelledAndTheConnectionStaysUsable) {
  TIBDatabase db;
  Connect(db);
  db.Open();
  EXPECT_TRUE(SlowCountCancelled(db));
  EXPECT_EQ(One(db), "1");
}

// The bound is on each request, not on a statement: rows read slowly, each
// fetch quick, run past the time-out untouched, and so do requests that nest
// (a row's blob read inside its fetch) on many threads at once; a slow one
// among them is cancelled alone, and its thread's next requests are not.
TEST_F(TimeoutTest, OnlyTheRequestThatRunsPastItsBoundIsCancelled) {
  constexpr int kThreads = 6;
  std::atomic<bool> stop{false};
  std::vector<std::future<std::string>> busy;
  for (int i = 0; i < kThreads; ++i)
    busy.push_back(std::async(std::launch::async, [&, i]() -> std::string {
      try {
        TIBDatabase db;
        Connect(db);
        db.Open();
        TIBTransaction tr(&db);
        TIBQuery rows(&db, &tr);
        // A blob column: each row's fetch reads its blob inside the fetch's own watch.
        rows.SetSQL("SELECT RDB$TYPE_NAME, CAST('x' AS BLOB SUB_TYPE TEXT) FROM RDB$TYPES ROWS 40");
        int read = 0;
        for (int round = 0; !stop; ++round) {
          rows.Open();
          for (; !rows.Eof(); rows.Next()) {
            if (rows.Fields(1).AsString() != "x") return "blob read wrong";
            ++read;
            // Thread 0 reads slowly: its statement outlives the bound many times over.
            if (i == 0) std::this_thread::sleep_for(50ms);
          }
          rows.Close();
        }
        return read > 0 ? "ok" : "nothing read";
      } catch (const EIBError& e) {
        return e.what();
      }
    }));

  TIBDatabase db;
  Connect(db);
  db.Open();
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(SlowCountCancelled(db)) << "round " << i;
    for (int quick = 0; quick < 50; ++quick) EXPECT_EQ(One(db), "1");
  }
  std::this_thread::sleep_for(1500ms);  // thread 0's statement past its bound
  stop = true;
  for (auto& thread : busy) EXPECT_EQ(Bounded([&] { return thread.get(); }), "ok");
}

// A pooled server that stalls: the lease that finds out cuts its connection and
// marks the server unreachable; then leases fail at once (one at a time probes),
// the requests of attachments leased before are cut at once whatever their own
// time-out, and the first answer after the stall closes the circuit.
TEST_F(TimeoutTest, AStalledServerIsShortCircuitedUntilItAnswersAgain) {
  TPoolConexiones pool({.maximoPorBase = 4, .esperaMaxima = 60s});
  TIBDatabase held, idle;
  Connect(held, &pool);
  Connect(idle, &pool);
  held.SetRequestTimeout(60s);  // only the short circuit ends its wait in time
  held.Open();
  idle.Open();
  EXPECT_EQ(One(idle), "1");
  idle.Close();

  relay_.SetMode(TTcpRelay::Mode::Stall);
  // A lease and its first request, as a call makes them.
  const auto opening = [&](TIBDatabase& db) -> std::string {
    try {
      db.Open();
      One(db);
      return "opened";
    } catch (const EIBError& e) {
      db.Close();
      return e.what();
    }
  };
  TIBDatabase first;
  Connect(first, &pool);
  // The idle attachment's first request finds the stall.
  EXPECT_EQ(Bounded([&] { return opening(first); }), kTextoServidorNoResponde);
  EXPECT_TRUE(pool.NoResponde(Server()));
  EXPECT_EQ(pool.Abiertas(), 1u);  // the cut one is gone; `held` is still leased

  EXPECT_THROW(Bounded([&] { return One(held); }), EIBError);
  held.Close();
  EXPECT_EQ(pool.Abiertas(), 0u);  // not given back

  // While one lease probes (its attach waits for the connect time-out), the
  // others fail at once.
  TIBDatabase probe, other;
  Connect(probe, &pool);
  Connect(other, &pool);
  const int accepted = relay_.Accepted();
  auto probing = std::async(std::launch::async, [&] { return opening(probe); });
  while (relay_.Accepted() == accepted) std::this_thread::yield();
  EXPECT_EQ(opening(other), kTextoServidorNoResponde);
  EXPECT_NE(probing.get(), "opened");
  EXPECT_TRUE(pool.NoResponde(Server()));

  // The stall ends: the next lease probes, attaches and closes the circuit.
  relay_.SetMode(TTcpRelay::Mode::Pass);
  TIBDatabase after;
  Connect(after, &pool);
  after.Open();
  EXPECT_EQ(One(after), "1");
  EXPECT_FALSE(pool.NoResponde(Server()));
}

// From the first second of a stall, a call costs at most the connect time-out
// (and the two seconds a cut takes) whatever its request time-out: an attach
// that waits it out marks the server unreachable, and so does the first request
// on an idle attachment, which waits no longer than an attach. Then the other calls
// fail at once, one at a time probes, and the first answer closes the circuit.
TEST_F(TimeoutTest, FromTheFirstSecondOfAStallEveryCallEndsWithinTheConnectTimeOut) {
  constexpr auto kCorte = 2s;  // a cancel the server does not answer, then the cut
  constexpr auto kCota = 1000ms + kCorte + 2s;  // far below the request time-out of 60 s
  TPoolConexiones pool({.maximoPorBase = 8, .esperaMaxima = 60s});
  const auto llamada = [&](std::string& error) {
    const auto inicio = std::chrono::steady_clock::now();
    TIBDatabase db;
    Connect(db, &pool);
    db.SetRequestTimeout(60s);
    try {
      db.Open();
      error = One(db);
    } catch (const EIBError& e) {
      error = e.what();
    }
    return std::chrono::steady_clock::now() - inicio;
  };

  // An empty pool: the first attach waits out the connect time-out and marks the server.
  relay_.SetMode(TTcpRelay::Mode::Stall);
  std::string error;
  EXPECT_LT(Bounded([&] { return llamada(error); }), kCota);
  EXPECT_NE(error, "1");
  EXPECT_TRUE(pool.NoResponde(Server()));
  relay_.SetMode(TTcpRelay::Mode::Pass);
  EXPECT_LT(llamada(error), kCota);
  EXPECT_EQ(error, "1");
  EXPECT_FALSE(pool.NoResponde(Server()));

  // Idle attachments leased during a stall: six callers, one call after another.
  {
    TIBDatabase a, b, c, d;
    for (TIBDatabase* db : {&a, &b, &c, &d}) {
      Connect(*db, &pool);
      db->Open();
    }
  }
  ASSERT_EQ(pool.Libres(), 4u);
  relay_.SetMode(TTcpRelay::Mode::Stall);
  std::vector<std::future<std::vector<std::pair<std::chrono::steady_clock::duration, std::string>>>> llamantes;
  for (int i = 0; i < 6; ++i)
    llamantes.push_back(std::async(std::launch::async, [&] {
      std::vector<std::pair<std::chrono::steady_clock::duration, std::string>> hechas;
      for (const auto fin = std::chrono::steady_clock::now() + 6s; std::chrono::steady_clock::now() < fin;) {
        std::string texto;
        const auto tardo = llamada(texto);
        hechas.emplace_back(tardo, texto);
        std::this_thread::sleep_for(20ms);
      }
      return hechas;
    }));
  int alInstante = 0, total = 0;
  for (auto& llamante : llamantes)
    for (const auto& [tardo, texto] : Bounded([&] { return llamante.get(); })) {
      ++total;
      EXPECT_LT(tardo, kCota) << texto;
      EXPECT_NE(texto, "1");
      alInstante += texto == kTextoServidorNoResponde;
    }
  EXPECT_GT(alInstante, total / 2);  // all but the ones that found the stall and the probes
  EXPECT_TRUE(pool.NoResponde(Server()));

  relay_.SetMode(TTcpRelay::Mode::Pass);
  std::string despues;
  llamada(despues);
  EXPECT_EQ(despues, "1");
  EXPECT_FALSE(pool.NoResponde(Server()));
}

}  // namespace
