/*
 * Delivers one mail over a single SMTP connection and maps a numeric SSL method to a minimum TLS
 * version. Send checks settings and addresses, connects in clear or in TLS, then runs the dialogue
 * through a session class derived from Poco's: greeting, optional upgrade and second greeting,
 * login, envelope, message text. The client object holds no state; socket, session and TLS context
 * belong to one call. Errors raised along the way leave through RethrowAsNetError, which puts the
 * server's host and port in front.
 */
#include "platform/net/smtp_client.h"

#include <sstream>
#include <vector>

#include <Poco/Net/DNS.h>
#include <Poco/Net/SecureSMTPClientSession.h>
#include <Poco/Net/SecureStreamSocket.h>
#include <Poco/Net/SocketAddress.h>
#include <Poco/Net/StreamSocket.h>
#include <Poco/Timespan.h>

#include "platform/net/mime_text.h"
#include "platform/net/tls_context.h"

namespace {

Poco::Timespan ToTimespan(std::chrono::milliseconds ms) {
  // Poco counts microseconds: 1500 ms becomes 1,500,000.
  return Poco::Timespan(static_cast<Poco::Timespan::TimeDiff>(ms.count()) * 1000);
}

std::string Upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

// What an EHLO answer offers. Poco joins the lines of a multi-line reply with "\n".
struct TCapabilities {
  bool startTls = false;
  bool authLogin = false;

  // Drops the reply code and its separator from each line, so "250-AUTH LOGIN PLAIN" leaves "AUTH
  // LOGIN PLAIN", whose mechanisms start at position 5.
  static TCapabilities FromEhlo(const std::string& reply) {
    TCapabilities caps;
    std::istringstream lines(reply);
    std::string line;
    while (std::getline(lines, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      // substr(4) throws on a line shorter than 4 characters; one of exactly 4 gives an empty
      // keyword.
      if (line.size() < 4) continue;
      std::string keyword = Upper(line.substr(4));
      if (keyword == "STARTTLS") caps.startTls = true;
      // Both spellings have a five-character prefix, so one substr(5) serves "AUTH LOGIN" and
      // "AUTH=LOGIN".
      if (keyword.starts_with("AUTH ") || keyword.starts_with("AUTH=")) {
        std::istringstream mechanisms(keyword.substr(5));
        std::string mechanism;
        while (mechanisms >> mechanism)
          if (mechanism == "LOGIN") caps.authLogin = true;
      }
    }
    return caps;
  }
};

// Poco's session with the steps it keeps protected: EHLO with its reply,
// STARTTLS towards a named peer, AUTH LOGIN.
class TSmtpSession : public Poco::Net::SecureSMTPClientSession {
 public:
  using SecureSMTPClientSession::SecureSMTPClientSession;

  // Poco reads the server's greeting only before the first command, so this can run again on the
  // same session after the TLS upgrade.
  TCapabilities Ehlo(const std::string& name) {
    std::string reply;
    login(name, reply);
    return TCapabilities::FromEhlo(reply);
  }

  void StartTls(const std::string& host, Poco::Net::Context::Ptr context) {
    std::string reply;
    int status = sendCommand("STARTTLS", reply);
    if (!isPositiveCompletion(status)) throw ENetError(TNetErrorKind::Tls, "STARTTLS refused: " + reply);
    // Assigning the secure socket also drops anything the server sent in clear
    // after its STARTTLS reply.
    Poco::Net::SecureStreamSocket secure = Poco::Net::SecureStreamSocket::attach(socket(), host, context);
    socket() = secure;
  }

  void AuthLogin(const std::string& user, const std::string& password) { loginUsingLogin(user, password); }

  void Expect(const std::string& command, const std::string& what, bool intermediate = false) {
    std::string reply;
    int status = sendCommand(command, reply);
    // DATA is answered with an intermediate 3xx code such as 354; MAIL FROM and RCPT TO need a 2xx
    // one.
    if (intermediate ? !isPositiveIntermediate(status) : !isPositiveCompletion(status))
      throw ENetError(TNetErrorKind::Protocol, what + " rejected: " + reply);
  }
};

// The address is pasted between "<" and ">" in a command line: a line break would end that command
// and start another, and a bracket would close the path early.
void CheckAddress(const std::string& address, const char* what) {
  if (address.empty() || address.find_first_of("\r\n<>") != std::string::npos)
    throw ENetError(TNetErrorKind::Protocol, std::string("Invalid ") + what + " address");
}

}  // namespace

void TSmtpClient::Send(const TSmtpSettings& settings, const TSmtpMail& mail) const {
  const std::string where = "SMTP " + settings.Host + ":" + std::to_string(settings.Port);
  try {
    if (settings.Host.empty()) throw ENetError(TNetErrorKind::Connect, "no SMTP server set");
    // Keeps the cast to 16 bits below exact; 65537 would otherwise wrap to port 1.
    if (settings.Port <= 0 || settings.Port > 65535) throw ENetError(TNetErrorKind::Connect, "invalid SMTP port");
    CheckAddress(mail.FromAddress, "sender");
    CheckAddress(mail.ToAddress, "recipient");
    // Built before connecting, so a bad CA file fails without touching the server.
    Poco::Net::Context::Ptr context;
    if (settings.StartTls || settings.ImplicitTls) context = MakeClientTlsContext(settings.Net, settings.Host);

    const Poco::Net::SocketAddress address(settings.Host, static_cast<Poco::UInt16>(settings.Port));
    Poco::Net::StreamSocket socket;
    if (settings.ImplicitTls) {
      Poco::Net::SecureStreamSocket secure(context);
      // Must precede connect, which performs the handshake and has only the resolved address to go
      // by.
      secure.setPeerHostName(settings.Host);
      secure.connect(address, ToTimespan(settings.Net.ConnectTimeout));
      // Poco sockets are counted handles to one implementation, so `socket` still speaks TLS after
      // `secure` goes out of scope.
      socket = secure;
    } else {
      socket.connect(address, ToTimespan(settings.Net.ConnectTimeout));
    }
    socket.setReceiveTimeout(ToTimespan(settings.Net.ReadTimeout));
    socket.setSendTimeout(ToTimespan(settings.Net.ReadTimeout));
    TSmtpSession session(socket);
    session.setTimeout(ToTimespan(settings.Net.ReadTimeout));

    const std::string helo = settings.HeloName.empty() ? Poco::Net::DNS::hostName() : settings.HeloName;
    TCapabilities caps = session.Ehlo(helo);
    if (settings.StartTls && !settings.ImplicitTls) {
      if (!caps.startTls) throw ENetError(TNetErrorKind::Tls, "the server does not offer STARTTLS");
      session.StartTls(settings.Host, context);
      // What the server listed in clear text is discarded; the login decision rests on the answer
      // received inside TLS.
      caps = session.Ehlo(helo);
    }
    if (settings.Login == TSmtpLogin::Always || (settings.Login == TSmtpLogin::IfOffered && caps.authLogin))
      session.AuthLogin(settings.User, settings.Password);

    session.Expect("MAIL FROM:<" + mail.FromAddress + ">", "Sender");
    session.Expect("RCPT TO:<" + mail.ToAddress + ">", "Recipient");
    session.Expect("DATA", "DATA", true);
    std::istringstream text(ComposeMailText(mail, MailDateNow()));
    // Poco doubles leading dots, adds the closing "." line and throws unless the server accepts
    // the text.
    session.sendMessage(text);
    try {
      session.close();
    } catch (...) {
      // The server has accepted the message; a lost QUIT changes nothing.
    }
  } catch (...) {
    RethrowAsNetError(where);
  }
}

TTlsVersion TlsMinimaDesdeMetodoSSL(int metodo) {
  TTlsVersion asked = metodo == 4 ? TTlsVersion::Tls1_1 : metodo == 5 ? TTlsVersion::Tls1_2 : TTlsVersion::Tls1_0;
  return asked < TTlsVersion::Tls1_2 ? TTlsVersion::Tls1_2 : asked;
}
