// The server's front end against clients that are slow, many, greedy or
// malformed, on a real loopback server. Deadlines follow a manual clock, so the
// tests move time on instead of waiting for it.
#include <condition_variable>
#include <future>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/remote/body_buffer.h"
#include "platform/remote/remote_server.h"
#include "remote_test_support.h"
#include "tests/support/manual_clock.h"

namespace {

using namespace std::chrono_literals;

const std::string kPath = "/datasnap/rest/TServerMethods/";
// A liveness bound for what must happen at once: not a speed figure.
constexpr auto kSoon = 10s;

std::string Get(const std::string& target, const std::string& extra = "") {
  return "GET " + target + " HTTP/1.1\r\nHost: x\r\n" + extra + "\r\n";
}

std::string Post(const std::string& target, const std::string& body, const std::string& extra = "") {
  return "POST " + target + " HTTP/1.1\r\nHost: x\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" + extra +
         "\r\n" + body;
}

// Counts the server's notices that contain a text and holds the event loop
// inside the ones at the given counts until the test lets it go on (or the
// liveness bound passes): what a busy loop has not seen yet is then known.
class NoticeGate {
 public:
  NoticeGate(std::string text, std::set<int> stops) : state_(std::make_shared<State>()) {
    state_->text = std::move(text);
    state_->stops = std::move(stops);
  }
  RemoteLog Log() const {
    return [state = state_](RemoteLogKind, const std::string& line) {
      if (line.find(state->text) == std::string::npos) return;
      std::unique_lock lock(state->mutex);
      const int count = ++state->count;
      state->changed.notify_all();
      if (state->stops.count(count))
        state->changed.wait_for(lock, kSoon, [&] { return state->opened.count(count) > 0; });
    };
  }
  bool Reached(int count) const {
    std::unique_lock lock(state_->mutex);
    return state_->changed.wait_for(lock, kSoon, [&] { return state_->count >= count; });
  }
  int Count() const {
    std::lock_guard lock(state_->mutex);
    return state_->count;
  }
  void Open(int stop) {
    {
      std::lock_guard lock(state_->mutex);
      state_->opened.insert(stop);
    }
    state_->changed.notify_all();
  }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable changed;
    std::string text;
    std::set<int> stops, opened;
    int count = 0;
  };
  std::shared_ptr<State> state_;
};

class FrontEndTest : public ::testing::Test {
 protected:
  void StartServer(RemoteServerSettings settings) {
    settings.clock = &clock_;
    server_ = std::make_unique<RemoteServer>(MakeTestMethods(probe_), std::move(settings));
    server_->Start();
  }
  // One event loop: what one connection sent is read before the loop serves a
  // call that came after it (see Sync).
  RemoteServerSettings Settings() {
    RemoteServerSettings settings = LoopbackSettings(probe_);
    settings.io_threads = 1;
    return settings;
  }
  std::uint16_t Port() const { return server_->Port(); }

  // A call on a new connection that the answer closes, with a liveness bound.
  std::string Call(std::string request, const std::string& source = "127.0.0.1") {
    request.insert(request.find("\r\n") + 2, "Connection: close\r\n");
    RawClient client(Port(), source);
    client.Send(request);
    EXPECT_TRUE(client.ClosedWithin(kSoon));
    return client.Received();
  }
  // Returns once the loop read what was sent to it before.
  void Sync() { ASSERT_NE(Call(Get(kPath + "Conectado/")).find("200 OK"), std::string::npos); }
  // Waits for the server's connection count to come down to `count`.
  bool OpenConnectionsReach(std::size_t count) {
    const auto end = std::chrono::steady_clock::now() + kSoon;
    while (server_->OpenConnections() != count)
      if (std::chrono::steady_clock::now() > end) return false;
      else std::this_thread::yield();
    return true;
  }
  // Waits for the request memory to come down to nothing and the body chunks'
  // pages to go back: pages given back wait to be returned together, at the
  // latest before an idle loop sleeps.
  bool BodyMemoryGivenBack() {
    const auto end = std::chrono::steady_clock::now() + kSoon;
    while (server_->RequestMemoryInUse() != 0 || BodyChunks::Shared().InUse() != 0 ||
           BodyChunks::Shared().Resident() != BodyChunks::Shared().Warm() * 4096)
      if (std::chrono::steady_clock::now() > end) return false;
      else std::this_thread::yield();
    return true;
  }

  TManualClock clock_;
  std::shared_ptr<TestProbe> probe_ = std::make_shared<TestProbe>();
  std::unique_ptr<RemoteServer> server_;
};

TEST_F(FrontEndTest, SlowClientsHoldNoWorkerAndGoAtTheirDeadline) {
  ASSERT_TRUE(EnoughDescriptors(2600)) << "the test needs 2,600 open files";
  RemoteServerSettings settings = Settings();
  settings.max_threads = 2;
  StartServer(settings);
  // 1,000 connections from ten addresses: half send nothing, half a byte now and then.
  std::vector<std::unique_ptr<RawClient>> slow;
  for (int i = 0; i < 1000; ++i) {
    slow.push_back(std::make_unique<RawClient>(Port(), "127.0.0." + std::to_string(2 + i % 10)));
    if (i % 2) slow.back()->Send("G");
  }
  for (int i = 1; i < 1000; i += 2) slow[i]->Send("E");
  // A normal client goes through a worker meanwhile, again and again.
  for (int call = 0; call < 5; ++call)
    EXPECT_NE(Call(Get(kPath + "Echo/ok/")).find(R"({"result":["","ok"]})"), std::string::npos) << call;
  ASSERT_TRUE(OpenConnectionsReach(1000));

  // The head's deadline passes: every one of them is closed, without an answer.
  clock_.Advance(10s);
  for (auto& client : slow) {
    ASSERT_TRUE(client->ClosedWithin(kSoon));
    EXPECT_EQ(client->Received(), "");
  }
  EXPECT_TRUE(OpenConnectionsReach(0));
  EXPECT_NE(Call(Get(kPath + "Echo/ok/")).find("200 OK"), std::string::npos);
}

TEST_F(FrontEndTest, ANewClientIsServedWhileHundredsOfConnectionsAreClosedAtOnce) {
  ASSERT_TRUE(EnoughDescriptors(800)) << "the test needs 800 open files";
  // The loop is held at the first connection it closes until the new client
  // has connected and sent its call, and at the 100th until the client has
  // its answer.
  NoticeGate closing(" closed: ", {1, 100});
  RemoteServerSettings settings = Settings();
  settings.log = closing.Log();
  StartServer(settings);
  std::vector<std::unique_ptr<RawClient>> heads;
  for (int i = 0; i < 300; ++i) {
    heads.push_back(std::make_unique<RawClient>(Port(), "127.0.0." + std::to_string(2 + i % 10)));
    heads.back()->Send("G");
  }
  ASSERT_TRUE(OpenConnectionsReach(300));

  // Every head's deadline passes at once.
  clock_.Advance(10s);
  ASSERT_TRUE(closing.Reached(1));
  RawClient client(Port());
  client.Send(Get(kPath + "Conectado/", "Connection: close\r\n"));
  closing.Open(1);
  const bool served = client.ReceivedWithin(R"({"result":[true]})", kSoon);
  const int closed_by_then = closing.Count();
  closing.Open(100);
  EXPECT_TRUE(served) << "the new client waited behind the overdue connections' closing";
  EXPECT_LT(closed_by_then, 300);
  // A head whose byte the loop had not read when its deadline passed is read
  // then, not cut (its request may have come whole): the next scan cuts it.
  clock_.Advance(1s);
  for (auto& head : heads) EXPECT_TRUE(head->ClosedWithin(kSoon));
  EXPECT_TRUE(OpenConnectionsReach(0));
}

TEST_F(FrontEndTest, ImmediateCallsAnswerWhileEveryWorkerWaits) {
  RemoteServerSettings settings = Settings();
  settings.max_threads = 1;
  StartServer(settings);
  auto held = std::async(std::launch::async, [&] { return Call(Get(kPath + "Hold/")); });
  probe_->WaitEntered();
  RawClient queued(Port());
  queued.Send(Get(kPath + "Echo/queued/"));
  EXPECT_NE(Call(Get(kPath + "Conectado/")).find(R"({"result":[true]})"), std::string::npos);
  EXPECT_FALSE(queued.ReceivedWithin("200 OK", 0ms));
  probe_->Release();
  EXPECT_TRUE(queued.ReceivedWithin(R"({"result":["","queued"]})", kSoon));
  EXPECT_NE(held.get().find(R"({"result":[true]})"), std::string::npos);
}

TEST_F(FrontEndTest, KeptAliveConnectionsTakeTurnsWithNewOnes) {
  RemoteServerSettings settings = Settings();
  settings.max_threads = 2;
  StartServer(settings);
  std::atomic<bool> stop{false};
  std::vector<std::thread> busy;
  for (int c = 0; c < 50; ++c)
    busy.emplace_back([&, c] {
      RawClient client(Port(), "127.0.1." + std::to_string(1 + c % 4));
      for (int n = 0; !stop; ++n) {
        client.Send(Get(kPath + "Echo/" + std::to_string(n) + "/"));
        if (!client.ReceivedWithin("\"\",\"" + std::to_string(n) + "\"]}", kSoon)) return;
      }
    });
  for (int call = 0; call < 30; ++call)
    EXPECT_NE(Call(Get(kPath + "Echo/new/")).find(R"({"result":["","new"]})"), std::string::npos) << call;
  stop = true;
  for (auto& thread : busy) thread.join();
}

TEST_F(FrontEndTest, ABodyThatTricklesInIsCut) {
  StartServer(Settings());
  RawClient slow(Port());
  slow.Send("POST " + kPath + "%22SaveThingJSON%22/ HTTP/1.1\r\nContent-Length: 100000\r\n\r\n{\"CODE\":\"");
  RawClient steady(Port(), "127.0.0.2");
  steady.Send("POST " + kPath + "%22SaveThingJSON%22/ HTTP/1.1\r\nContent-Length: 10010\r\n\r\n{\"CODE\":\"");
  // Five seconds at 1,000 bytes a second for one, a few bytes for the other.
  steady.Send(std::string(5200, 'x'));
  Sync();
  clock_.Advance(5s);
  EXPECT_TRUE(slow.ClosedWithin(kSoon));
  EXPECT_FALSE(steady.ClosedWithin(0ms));
  steady.Send(std::string(10010 - 9 - 5200 - 2, 'x') + "\"}");
  EXPECT_TRUE(steady.ReceivedWithin(R"({"result":["",true]})", kSoon));
}

TEST_F(FrontEndTest, ABodySentInTimeIsNotCutWhileTheLoopIsBehindWithItsReading) {
  // The loop is held at the notice of a refused request until let go.
  NoticeGate refused(" refused: ", {1});
  RemoteServerSettings settings = Settings();
  settings.log = refused.Log();
  StartServer(settings);
  const std::string head = "POST " + kPath + "%22SaveThingJSON%22/ HTTP/1.1\r\nContent-Length: 10010\r\n\r\n{\"CODE\":\"";
  RawClient steady(Port());
  RawClient stops(Port(), "127.0.0.2");
  RawClient trickle(Port(), "127.0.0.3");
  for (RawClient* client : {&steady, &stops, &trickle}) client->Send(head);
  Sync();
  RawClient bad(Port(), "127.0.0.4");
  bad.Send("POST " + kPath + " HTTP/1.1\r\nContent-Length: x\r\n\r\n");
  ASSERT_TRUE(refused.Reached(1));
  // While the loop is held five seconds pass, in which two clients send at the
  // minimum rate and one a few bytes: none of it read yet when the loop looks.
  steady.Send(std::string(5200, 'x'));
  stops.Send(std::string(5200, 'x'));
  trickle.Send("xx");
  clock_.Advance(5s);
  refused.Open(1);
  EXPECT_TRUE(trickle.ClosedWithin(kSoon));
  steady.Send(std::string(10010 - 9 - 5200 - 2, 'x') + "\"}");
  EXPECT_TRUE(steady.ReceivedWithin(R"({"result":["",true]})", kSoon)) << "cut for bytes the loop had not read yet";
  // What was counted unread is not counted again once read: the next five
  // seconds need bytes of their own.
  clock_.Advance(5s);
  EXPECT_TRUE(stops.ClosedWithin(kSoon));
  EXPECT_EQ(stops.Received(), "");
}

TEST_F(FrontEndTest, ConnectionCapsPerAddressAndOverall) {
  RemoteServerSettings settings = Settings();
  settings.max_connections_per_address = 3;
  settings.max_connections = 10;
  StartServer(settings);
  std::vector<std::unique_ptr<RawClient>> same;
  for (int i = 0; i < 4; ++i) same.push_back(std::make_unique<RawClient>(Port(), "127.0.0.7"));
  EXPECT_TRUE(same[3]->ClosedWithin(kSoon));
  EXPECT_FALSE(same[0]->ClosedWithin(0ms));
  EXPECT_NE(Call(Get(kPath + "Conectado/"), "127.0.0.8").find("200 OK"), std::string::npos);
  same.clear();
  ASSERT_TRUE(OpenConnectionsReach(0));

  // At the cap a new connection takes the place of the longest idle kept-alive
  // one; without idle ones, of the one slowest to send its head.
  std::vector<std::unique_ptr<RawClient>> idle;
  for (int i = 0; i < 10; ++i) {
    idle.push_back(std::make_unique<RawClient>(Port(), "127.0.2." + std::to_string(i + 1)));
    idle.back()->Send(Get(kPath + "Conectado/"));
    ASSERT_TRUE(idle.back()->ReceivedWithin(R"({"result":[true]})", kSoon));
  }
  EXPECT_NE(Call(Get(kPath + "Conectado/"), "127.0.3.1").find("200 OK"), std::string::npos);
  EXPECT_TRUE(idle[0]->ClosedWithin(kSoon));
  EXPECT_FALSE(idle[9]->ClosedWithin(0ms));
  idle.clear();
  ASSERT_TRUE(OpenConnectionsReach(0));
  std::vector<std::unique_ptr<RawClient>> heads;
  for (int i = 0; i < 10; ++i) {
    heads.push_back(std::make_unique<RawClient>(Port(), "127.0.4." + std::to_string(i + 1)));
    heads.back()->Send("GET " + kPath);
    Sync();  // read in this order
  }
  EXPECT_NE(Call(Get(kPath + "Conectado/"), "127.0.3.1").find("200 OK"), std::string::npos);
  EXPECT_TRUE(heads[0]->ClosedWithin(kSoon));
  heads[9]->Send("Conectado/ HTTP/1.1\r\n\r\n");
  EXPECT_TRUE(heads[9]->ReceivedWithin(R"({"result":[true]})", kSoon));
}

std::string BodyHead(int length) {
  return "POST " + kPath + "%22SaveThingJSON%22/ HTTP/1.1\r\nContent-Length: " + std::to_string(length) + "\r\n\r\n";
}

TEST_F(FrontEndTest, RequestMemoryIsChargedAsTheBytesArriveAndGivenBack) {
  RemoteServerSettings settings = Settings();
  settings.request_memory = 4 << 20;
  settings.request_memory_share = 100;
  StartServer(settings);
  // A declared 3 MB body holds only what has arrived of it.
  RawClient first(Port());
  first.Send(BodyHead(3'000'000) + "{\"CODE\":\"" + std::string(2'000'000, 'x'));
  while (server_->RequestMemoryInUse() < 1'900'000) std::this_thread::yield();
  EXPECT_LT(server_->RequestMemoryInUse(), 2'100'000u);
  // What is charged is what its chunks hold once all of it has arrived (less
  // the connection's allowance; its head is a few hundred bytes).
  constexpr std::size_t kArrivedPages = (2'000'009 + 4095) / 4096 * 4096;
  const auto end = std::chrono::steady_clock::now() + kSoon;
  const auto warm = [] { return BodyChunks::Shared().Warm() * 4096; };
  while ((BodyChunks::Shared().Resident() < kArrivedPages + warm() ||
          server_->RequestMemoryInUse() + (16 << 10) < kArrivedPages) &&
         std::chrono::steady_clock::now() < end)
    std::this_thread::yield();
  EXPECT_EQ(BodyChunks::Shared().Resident(), kArrivedPages + warm());
  EXPECT_GE(server_->RequestMemoryInUse() + (16 << 10), kArrivedPages);
  EXPECT_LE(server_->RequestMemoryInUse() + (16 << 10), kArrivedPages + 4096);
  // A body that could not fit beside it now is refused at once, before any of it.
  RawClient second(Port(), "127.0.0.2");
  second.Send(BodyHead(2'500'000));
  ASSERT_TRUE(second.ReceivedWithin(R"("})", kSoon));
  EXPECT_NE(second.Received().find("HTTP/1.1 503 Service Unavailable"), std::string::npos);
  EXPECT_NE(second.Received().find(R"({"error":"The server is busy; try again later"})"), std::string::npos);
  EXPECT_NE(second.Received().find("Pragma: dssession="), std::string::npos);
  // Small requests go on meanwhile.
  EXPECT_NE(Call(Post(kPath + "%22SaveThingJSON%22/", R"({"CODE":"small"})"), "127.0.0.3").find(
                R"({"result":["",true]})"),
            std::string::npos);
  // The large one's parsed form beside its text can never fit: its call says
  // so, and all it held is given back.
  first.Send(std::string(3'000'000 - 9 - 2'000'000 - 2, 'x') + "\"}");
  EXPECT_TRUE(first.ReceivedWithin("needs more memory than the server gives a request", kSoon)) << first.Received();
  EXPECT_TRUE(BodyMemoryGivenBack()) << server_->RequestMemoryInUse() << " B charged, "
                                     << BodyChunks::Shared().Resident() << " B of chunks resident";
}

TEST_F(FrontEndTest, SlowBodiesHoldWhatTheySentAndOneAddressNoMoreThanItsShare) {
  RemoteServerSettings settings = Settings();
  settings.request_memory = 8 << 20;
  settings.request_memory_share = 25;  // 2 MiB an address
  StartServer(settings);
  // Seventeen clients declare 300 KB each (what the request memory could hold
  // now; a body that could not is refused at its head) and send 100 KB.
  std::vector<std::unique_ptr<RawClient>> slow;
  for (int i = 0; i < 17; ++i) {
    slow.push_back(std::make_unique<RawClient>(Port(), "127.0.5." + std::to_string(i + 1)));
    slow.back()->Send(BodyHead(300'000) + "{\"CODE\":\"" + std::string(100'000, 'x'));
  }
  // One sends below the minimum: its cut shows that the loop's scan has seen
  // the clock moved on (an answer to another call is no such sign: it may come
  // before the scan of the turn that took the call).
  RawClient slower(Port(), "127.0.7.1");
  slower.Send(BodyHead(10'000) + "{");
  Sync();
  const std::size_t held = server_->RequestMemoryInUse();
  EXPECT_GT(held, 17u * (100'000 - (16 << 10)));
  EXPECT_LT(held, 17u * 100'000);
  for (auto& client : slow) EXPECT_FALSE(client->ClosedWithin(0ms)) << client->Received();
  // A record with a picture of 200 KB gets through beside them.
  const std::string record = R"({"CODE":"1","FOTO":")" + std::string(200'000, 'Q') + R"("})";
  EXPECT_NE(Call(Post(kPath + "%22SaveThingJSON%22/", record)).find(R"({"result":["",true]})"), std::string::npos);
  // One address sending large bodies on three connections is refused past its share.
  std::vector<std::unique_ptr<RawClient>> greedy;
  for (int i = 0; i < 3; ++i) {
    greedy.push_back(std::make_unique<RawClient>(Port(), "127.0.6.1"));
    greedy.back()->Send(BodyHead(1'000'000) + "{\"CODE\":\"" + std::string(900'000, 'x'));
    Sync();
  }
  EXPECT_FALSE(greedy[1]->ClosedWithin(0ms));
  EXPECT_TRUE(greedy[2]->ReceivedWithin("HTTP/1.1 503", kSoon));
  // Five seconds on, the slow ones sent enough; five more without a byte and
  // they are cut, giving back what they held.
  clock_.Advance(5s);
  ASSERT_TRUE(slower.ClosedWithin(kSoon));
  EXPECT_FALSE(slow[0]->ClosedWithin(0ms)) << slow[0]->Received();
  clock_.Advance(5s);
  for (auto& client : slow) EXPECT_TRUE(client->ClosedWithin(kSoon));
  greedy.clear();
  ASSERT_TRUE(OpenConnectionsReach(0));
  // Cut, refused or closed, their chunks went back with their pages.
  EXPECT_TRUE(BodyMemoryGivenBack()) << server_->RequestMemoryInUse() << " B charged, "
                                     << BodyChunks::Shared().Resident() << " B of chunks resident";
}

TEST_F(FrontEndTest, HostileBodiesGetTheirErrorAndTheServerGoesOn) {
  StartServer(Settings());
  const struct {
    std::string request;
    std::string answer;
  } cases[] = {
      {Post(kPath + "%22Conectado%22/", std::string(23000, '[')),
       R"({"error":"The request body is nested more than 64 levels deep"})"},
      {Post(kPath + "%22SaveThingJSON%22/", R"({"_parameters":[)" + std::string(52000, '[')),
       R"({"error":"The request body is nested more than 64 levels deep"})"},
      {Get(kPath + "SaveThingJSON/" + std::string(100000, '[') + "/"), "is not a valid JSON object"},
      {Post(kPath + "%22SaveThingJSON%22/", [] {
         std::string ones = "[1";
         for (int i = 0; i < 1000000; ++i) ones += ",1";
         return ones + "]";
       }()),
       "is not a valid JSON object"},
  };
  for (const auto& c : cases) {
    const std::string answer = Call(c.request);
    EXPECT_NE(answer.find("HTTP/1.1 500"), std::string::npos) << answer.substr(0, 300);
    EXPECT_NE(answer.find(c.answer), std::string::npos) << answer.substr(0, 300);
    EXPECT_NE(answer.find("Pragma: dssession="), std::string::npos);
  }
  EXPECT_NE(Call(Get(kPath + "Conectado/")).find(R"({"result":[true]})"), std::string::npos);
}

TEST_F(FrontEndTest, FramingThatReadsTwoWaysIsRefused) {
  StartServer(Settings());
  const struct {
    std::string extra;
    int status;
    const char* error;
  } cases[] = {
      {"Content-Length: 2\r\nContent-Length: 3\r\n", 400, "Conflicting Content-Length values"},
      {"Content-Length: 2, 3\r\n", 400, "Conflicting Content-Length values"},
      {"Content-Length: 2\r\nTransfer-Encoding: chunked\r\n", 400, "Content-Length and Transfer-Encoding together"},
      {"Transfer-Encoding: gzip, chunked\r\n", 400, "Unsupported Transfer-Encoding"},
      {"Content-Length: -2\r\n", 400, "Invalid Content-Length"},
      {"Content-Length: 2\r\nContent-Length: 2\r\n", 200, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.extra);
    const std::string answer = Call("POST " + kPath + "%22SaveThingJSON%22/ HTTP/1.1\r\n" + c.extra + "\r\n{}");
    EXPECT_EQ(answer.rfind("HTTP/1.1 " + std::to_string(c.status), 0), 0u) << answer;
    if (c.error) {
      EXPECT_NE(answer.find(std::string("{\"error\":\"") + c.error + "\"}"), std::string::npos) << answer;
      EXPECT_NE(answer.find("Connection: close"), std::string::npos);
    }
  }
}

TEST_F(FrontEndTest, ANulInAClientsTextIsEscapedInTheError) {
  StartServer(Settings());
  const std::string answer = Call(Get(kPath + "Describe/x/1%002/"));
  EXPECT_NE(answer.find(R"({"error":"'1\\u00002' is not a valid integer value"})"), std::string::npos) << answer;
}

TEST_F(FrontEndTest, PipelinedRequestsAreAnsweredInOrder) {
  StartServer(Settings());
  RawClient client(Port());
  std::string requests;
  for (int i = 0; i < 100; ++i) requests += Get(kPath + (i % 2 ? "Conectado/" : "Echo/" + std::to_string(i) + "/"));
  requests += Get(kPath + "Echo/last/", "Connection: close\r\n");
  client.Send(requests);
  ASSERT_TRUE(client.ClosedWithin(kSoon));
  std::size_t at = 0;
  for (int i = 0; i < 100; ++i) {
    const std::string expected = i % 2 ? R"({"result":[true]})" : R"({"result":["",")" + std::to_string(i) + "\"]}";
    at = client.Received().find(expected, at);
    ASSERT_NE(at, std::string::npos) << i;
  }
  EXPECT_NE(client.Received().find(R"({"result":["","last"]})", at), std::string::npos);
}

// An answer the socket does not take at once (its client reads late) is sent
// whole, the rest after what the worker wrote, before the connection's next
// request is answered.
TEST_F(FrontEndTest, AnAnswerLargerThanTheSocketTakesArrivesWholeBeforeTheNext) {
  StartServer(Settings());
  RawClient client(Port());
  constexpr std::size_t kLength = 16 << 20;
  client.Send(Get(kPath + "BigText/" + std::to_string(kLength) + "/") +
              Get(kPath + "Echo/after/", "Connection: close\r\n"));
  std::this_thread::sleep_for(200ms);  // the socket fills before the client reads
  ASSERT_TRUE(client.ClosedWithin(kSoon));
  const std::string& received = client.Received();
  const std::string body = R"({"result":[")" + std::string(kLength, 'x') + R"("]})";
  const std::size_t start = received.find("\r\n\r\n");
  ASSERT_NE(start, std::string::npos);
  EXPECT_NE(received.find("Content-Length: " + std::to_string(body.size()) + "\r\n"), std::string::npos);
  ASSERT_EQ(received.compare(start + 4, body.size(), body), 0);
  const std::string next = received.substr(start + 4 + body.size());
  EXPECT_EQ(next.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << next.substr(0, 200);
  EXPECT_NE(next.find(R"({"result":["","after"]})"), std::string::npos);
}

// An answer its worker sent whole does not wake the loop (the manual clock
// stops its scans): a kept-alive connection's next request still wakes it, and
// its idle time counts from the answer; a closing one ends for its client and
// leaves the caps at once, counted once.
TEST_F(FrontEndTest, AConnectionAnsweredByItsWorkerIdlesFromTheAnswerOrEndsAtOnce) {
  RemoteServerSettings settings = Settings();
  settings.keep_alive_timeout = 10s;
  settings.max_connections_per_address = 1;
  StartServer(settings);
  for (int call = 0; call < 3; ++call) {
    RawClient once(Port(), "127.0.8.2");
    once.Send(Get(kPath + "Echo/once/", "Connection: close\r\n"));
    ASSERT_TRUE(once.ClosedWithin(kSoon)) << call;
    EXPECT_NE(once.Received().find(R"({"result":["","once"]})"), std::string::npos) << call;
    EXPECT_TRUE(OpenConnectionsReach(0)) << call;
  }
  RawClient kept(Port(), "127.0.8.1");
  kept.Send(Get(kPath + "Echo/1/"));
  ASSERT_TRUE(kept.ReceivedWithin(R"({"result":["","1"]})", kSoon));
  kept.Send(Get(kPath + "HoldAfterAnswer/"));
  ASSERT_TRUE(kept.ReceivedWithin(R"({"result":[true]})", kSoon));
  // The client has the answer before its worker tells the loop of it; the work
  // after the answer runs once it has: the clock moves on only then.
  probe_->WaitEntered();
  probe_->Release();
  // The loop's first wake-up since the last answer.
  clock_.Advance(9s);
  Sync();
  EXPECT_TRUE(OpenConnectionsReach(1));
  EXPECT_FALSE(kept.ClosedWithin(0ms));
  clock_.Advance(2s);
  EXPECT_TRUE(kept.ClosedWithin(kSoon));
  EXPECT_TRUE(OpenConnectionsReach(0));
}

TEST_F(FrontEndTest, AFloodOfSessionLessCallsLeavesAnotherClientsNewSession) {
  RemoteServerSettings settings = Settings();
  settings.max_sessions = 50;
  StartServer(settings);
  const Reply first = SendTo(Port(), "GET", kPath + "Conectado/");
  for (int call = 0; call < 300; ++call) ASSERT_NE(Call(Get(kPath + "Conectado/"), "127.0.7.1").find("200 OK"), std::string::npos);
  EXPECT_EQ(server_->Sessions().Count(), 50u);
  const Reply again = SendTo(Port(), "GET", kPath + "Conectado/", {}, {{"Pragma", "dssession=" + first.SessionId()}});
  EXPECT_EQ(again.status, 200);
  EXPECT_EQ(again.SessionId(), first.SessionId());
}

TEST_F(FrontEndTest, SessionsExpireAndAreSweptByTheClock) {
  RemoteServerSettings settings = Settings();
  settings.session_idle_ms = 300;
  settings.session_sweep = 50ms;
  settings.on_session_end = [this](RemoteSession& session) { probe_->Log("ended " + session.Id()); };
  StartServer(settings);
  const Reply first = SendTo(Port(), "GET", kPath + "Conectado/");
  const Reply other = SendTo(Port(), "GET", kPath + "Conectado/");
  EXPECT_TRUE(IsSessionPragma(first.Header("pragma"), "300"));
  clock_.Advance(299ms);
  EXPECT_EQ(SendTo(Port(), "GET", kPath + "Conectado/", {}, {{"Pragma", "dssession=" + first.SessionId()}}).status, 200);
  clock_.Advance(300ms);
  const Reply late = SendTo(Port(), "GET", kPath + "Conectado/", {}, {{"Pragma", "dssession=" + first.SessionId()}});
  EXPECT_EQ(late.status, 403);
  EXPECT_FALSE(late.Has("pragma"));
  // The sweep ends the other one, which nobody used again. The sweeper waits on
  // this clock, and may have set its next round just after the last step: keep
  // the clock moving until it has run (its end is told once the session is out
  // of the store).
  const auto swept = [&] {
    for (const std::string& line : probe_->Logged())
      if (line == "ended " + other.SessionId()) return true;
    return false;
  };
  const auto end = std::chrono::steady_clock::now() + kSoon;
  while ((server_->Sessions().Count() > 0 || !swept()) && std::chrono::steady_clock::now() < end) {
    clock_.Advance(50ms);
    std::this_thread::sleep_for(1ms);
  }
  EXPECT_EQ(server_->Sessions().Count(), 0u);
  EXPECT_TRUE(swept());
}

}  // namespace
