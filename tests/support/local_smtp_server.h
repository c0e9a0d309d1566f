// A local SMTP server for tests: listens on 127.0.0.1 (a free port), serves one
// client at a time, offers STARTTLS (upgrading the accepted socket after the
// client's STARTTLS, with a test certificate) and AUTH LOGIN when asked to, and
// records what each client sent: the bytes that came in clear, the decoded login,
// the envelope and the message text.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

class TTestCertificates;

struct TSmtpServerOptions {
  TSmtpServerOptions() = default;
  TSmtpServerOptions(const TTestCertificates* startTls, bool implicitTls = false)
      : StartTls(startTls), ImplicitTls(implicitTls) {}

  const TTestCertificates* StartTls = nullptr;  // offer STARTTLS with these (null: not offered)
  // With StartTls's certificates: TLS from the first byte (port 465's "SMTPS"), no STARTTLS.
  bool ImplicitTls = false;
  bool OfferAuthLogin = true;
  // When User is not empty, AUTH LOGIN must give this user and password (535 otherwise).
  std::string User;
  std::string Password;
};

struct TSmtpReceived {
  std::string MailFrom;  // inside the angle brackets
  std::string RcptTo;
  std::string Data;  // the message as sent, dot-stuffing undone, CRLF line ends
  bool OverTls = false;
  std::string AuthUser;  // decoded from AUTH LOGIN, empty without login
  std::string AuthPassword;
};

struct TSmtpSessionLog {
  std::string ClearText;  // every byte the client sent before TLS, as received
  bool Upgraded = false;
  std::vector<std::string> Commands;  // command lines (AUTH answers and DATA excluded)
};

class TLocalSmtpServer {
 public:
  explicit TLocalSmtpServer(TSmtpServerOptions options = {});
  ~TLocalSmtpServer();
  TLocalSmtpServer(const TLocalSmtpServer&) = delete;
  TLocalSmtpServer& operator=(const TLocalSmtpServer&) = delete;

  unsigned short Port() const;

  // A reply such as "550 5.7.1 Relaying denied" given to every MAIL FROM while set;
  // empty (the default) accepts.
  void SetMailFromReply(std::string reply);

  std::vector<TSmtpReceived> Received() const;
  std::vector<TSmtpSessionLog> Sessions() const;  // finished sessions
  // A session ends on the server a moment after the client's QUIT returns: wait
  // until `count` have finished or `limit` passed; true when they did.
  bool WaitForSessions(std::size_t count, std::chrono::milliseconds limit) const;
  // Waits until `count` messages have arrived or `limit` passed; true when they did.
  bool WaitForReceived(std::size_t count, std::chrono::milliseconds limit) const;

 private:
  struct TImpl;
  std::unique_ptr<TImpl> impl_;
};

// A received message taken apart: headers unfolded and RFC 2047 words decoded,
// the body decoded from its transfer encoding (quoted-printable, base64, 7/8 bit).
struct TDecodedMail {
  std::string From;
  std::string To;
  std::string Subject;
  std::string ContentType;
  std::string Body;
  std::vector<std::string> RawHeaderLines;  // as received, before unfolding
};
TDecodedMail DecodeMail(const std::string& data);
