// A real server on a loopback port, driven over HTTP as the mobile clients do.
#include "platform/remote/remote_server.h"

#include <chrono>
#include <cstdlib>
#include <future>
#include <thread>

#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/Net/NetException.h>
#include <Poco/Net/StreamSocket.h>
#include <Poco/StreamCopier.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/os/process_memory.h"
#include "platform/remote/after_answer.h"
#include "remote_test_support.h"

namespace {

using Json = nlohmann::ordered_json;
using namespace std::chrono_literals;

// Tests append the method name and then one URL segment for each input.
const std::string kPath = "/datasnap/rest/TServerMethods/";

class RemoteServerTest : public ::testing::Test {
 protected:
  void SetUp() override { StartServer(LoopbackSettings(probe_)); }

  // Kept apart from SetUp so that a derived fixture can start the server with other settings. The
  // probe goes both to the methods and to the settings, so a test sees calls and log lines in one
  // place.
  void StartServer(RemoteServerSettings settings) {
    server_ = std::make_unique<RemoteServer>(MakeTestMethods(probe_), std::move(settings));
    server_->Start();
  }

  Reply Call(const std::string& verb, const std::string& target, const std::string& body = {},
             std::map<std::string, std::string> headers = {}) {
    // The port is read on each call, so calls still reach the server after it was stopped and
    // started again.
    return SendTo(server_->Port(), verb, target, body, headers);
  }

  // A session as a client holds it after its first call.
  std::string NewSession() {
    const Reply reply = Call("GET", kPath + "Conectado/", {}, {{"Authorization", "Basic Og=="}});
    EXPECT_EQ(reply.status, 200);
    return reply.SessionId();
  }

  std::map<std::string, std::string> WithSession(const std::string& id) { return {{"Pragma", "dssession=" + id}}; }

  bool Logged(const std::string& part) const {
    // Searches all lines logged so far for a part of one, so the order and the rest of the line do
    // not matter.
    for (const std::string& line : probe_->Logged())
      if (line.find(part) != std::string::npos) return true;
    return false;
  }

  // Members are destroyed in reverse order, so the server goes before the fixture gives up the
  // probe its methods use.
  std::shared_ptr<TestProbe> probe_ = std::make_shared<TestProbe>();
  std::unique_ptr<RemoteServer> server_;
};

struct WireCase {
  const char* verb;
  std::string target;
  std::string body;
  int status;
  // An empty answer means the body is not compared, not that it must be empty.
  std::string answer;
  std::string recorded = {};  // what the method saw, when it records it
};

// Every row runs on a live session, as the clients call after their login.
TEST_F(RemoteServerTest, WireProtocolRows) {
  // Output parameters come before the function result in the result array, which is why many
  // answers start with an empty text. The verb adds a prefix to an unquoted method name: POST
  // Thing looks for updateThing and DELETE Thing for cancelThing, as the errors show. A name in
  // %22 quotes is taken as written, so POST can reach SaveThingJSON. Absent trailing inputs take
  // empty values, but one input too many is an error, whether it comes from the URL or the body.
  const WireCase cases[] = {
      // Probe, class and method in any case, quoted name with GET.
      {"GET", kPath + "Conectado/", "", 200, R"({"result":[true]})"},
      {"GET", "/datasnap/rest/tservermethods/CONECTADO/", "", 200, R"({"result":[true]})"},
      {"GET", kPath + "Conectado", "", 200, R"({"result":[true]})"},
      {"GET", kPath + "%22Conectado%22/", "", 200, R"({"result":[true]})"},
      // Output text and JSON array; non-ASCII in and out.
      {"GET", kPath + "GetThingsJSON/caf%C3%A9%20bar/", "", 200,
       R"({"result":["",[{"CODE":"A1","NAME":"Caf\u00E9"},{"CODE":"A2","NAME":"Ni\u00F1o"}]]})",
       "GetThingsJSON(caf\u00e9 bar)"},
      {"GET", kPath + "GetThingsJSON/closed/", "", 200, R"({"result":["Database not open",[]]})"},
      {"GET", kPath + "GetThingsJSON/", "", 200, "", "GetThingsJSON()"},
      {"GET", kPath + "Echo//", "", 200, R"({"result":["",""]})", "Echo()"},
      {"GET", kPath + "Echo/caf%C3%A9/", "", 200, R"({"result":["","caf\u00E9"]})"},
      {"GET", kPath + "Echo/a%2Fb/", "", 200, R"({"result":["","a\/b"]})"},
      {"GET", kPath + "Echo/a+b%20c/", "", 200, R"({"result":["","a+b c"]})"},
      {"GET", kPath + "Echo/%F0%9F%98%80/", "", 200, R"({"result":["","\uD83D\uDE00"]})"},
      // One JSON object in the body, quoted POST name; the iOS wrapping of it.
      {"POST", kPath + "%22SaveThingJSON%22/", "{\"CODE\":\"A1\",\"NAME\":\"Caf\u00e9\"}", 200,
       R"({"result":["",true]})", "SaveThingJSON({\"CODE\":\"A1\",\"NAME\":\"Caf\u00e9\"})"},
      {"POST", kPath + "%22SaveThingJSON%22/", R"({"_parameters":[{"CODE":"A1"}]})", 200, R"({"result":["",true]})",
       R"(SaveThingJSON({"CODE":"A1"}))"},
      {"PUT", kPath + "%22SaveThingJSON%22/", R"({"NAME":"x"})", 200, R"({"result":["",false]})"},
      {"POST", kPath + "%22SaveThingJSON%22/", "null", 200, R"({"result":["",false]})", "SaveThingJSON(null)"},
      // Text and integer in the URL, JSON array and text in _parameters.
      {"POST", kPath + "%22UpdateLinesJSON%22/A/125/", R"({"_parameters":[[{"ART":"X1","QTY":2}],"urgent"]})", 200,
       R"({"result":["",true]})", R"(UpdateLinesJSON(A|125|[{"ART":"X1","QTY":2}]|urgent))"},
      // A boolean after a JSON input never arrives: false.
      {"POST", kPath + "%22SaveFlagged%22/", R"({"a":1})", 200, R"({"result":["{\"a\":1}|false"]})"},
      // Every kind from the URL, and every kind missing.
      {"GET", kPath + "Describe/t/-12/9007199254740993/true/12,5/2024-05-31%2013%3A45%3A00.000/2024-02-29/24%3A05%3A09/",
       "", 200, R"({"result":["","t|-12|9007199254740993|true|12.5|2024-05-31 13:45:00.000|2024-02-29|00:05:09"]})"},
      {"GET", kPath + "Describe/", "", 200,
       R"({"result":["","|0|0|false|0|1899-12-30 00:00:00.000|1899-12-30|00:00:00"]})"},
      {"GET", kPath + "Describe/x/12x/", "", 500, R"({"error":"'12x' is not a valid integer value"})"},
      {"GET", kPath + "Describe/x/1/1/1/1,5x/", "", 500, R"({"error":"'1,5x' is not a valid floating point value"})"},
      // Verb prefixes.
      {"POST", kPath + "Thing/", "", 200, R"({"result":["updated"]})"},
      {"PUT", kPath + "Thing/", "", 200, R"({"result":["accepted"]})"},
      {"DELETE", kPath + "Thing/", "", 500,
       R"({"error":"TServerMethods.cancelThing method not found in the server method list"})"},
      {"POST", kPath + "Conectado/", "", 500,
       R"({"error":"TServerMethods.updateConectado method not found in the server method list"})"},
      // Routing errors.
      {"GET", kPath + "Nope/", "", 500, R"({"error":"TServerMethods.Nope method not found in the server method list"})"},
      {"GET", "/datasnap/rest/TOther/Conectado/", "", 500,
       R"({"error":"TOther.Conectado method not found in the server method list"})"},
      {"GET", kPath, "", 500, R"({"error":"TServerMethods. method not found in the server method list"})"},
      {"GET", kPath + "GetThingsJSON/a/b/", "", 500,
       R"({"error":"Server method TServerMethods.GetThingsJSON consumed only 1 input parameters out of 2. Either call with more parameters or change method definition."})"},
      {"POST", kPath + "%22GetThingsJSON%22/a/", R"("b")", 500,
       R"({"error":"Server method TServerMethods.GetThingsJSON consumed only 1 input parameters out of 2. Either call with more parameters or change method definition."})"},
      // Exceptions and results.
      {"GET", kPath + "Fail/", "", 500, R"({"error":"Connection to the database was lost"})"},
      {"GET", kPath + "Nothing/", "", 200, R"({"result":[]})", "Nothing()"},
      {"GET", kPath + "NullArray/", "", 200, R"({"result":["",[]]})"},
      {"GET", kPath + "WrongResult/", "", 500,
       R"({"error":"Server method TServerMethods.WrongResult returned string instead of a boolean"})"},
      {"POST", kPath + "%22SaveThingJSON%22/", "{broken", 500, R"({"error":"The request body is not valid JSON"})"},
      {"POST", kPath + "%22SaveThingJSON%22/", "[1]", 500, R"({"error":"'[1]' is not a valid JSON object"})"},
      // Outside the protocol.
      {"PATCH", kPath + "Conectado/", "", 405, R"({"error":"HTTP method PATCH is not allowed"})"},
      {"OPTIONS", kPath + "Conectado/", "", 405, R"({"error":"HTTP method OPTIONS is not allowed"})"},
      {"GET", "/datasnap/json", "", 404, R"({"error":"Not found: \/datasnap\/json"})"},
      {"GET", "/favicon.ico?x=1", "", 404, R"({"error":"Not found: \/favicon.ico"})"},
  };
  // One session serves all the rows, so the errors among them must leave it usable for the rows
  // that follow.
  const std::string session = NewSession();
  for (const WireCase& c : cases) {
    SCOPED_TRACE(std::string(c.verb) + " " + c.target);
    // Clears the record, so a call noted by an earlier row cannot satisfy this one.
    probe_->Record("");
    const Reply reply = Call(c.verb, c.target, c.body, WithSession(session));
    EXPECT_EQ(reply.status, c.status);
    if (!c.answer.empty()) {
      EXPECT_EQ(reply.body, c.answer);
    }
    // Some rows check the inputs as the method saw them, which catches a decoding mistake that the
    // answer alone would not show.
    if (!c.recorded.empty()) {
      EXPECT_EQ(probe_->LastCall(), c.recorded);
    }
    // From here on the checks hold for every row, errors included: a JSON type, a length that
    // matches the body, no chunking or compression, and the session that was sent.
    EXPECT_EQ(reply.Header("content-type"), "application/json");
    EXPECT_EQ(reply.Header("content-length"), std::to_string(reply.body.size()));
    EXPECT_FALSE(reply.Has("transfer-encoding"));
    EXPECT_FALSE(reply.Has("content-encoding"));
    EXPECT_TRUE(IsSessionPragma(reply.Header("pragma"), "3600000")) << reply.Header("pragma");
    EXPECT_EQ(reply.SessionId(), session);
  }
}

// A stream that is a method's only output is the whole body, byte for byte.
TEST_F(RemoteServerTest, AStreamResultIsTheWholeBody) {
  const std::string session = NewSession();
  // The length is given explicitly because the bytes contain a zero, which would otherwise end the
  // string. A method that returns no stream still answers 200, with an empty body of length 0.
  const struct {
    std::string target;
    std::string body;
  } cases[] = {
      {kPath + "Picture/bytes/", std::string("\x89PNG\0\xff{\"result\":1}", 15)},
      {kPath + "Picture/none/", ""},
  };
  for (const auto& c : cases) {
    const Reply reply = Call("GET", c.target, {}, WithSession(session));
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, c.body);
    EXPECT_EQ(reply.Header("content-type"), "application/octet-stream");
    EXPECT_EQ(reply.Header("content-length"), std::to_string(c.body.size()));
    EXPECT_EQ(reply.SessionId(), session);
  }
  // A stream beside outputs would need the byte-array form, which no method has.
  MethodTable table("T");
  // The combination is refused when the method is added to the table, so it cannot first surface
  // during a call.
  EXPECT_THROW(table.Add(RemoteMethod{"S", {{"error", ParamKind::OutText}}, ResultKind::Stream, false,
                                      [](RemoteCall&) { return Json(); }}),
               std::invalid_argument);
}

TEST_F(RemoteServerTest, LogsWhatTheClientsShouldNotDo) {
  const std::string session = NewSession();
  Call("GET", "/datasnap/json", {}, WithSession(session));
  Call("GET", kPath + "Fail/", {}, WithSession(session));
  Call("POST", kPath + "%22SaveFlagged%22/", R"({"a":1})", WithSession(session));
  // A class the server does not offer goes through the same lookup as any other, and the failure
  // is logged with the full name asked for.
  Call("GET", "/datasnap/rest/DSAdmin/GetPlatformName/", {}, WithSession(session));
  EXPECT_TRUE(Logged("notice: Request outside the REST context: GET /datasnap/json"));
  EXPECT_TRUE(Logged("error: Connection to the database was lost"));
  EXPECT_TRUE(Logged("Flag"));
  EXPECT_TRUE(Logged("DSAdmin.GetPlatformName method not found"));
}

TEST_F(RemoteServerTest, SessionsAreCreatedRenewedAndRefused) {
  // No Pragma (or one without dssession): a new session every time.
  const Reply first = Call("GET", kPath + "Conectado/", {}, {{"Authorization", "Basic Og=="}});
  const Reply second = Call("GET", kPath + "Conectado/", {}, {{"Pragma", "no-cache"}});
  EXPECT_TRUE(IsSessionPragma(first.Header("pragma"), "3600000"));
  EXPECT_NE(first.SessionId(), second.SessionId());
  // The client sends its id back: the same session answers.
  EXPECT_EQ(Call("GET", kPath + "Nope/", {}, WithSession(first.SessionId())).SessionId(), first.SessionId());

  // The ids fail in different ways: one has the usual shape but was never issued, one is a real id
  // with a character added, so a matching beginning is not enough, and one is malformed.
  for (const std::string& pragma : std::vector<std::string>{"dssession=111111.222222.333333",
                                                            "dssession=" + first.SessionId() + "0",
                                                            "dssession=x,dssessionexpires=1"}) {
    const Reply refused = Call("GET", kPath + "Conectado/", {}, {{"Pragma", pragma}});
    EXPECT_EQ(refused.status, 403) << pragma;
    EXPECT_EQ(refused.body, R"({"SessionExpired":"The session has expired or the session ID is not valid"})");
    // A refusal hands out no replacement session, so the client has to start again with a call
    // that sends no id.
    EXPECT_FALSE(refused.Has("pragma"));
    EXPECT_EQ(refused.Header("content-type"), "application/json");
  }
}

TEST_F(RemoteServerTest, SessionKeyStoreBelongsToItsSession) {
  const std::string ana = NewSession();
  const std::string luis = NewSession();
  EXPECT_EQ(Call("GET", kPath + "SetKey/login/ANA%20P%C3%89REZ/", {}, WithSession(ana)).body, R"({"result":[]})");
  EXPECT_EQ(Call("GET", kPath + "GetKey/login/", {}, WithSession(ana)).body, R"({"result":["ANA P\u00C9REZ"]})");
  // The other session reads an empty text for the same key, which also shows that an unknown key
  // is not an error.
  EXPECT_EQ(Call("GET", kPath + "GetKey/login/", {}, WithSession(luis)).body, R"({"result":[""]})");
}

TEST_F(RemoteServerTest, TwoCallsOnOneSessionRunAtTheSameTime) {
  const std::string session = NewSession();
  auto meet = [&] { return Call("GET", kPath + "Meet/", {}, WithSession(session)); };
  // The async policy forces a thread for each call. With the default policy both could be deferred
  // until get, and would then run one after the other.
  auto a = std::async(std::launch::async, meet);
  auto b = std::async(std::launch::async, meet);
  // Serialised calls would leave the first one waiting for its partner in vain.
  EXPECT_EQ(a.get().body, R"({"result":[true]})");
  EXPECT_EQ(b.get().body, R"({"result":[true]})");
}

// What a call leaves for after its answer runs once the client has the answer,
// on the call's worker; where no answer follows, it runs at once.
TEST_F(RemoteServerTest, WorkLeftForAfterTheAnswerRunsOnceTheClientHasIt) {
  // The call runs on a thread of its own so that the wait for its answer can be given a limit.
  auto reply = std::async(std::launch::async, [&] { return Call("GET", kPath + "HoldAfterAnswer/"); });
  ASSERT_EQ(reply.wait_for(10s), std::future_status::ready) << "the answer waited for the work left after it";
  EXPECT_EQ(reply.get().body, R"({"result":[true]})");
  probe_->WaitEntered();
  // The work left behind has started but is still held, since Release has not been called. The
  // answer therefore arrived before that work ended.
  EXPECT_FALSE(probe_->HoldFinished());
  // Lets the held work end, so that the worker is free when the server is torn down.
  probe_->Release();
  bool ran = false;
  // The test's own thread is not answering a call, so Defer has nothing to wait for and the flag
  // is set before it returns.
  after_answer::Defer([&] { ran = true; });
  EXPECT_TRUE(ran);
}

TEST_F(RemoteServerTest, CompressesOnlyLargeAnswersAndOnlyWhenAsked) {
  // Text of 2000 characters is compressed and text of 500 is not, although both are offered gzip.
  // Gzip is chosen when both codings are accepted, and a quality of 0 rules a coding out.
  const struct {
    int length;
    const char* accept;
    const char* coding;  // expected Content-Encoding, "" for none
  } cases[] = {
      {2000, "identity", ""}, {2000, "gzip", "gzip"},   {2000, "gzip, deflate", "gzip"},
      {2000, "deflate", "deflate"}, {2000, "gzip;q=0", ""}, {500, "gzip", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.length) + " " + c.accept);
    const Reply reply = Call("GET", kPath + "BigText/" + std::to_string(c.length) + "/", {}, {{"Accept-Encoding", c.accept}});
    ASSERT_EQ(reply.status, 200);
    EXPECT_EQ(reply.Header("content-encoding"), c.coding);
    // The length counts the bytes sent, which are the compressed ones when a coding applies.
    EXPECT_EQ(reply.Header("content-length"), std::to_string(reply.body.size()));
    EXPECT_TRUE(reply.Has("pragma"));
    // The first character tells whether a coding is expected. The same helper unpacks both gzip
    // and deflate.
    const std::string body = *c.coding ? Inflate(reply.body) : reply.body;
    EXPECT_EQ(body, R"({"result":[")" + std::string(static_cast<std::size_t>(c.length), 'x') + R"("]})");
  }
}

TEST_F(RemoteServerTest, LongTextsTravelInTheUrl) {
  // 60 KiB of text in one segment, far above Poco's own 16 KiB URI limit.
  std::string encoded, plain;
  // Each round adds 14 bytes of plain text and 32 bytes of URL, so the loop ends after 4389 rounds
  // with 61446 bytes of text in 140448 bytes of URL. The encoded slash at the end of each piece
  // must not split the segment.
  while (plain.size() < 60 * 1024) {
    encoded += "caf%C3%A9%20%7B%22k%22%3A1%7D%2F";
    plain += "caf\u00e9 {\"k\":1}/";
  }
  const Reply reply = Call("GET", kPath + "Echo/" + encoded + "/");
  ASSERT_EQ(reply.status, 200);
  // The answer is parsed, so its escapes do not matter to the comparison. Element 0 is the output
  // text and element 1 the echoed value.
  EXPECT_EQ(Json::parse(reply.body)["result"][1], plain);
}

TEST_F(RemoteServerTest, KeepsConnectionsAliveAsHttpSays) {
  // One client object makes all three calls, since keeping the connection is what the test is
  // about.
  Poco::Net::HTTPClientSession client("127.0.0.1", server_->Port());
  client.setKeepAlive(true);
  std::string session;
  for (int i = 0; i < 3; ++i) {
    const Reply reply =
        Send(client, "GET", kPath + "Conectado/", {}, session.empty() ? std::map<std::string, std::string>{} : WithSession(session));
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.Header("connection"), "keep-alive");
    session = reply.SessionId();
  }
  // HTTP/1.0 closes by default, and this request does not ask for anything else. The status line
  // still says HTTP/1.1.
  const std::string closing = RawExchange(server_->Port(), "GET " + kPath + "Conectado/ HTTP/1.0\r\n\r\n");
  EXPECT_NE(closing.find("HTTP/1.1 200 OK\r\n"), std::string::npos);
  EXPECT_NE(closing.find("Connection: close\r\n"), std::string::npos);
  EXPECT_NE(closing.find("\r\n\r\n{\"result\":[true]}"), std::string::npos);
}

// The bytes on the wire are the head and the body, nothing before or between,
// for answers far smaller and far larger than a head, and for an error.
TEST_F(RemoteServerTest, AnAnswerIsItsHeadThenItsBody) {
  const std::string session = NewSession();
  const struct {
    std::string target;
    std::string status;
    std::string body;
  } cases[] = {
      {kPath + "Conectado/", "200 OK", R"({"result":[true]})"},
      {kPath + "BigText/300000/", "200 OK", R"({"result":[")" + std::string(300000, 'x') + R"("]})"},
      {kPath + "Fail/", "500 Internal Server Error", R"({"error":"Connection to the database was lost"})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    const std::string raw =
        RawExchange(server_->Port(), "GET " + c.target + " HTTP/1.1\r\nPragma: dssession=" + session +
                                         "\r\nConnection: close\r\n\r\n");
    // Comparing the whole exchange also fixes the order and spelling of the headers, so adding or
    // moving one makes this test fail.
    EXPECT_EQ(raw, "HTTP/1.1 " + c.status + "\r\nContent-Type: application/json\r\nContent-Length: " +
                       std::to_string(c.body.size()) + "\r\nPragma: dssession=" + session +
                       ",dssessionexpires=3600000\r\nConnection: close\r\n\r\n" + c.body);
  }
}

// A call that built and freed much to answer a long text gives the free pages
// back as it ends, whether a block it left behind keeps them off the top of
// its heap or they end it, and whatever the process freed before the server
// started (a large block freed then would have had the allocator keep up to
// twice its size at the top of each heap).
TEST(RemoteServerMemory, ACallWithALargeAnswerGivesBackWhatItFreed) {
  constexpr std::size_t kBlocks = 12 << 10;  // 48 MB in 4 KB blocks
  // Static, so a block put here outlives the call that made it and keeps its place in the heap.
  static std::vector<std::unique_ptr<char[]>> pinned;
  {
    // The volatile pointer keeps the compiler from dropping an allocation that is freed at once,
    // which would lose the effect on the allocator that the test depends on. The size is 30 MB.
    void* volatile earlier = std::malloc(30 << 20);
    static_cast<char*>(earlier)[0] = 1;
    std::free(earlier);
  }
  const auto probe = std::make_shared<TestProbe>();
  const std::shared_ptr<MethodTable> table = MakeTestMethods(probe);
  // Two methods do the same work and differ in whether a small block stays behind.
  for (const auto& [name, pin] : {std::pair<const char*, bool>{"ChurnBelowABlock", true}, {"ChurnAtTheTop", false}})
    table->Add(RemoteMethod{name, {}, ResultKind::Text, false, [pin = pin](RemoteCall&) {
                              std::vector<std::unique_ptr<char[]>> blocks(kBlocks);
                              for (auto& block : blocks) {
                                block = std::make_unique<char[]>(4096);
                                // Writing the first and last byte touches the pages the block
                                // spans, so the memory really counts as used by the process.
                                block[0] = block[4095] = 1;
                              }
                              // Made after the large group of blocks and kept when they are freed
                              // at return, so the free memory lies below a block still in use.
                              if (pin) pinned.push_back(std::make_unique<char[]>(64));
                              // The long text is built while the blocks are still alive; they are
                              // freed only as the method returns.
                              return Json(std::string(300000, 'x'));
                            }});
  RemoteServer server(table, LoopbackSettings(probe));
  server.Start();
  for (const char* name : {"ChurnBelowABlock", "ChurnAtTheTop"}) {
    SCOPED_TRACE(name);
    // Measured anew for each method, so the block pinned by the first round does not count against
    // the second.
    const std::uint64_t before = ReadProcessMemory()->PrivateKb();
    const Reply reply = SendTo(server.Port(), "GET", kPath + name + "/", {}, {});
    ASSERT_EQ(reply.status, 200);
    // The heaps are trimmed once the answer has left, so the client may see it first.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    std::uint64_t after = ReadProcessMemory()->PrivateKb();
    // The margin is 16384 KB, or 16 MB, well below the 48 MB the call used, so keeping the freed
    // pages would exceed it clearly. The loop reads again every 10 ms until the figure drops or
    // five seconds pass.
    while (after >= before + (16 << 10) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      after = ReadProcessMemory()->PrivateKb();
    }
    EXPECT_LT(after, before + (16 << 10));
  }
}

TEST_F(RemoteServerTest, ReadsBodiesAfterExpectContinueAndInChunks) {
  // Both requests go through the same client object, the first with a declared length and the
  // second in chunks.
  Poco::Net::HTTPClientSession client("127.0.0.1", server_->Port());
  const std::string body = R"({"CODE":"A1"})";
  {
    Poco::Net::HTTPRequest request("POST", kPath + "%22SaveThingJSON%22/", Poco::Net::HTTPMessage::HTTP_1_1);
    request.setContentLength(static_cast<std::streamsize>(body.size()));
    request.setExpectContinue(true);
    // Sends the head; the body is written to this stream only after the server has agreed to take
    // it.
    std::ostream& out = client.sendRequest(request);
    Poco::Net::HTTPResponse interim;
    // True means the interim 100 response arrived. The final response is read separately, after
    // the body has been written.
    ASSERT_TRUE(client.peekResponse(interim));  // 100 Continue came
    out << body;
    Poco::Net::HTTPResponse response;
    std::string answer;
    Poco::StreamCopier::copyToString(client.receiveResponse(response), answer);
    EXPECT_EQ(response.getStatus(), 200);
    EXPECT_EQ(answer, R"({"result":["",true]})");
  }
  {
    Poco::Net::HTTPRequest request("POST", kPath + "%22SaveThingJSON%22/", Poco::Net::HTTPMessage::HTTP_1_1);
    request.setChunkedTransferEncoding(true);
    // A chunked request declares no length, so the server has to find the end of the body from the
    // chunks.
    client.sendRequest(request) << body;
    Poco::Net::HTTPResponse response;
    std::string answer;
    Poco::StreamCopier::copyToString(client.receiveResponse(response), answer);
    EXPECT_EQ(answer, R"({"result":["",true]})");
    // The recorded input shows that the method got the whole object, without any of the chunk
    // framing.
    EXPECT_EQ(probe_->LastCall(), R"(SaveThingJSON({"CODE":"A1"}))");
  }
}

TEST_F(RemoteServerTest, MalformedRequestsGetJsonErrors) {
  // The line has no target or version to route by, yet the client still gets a JSON error with a
  // session.
  const std::string bad_line = RawExchange(server_->Port(), "NONSENSE\r\nConnection: close\r\n\r\n");
  // Searching backwards from position 0 can match only at the start, so this tests the beginning
  // of the answer.
  EXPECT_EQ(bad_line.rfind("HTTP/1.1 400 Bad Request\r\n", 0), 0u) << bad_line;
  EXPECT_NE(bad_line.find(R"({"error":"Malformed HTTP request line"})"), std::string::npos);
  EXPECT_NE(bad_line.find("Pragma: dssession="), std::string::npos);

  const std::string head = RawExchange(server_->Port(), "HEAD " + kPath + "Conectado/ HTTP/1.1\r\nConnection: close\r\n\r\n");
  EXPECT_EQ(head.rfind("HTTP/1.1 405 Method Not Allowed\r\n", 0), 0u) << head;
  // A response to HEAD must not carry a body, so the blank line that ends the head has to be the
  // last thing sent.
  EXPECT_EQ(head.substr(head.size() - 4), "\r\n\r\n");  // no body after the head
}

class LimitedServerTest : public RemoteServerTest {
 protected:
  // Replaces the base SetUp and does not call it, so the one server started is the one with the
  // small limits.
  void SetUp() override {
    RemoteServerSettings settings = LoopbackSettings(probe_);
    settings.max_request_line = 4096;
    settings.max_body_bytes = 1024;
    StartServer(std::move(settings));
  }
};

TEST_F(LimitedServerTest, OversizedRequestsAreRefusedWithTheSessionKept) {
  const std::string session = NewSession();
  // The 5000 letters alone exceed the limit of 4096. The session id travels in a header after the
  // request line, and it must still be honoured when that line is refused.
  const Reply long_url = Call("GET", kPath + "Echo/" + std::string(5000, 'a') + "/", {}, WithSession(session));
  EXPECT_EQ(long_url.status, 414);
  EXPECT_EQ(long_url.body, R"({"error":"The request line is longer than 4096 bytes"})");
  EXPECT_EQ(long_url.SessionId(), session);

  // The body is 2002 bytes of valid JSON, an empty array with spaces inside, so its size is the
  // reason for the refusal and not its form.
  const Reply big_body = Call("POST", kPath + "%22SaveThingJSON%22/", "[" + std::string(2000, ' ') + "]", WithSession(session));
  EXPECT_EQ(big_body.status, 413);
  EXPECT_EQ(big_body.body, R"({"error":"The request body is larger than 1024 bytes"})");
  EXPECT_EQ(big_body.SessionId(), session);

  // 3000 letters plus the path stay under 4096, which shows that long lines within the limit still
  // pass.
  EXPECT_EQ(Call("GET", kPath + "Echo/" + std::string(3000, 'a') + "/").status, 200);
}

TEST_F(RemoteServerTest, PauseAndContinueKeepSessions) {
  const std::string session = NewSession();
  // Saved before the stop, so that the refused attempt goes to the very port that was being
  // served.
  const std::uint16_t port = server_->Port();
  server_->Stop();
  EXPECT_FALSE(server_->Running());
  EXPECT_THROW(SendTo(port, "GET", kPath + "Conectado/"), Poco::Exception);
  // The same server object is started again, and the sessions it holds survive the pause.
  server_->Start();
  EXPECT_TRUE(server_->Running());
  EXPECT_EQ(Call("GET", kPath + "Conectado/", {}, WithSession(session)).SessionId(), session);
}

TEST_F(RemoteServerTest, APortInUseFailsToStart) {
  RemoteServerSettings settings = LoopbackSettings(probe_);
  // Asks for the port the fixture's server already listens on.
  settings.port = server_->Port();
  RemoteServer second(MakeTestMethods(probe_), settings);
  // The conflict shows in Start and not in the constructor, so a caller has to handle the
  // exception there.
  EXPECT_THROW(second.Start(), std::runtime_error);
}

TEST_F(RemoteServerTest, StopLetsRunningCallsFinish) {
  auto held = std::async(std::launch::async, [&] { return Call("GET", kPath + "Hold/"); });
  // Waits until the call is inside its method. Without this the stop could come first, and the
  // test would not cover a running call.
  probe_->WaitEntered();
  const std::uint16_t port = server_->Port();
  // Stop waits for the held call, so it needs a thread of its own; called here, it would block
  // before Release could be reached.
  auto stopped = std::async(std::launch::async, [&] { server_->Stop(); });
  // Release the call only once the server no longer accepts connections (a
  // connection caught while a listening socket closes is reset).
  for (bool refused = false; !refused;) {
    try {
      // A connection that succeeds means the port is still open. It is closed again as the scope
      // ends, and the loop tries once more.
      Poco::Net::StreamSocket probe_socket(Poco::Net::SocketAddress("127.0.0.1", port));
      std::this_thread::yield();
    } catch (const Poco::Net::ConnectionRefusedException&) {
      refused = true;
    } catch (const Poco::Net::ConnectionResetException&) {
      refused = true;
    }
  }
  probe_->Release();
  // Must come after Release, because Stop cannot return while the call is held.
  stopped.get();
  // Checked as soon as Stop has returned, to show that it did not come back before the method was
  // done.
  EXPECT_TRUE(probe_->HoldFinished());
  const Reply reply = held.get();
  EXPECT_EQ(reply.body, R"({"result":[true]})");
  // The call still gets its full answer, which also tells the client not to reuse the connection.
  EXPECT_EQ(reply.Header("connection"), "close");
}

}  // namespace
