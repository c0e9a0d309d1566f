/*
 * Serves HTTP/1.x on Poco's threaded TCP server, one connection per thread. A connection loops
 * through waiting for a request, reading its head and body, and answering through the dispatcher,
 * until keep-alive ends. Bad requests travel as HttpError, which gets a JSON answer before the
 * close; socket failures travel as Poco exceptions, which end the connection with only a notice.
 * The connections share one HttpServing, whose open count and stop flag let a stopping server wait
 * for them to finish.
 */
#include "platform/remote/http_connection.h"

#include <array>
#include <charconv>
#include <cstring>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <Poco/Exception.h>
#include <Poco/Net/NetException.h>
#include <Poco/Net/StreamSocket.h>
#include <Poco/Net/TCPServerConnection.h>
#include <Poco/Timespan.h>

#include "platform/remote/http_compression.h"

namespace remote_detail {

HttpServing::HttpServing(std::shared_ptr<const RestDispatcher> dispatcher,
                         std::shared_ptr<const RemoteServerSettings> settings)
    : dispatcher_(std::move(dispatcher)), settings_(std::move(settings)) {}

// The pointer is not owned. ConnectionsWaiting uses it under the same mutex, so once a call with
// null returns, no connection thread is still using the old server.
void HttpServing::SetServer(const Poco::Net::TCPServer* server) {
  std::lock_guard lock(mutex_);
  server_ = server;
}

bool HttpServing::ConnectionsWaiting() const {
  std::lock_guard lock(mutex_);
  return server_ && server_->queuedConnections() > 0;
}

// The flag goes up before the wait: idle connections notice it at their next slice, and busy ones
// close after the answer in hand. The result is above 0 when the timeout passed first.
int HttpServing::StopAndWait(std::chrono::milliseconds timeout) {
  stopping_ = true;
  std::unique_lock lock(mutex_);
  closed_.wait_for(lock, timeout, [&] { return open_ == 0; });
  return open_;
}

void HttpServing::ConnectionOpened() {
  std::lock_guard lock(mutex_);
  ++open_;
}

// Must pair with ConnectionOpened; a missed call would make StopAndWait sit out its whole timeout.
void HttpServing::ConnectionClosed() {
  std::lock_guard lock(mutex_);
  if (--open_ == 0) closed_.notify_all();
}

namespace {

using Clock = std::chrono::steady_clock;
// The longest an idle connection goes without looking again at the stop flag and the waiting
// clients.
constexpr auto kIdleSlice = std::chrono::milliseconds(200);
// An idle kept-alive connection gives its thread to waiting clients only after this
// long, so that a client sending its next request at once does not find it closed.
constexpr auto kIdleYield = std::chrono::milliseconds(1000);

// Poco counts in microseconds, so 200 ms becomes 200000.
Poco::Timespan ToTimespan(std::chrono::milliseconds ms) {
  return Poco::Timespan(static_cast<Poco::Timespan::TimeDiff>(ms.count()) * 1000);
}

// Setting bit 0x20 folds ASCII letters to lower case, as 'K' (0x4B) to 'k' (0x6B); meant for
// header names and tokens.
bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if ((a[i] | 0x20) != (b[i] | 0x20)) return false;
  return true;
}

// Compares whole comma-separated items with the blanks around them removed, so "closed" does not
// match "close".
bool ContainsTokenNoCase(std::string_view list, std::string_view token) {
  while (!list.empty()) {
    const std::size_t comma = list.find(',');
    std::string_view item = list.substr(0, comma);
    list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    while (!item.empty() && (item.front() == ' ' || item.front() == '\t')) item.remove_prefix(1);
    while (!item.empty() && (item.back() == ' ' || item.back() == '\t')) item.remove_suffix(1);
    if (EqualsNoCase(item, token)) return true;
  }
  return false;
}

const char* Reason(int status) {
  switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 413: return "Request Entity Too Large";
    case 414: return "Request-URI Too Long";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    default: return "Error";
  }
}

// An HTTP-level refusal: answered with a JSON error, then the connection closes.
struct HttpError {
  int status;
  // ReadLine leaves this empty, and Refuse then supplies the text from the configured limits.
  std::string message;
};

// Buffered reads from the connection's socket.
class SocketReader {
 public:
  // Keeps a reference, so the socket must outlive the reader.
  explicit SocketReader(Poco::Net::StreamSocket& socket) : socket_(socket) {}

  // The unread bytes are those from begin_ up to end_; they may already belong to the next
  // request.
  bool Buffered() const { return begin_ < end_; }

  // Reads up to "\n"; the line without "\r\n" goes to `line`. Returns false at the
  // end of the stream before any byte. A line longer than `limit` raises
  // HttpError(status) after consuming it (up to `discard_cap` bytes; beyond that
  // the stream is abandoned).
  bool ReadLine(std::string& line, std::size_t limit, int status, std::size_t discard_cap) {
    line.clear();
    std::size_t seen = 0;
    bool too_long = false;
    for (;;) {
      if (!Buffered() && !Fill()) {
        // An end before any byte is a client that simply left; an end after some bytes is a broken
        // request.
        if (seen == 0) return false;
        throw Poco::Net::NetException("connection closed inside a request");
      }
      const char* start = buffer_.data() + begin_;
      const std::size_t available = end_ - begin_;
      const void* newline = std::memchr(start, '\n', available);
      const std::size_t take = newline ? static_cast<const char*>(newline) - start + 1 : available;
      seen += take;
      // The 2 leaves room for "\r\n". Past that, bytes are consumed but no longer stored, so the
      // line never holds more than limit + 2 bytes.
      if (!too_long && seen > limit + 2) too_long = true;
      if (!too_long) line.append(start, take);
      begin_ += take;
      if (newline) break;
      // A NetException, not an HttpError, so the connection ends without an answer.
      if (seen > discard_cap) throw Poco::Net::NetException("request line beyond any limit");
    }
    // Thrown only once the newline is consumed, which lets ReadHead go on with the headers after
    // an overlong request line.
    if (too_long) throw HttpError{status, ""};
    if (!line.empty() && line.back() == '\n') line.pop_back();
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Catches what the loop lets through: with a limit of 10, 11 characters and a bare "\n" make
    // 12 bytes, not above 12, yet the line is too long.
    if (line.size() > limit) throw HttpError{status, ""};
    return true;
  }

  // Appends, so that successive chunks build up one body, and takes no more than `count`, leaving
  // any following bytes buffered for the next read.
  void ReadExactly(std::string& out, std::size_t count) {
    while (count > 0) {
      if (!Buffered() && !Fill()) throw Poco::Net::NetException("connection closed inside a request body");
      const std::size_t take = std::min(count, end_ - begin_);
      out.append(buffer_.data() + begin_, take);
      begin_ += take;
      count -= take;
    }
  }

  // Reads and drops what the client still sends, for a bounded time and size, so
  // that closing the socket does not reset the answer just sent.
  void Drain() {
    try {
      // Each receive waits at most 300 ms; the timeout arrives as a Poco exception, which just
      // ends the draining.
      socket_.setReceiveTimeout(Poco::Timespan(0, 300'000));
      std::size_t total = 0;
      begin_ = end_ = 0;
      while (total < (4u << 20) && Fill()) total += end_, begin_ = end_ = 0;
    } catch (const Poco::Exception&) {
    }
  }

 private:
  // Overwrites the buffer, so it may be called only when nothing unread is left. False means the
  // peer closed its side.
  bool Fill() {
    begin_ = 0;
    end_ = 0;
    const int received = socket_.receiveBytes(buffer_.data(), static_cast<int>(buffer_.size()));
    if (received <= 0) return false;
    end_ = static_cast<std::size_t>(received);
    return true;
  }

  Poco::Net::StreamSocket& socket_;
  std::array<char, 16384> buffer_{};
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
};

struct HttpRequest {
  std::string verb;
  std::string target;
  std::string version;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;

  // The first header of that name wins; null when there is none. The pointer holds only while
  // `headers` is unchanged.
  const std::string* Header(std::string_view name) const {
    for (const auto& [key, value] : headers)
      if (EqualsNoCase(key, name)) return &value;
    return nullptr;
  }
  // An absent header and an empty one look the same here; use Header where the difference matters,
  // as for Content-Length.
  std::string_view HeaderOr(std::string_view name) const {
    const std::string* value = Header(name);
    return value ? std::string_view(*value) : std::string_view();
  }
};

// One client connection, run by Poco on one of its pool threads. Its state needs no lock because
// only that thread uses it; what is shared goes through HttpServing.
class HttpConnection : public Poco::Net::TCPServerConnection {
 public:
  HttpConnection(const Poco::Net::StreamSocket& socket, std::shared_ptr<HttpServing> serving)
      : Poco::Net::TCPServerConnection(socket), serving_(std::move(serving)), settings_(serving_->Settings()) {}

  // Catches what Serve throws so that ConnectionClosed still runs and the open count stays right.
  // Poco::Exception derives from std::exception and must be caught first for its fuller text.
  void run() override {
    serving_->ConnectionOpened();
    try {
      Serve();
    } catch (const Poco::Exception& error) {
      Notice("Connection from " + Peer() + " ended: " + error.displayText());
    } catch (const std::exception& error) {
      Notice("Connection from " + Peer() + " ended: " + error.what());
    }
    serving_->ConnectionClosed();
  }

 private:
  void Serve() {
    Poco::Net::StreamSocket& sock = socket();
    // Sends small answers at once instead of letting TCP hold them back to merge with later data.
    sock.setNoDelay(true);
    sock.setSendTimeout(ToTimespan(settings_.send_timeout));
    // Lives across requests, because one receive may bring the start of the next request along
    // with the current one.
    SocketReader reader(sock);
    for (int served = 0;; ++served) {
      if (!WaitForRequest(reader, served == 0)) return;
      // Limits each single receive, not the whole request.
      sock.setReceiveTimeout(ToTimespan(settings_.receive_timeout));
      HttpRequest request;
      try {
        if (!ReadHead(reader, request)) return;
        ReadBody(reader, request);
      } catch (const HttpError& error) {
        Refuse(request, error);
        reader.Drain();
        return;
      }
      // Decided before answering because the head announces it. The count includes this request:
      // with a maximum of 100, the hundredth has served at 99 and closes.
      const bool keep_alive = WantsKeepAlive(request, served + 1);
      Answer(request, keep_alive);
      if (!keep_alive) return;
    }
  }

  // Waits for the next request in short slices, so that an idle connection ends
  // when the server stops or other clients wait for a thread.
  bool WaitForRequest(SocketReader& reader, bool first) {
    // Bytes already in the buffer would not show up when polling the socket, so a pipelined
    // request would wait for nothing.
    if (reader.Buffered()) return true;
    Poco::Net::StreamSocket& sock = socket();
    const auto limit = first ? settings_.receive_timeout : settings_.keep_alive_timeout;
    const auto start = Clock::now();
    const auto deadline = start + limit;
    for (;;) {
      if (serving_->Stopping()) return false;
      // A connection still waiting for its first request does not give way to others.
      if (!first && Clock::now() - start >= kIdleYield && serving_->ConnectionsWaiting()) return false;
      if (sock.available() > 0) return true;
      const auto left = deadline - Clock::now();
      if (left <= Clock::duration::zero()) return false;
      const auto slice = std::min<Clock::duration>(left, kIdleSlice);
      // A closed or failed socket also ends the wait; the read that follows then finds out which
      // it is.
      if (sock.poll(ToTimespan(std::chrono::duration_cast<std::chrono::milliseconds>(slice)),
                    Poco::Net::Socket::SELECT_READ | Poco::Net::Socket::SELECT_ERROR))
        return true;
    }
  }

  // Returns false when the client closed before a request line. Syntax errors and an overlong
  // request line are held in line_error until the headers are in.
  bool ReadHead(SocketReader& reader, HttpRequest& request) {
    // How much of an overlong line is read before giving up: a limit of 8192 allows 131072 +
    // 1048576 = 1179648 bytes.
    const std::size_t line_cap = settings_.max_request_line * 16 + (1 << 20);
    std::string line;
    HttpError line_error{0, ""};
    try {
      // Blank lines ahead of a request line are skipped, as HTTP advises for stray line ends after
      // an earlier body.
      do {
        if (!reader.ReadLine(line, settings_.max_request_line, 414, line_cap)) return false;
      } while (line.empty());
    } catch (const HttpError& too_long) {
      // Read the headers all the same: the answer carries the client's session.
      line_error = too_long;
    }
    // Splitting at the first and the last space keeps spaces inside the target: "GET /a b
    // HTTP/1.1" gives "/a b". With a single space or none, there is no version and the line is
    // refused.
    const std::size_t first_space = line.find(' ');
    const std::size_t last_space = line.rfind(' ');
    if (line_error.status != 0) {
    } else if (first_space == std::string::npos || last_space == first_space) {
      line_error = {400, "Malformed HTTP request line"};
    } else {
      request.verb = line.substr(0, first_space);
      request.target = line.substr(first_space + 1, last_space - first_space - 1);
      request.version = line.substr(last_space + 1);
      if (request.version.rfind("HTTP/", 0) != 0 || request.target.empty())
        line_error = {400, "Malformed HTTP request line"};
    }

    std::size_t header_bytes = 0;
    for (;;) {
      if (!reader.ReadLine(line, settings_.max_header_bytes, 431, settings_.max_header_bytes * 16))
        throw Poco::Net::NetException("connection closed inside the request headers");
      if (line.empty()) break;
      // Counts the line end as 2 bytes, so that the limit covers the headers together and not just
      // each line.
      header_bytes += line.size() + 2;
      if (header_bytes > settings_.max_header_bytes) throw HttpError{431, ""};
      if ((line[0] == ' ' || line[0] == '\t') && !request.headers.empty()) {
        request.headers.back().second += ' ';
        request.headers.back().second += line.substr(line.find_first_not_of(" \t"));
        continue;
      }
      const std::size_t colon = line.find(':');
      if (colon == std::string::npos || colon == 0) {
        if (line_error.status == 0) line_error = {400, "Malformed HTTP header"};
        continue;
      }
      std::string value = line.substr(colon + 1);
      const std::size_t first = value.find_first_not_of(" \t");
      value = first == std::string::npos ? std::string() : value.substr(first, value.find_last_not_of(" \t") - first + 1);
      request.headers.emplace_back(line.substr(0, colon), std::move(value));
    }
    if (line_error.status != 0) throw line_error;
    return true;
  }

  // Chunked coding takes precedence, and a Content-Length beside it is not even parsed. A request
  // with neither has no body.
  void ReadBody(SocketReader& reader, HttpRequest& request) {
    const std::size_t limit = settings_.max_body_bytes;
    const std::string_view transfer = request.HeaderOr("Transfer-Encoding");
    const std::string* length_header = request.Header("Content-Length");
    const bool chunked = !transfer.empty() && ContainsTokenNoCase(transfer, "chunked");
    std::size_t length = 0;
    if (!chunked && length_header) {
      // The whole value must be digits: an empty value, a sign, "12a" or a number too large for
      // size_t is refused.
      const auto result = std::from_chars(length_header->data(), length_header->data() + length_header->size(), length);
      if (result.ec != std::errc() || result.ptr != length_header->data() + length_header->size())
        throw HttpError{400, "Invalid Content-Length"};
    }
    // Comes before the 100 Continue below, so a client that asks first is refused before it sends
    // the body.
    if (length > limit) throw HttpError{413, TooLarge()};
    if (!chunked && length == 0) return;

    if (EqualsNoCase(request.HeaderOr("Expect"), "100-continue") && request.version != "HTTP/1.0")
      Send("HTTP/1.1 100 Continue\r\n\r\n");

    if (!chunked) {
      // Reserved only after the limit check, so the client's number cannot ask for more than
      // max_body_bytes.
      request.body.reserve(length);
      reader.ReadExactly(request.body, length);
      return;
    }
    std::string line;
    for (;;) {
      // At the end of the stream the line stays empty, and the size parse below refuses it.
      reader.ReadLine(line, 1024, 400, 1 << 20);
      std::size_t size = 0;
      // The size is hexadecimal and anything after it is ignored: "1a;x=1" means 26 bytes.
      const auto result = std::from_chars(line.data(), line.data() + line.size(), size, 16);
      if (result.ec != std::errc() || result.ptr == line.data()) throw HttpError{400, "Invalid chunked body"};
      if (size == 0) break;
      // The body never exceeds the limit, so the subtraction cannot wrap, whereas adding a huge
      // chunk size could. With a limit of 100 and 90 bytes held, a chunk of 20 is refused.
      if (size > limit - request.body.size()) throw HttpError{413, TooLarge()};
      reader.ReadExactly(request.body, size);
      // Consumes the line end after the chunk's data; a limit of 0 refuses any text there.
      reader.ReadLine(line, 0, 400, 1024);
    }
    // Trailer lines are read and dropped up to the blank line, so that the next request starts
    // where it should.
    do reader.ReadLine(line, settings_.max_header_bytes, 431, settings_.max_header_bytes * 16);
    while (!line.empty());
  }

  std::string TooLarge() const {
    return "The request body is larger than " + std::to_string(settings_.max_body_bytes) + " bytes";
  }

  // A maximum of 0 sets no limit on requests. HTTP/1.0 clients must ask for keep-alive; others get
  // it unless they send "close".
  bool WantsKeepAlive(const HttpRequest& request, int served) const {
    if (!settings_.keep_alive || serving_->Stopping()) return false;
    if (settings_.max_keep_alive_requests > 0 && served >= settings_.max_keep_alive_requests) return false;
    const std::string_view connection = request.HeaderOr("Connection");
    if (request.version == "HTTP/1.0") return ContainsTokenNoCase(connection, "keep-alive");
    return !ContainsTokenNoCase(connection, "close");
  }

  void Answer(const HttpRequest& request, bool keep_alive) {
    const RestAnswer answer = serving_->Dispatcher().Handle(
        RestRequest{request.verb, request.target, request.HeaderOr("Pragma"), request.body});
    // A HEAD request goes through the same steps, compression included, so its Content-Length is
    // that of the body left out.
    const bool head = request.verb == "HEAD";
    ContentCoding coding = ContentCoding::Identity;
    if (answer.body.size() > settings_.compress_above) coding = ChooseCoding(request.HeaderOr("Accept-Encoding"));
    if (coding == ContentCoding::Identity)
      Send(Head(answer, answer.body.size(), coding, keep_alive) + (head ? std::string() : answer.body));
    else {
      const std::string body = Compress(answer.body, coding);
      Send(Head(answer, body.size(), coding, keep_alive) + (head ? std::string() : body));
    }
  }

  void Refuse(const HttpRequest& request, const HttpError& error) {
    std::string message = error.message;
    if (message.empty())
      message = error.status == 414 ? "The request line is longer than " + std::to_string(settings_.max_request_line) + " bytes"
                                    : "The request headers are longer than " + std::to_string(settings_.max_header_bytes) + " bytes";
    Notice("Request from " + Peer() + " refused: " + message);
    const RestAnswer answer = serving_->Dispatcher().Refuse(error.status, message, request.HeaderOr("Pragma"));
    Send(Head(answer, answer.body.size(), ContentCoding::Identity, false) + answer.body);
  }

  static std::string Head(const RestAnswer& answer, std::size_t length, ContentCoding coding, bool keep_alive) {
    std::string head = "HTTP/1.1 " + std::to_string(answer.status) + " " + Reason(answer.status) + "\r\n";
    head += "Content-Type: application/json\r\nContent-Length: " + std::to_string(length) + "\r\n";
    if (!answer.pragma.empty()) head += "Pragma: " + answer.pragma + "\r\n";
    if (coding != ContentCoding::Identity) head += std::string("Content-Encoding: ") + CodingName(coding) + "\r\n";
    // HTTP requires a 405 answer to list the methods allowed.
    if (answer.status == 405) head += "Allow: GET, POST, PUT, DELETE\r\n";
    head += keep_alive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
    return head;
  }

  // One sendBytes call may take only part of the bytes, so it repeats from where the last one
  // stopped.
  void Send(const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
      const int n = socket().sendBytes(bytes.data() + sent, static_cast<int>(bytes.size() - sent));
      if (n <= 0) throw Poco::Net::NetException("connection closed while answering");
      sent += static_cast<std::size_t>(n);
    }
  }

  // Asking for the address can throw once the client is gone. run() calls this inside its
  // handlers, where an exception would skip ConnectionClosed.
  std::string Peer() {
    try {
      return socket().peerAddress().toString();
    } catch (const Poco::Exception&) {
      return "?";
    }
  }

  void Notice(const std::string& text) const {
    if (settings_.log) settings_.log(RemoteLogKind::Notice, text);
  }

  std::shared_ptr<HttpServing> serving_;
  // Initialised through serving_, so it must stay declared after it.
  const RemoteServerSettings& settings_;
};

}  // namespace

// Poco takes ownership of the connection returned and deletes it when run() is over.
Poco::Net::TCPServerConnection* HttpConnectionFactory::createConnection(const Poco::Net::StreamSocket& socket) {
  return new HttpConnection(socket, serving_);
}

}  // namespace remote_detail
