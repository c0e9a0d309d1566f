// Outgoing mail: one plain-text message to one recipient over SMTP.
//
// The connection starts in clear text. With StartTls on, the client asks for
// STARTTLS right after EHLO and upgrades the same connection, verifying the
// server's certificate and name as the HTTP client does (platform/net/
// http_client.h); a server that does not offer STARTTLS, or refuses it, fails
// the send before anything else (credentials, addresses, the message) is
// written. With ImplicitTls the connection is TLS from its first byte (the
// "SMTPS" of port 465), verified the same way. There is no fall-back to clear
// text.
//
// The message is UTF-8 text: the subject and display names are written as MIME
// encoded words when they are not plain ASCII, the body as text/plain;
// charset=UTF-8 in quoted-printable with CRLF line ends.
//
// Errors raise ENetError (platform/net/http_client.h). Their texts hold the
// server's reply where there is one, never the password or the user name.
#pragma once

#include <string>

#include "platform/net/http_client.h"

enum class TSmtpLogin {
  None,       // send without logging in
  Always,     // AUTH LOGIN; fails when the server refuses it
  IfOffered,  // AUTH LOGIN only when EHLO lists LOGIN among its AUTH mechanisms
};

struct TSmtpSettings {
  std::string Host;
  int Port = 25;
  bool StartTls = false;
  bool ImplicitTls = false;  // TLS at connection; StartTls is then not asked for
  TSmtpLogin Login = TSmtpLogin::None;
  std::string User;
  std::string Password;
  // Time-outs, extra CA file and minimum TLS version (floor TLS 1.2) of the
  // connection.
  TNetSettings Net;
  // Name given in EHLO; empty: the local host name.
  std::string HeloName;
};
using TAjustesSmtp = TSmtpSettings;

struct TSmtpMail {
  std::string FromName;
  std::string FromAddress;
  std::string ToName;     // may equal ToAddress; written quoted when needed
  std::string ToAddress;  // used whole as the one RCPT TO address
  std::string Subject;
  std::string Body;       // line ends LF, CRLF or CR; sent as CRLF
};

// Seam for code that sends mail, so tests can stand in for the network.
class ISmtpClient {
 public:
  virtual ~ISmtpClient() = default;
  // Returns once the server accepted the message; raises ENetError otherwise.
  virtual void Send(const TSmtpSettings& settings, const TSmtpMail& mail) const = 0;
};

class TSmtpClient : public ISmtpClient {
 public:
  void Send(const TSmtpSettings& settings, const TSmtpMail& mail) const override;
};

// Minimum TLS version for the settings file's "SSL" method number (0 SSL 2,
// 1 SSL 2/3, 2 SSL 3, 3 TLS 1.0, 4 TLS 1.1, 5 TLS 1.2; other values as 3),
// raised to the TLS 1.2 floor.
TTlsVersion TlsMinimaDesdeMetodoSSL(int metodo);
