#include "platform/remote/session_store.h"

#include <algorithm>
#include <regex>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/manual_clock.h"

namespace {

using namespace std::chrono_literals;

class FakeClockSessions : public ::testing::Test {
 protected:
  TManualClock clock_;
  std::vector<std::string> ended_;
  SessionStore store_{1000, clock_, [this](RemoteSession& session) { ended_.push_back(session.Id()); }};
};

TEST_F(FakeClockSessions, UseRenewsTheIdleTime) {
  const auto session = store_.Create();
  for (int i = 0; i < 5; ++i) {
    clock_.Advance(900ms);
    ASSERT_EQ(store_.Use(session->Id()), session) << "use " << i;
  }
  clock_.Advance(1000ms);
  EXPECT_EQ(store_.Use(session->Id()), nullptr);
  EXPECT_EQ(ended_, std::vector<std::string>{session->Id()});
  EXPECT_EQ(store_.Count(), 0u);
}

TEST_F(FakeClockSessions, SweepRemovesOnlyExpiredSessionsAndCallsTheHook) {
  const auto old_session = store_.Create();
  clock_.Advance(600ms);
  const auto young = store_.Create();
  clock_.Advance(500ms);
  EXPECT_EQ(store_.Sweep(), 1u);
  EXPECT_EQ(ended_, std::vector<std::string>{old_session->Id()});
  EXPECT_EQ(store_.Use(young->Id()), young);
  EXPECT_EQ(store_.Use(old_session->Id()), nullptr);
  EXPECT_EQ(ended_.size(), 1u);
}

TEST_F(FakeClockSessions, UnknownIdsAreNotSessions) {
  store_.Create();
  EXPECT_EQ(store_.Use("111111.222222.333333"), nullptr);
  EXPECT_EQ(store_.Use(""), nullptr);
}

class CappedSessions : public ::testing::Test {
 protected:
  TManualClock clock_;
  std::vector<std::string> ended_;
  SessionStore store_{1000, clock_, [this](RemoteSession& session) { ended_.push_back(session.Id()); }, 3, 2};
};

TEST_F(CappedSessions, SessionsWithoutKeysGoFirstOldestUseFirst) {
  const auto a = store_.Create();
  const auto b = store_.Create();
  const auto c = store_.Create();
  a->Set("FIELD_LOGIN", "ana");  // a login
  store_.Use(b->Id());           // b used after c
  const auto d = store_.Create();
  EXPECT_EQ(ended_, std::vector<std::string>{c->Id()});
  EXPECT_EQ(store_.Count(), 3u);
  EXPECT_EQ(store_.Use(c->Id()), nullptr);
  store_.Create();
  EXPECT_EQ(ended_.back(), b->Id());
  EXPECT_EQ(store_.Use(a->Id()), a);
}

TEST_F(CappedSessions, WhenAllHoldKeysTheLeastRecentlyUsedGoes) {
  const auto a = store_.Create();
  const auto b = store_.Create();
  const auto c = store_.Create();
  for (const auto& s : {a, b, c}) s->Set("FIELD_LOGIN", "x");
  store_.Use(a->Id());
  const auto d = store_.Create();
  EXPECT_EQ(ended_, std::vector<std::string>{b->Id()});
  // A key store emptied again makes its session the first to go.
  d->Set("FIELD_LOGIN", "y");
  a->Remove("FIELD_LOGIN");
  store_.Create();
  EXPECT_EQ(ended_.back(), a->Id());
  EXPECT_EQ(store_.Use(c->Id()), c);
}

TEST_F(CappedSessions, ASessionHeldByACallNeverEndsAtTheCap) {
  // A login in progress: its session is empty until the login writes its keys.
  SessionStore::Held login = store_.CreateHeld();
  const auto b = store_.Create();
  const auto c = store_.Create();
  for (const auto& s : {b, c}) s->Set("FIELD_LOGIN", "x");
  // Session-less calls come and go meanwhile; the login's session stays.
  for (int call = 0; call < 5; ++call) store_.CreateHeld();
  ASSERT_EQ(ended_.size(), 5u);
  EXPECT_EQ(std::count(ended_.begin(), ended_.end(), login->Id()), 0);
  EXPECT_EQ(ended_[0], b->Id());  // the least recently used login, then the calls' own
  EXPECT_EQ(store_.Count(), 3u);
  // Released, it is an empty session like any other and goes first.
  const std::string id = login->Id();
  login = SessionStore::Held();
  store_.Create();
  EXPECT_EQ(ended_.back(), id);
}

TEST_F(CappedSessions, EverySessionHeldLetsTheStoreGrowUntilOneIsFree) {
  std::vector<SessionStore::Held> calls;
  for (int i = 0; i < 5; ++i) calls.push_back(store_.CreateHeld());
  EXPECT_TRUE(ended_.empty());
  EXPECT_EQ(store_.Count(), 5u);
  calls.erase(calls.begin());
  store_.Create();
  EXPECT_EQ(ended_.size(), 1u);
}

TEST_F(CappedSessions, OneAccountKeepsItsMostRecentlyUsedSessions) {
  // Up to two sessions an account here; the third login ends the one used
  // longest ago, whatever else the store holds.
  const auto a = store_.Create();
  const auto b = store_.Create();
  a->BindAccount("1/ANA");
  b->BindAccount("1/ANA");
  store_.Use(a->Id());
  SessionStore::Held c = store_.CreateHeld();
  c->BindAccount("1/ANA");
  EXPECT_EQ(ended_, std::vector<std::string>{b->Id()});
  c->BindAccount("1/ANA");  // again: nothing more ends
  const auto other = store_.Create();
  other->BindAccount("2/ANA");  // another company's account is another account
  EXPECT_EQ(ended_.size(), 1u);
  EXPECT_EQ(store_.Use(a->Id()), a);
  EXPECT_EQ(store_.Use(c->Id()), c.Session());
  EXPECT_EQ(store_.Use(other->Id()), other);
}

TEST(SessionStore, AFloodOfSessionLessCallsEndsItsOwnSessionsNotAClientsNewOne) {
  std::vector<std::string> ended;
  SessionStore store(3'600'000, SystemClock(), [&](RemoteSession& session) { ended.push_back(session.Id()); }, 100);
  std::vector<std::shared_ptr<RemoteSession>> logins;
  for (int i = 0; i < 100; ++i) {
    logins.push_back(store.Create("10.0.0." + std::to_string(i)));
    logins.back()->Set("FIELD_LOGIN", "x");
  }
  // The store is full of logins; a flood comes from two addresses, and a client
  // takes a session to log in with in the middle of it.
  std::shared_ptr<RemoteSession> client;
  for (int call = 0; call < 2'000; ++call) {
    store.Create(call % 2 ? "192.0.2.1" : "192.0.2.2");
    if (call == 1'000) client = store.Create("198.51.100.7");
  }
  EXPECT_EQ(store.Use(client->Id()), client);
  // The flood made room for itself among the least recently used logins, no more
  // than a tenth of the store.
  int logins_kept = 0;
  for (const auto& login : logins) logins_kept += store.Use(login->Id()) ? 1 : 0;
  EXPECT_EQ(logins_kept, 90);
  EXPECT_EQ(store.Count(), 100u);
}

TEST(SessionStore, ManySessionLessCallsLeaveTheStoreAtItsCapAndKeepTheLogins) {
  std::vector<std::string> ended;
  SessionStore store(3'600'000, SystemClock(), [&](RemoteSession& session) { ended.push_back(session.Id()); },
                     1000);
  const auto logged_in = store.Create();
  logged_in->Set("FIELD_LOGIN", "ana");
  for (int call = 0; call < 20'000; ++call) {
    store.Create();
    if (call % 2'000 == 0) {
      ASSERT_EQ(store.Use(logged_in->Id()), logged_in) << call;
    }
  }
  EXPECT_EQ(store.Count(), 1000u);
  EXPECT_EQ(ended.size(), 20'000u + 1 - 1000);
  EXPECT_EQ(store.Use(logged_in->Id()), logged_in);
}

TEST(SessionStore, IdleTimeZeroNeverExpires) {
  TManualClock clock;
  SessionStore store(0, clock);
  const auto session = store.Create();
  clock.Advance(std::chrono::hours(24 * 365));
  EXPECT_EQ(store.Sweep(), 0u);
  EXPECT_EQ(store.Use(session->Id()), session);
}

TEST(NewSessionId, DigitAndDotShapeWithoutRepeats) {
  const std::regex shape(R"(\d{9}\.\d{9}\.\d{9}\.\d{9})");
  std::set<std::string> seen;
  for (int i = 0; i < 1000; ++i) {
    const std::string id = NewSessionId();
    ASSERT_TRUE(std::regex_match(id, shape)) << id;
    ASSERT_TRUE(seen.insert(id).second) << id;
  }
  // Threads drawing at once (each holds draws of its own) give no id twice.
  std::vector<std::vector<std::string>> drawn(4);
  std::vector<std::thread> threads;
  for (auto& ids : drawn)
    threads.emplace_back([&ids] {
      for (int i = 0; i < 500; ++i) ids.push_back(NewSessionId());
    });
  for (std::thread& thread : threads) thread.join();
  for (const auto& ids : drawn)
    for (const std::string& id : ids) ASSERT_TRUE(seen.insert(id).second) << id;
}

TEST(RemoteSession, KeyStore) {
  RemoteSession session("1");
  EXPECT_FALSE(session.Has("login"));
  EXPECT_EQ(session.Get("login"), std::nullopt);
  session.Set("login", "ANA");
  session.Set("login", "LUIS");
  EXPECT_EQ(session.Get("login"), "LUIS");
  session.Set("empty", "");
  EXPECT_TRUE(session.Has("empty"));
  session.Remove("login");
  EXPECT_FALSE(session.Has("login"));
}

TEST(RemoteSession, KeyStoreIsSafeForConcurrentCalls) {
  RemoteSession session("1");
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 2000; ++i) {
        const std::string key = "k" + std::to_string(t) + "." + std::to_string(i % 50);
        session.Set(key, std::to_string(i));
        EXPECT_TRUE(session.Has(key));
        session.Get(key);
        if (i % 3 == 0) session.Remove(key);
      }
    });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(session.Get("k0.49"), "1999");
}

}  // namespace
