/*
 * Runs THttpClient against servers started inside the test process, then checks both what the
 * client returned or threw and what the server recorded. A test scripts the replies first, sends,
 * and reads the recorded requests last. The HTTPS tests draw on two certificate sets built once
 * for the suite, and failures are compared by error kind through a shared helper. The last tests
 * cover the URL text functions and need no server.
 */
#include "platform/net/http_client.h"

#include <memory>

#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include "tests/support/local_http_server.h"
#include "tests/support/silent_server.h"
#include "tests/support/test_certificates.h"

namespace {

using namespace std::chrono_literals;

class HttpClientTest : public ::testing::Test {
 protected:
  // GoogleTest runs this once before the suite's first test, and TearDownTestSuite once after its
  // last, so the tests share these sets and must not change them.
  static void SetUpTestSuite() {
    ipCerts_ = new TTestCertificates({"IP:127.0.0.1"});
    otherNameCerts_ = new TTestCertificates({"DNS:tavenor.test"});
  }
  static void TearDownTestSuite() {
    delete ipCerts_;
    delete otherNameCerts_;
  }

  // Settings that accept certificates issued under the given set's CA. The five-second limits stop
  // a hung connection from blocking the run; timeout tests shorten ReadTimeout.
  static TNetSettings Trusting(const TTestCertificates& certs) {
    TNetSettings settings;
    settings.ExtraCAFile = certs.CAFile();
    settings.ConnectTimeout = 5s;
    settings.ReadTimeout = 5s;
    return settings;
  }

  static TTestCertificates* ipCerts_;
  static TTestCertificates* otherNameCerts_;
};

TTestCertificates* HttpClientTest::ipCerts_ = nullptr;
TTestCertificates* HttpClientTest::otherNameCerts_ = nullptr;

// Runs the call and returns the kind of the ENetError it throws, copying the text to message if
// one is given. Other exception types pass through to GoogleTest, which fails the test.
TNetErrorKind KindOf(const std::function<void()>& call, std::string* message = nullptr) {
  try {
    call();
  } catch (const ENetError& e) {
    if (message) *message = e.what();
    return e.Kind();
  }
  ADD_FAILURE() << "no ENetError";
  // Reached when nothing was thrown. The value just satisfies the return type: the failure
  // recorded above fails the test even where Url is the expected kind.
  return TNetErrorKind::Url;
}

TEST_F(HttpClientTest, PlainRequestCarriesMethodHeadersAndBodyAndReturnsTheAnswer) {
  TLocalHttpServer server;
  server.Enqueue({201, {{"X-Answer", "yes"}}, "created", "application/json"});
  THttpClient client;
  THttpRequest request;
  request.Method = "POST";
  // The path holds escapes for a space, a slash, a plus and an at sign. Decoding and re-encoding
  // them could turn %2F into a path separator, so the text must reach the server unchanged.
  request.Url = server.BaseUrl() + "/calendars/a%20b/events/e%2F1%2B%40?key=v&x=1";
  request.Headers = {{"Authorization", "Bearer t0k"}, {"X-Custom", "1"}};
  request.Body = "{\"a\":1}";
  request.ContentType = "application/json";

  THttpResponse response = client.Send(request);

  EXPECT_EQ(response.Status, 201);
  EXPECT_EQ(response.Reason, "Created");
  EXPECT_EQ(response.Body, "created");
  EXPECT_EQ(response.Header("x-answer"), "yes");
  EXPECT_EQ(response.Header("content-type"), "application/json");
  EXPECT_EQ(response.FinalUrl, request.Url);
  auto requests = server.Requests();
  // Fatal on purpose, because the lines below index requests[0].
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].Method, "POST");
  EXPECT_EQ(requests[0].Uri, "/calendars/a%20b/events/e%2F1%2B%40?key=v&x=1");  // sent as written
  EXPECT_EQ(requests[0].Header("Authorization"), "Bearer t0k");
  EXPECT_EQ(requests[0].Header("X-Custom"), "1");
  EXPECT_EQ(requests[0].Header("Content-Type"), "application/json");
  EXPECT_EQ(requests[0].Header("User-Agent"), "Mozilla/3.0 (compatible; Indy Library)");
  EXPECT_EQ(requests[0].Body, "{\"a\":1}");
}

TEST_F(HttpClientTest, ErrorStatusesAreResponsesNotExceptions) {
  TLocalHttpServer server;
  server.Enqueue({404, {}, "missing"});
  server.Enqueue({500, {}, "boom"});
  THttpClient client;
  EXPECT_EQ(client.Get(server.BaseUrl() + "/a").Status, 404);
  THttpResponse second = client.Post(server.BaseUrl() + "/b", "", "text/plain");
  EXPECT_EQ(second.Status, 500);
  EXPECT_EQ(second.Body, "boom");
  // An empty POST body must still announce its length, so the server knows that no body follows.
  EXPECT_EQ(server.Requests().at(1).Header("Content-Length"), "0");
}

TEST_F(HttpClientTest, HttpsSucceedsWhenTheExtraCaTrustsTheServer) {
  TLocalHttpsServer server(*ipCerts_);
  server.Enqueue({200, {}, "secure hello"});
  THttpClient client(Trusting(*ipCerts_));
  THttpResponse response = client.Get(server.BaseUrl() + "/hello");
  EXPECT_EQ(response.Status, 200);
  EXPECT_EQ(response.Body, "secure hello");
}

TEST_F(HttpClientTest, HttpsFailsVerificationAndSendsNoRequest) {
  struct TCase {
    const char* name;
    TTestCertificates* serverCerts;
    const char* host;
    bool trustCa;
  };
  // The first row fails on the chain of trust and the other two on the name check alone, since
  // there the CA is trusted.
  const TCase cases[] = {
      {"CA not trusted", ipCerts_, "127.0.0.1", false},
      {"certificate for another name", otherNameCerts_, "127.0.0.1", true},
      {"IP certificate reached by name", ipCerts_, "localhost", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TLocalHttpsServer server(*c.serverCerts);
    TNetSettings settings = Trusting(*c.serverCerts);
    if (!c.trustCa) settings.ExtraCAFile.clear();
    THttpClient client(settings);
    // Built by hand because the host has to vary while the port stays the server's own.
    std::string url = "https://" + std::string(c.host) + ":" + std::to_string(server.Port()) + "/x";
    EXPECT_EQ(KindOf([&] { client.Get(url); }), TNetErrorKind::Tls);
    // Verification belongs to the TLS handshake, so a failure there must come before a request
    // line or header is sent.
    EXPECT_TRUE(server.Requests().empty());
  }
}

TEST_F(HttpClientTest, AnUnreadableExtraCaFileFailsRatherThanTrustingLess) {
  TLocalHttpsServer server(*ipCerts_);
  TNetSettings settings = Trusting(*ipCerts_);
  // Everything else would let the connection succeed; the CA path alone is wrong, and that must
  // surface as a Tls error.
  settings.ExtraCAFile = ipCerts_->Folder() + "/missing.pem";
  THttpClient client(settings);
  EXPECT_EQ(KindOf([&] { client.Get(server.BaseUrl() + "/"); }), TNetErrorKind::Tls);
  EXPECT_TRUE(server.Requests().empty());
}

TEST_F(HttpClientTest, ServerThatNeverAnswersTimesOut) {
  TSilentServer silent;
  TNetSettings settings = Trusting(*ipCerts_);
  // Short so that the test ends quickly. With https the client is still waiting for the handshake
  // reply, so this limit has to cover the handshake as well as the HTTP answer.
  settings.ReadTimeout = 300ms;
  THttpClient client(settings);
  for (const char* scheme : {"http", "https"}) {
    SCOPED_TRACE(scheme);
    std::string url = std::string(scheme) + "://127.0.0.1:" + std::to_string(silent.Port()) + "/";
    EXPECT_EQ(KindOf([&] { client.Get(url); }), TNetErrorKind::Timeout);
  }
}

TEST_F(HttpClientTest, ErrorsNameTheCallButNoSecret) {
  TSilentServer silent;
  TLocalHttpsServer untrusted(*otherNameCerts_);
  unsigned short closedPort;
  {
    // Borrows a port number from a server that is destroyed at the closing brace, so that the
    // later connection finds no listener.
    TLocalHttpServer gone;
    closedPort = gone.Port();
  }
  TNetSettings settings = Trusting(*ipCerts_);
  settings.ReadTimeout = 300ms;
  THttpClient client(settings);
  struct TCase {
    std::string scheme;
    unsigned short port;
  };
  const TCase cases[] = {{"http", silent.Port()}, {"https", untrusted.Port()}, {"http", closedPort}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scheme + ":" + std::to_string(c.port));
    THttpRequest request;
    // Places marked values in the user info, the query and the fragment; the header below adds one
    // more. The message may keep scheme, host, port and path.
    request.Url = c.scheme + "://user:pa55word@127.0.0.1:" + std::to_string(c.port) +
                  "/token?client_secret=S3CRET&refresh_token=R3FRESH#frag";
    request.Headers = {{"Authorization", "Bearer AUTHVALUE"}};
    std::string message;
    // The kind differs from row to row, so the result is dropped and the message alone is
    // examined.
    KindOf([&] { client.Send(request); }, &message);
    EXPECT_NE(message.find("GET " + c.scheme + "://127.0.0.1:" + std::to_string(c.port) + "/token"),
              std::string::npos)
        << message;
    for (const char* secret : {"pa55word", "user:", "S3CRET", "R3FRESH", "AUTHVALUE", "client_secret"})
      EXPECT_EQ(message.find(secret), std::string::npos) << message;
  }
}

TEST_F(HttpClientTest, RedirectsAreFollowedForGetOnlyWhenAsked) {
  TLocalHttpServer server;
  // Answers by URI instead of from a queue, so the same server can be asked repeatedly. Echoing
  // the URI in the body shows that the query in Location survived the redirect.
  server.SetHandler([](const TRecordedRequest& r) {
    if (r.Uri == "/start") return TScriptedReply{302, {{"Location", "/next?a=1"}}, "moved"};
    return TScriptedReply{200, {}, "arrived at " + r.Uri};
  });
  THttpClient client;

  THttpRequest request;
  request.Url = server.BaseUrl() + "/start";
  // FollowRedirects has not been set yet, so the 302 comes back as an ordinary response.
  EXPECT_EQ(client.Send(request).Status, 302);

  request.FollowRedirects = true;
  THttpResponse followed = client.Send(request);
  EXPECT_EQ(followed.Status, 200);
  EXPECT_EQ(followed.Body, "arrived at /next?a=1");
  EXPECT_EQ(followed.FinalUrl, server.BaseUrl() + "/next?a=1");

  // FollowRedirects is still true here; the change of method alone makes the client hand back the
  // 302.
  request.Method = "POST";
  EXPECT_EQ(client.Send(request).Status, 302);
}

TEST_F(HttpClientTest, RedirectLoopStopsAtTheLimit) {
  TLocalHttpServer server;
  server.SetHandler([](const TRecordedRequest&) { return TScriptedReply{302, {{"Location", "/again"}}, ""}; });
  THttpClient client;
  THttpRequest request;
  request.Url = server.BaseUrl() + "/again";
  request.FollowRedirects = true;
  request.MaxRedirects = 3;
  EXPECT_EQ(KindOf([&] { client.Send(request); }), TNetErrorKind::Protocol);
  // The first request plus three followed redirects makes four. The fourth 302 would need a
  // further hop, and that raises the Protocol error.
  EXPECT_EQ(server.Requests().size(), 4u);
}

TEST_F(HttpClientTest, RedirectToAnotherOriginLeavesTheHeadersBehind) {
  // Started before the origin server, whose scripted Location needs this server's address.
  TLocalHttpServer target;
  target.Enqueue({200, {}, "other"});
  TLocalHttpServer origin;
  origin.Enqueue({307, {{"Location", target.BaseUrl() + "/landing"}}, ""});
  THttpClient client;
  THttpRequest request;
  request.Url = origin.BaseUrl() + "/start";
  request.Headers = {{"Authorization", "Bearer AUTHVALUE"}};
  request.FollowRedirects = true;
  EXPECT_EQ(client.Send(request).Body, "other");
  EXPECT_EQ(origin.Requests().at(0).Header("Authorization"), "Bearer AUTHVALUE");
  // The at(0) call throws if the redirect never arrived, so an empty value here cannot come from a
  // request that was not sent.
  EXPECT_EQ(target.Requests().at(0).Header("Authorization"), "");
}

TEST_F(HttpClientTest, OversizedBodyFails) {
  TLocalHttpServer server;
  server.Enqueue({200, {}, std::string(5000, 'x')});
  TNetSettings settings;
  // The body has 5000 bytes, 904 over this limit. The caller must get an error, not the first 4096
  // bytes as if they were the whole answer.
  settings.MaxResponseBytes = 4096;
  THttpClient client(settings);
  EXPECT_EQ(KindOf([&] { client.Get(server.BaseUrl() + "/big"); }), TNetErrorKind::Protocol);
}

TEST_F(HttpClientTest, BadUrlsAreRejectedBeforeConnecting) {
  THttpClient client;
  // In turn: a scheme the client does not speak, text without a scheme, and a URL with an empty
  // host.
  for (const char* url : {"ftp://127.0.0.1/x", "not a url", "http:///path"}) {
    SCOPED_TRACE(url);
    EXPECT_EQ(KindOf([&] { client.Get(url); }), TNetErrorKind::Url);
  }
}

TEST(PercentEncodingTest, EncodesEverythingButUnreserved) {
  EXPECT_EQ(PercentEncode("AZaz09-._~"), "AZaz09-._~");
  // A space becomes %20, not +, and a real + becomes %2B, so the two stay distinct even for a
  // reader that takes + as a space.
  EXPECT_EQ(PercentEncode("a b+c&d=e/f?"), "a%20b%2Bc%26d%3De%2Ff%3F");
  // Encoding works on UTF-8 bytes: ñ gives two escapes and € gives three.
  EXPECT_EQ(PercentEncode("año €"), "a%C3%B1o%20%E2%82%AC");
  EXPECT_EQ(BuildQuery({{"q", "x y"}, {"redirect_uri", "http://127.0.0.1:8/cb"}}),
            "q=x%20y&redirect_uri=http%3A%2F%2F127.0.0.1%3A8%2Fcb");
}

TEST(PercentEncodingTest, UrlForMessagesDropsUserInfoQueryAndFragment) {
  EXPECT_EQ(UrlForMessages("https://u:p@host:8/a/b?x=1#f"), "https://host:8/a/b");
  // There is no path here, so the host has to end at the question mark.
  EXPECT_EQ(UrlForMessages("http://host?secret=1"), "http://host");
  // An @ after the first slash belongs to the path. Cutting at it would lose the real host.
  EXPECT_EQ(UrlForMessages("http://host/p@x"), "http://host/p@x");
}

}  // namespace
