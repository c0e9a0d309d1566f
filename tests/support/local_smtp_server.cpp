/*
 * Plays an SMTP server for tests and decodes the mail it took in. One thread accepts clients one
 * after another, and Session answers each over a TConnection, which can change from clear to TLS
 * midway. Accepted mails and session logs gather in lists that the test reads as copies under the
 * mutex; a condition variable wakes the waiting methods when one grows. DecodeMail needs no
 * server: it takes the raw data of a mail and undoes the header and body encodings.
 */
#include "tests/support/local_smtp_server.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

#include <Poco/Net/Context.h>
#include <Poco/Net/NetSSL.h>
#include <Poco/Net/SecureStreamSocket.h>
#include <Poco/Net/ServerSocket.h>
#include <Poco/Net/SocketAddress.h>
#include <Poco/Net/StreamSocket.h>
#include <Poco/Timespan.h>

#include "platform/rtl/base64.h"
#include "tests/support/test_certificates.h"

namespace {

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Takes the text from the first open to the last close: MAIL FROM:<x> SIZE=9 gives x. Without both
// marks in that order the result is empty, as it is for <>.
std::string Between(const std::string& text, char open, char close) {
  auto a = text.find(open);
  auto b = text.rfind(close);
  if (a == std::string::npos || b == std::string::npos || b <= a) return {};
  return text.substr(a + 1, b - a - 1);
}

// One client connection, clear or upgraded, read line by line.
class TConnection {
 public:
  explicit TConnection(Poco::Net::StreamSocket socket) : socket_(std::move(socket)) {}

  void Upgrade(Poco::Net::Context::Ptr context) {
    socket_ = Poco::Net::SecureStreamSocket::attach(socket_, context);
    buffer_.clear();  // anything sent in clear after STARTTLS is not part of the TLS session
    tls_ = true;
  }
  bool Tls() const { return tls_; }

  // False at end of stream.
  bool ReadLine(std::string& line, std::string& clearLog) {
    // Looks in the buffer before reading, since one receive may bring several lines or part of
    // one. The remainder stays for the next call; a part without its line end is lost when the
    // stream ends.
    for (;;) {
      auto end = buffer_.find("\r\n");
      if (end != std::string::npos) {
        line = buffer_.substr(0, end);
        buffer_.erase(0, end + 2);
        return true;
      }
      char chunk[4096];
      int got = socket_.receiveBytes(chunk, sizeof chunk);
      if (got <= 0) return false;
      if (!tls_) clearLog.append(chunk, static_cast<std::size_t>(got));
      buffer_.append(chunk, static_cast<std::size_t>(got));
    }
  }

  void Write(const std::string& text) {
    std::string out = text + "\r\n";
    socket_.sendBytes(out.data(), static_cast<int>(out.size()));
  }

 private:
  Poco::Net::StreamSocket socket_;
  std::string buffer_;
  bool tls_ = false;
};

}  // namespace

struct TLocalSmtpServer::TImpl {
  TSmtpServerOptions options;
  Poco::Net::Context::Ptr tlsContext;
  Poco::Net::ServerSocket listener{Poco::Net::SocketAddress("127.0.0.1", 0)};
  mutable std::mutex mutex;
  mutable std::condition_variable arrived;
  std::vector<TSmtpReceived> received;
  std::vector<TSmtpSessionLog> sessions;
  std::string mailFromReply;
  std::atomic<bool> stop{false};
  std::thread thread;

  void Serve() {
    while (!stop) {
      // Waits at most 50 ms at a time, so that stop is noticed soon when no client comes.
      if (!listener.poll(Poco::Timespan(0, 50000), Poco::Net::Socket::SELECT_READ)) continue;
      Poco::Net::StreamSocket client = listener.acceptConnection();
      // A client silent for ten seconds makes the read throw, which ends its session and frees the
      // thread for the next client.
      client.setReceiveTimeout(Poco::Timespan(10, 0));
      // Lives outside the try and is filled by reference, so a session that breaks off still
      // leaves what it recorded.
      TSmtpSessionLog log;
      try {
        TConnection connection(client);
        if (options.ImplicitTls && tlsContext) {
          connection.Upgrade(tlsContext);
          log.Upgraded = true;
        }
        Session(std::move(connection), log);
      } catch (const std::exception&) {
        // A client that breaks off (failed handshake, time-out) ends its session.
      }
      client.close();
      std::lock_guard lock(mutex);
      sessions.push_back(std::move(log));
      arrived.notify_all();
    }
  }

  void Session(TConnection connection, TSmtpSessionLog& log) {
    TSmtpReceived current;
    std::string line;
    connection.Write("220 tavenor-test ESMTP ready");
    while (connection.ReadLine(line, log.ClearText)) {
      log.Commands.push_back(line);
      const std::string verb = Upper(line.substr(0, line.find(' ')));
      if (verb == "EHLO" || verb == "HELO") {
        std::vector<std::string> lines{"tavenor-test"};
        if (tlsContext && !connection.Tls()) lines.push_back("STARTTLS");
        if (options.OfferAuthLogin) lines.push_back("AUTH PLAIN LOGIN");
        lines.push_back("8BITMIME");
        // A dash after the code says that more lines follow; the last line has a blank instead,
        // which ends the reply.
        for (std::size_t i = 0; i < lines.size(); ++i)
          connection.Write(std::string(i + 1 < lines.size() ? "250-" : "250 ") + lines[i]);
      } else if (verb == "STARTTLS") {
        if (!tlsContext || connection.Tls()) {
          connection.Write("502 5.5.1 STARTTLS not offered");
          continue;
        }
        connection.Write("220 2.0.0 Ready to start TLS");
        connection.Upgrade(tlsContext);
        log.Upgraded = true;
        // What the client said before TLS, a login included, is forgotten and must be sent again.
        current = TSmtpReceived{};
      } else if (verb == "AUTH" && Upper(line).starts_with("AUTH LOGIN")) {
        std::string user, password;
        // AUTH LOGIN asks in two steps, with prompts and answers in Base64. The answers are not
        // added to Commands, but without TLS they do enter ClearText.
        connection.Write("334 " + EncodeBase64("Username:"));
        if (!connection.ReadLine(user, log.ClearText)) return;
        connection.Write("334 " + EncodeBase64("Password:"));
        if (!connection.ReadLine(password, log.ClearText)) return;
        current.AuthUser = DecodeBase64(user);
        current.AuthPassword = DecodeBase64(password);
        // An empty options.User accepts whatever login is sent; the values are kept for the test
        // either way.
        if (!options.User.empty() && (current.AuthUser != options.User || current.AuthPassword != options.Password))
          connection.Write("535 5.7.8 Authentication credentials invalid");
        else
          connection.Write("235 2.7.0 Authentication successful");
      } else if (verb == "MAIL") {
        std::string reply;
        {
          // Read for each MAIL, as the test may change it while the server runs. A set reply is
          // sent in place of the 250, and the sender is not stored.
          std::lock_guard lock(mutex);
          reply = mailFromReply;
        }
        if (!reply.empty()) {
          connection.Write(reply);
          continue;
        }
        current.MailFrom = Between(line, '<', '>');
        connection.Write("250 2.1.0 Ok");
      } else if (verb == "RCPT") {
        current.RcptTo = Between(line, '<', '>');
        connection.Write("250 2.1.5 Ok");
      } else if (verb == "DATA") {
        connection.Write("354 End data with <CR><LF>.<CR><LF>");
        std::string data, dataLine;
        while (connection.ReadLine(dataLine, log.ClearText)) {
          if (dataLine == ".") break;
          // The client doubles a dot that starts a line; one is taken off again, so ..x becomes
          // .x. A lone dot has already ended the loop.
          if (dataLine.starts_with(".")) dataLine.erase(0, 1);
          data += dataLine + "\r\n";
        }
        current.Data = data;
        current.OverTls = connection.Tls();
        connection.Write("250 2.0.0 Ok: queued");
        // Stored after the 250 went out, so a client may be done before the mail is in the list:
        // use WaitForReceived before reading it. current stays as it is, so a second mail in the
        // session carries the same login.
        std::lock_guard lock(mutex);
        received.push_back(current);
        arrived.notify_all();
      } else if (verb == "RSET" || verb == "NOOP") {
        connection.Write("250 2.0.0 Ok");
      } else if (verb == "QUIT") {
        connection.Write("221 2.0.0 Bye");
        return;
      } else {
        connection.Write("500 5.5.2 Command not recognized");
      }
    }
  }
};

TLocalSmtpServer::TLocalSmtpServer(TSmtpServerOptions options) : impl_(std::make_unique<TImpl>()) {
  impl_->options = std::move(options);
  if (impl_->options.StartTls) {
    Poco::Net::initializeSSL();
    impl_->tlsContext = new Poco::Net::Context(Poco::Net::Context::TLS_SERVER_USE,
                                               impl_->options.StartTls->ServerKeyFile(),
                                               impl_->options.StartTls->ServerCertFile(), "",
                                               Poco::Net::Context::VERIFY_NONE);
  }
  // Started last: Serve reads options and tlsContext without the lock, so they must be complete
  // and stay unchanged from here on.
  impl_->thread = std::thread([impl = impl_.get()] { impl->Serve(); });
}

TLocalSmtpServer::~TLocalSmtpServer() {
  impl_->stop = true;
  // The thread works on impl_, so it has to end before the members go. A running session is
  // finished first, which can hold this up until the client leaves or times out.
  impl_->thread.join();
  impl_->listener.close();
}

unsigned short TLocalSmtpServer::Port() const { return impl_->listener.address().port(); }

void TLocalSmtpServer::SetMailFromReply(std::string reply) {
  std::lock_guard lock(impl_->mutex);
  impl_->mailFromReply = std::move(reply);
}

std::vector<TSmtpReceived> TLocalSmtpServer::Received() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->received;
}

std::vector<TSmtpSessionLog> TLocalSmtpServer::Sessions() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->sessions;
}

// True once count sessions have ended, not merely begun, as a log is stored after its connection
// closes; false at the time limit. The count covers the server's whole life, so waiting for one
// more after the first needs 2.
bool TLocalSmtpServer::WaitForSessions(std::size_t count, std::chrono::milliseconds limit) const {
  std::unique_lock lock(impl_->mutex);
  return impl_->arrived.wait_for(lock, limit, [&] { return impl_->sessions.size() >= count; });
}

bool TLocalSmtpServer::WaitForReceived(std::size_t count, std::chrono::milliseconds limit) const {
  std::unique_lock lock(impl_->mutex);
  return impl_->arrived.wait_for(lock, limit, [&] { return impl_->received.size() >= count; });
}

// ---- Decoding what arrived ----

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Undoes quoted-printable to bytes: =C3 gives 12 * 16 + 3 = 195. An = that starts neither a line
// break nor two hex digits is kept as it is. In header words (headerQ) an underscore stands for a
// blank; in a body it stays.
std::string DecodeQuotedPrintable(const std::string& text, bool headerQ) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '=' && i + 2 < text.size() && text[i + 1] == '\r' && text[i + 2] == '\n') {
      i += 2;  // soft line break
    } else if (c == '=' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else if (headerQ && c == '_') {
      out += ' ';
    } else {
      out += c;
    }
  }
  return out;
}

// "=?charset?B|Q?text?=" words; blanks between two words vanish.
std::string DecodeWords(const std::string& value) {
  // Words are reduced to their bytes; the charset is not applied, so the result stays in whatever
  // charset the word names.
  std::string out;
  std::size_t pos = 0;
  bool lastWasWord = false;
  while (pos < value.size()) {
    auto start = value.find("=?", pos);
    if (start == std::string::npos) {
      out += value.substr(pos);
      break;
    }
    std::string between = value.substr(pos, start - pos);
    // A search after the first starts right behind a decoded word, so lastWasWord need not be
    // reset.
    if (!(lastWasWord && between.find_first_not_of(" \t\r\n") == std::string::npos)) out += between;
    auto q1 = value.find('?', start + 2);
    // npos is passed along, so a missing mark ends in the one check below, which keeps the rest as
    // text.
    auto q2 = q1 == std::string::npos ? q1 : value.find('?', q1 + 1);
    auto end = q2 == std::string::npos ? q2 : value.find("?=", q2 + 1);
    if (end == std::string::npos) {
      out += value.substr(start);
      break;
    }
    char encoding = static_cast<char>(std::toupper(static_cast<unsigned char>(value[q1 + 1])));
    std::string payload = value.substr(q2 + 1, end - q2 - 1);
    out += encoding == 'B' ? DecodeBase64(payload) : DecodeQuotedPrintable(payload, true);
    pos = end + 2;
    lastWasWord = true;
  }
  return out;
}

}  // namespace

TDecodedMail DecodeMail(const std::string& data) {
  TDecodedMail mail;
  auto split = data.find("\r\n\r\n");
  std::string head = data.substr(0, split);
  std::string body = split == std::string::npos ? std::string() : data.substr(split + 4);
  std::vector<std::string> fields;
  std::size_t pos = 0;
  while (pos < head.size()) {
    auto end = head.find("\r\n", pos);
    std::string line = head.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    mail.RawHeaderLines.push_back(line);
    if (!fields.empty() && !line.empty() && (line[0] == ' ' || line[0] == '\t'))
      fields.back() += "\r\n" + line;
    else
      fields.push_back(line);
    if (end == std::string::npos) break;
    pos = end + 2;
  }
  std::string encoding;
  for (const auto& field : fields) {
    auto colon = field.find(':');
    if (colon == std::string::npos) continue;
    std::string name = Upper(field.substr(0, colon));
    std::string value = field.substr(colon + 1);
    value.erase(0, value.find_first_not_of(' '));
    // Folded values still hold their line breaks here; DecodeWords drops those between two words.
    // Of a repeated header the last one wins.
    if (name == "FROM") mail.From = DecodeWords(value);
    if (name == "TO") mail.To = DecodeWords(value);
    if (name == "SUBJECT") mail.Subject = DecodeWords(value);
    if (name == "CONTENT-TYPE") mail.ContentType = value;
    if (name == "CONTENT-TRANSFER-ENCODING") encoding = Upper(value);
  }
  // Another encoding, 8bit for example, or none leaves the body as received.
  if (encoding == "QUOTED-PRINTABLE")
    mail.Body = DecodeQuotedPrintable(body, false);
  else if (encoding == "BASE64")
    mail.Body = DecodeBase64(body);
  else
    mail.Body = body;
  return mail;
}
