// Time-outs of the database layer against a server that stalls: a TCP relay in
// front of the test server plays one that accepts and never answers.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>

#include "tests/platform/db/db_test_fixture.h"
#include "tests/support/tcp_relay.h"

namespace {

using namespace std::chrono_literals;

// A liveness bound, far above the time-outs under test: not a speed figure.
constexpr auto kLiveness = 30s;
constexpr std::int64_t kCancelled = 335544794;  // isc_cancelled: operation was cancelled

class TimeoutTest : public DbTest {
 protected:
  void Connect(TIBDatabase& db) {
    const TFirebirdTestEnv& env = TFirebirdTestEnv::Get();
    db.SetDatabaseName("127.0.0.1/" + std::to_string(relay_.Port()) + ":" + Scratch().Path());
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
  TIBTransaction tr(&db);
  TIBQuery slow(&db, &tr);
  // Billions of rows to count on the server: far longer than the bound.
  slow.SetSQL("SELECT COUNT(*) FROM RDB$TYPES A, RDB$TYPES B, RDB$TYPES C, RDB$TYPES D");
  const bool cancelled = Bounded([&] {
    try {
      slow.Open();
      return false;
    } catch (const EIBError& e) {
      return e.HasGdsCode(kCancelled);
    }
  });
  EXPECT_TRUE(cancelled);
  if (tr.InTransaction()) tr.Rollback();
  EXPECT_EQ(One(db), "1");
}

}  // namespace
