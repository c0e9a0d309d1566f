/*
 * Sends mail with TSmtpClient to a server inside the test process and checks the envelope, login
 * and message that it recorded. Tests start from common settings and a common mail, then change
 * what they examine, such as TLS, login mode or timeout. Messages are decoded before comparison,
 * so the checks do not depend on the exact encoding chosen. Failure tests also look at what
 * crossed the connection in clear text. The closing tests cover the TLS version mapping and the
 * quoted-printable encoder without a server.
 */
#include "platform/net/smtp_client.h"

#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include "platform/net/mime_text.h"
#include "tests/support/local_smtp_server.h"
#include "tests/support/silent_server.h"
#include "tests/support/test_certificates.h"

namespace {

using namespace std::chrono_literals;

class SmtpClientTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { certs_ = new TTestCertificates({"IP:127.0.0.1"}); }
  static void TearDownTestSuite() { delete certs_; }

  // Leaves StartTls and the login fields at their defaults; tests that need them set them on the
  // returned copy. Requires certs_, so it can be called only once the suite is set up.
  static TSmtpSettings SettingsFor(unsigned short port) {
    TSmtpSettings settings;
    settings.Host = "127.0.0.1";
    settings.Port = port;
    settings.HeloName = "tavenor.local";
    settings.Net.ConnectTimeout = 5s;
    settings.Net.ReadTimeout = 5s;
    settings.Net.ExtraCAFile = certs_->CAFile();
    return settings;
  }

  static TSmtpMail Mail() {
    TSmtpMail mail;
    mail.FromName = "Tavenor Server";
    mail.FromAddress = "tavenor@example.test";
    mail.ToName = "avisos@example.test";
    mail.ToAddress = "avisos@example.test";
    mail.Subject = "Nuevos datos procedentes de Tavenor";
    mail.Body = "Se han recibido los siguientes datos desde Tavenor:\r\n \r\nPedido 7\r\n";
    return mail;
  }

  static TTestCertificates* certs_;
};

TTestCertificates* SmtpClientTest::certs_ = nullptr;

// Counterpart of a plain EXPECT_THROW that keeps the error text, and the kind if asked. When
// nothing is thrown it records a failure, returns an empty string and leaves kind untouched.
std::string ErrorOf(const std::function<void()>& call, TNetErrorKind* kind = nullptr) {
  try {
    call();
  } catch (const ENetError& e) {
    if (kind) *kind = e.Kind();
    return e.what();
  }
  ADD_FAILURE() << "no ENetError";
  return {};
}

TEST_F(SmtpClientTest, PlainSendDeliversEnvelopeHeadersAndUtf8Text) {
  TLocalSmtpServer server;
  TSmtpMail mail = Mail();
  mail.FromName = "Tavenor Server";
  // The comma would split an unquoted display name into two addresses, and the ë cannot appear raw
  // in an ASCII header.
  mail.ToName = "Zoë, ventas";
  // Long enough to need folding, with multi-byte characters that must come back whole after the
  // pieces are joined.
  mail.Subject = "Facturación de año nuevo: 12 € y algo más, con un asunto bastante largo para plegarse";
  // Collects the awkward cases: bare line feeds, a leading dot, which SMTP must escape because a
  // lone dot ends the message, a trailing blank, a line far over the encoded limit, and a literal
  // equals sign.
  mail.Body = "Línea con ñ y €\n.empieza con punto\nfin con blanco \n" + std::string(200, 'x') + "=\n";

  TSmtpClient().Send(SettingsFor(server.Port()), mail);

  auto received = server.Received();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].MailFrom, "tavenor@example.test");
  EXPECT_EQ(received[0].RcptTo, "avisos@example.test");
  EXPECT_FALSE(received[0].OverTls);
  EXPECT_EQ(received[0].AuthUser, "");
  TDecodedMail decoded = DecodeMail(received[0].Data);
  EXPECT_EQ(decoded.From, "Tavenor Server <tavenor@example.test>");
  EXPECT_EQ(decoded.To, "Zoë, ventas <avisos@example.test>");
  EXPECT_EQ(decoded.Subject, mail.Subject);
  EXPECT_EQ(decoded.ContentType, "text/plain; charset=UTF-8");
  EXPECT_EQ(decoded.Body,
            "Línea con ñ y €\r\n.empieza con punto\r\nfin con blanco \r\n" + std::string(200, 'x') + "=\r\n");
  // Checks the undecoded header lines, since decoding would hide a line that is too long or holds
  // raw UTF-8 bytes.
  for (const auto& line : decoded.RawHeaderLines) {
    EXPECT_LE(line.size(), 78u) << line;
    for (unsigned char c : line) EXPECT_LT(c, 0x80) << line;
  }
}

TEST_F(SmtpClientTest, StartTlsUpgradesBeforeLoginAndMessage) {
  TSmtpServerOptions options;
  options.StartTls = certs_;
  options.User = "avisos@example.test";
  // The ä and the colon must reach the server unchanged, so the encoding of the login data may not
  // alter or split them.
  options.Password = "pässw0rd:secret";
  TLocalSmtpServer server(options);
  TSmtpSettings settings = SettingsFor(server.Port());
  settings.StartTls = true;
  settings.Login = TSmtpLogin::Always;
  settings.User = options.User;
  settings.Password = options.Password;

  TSmtpClient().Send(settings, Mail());

  auto received = server.Received();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_TRUE(received[0].OverTls);
  EXPECT_EQ(received[0].AuthUser, "avisos@example.test");
  EXPECT_EQ(received[0].AuthPassword, "pässw0rd:secret");
  EXPECT_EQ(DecodeMail(received[0].Data).Subject, "Nuevos datos procedentes de Tavenor");
  // Send can return before the server's side has finished the session, so wait for its record
  // before reading it.
  ASSERT_TRUE(server.WaitForSessions(1, 10s));
  auto sessions = server.Sessions();
  ASSERT_EQ(sessions.size(), 1u);
  EXPECT_TRUE(sessions[0].Upgraded);
  // The complete unencrypted part of the conversation. An exact match proves that login, envelope
  // and message all came after the upgrade.
  EXPECT_EQ(sessions[0].ClearText, "EHLO tavenor.local\r\nSTARTTLS\r\n");
}

TEST_F(SmtpClientTest, TlsNeverFallsBackToClearText) {
  struct TCase {
    const char* name;
    bool serverOffersStartTls;
    bool clientTrustsCa;
  };
  // Either the upgrade is not on offer or its handshake fails. In both rows the client must give
  // up instead of continuing unencrypted.
  const TCase cases[] = {
      {"server without STARTTLS", false, true},
      {"untrusted certificate", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TSmtpServerOptions options;
    if (c.serverOffersStartTls) options.StartTls = certs_;
    TLocalSmtpServer server(options);
    TSmtpSettings settings = SettingsFor(server.Port());
    settings.StartTls = true;
    // Login is demanded and a password is set, so a client that carried on would leave AUTH or the
    // password in the recorded clear text.
    settings.Login = TSmtpLogin::Always;
    settings.User = "avisos@example.test";
    settings.Password = "S3CRET";
    if (!c.clientTrustsCa) settings.Net.ExtraCAFile.clear();

    TNetErrorKind kind{};
    std::string message = ErrorOf([&] { TSmtpClient().Send(settings, Mail()); }, &kind);
    EXPECT_EQ(kind, TNetErrorKind::Tls) << message;
    EXPECT_EQ(message.find("S3CRET"), std::string::npos);

    EXPECT_TRUE(server.Received().empty());
    ASSERT_TRUE(server.WaitForSessions(1, 10s)) << c.name;
    auto sessions = server.Sessions();
    ASSERT_EQ(sessions.size(), 1u);
    // Looks for the commands that would follow a fallback as well as for the password, because
    // sending just the envelope in clear text would already break the rule.
    for (const char* never : {"AUTH", "MAIL", "RCPT", "DATA", "S3CRET", "UzNDUkVU"})
      EXPECT_EQ(sessions[0].ClearText.find(never), std::string::npos) << sessions[0].ClearText;
  }
}

TEST_F(SmtpClientTest, LoginFollowsTheChosenMode) {
  struct TCase {
    const char* name;
    bool serverOffersLogin;
    TSmtpLogin login;
    bool expectLogin;
  };
  // IfOffered appears twice to show that it depends on the server: it logs in when login is
  // announced, and otherwise still delivers the mail without it.
  const TCase cases[] = {
      {"no login", true, TSmtpLogin::None, false},
      {"login when offered", true, TSmtpLogin::IfOffered, true},
      {"skipped when not offered", false, TSmtpLogin::IfOffered, false},
      {"always", true, TSmtpLogin::Always, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TSmtpServerOptions options;
    options.OfferAuthLogin = c.serverOffersLogin;
    TLocalSmtpServer server(options);
    TSmtpSettings settings = SettingsFor(server.Port());
    settings.Login = c.login;
    // Credentials are set in all rows, so an empty AuthUser below shows that the mode, not a
    // missing name, prevented the login.
    settings.User = "u1";
    settings.Password = "p1";
    TSmtpClient().Send(settings, Mail());
    auto received = server.Received();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].AuthUser, c.expectLogin ? "u1" : "");
    EXPECT_EQ(received[0].AuthPassword, c.expectLogin ? "p1" : "");
  }
}

TEST_F(SmtpClientTest, ServerRefusalsFailWithTheServersReplyAndNoPassword) {
  TSmtpServerOptions options;
  options.User = "u1";
  options.Password = "right";
  TLocalSmtpServer server(options);
  TSmtpSettings settings = SettingsFor(server.Port());
  settings.Login = TSmtpLogin::Always;
  settings.User = "u1";
  settings.Password = "Wr0ngPa55";
  std::string message = ErrorOf([&] { TSmtpClient().Send(settings, Mail()); });
  // 535 is the SMTP reply code for rejected credentials. The server's answer must reach the
  // caller, while the password that was tried must not.
  EXPECT_NE(message.find("535"), std::string::npos) << message;
  EXPECT_EQ(message.find("Wr0ngPa55"), std::string::npos) << message;

  // Corrected first so that the session gets past login and the refusal comes from MAIL FROM.
  settings.Password = "right";
  server.SetMailFromReply("550 5.7.1 Relaying denied");
  message = ErrorOf([&] { TSmtpClient().Send(settings, Mail()); });
  EXPECT_NE(message.find("550 5.7.1 Relaying denied"), std::string::npos) << message;
  // Covers both attempts, since the same server handled them.
  EXPECT_TRUE(server.Received().empty());
}

TEST_F(SmtpClientTest, SilentServerTimesOut) {
  TSilentServer silent;
  TSmtpSettings settings = SettingsFor(silent.Port());
  // In SMTP the server speaks first, so the client is already stuck waiting for the greeting when
  // this limit expires.
  settings.Net.ReadTimeout = 300ms;
  TNetErrorKind kind{};
  ErrorOf([&] { TSmtpClient().Send(settings, Mail()); }, &kind);
  EXPECT_EQ(kind, TNetErrorKind::Timeout);
}

TEST_F(SmtpClientTest, ClosedPortFailsToConnect) {
  unsigned short port;
  {
    // The server lives just long enough to supply a port number; it is gone before the client
    // tries to connect.
    TLocalSmtpServer gone;
    port = gone.Port();
  }
  TNetErrorKind kind{};
  ErrorOf([&] { TSmtpClient().Send(SettingsFor(port), Mail()); }, &kind);
  EXPECT_EQ(kind, TNetErrorKind::Connect);
}

TEST(SmtpTlsVersionTest, EveryStoredMethodMeansAtLeastTls12) {
  // Includes numbers outside the usual run, -1 and 9, so an unexpected stored value cannot lower
  // the minimum either.
  for (int method : {-1, 0, 1, 2, 3, 4, 5, 9}) EXPECT_EQ(TlsMinimaDesdeMetodoSSL(method), TTlsVersion::Tls1_2);
}

TEST(MimeTextTest, QuotedPrintableKeepsLinesShortAndRoundTrips) {
  // Aimed at the encoder's edges: empty text, mixed line endings, blanks before a break, long
  // runs, and multi-byte characters. The hundred equals signs grow to 300 characters, as each
  // becomes =3D, so a soft break must not cut an escape in two.
  const std::string bodies[] = {
      "",
      "plain",
      "a=b\r\nc\n\nd\re",
      "trailing blank \ttab\t\nnext",
      std::string(300, 'y'),
      std::string(100, '=') + "\n" + std::string(40, ' ') + "x",
      "ñ€" + std::string(80, 'z') + "ü",
  };
  for (const auto& body : bodies) {
    SCOPED_TRACE(body);
    std::string encoded = EncodeQuotedPrintable(body);
    std::size_t start = 0;
    // Walks the encoded text line by line. The <= admits start equal to the size, which happens
    // after a final CRLF and for empty text; substr then yields an empty line and the loop ends.
    while (start <= encoded.size()) {
      auto end = encoded.find("\r\n", start);
      std::string line = encoded.substr(start, end == std::string::npos ? std::string::npos : end - start);
      // The limit of 76 leaves out the CRLF but counts the = that marks a soft break.
      EXPECT_LE(line.size(), 76u) << line;
      if (!line.empty()) {
        EXPECT_NE(line.back(), ' ');
      }
      // The loop variable is unsigned so that a byte of 0x80 or more compares as a large number
      // and not as a negative one.
      for (unsigned char c : line) EXPECT_TRUE((c >= 0x20 && c < 0x7F) || c == '\t') << line;
      if (end == std::string::npos) break;
      start = end + 2;
    }
    std::string normalized;
    // Builds the expected text by turning CRLF, lone CR and lone LF each into one CRLF. The CR of
    // a pair is skipped and its LF writes the break, so c\n\nd\re becomes c\r\n\r\nd\r\ne.
    for (std::size_t i = 0; i < body.size(); ++i) {
      if (body[i] == '\r' && i + 1 < body.size() && body[i + 1] == '\n') continue;
      normalized += (body[i] == '\r' || body[i] == '\n') ? std::string("\r\n") : std::string(1, body[i]);
    }
    TSmtpMail mail;
    mail.Body = body;
    std::string decodedBody = DecodeMail(ComposeMailText(mail, "date")).Body;
    // Text that lacks a final line break comes back with one, so plain is expected as plain\r\n,
    // while an empty body stays empty.
    if (!normalized.empty() && !normalized.ends_with("\r\n")) normalized += "\r\n";
    EXPECT_EQ(decodedBody, normalized);
  }
}

}  // namespace
