// The server over HTTPS, with a certificate made for the test.
#include <cstdlib>
#include <filesystem>
#include <set>

#include <openssl/ssl.h>

#include <Poco/Net/Context.h>
#include <Poco/Net/HTTPSClientSession.h>
#include <Poco/Net/NetSSL.h>
#include <Poco/Net/SecureStreamSocket.h>
#include <gtest/gtest.h>

#include "platform/remote/remote_server.h"
#include "remote_test_support.h"
#include "tests/support/manual_clock.h"

namespace {

namespace fs = std::filesystem;

const std::string kPath = "/datasnap/rest/TServerMethods/";
// Encrypts secret.key when it is made and opens it again in the server settings. It is put
// unquoted into a shell command, so it must hold no spaces or characters special to the shell.
constexpr const char* kPassphrase = "pin.123.test.pass.phrase";

// A self-signed certificate for 127.0.0.1, with a plain key and an encrypted one,
// made on first use (each test case may run in a process of its own).
class Certificates {
 public:
  // Reaching the files through Get means the first request for a path creates them, and later ones
  // only join names.
  static std::string Path(const char* name) { return (Get().dir_ / name).string(); }

 private:
  Certificates() {
    // Poco's TLS support is initialised here, ahead of any context, because the tests ask for a
    // certificate path before they build a server or a client.
    Poco::Net::initializeSSL();
    // The process id in the name keeps test processes running side by side from overwriting or
    // removing each other's files.
    dir_ = fs::temp_directory_path() / ("remote-https-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    // Clients connect by address, so the address is also given as an IP entry in the subject
    // alternative name, where a certificate check looks for it.
    const std::string common = " -x509 -newkey rsa:2048 -days 2 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1";
    // With -nodes the key is written unencrypted, so this pair needs no pass phrase.
    Run("openssl req" + common + " -nodes -keyout " + In("plain.key") + " -out " + In("plain.crt"));
    Run("openssl req" + common + " -passout pass:" + kPassphrase + " -keyout " + In("secret.key") + " -out " +
        In("secret.crt"));
  }
  ~Certificates() { fs::remove_all(dir_); }
  static const Certificates& Get() {
    // A function-local static is built once even when threads race for it, and its destructor
    // removes the directory at normal process exit.
    static const Certificates certificates;
    return certificates;
  }
  std::string In(const char* name) const { return (dir_ / name).string(); }
  static void Run(const std::string& command) {
    // The command's output is discarded, so a failure is reported by throwing the command itself.
    // The call waits for the command, so the files exist when it returns.
    if (std::system((command + " >/dev/null 2>&1").c_str()) != 0) throw std::runtime_error("failed: " + command);
  }

  fs::path dir_;
};

Poco::Net::Context::Ptr ClientContext(const std::string& trusted_certificate) {
  // The server's self-signed certificate is itself given as the trusted one, since no authority
  // stands behind it.
  Poco::Net::Context::Ptr context = new Poco::Net::Context(Poco::Net::Context::TLS_CLIENT_USE, "", "",
                                                           trusted_certificate, Poco::Net::Context::VERIFY_RELAXED);
  // Resumption tests take a session from one connection and offer it on the next, so the client
  // side keeps sessions too.
  context->enableSessionCache(true);
  return context;
}

// The name selects the certificate and key pair, while the pass phrase is passed separately so
// that a test can supply one that does not match.
RemoteServerSettings HttpsSettings(const std::shared_ptr<TestProbe>& probe, const char* name, std::string passphrase) {
  RemoteServerSettings settings = LoopbackSettings(probe);
  settings.https = true;
  settings.certificate_file = Certificates::Path((std::string(name) + ".crt").c_str());
  settings.private_key_file = Certificates::Path((std::string(name) + ".key").c_str());
  settings.private_key_passphrase = std::move(passphrase);
  return settings;
}

TEST(RemoteHttps, AnswersOverTlsWithTheHttpsSessionTime) {
  const struct {
    const char* name;
    const char* passphrase;
  } keys[] = {{"plain", ""}, {"secret", kPassphrase}};
  for (const auto& key : keys) {
    SCOPED_TRACE(key.name);
    auto probe = std::make_shared<TestProbe>();
    RemoteServer server(MakeTestMethods(probe), HttpsSettings(probe, key.name, key.passphrase));
    server.Start();
    Poco::Net::HTTPSClientSession client("127.0.0.1", server.Port(),
                                         ClientContext(Certificates::Path((std::string(key.name) + ".crt").c_str())));
    const Reply first = Send(client, "GET", kPath + "Conectado/");
    EXPECT_EQ(first.status, 200);
    EXPECT_EQ(first.body, R"({"result":[true]})");
    // Over HTTPS the session is expected to announce 1200000, where the plain HTTP tests expect
    // 3600000.
    EXPECT_TRUE(IsSessionPragma(first.Header("pragma"), "1200000")) << first.Header("pragma");
    const Reply second = Send(client, "GET", kPath + "Echo/caf%C3%A9/", {}, {{"Pragma", "dssession=" + first.SessionId()}});
    EXPECT_EQ(second.body, R"({"result":["","caf\u00E9"]})");
    EXPECT_EQ(second.SessionId(), first.SessionId());
  }
}

TEST(RemoteHttps, ResumesTlsSessionsOnNewConnections) {
  auto probe = std::make_shared<TestProbe>();
  RemoteServer server(MakeTestMethods(probe), HttpsSettings(probe, "plain", ""));
  server.Start();
  // TLS 1.2, as the older devices speak it: the server's session cache resumes.
  Poco::Net::Context::Ptr context = ClientContext(Certificates::Path("plain.crt"));
  // Leaving TLS 1.3 out makes the handshake settle on an older version, which this test is about.
  context->disableProtocols(Poco::Net::Context::PROTO_TLSV1_3);
  Poco::Net::HTTPSClientSession first_client("127.0.0.1", server.Port(), context);
  EXPECT_EQ(Send(first_client, "GET", kPath + "Conectado/").status, 200);
  const Poco::Net::Session::Ptr tls_session = first_client.sslSession();
  ASSERT_FALSE(tls_session.isNull());
  // Closing the first connection leaves the saved TLS session as the only link to the next one.
  first_client.reset();
  Poco::Net::SecureStreamSocket socket(Poco::Net::SocketAddress("127.0.0.1", server.Port()), "127.0.0.1", context,
                                       tls_session);
  // The handshake is forced here, because whether the session was reused is known only after it.
  socket.completeHandshake();
  EXPECT_TRUE(socket.sessionWasReused());
}

// Resumption with the tickets a client keeps, across rotations of the ticket key.
TEST(RemoteHttps, TicketsOutliveOneKeyRotationNotTwo) {
  // Declared before the server, so it outlives the server that holds its address.
  TManualClock clock;
  auto probe = std::make_shared<TestProbe>();
  RemoteServerSettings settings = HttpsSettings(probe, "plain", "");
  settings.clock = &clock;
  RemoteServer server(MakeTestMethods(probe), settings);
  server.Start();
  // Both rounds share one server and one clock, so the second starts 10803 seconds later. That
  // does no harm, as each round begins with a connection that offers no session.
  for (const bool tls13 : {false, true}) {
    SCOPED_TRACE(tls13 ? "TLS 1.3" : "TLS 1.2");
    Poco::Net::Context::Ptr context = ClientContext(Certificates::Path("plain.crt"));
    // OpenSSL needs the versions offered to be contiguous.
    context->disableProtocols(tls13 ? Poco::Net::Context::PROTO_TLSV1 | Poco::Net::Context::PROTO_TLSV1_1 |
                                          Poco::Net::Context::PROTO_TLSV1_2
                                    : Poco::Net::Context::PROTO_TLSV1_3);
    // A session as the client keeps it after a call on a new connection.
    const auto connect = [&](Poco::Net::Session::Ptr session) {
      Poco::Net::SecureStreamSocket socket(Poco::Net::SocketAddress("127.0.0.1", server.Port()), "127.0.0.1", context,
                                           session);
      socket.completeHandshake();
      const std::string request = "GET " + kPath + "Conectado/ HTTP/1.1\r\nConnection: close\r\n\r\n";
      socket.sendBytes(request.data(), static_cast<int>(request.size()));
      char buffer[1024];
      // Reading until the server closes matters for TLS 1.3, where tickets arrive after the
      // handshake; a session taken earlier might hold none.
      while (socket.receiveBytes(buffer, sizeof buffer) > 0) {
      }
      return std::make_pair(socket.sessionWasReused(), socket.currentSession());
    };
    // (A client drops a session once a newer ticket replaces it: each step uses
    // the latest.)
    const auto [fresh, first] = connect(nullptr);
    EXPECT_FALSE(fresh);
    clock.Advance(std::chrono::seconds(3601));  // a new key; the old one still opens tickets
    // The ticket from the first connection is one rotation old here and still resumes. The session
    // returned with it is the one that the next two rotations must outdate.
    const auto [reused, renewed] = connect(first);
    EXPECT_TRUE(reused);
    clock.Advance(std::chrono::seconds(3601));
    clock.Advance(std::chrono::seconds(3601));  // two rotations: the renewed ticket's key is gone
    EXPECT_FALSE(connect(renewed).first);
  }
}

// A client that uses each ticket once (the newest it was given) resumes every
// reconnect: a resumed handshake hands out a fresh ticket.
TEST(RemoteHttps, EveryResumedHandshakeRenewsTheTicket) {
  auto probe = std::make_shared<TestProbe>();
  RemoteServer server(MakeTestMethods(probe), HttpsSettings(probe, "plain", ""));
  server.Start();
  for (const int version : {TLS1_2_VERSION, TLS1_3_VERSION}) {
    SCOPED_TRACE(version == TLS1_3_VERSION ? "TLS 1.3" : "TLS 1.2");
    SSL_CTX* context = SSL_CTX_new(TLS_client_method());
    SSL_CTX_set_min_proto_version(context, version);
    // Equal lower and upper limits pin each round to a single protocol version.
    SSL_CTX_set_max_proto_version(context, version);
    // With the client's cache off, a session reaches the next connection only through the session
    // variable.
    SSL_CTX_set_session_cache_mode(context, SSL_SESS_CACHE_OFF);
    SSL_SESSION* session = nullptr;
    std::set<std::string> tickets_used;
    int resumed = 0;
    // Connection 0 has no ticket and makes a full handshake; connections 1 to 100 each offer one,
    // which gives the 100 resumptions expected below.
    for (int connection = 0; connection <= 100; ++connection) {
      RawClient client(server.Port());
      SSL* ssl = SSL_new(context);
      // OpenSSL does not take over the descriptor set this way, so freeing the SSL object leaves
      // the socket to the client object.
      SSL_set_fd(ssl, client.Fd());
      if (session) {
        const unsigned char* ticket = nullptr;
        std::size_t length = 0;
        // The ticket pointer is borrowed from the session, so its bytes are copied into the set
        // before the session is freed.
        SSL_SESSION_get0_ticket(session, &ticket, &length);
        ASSERT_TRUE(tickets_used.insert(std::string(reinterpret_cast<const char*>(ticket), length)).second)
            << "a ticket given twice, connection " << connection;
        SSL_set_session(ssl, session);
        // SSL_set_session takes a reference of its own, so the one held by this loop can be
        // dropped.
        SSL_SESSION_free(session);
      }
      ASSERT_EQ(SSL_connect(ssl), 1);
      const std::string request = "GET " + kPath + "Conectado/ HTTP/1.1\r\nConnection: close\r\n\r\n";
      SSL_write(ssl, request.data(), static_cast<int>(request.size()));
      char buffer[1024];
      while (SSL_read(ssl, buffer, sizeof buffer) > 0) {
      }
      if (connection > 0 && SSL_session_reused(ssl)) ++resumed;
      // Taken after the reads so that it carries the newest ticket, with a reference that outlives
      // the SSL object.
      session = SSL_get1_session(ssl);
      SSL_shutdown(ssl);  // a connection ended without it makes its session unusable
      SSL_free(ssl);
    }
    // Releases the session of the last connection, which no later one consumes.
    SSL_SESSION_free(session);
    SSL_CTX_free(context);
    EXPECT_EQ(resumed, 100);
  }
}

TEST(RemoteHttps, AWrongPassPhraseStopsTheStartWithoutShowingIt) {
  auto probe = std::make_shared<TestProbe>();
  RemoteServer server(MakeTestMethods(probe), HttpsSettings(probe, "secret", "wrong.phrase.given"));
  try {
    server.Start();
    FAIL() << "started with a wrong pass phrase";
  } catch (const std::runtime_error& error) {
    const std::string message = error.what();
    // The message must name the key file, so the cause can be found, without quoting the phrase
    // that was tried; the log lines are held to the same rule.
    EXPECT_NE(message.find("secret.key"), std::string::npos) << message;
    EXPECT_EQ(message.find("wrong.phrase.given"), std::string::npos) << message;
  }
  EXPECT_FALSE(server.Running());
  for (const std::string& line : probe->Logged()) EXPECT_EQ(line.find("wrong.phrase.given"), std::string::npos);
}

TEST(RemoteHttps, PlainHttpIsNotServedOnTheHttpsPort) {
  auto probe = std::make_shared<TestProbe>();
  RemoteServer server(MakeTestMethods(probe), HttpsSettings(probe, "plain", ""));
  server.Start();
  // Plain HTTP sent to a TLS port can fail in more than one way, so the type of the exception is
  // left open.
  EXPECT_ANY_THROW(SendTo(server.Port(), "GET", kPath + "Conectado/"));
}

}  // namespace
