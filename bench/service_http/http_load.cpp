// tavenor-http-load: a load generator for the HTTP(S) benchmark, run by hand.
// Each client is a thread that sends the same GET again and again for a fixed
// time, on one kept-alive connection or on a new connection per request (as the
// Android connector does); over TLS a new connection either resumes a session
// or makes a full handshake. Resuming, a client uses the newest session it was
// given (each ticket once, as TLS 1.3 asks of clients: a ticket the server did
// not replace is dropped, and the next connection makes a full handshake) or,
// with --reuse, the first one again and again. Prints
//   requests=<n> seconds=<s> rps=<r> errors=<e> resumed=<k>
//
//   tavenor-http-load --port 8084 --path /datasnap/rest/T/Conectado/ --clients 16
//                     --seconds 5 --mode new [--tls] [--resume [--reuse]] [--header "Pragma: ..."]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>

#include <openssl/err.h>
#include <openssl/ssl.h>

namespace {

struct Options {
  std::string host = "127.0.0.1";
  int port = 0;
  std::string path = "/";
  std::vector<std::string> headers;
  int clients = 1;
  double seconds = 5;
  bool keep_alive = false;
  bool tls = false;
  bool resume = false;
  bool reuse = false;
};

struct Totals {
  std::atomic<long> requests{0};
  std::atomic<long> errors{0};
  std::atomic<long> resumed{0};
};

class Connection {
 public:
  Connection(const Options& options, SSL_CTX* ctx, SSL_SESSION* session) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(options.port));
    ::inet_pton(AF_INET, options.host.c_str(), &address.sin_addr);
    const int one = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // Closed by this side after each answer: no TIME_WAIT pile-up on the client.
    const linger quick{1, 0};
    if (!options.keep_alive) ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &quick, sizeof quick);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) throw std::runtime_error("connect");
    if (ctx) {
      ssl_ = SSL_new(ctx);
      SSL_set_fd(ssl_, fd_);
      if (session) SSL_set_session(ssl_, session);
      if (SSL_connect(ssl_) != 1) throw std::runtime_error("handshake");
    }
  }
  ~Connection() {
    if (ssl_) {
      SSL_shutdown(ssl_);
      SSL_free(ssl_);
    }
    ::close(fd_);
  }
  bool Resumed() const { return ssl_ && SSL_session_reused(ssl_); }
  SSL_SESSION* Session() const { return ssl_ ? SSL_get1_session(ssl_) : nullptr; }

  void Send(const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
      const int n = ssl_ ? SSL_write(ssl_, bytes.data() + sent, static_cast<int>(bytes.size() - sent))
                         : static_cast<int>(::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL));
      if (n <= 0) throw std::runtime_error("send");
      sent += static_cast<std::size_t>(n);
    }
  }

  // Reads one answer (head and Content-Length body); its status. `closing`:
  // the server ends the connection after it.
  int ReadAnswer(bool& closing) {
    for (;;) {
      const std::size_t end = buffer_.find("\r\n\r\n");
      if (end != std::string::npos) {
        const std::size_t at = buffer_.find("Content-Length:");
        std::size_t length = 0;
        if (at != std::string::npos && at < end) length = std::strtoul(buffer_.c_str() + at + 15, nullptr, 10);
        if (buffer_.size() >= end + 4 + length) {
          const int status = std::atoi(buffer_.c_str() + 9);
          const std::size_t close = buffer_.find("Connection: close");
          closing = close != std::string::npos && close < end;
          buffer_.erase(0, end + 4 + length);
          return status;
        }
      }
      char chunk[16384];
      const int n = ssl_ ? SSL_read(ssl_, chunk, sizeof chunk) : static_cast<int>(::recv(fd_, chunk, sizeof chunk, 0));
      if (n <= 0) throw std::runtime_error("receive");
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }

 private:
  int fd_ = -1;
  SSL* ssl_ = nullptr;
  std::string buffer_;
};

bool SameTicket(const SSL_SESSION* a, const SSL_SESSION* b) {
  const unsigned char* ta = nullptr;
  const unsigned char* tb = nullptr;
  std::size_t la = 0, lb = 0;
  SSL_SESSION_get0_ticket(a, &ta, &la);
  SSL_SESSION_get0_ticket(b, &tb, &lb);
  return la == lb && (la == 0 || std::memcmp(ta, tb, la) == 0);
}

void Client(const Options& options, SSL_CTX* ctx, const std::string& request,
            std::chrono::steady_clock::time_point end, Totals& totals) {
  SSL_SESSION* session = nullptr;
  std::unique_ptr<Connection> kept;
  while (std::chrono::steady_clock::now() < end) {
    try {
      if (!kept) kept = std::make_unique<Connection>(options, ctx, options.resume ? session : nullptr);
      if (kept->Resumed()) ++totals.resumed;
      kept->Send(request);
      bool closing = false;
      if (kept->ReadAnswer(closing) == 200)
        ++totals.requests;
      else
        ++totals.errors;
      if (options.resume && ctx && (!options.reuse || !session)) {
        SSL_SESSION* newest = kept->Session();
        // Used once: a ticket the server did not replace is not offered again.
        if (!options.reuse && session && SameTicket(newest, session)) {
          SSL_SESSION_free(newest);
          newest = nullptr;
        }
        if (session) SSL_SESSION_free(session);
        session = newest;
      }
      if (!options.keep_alive || closing) kept.reset();
    } catch (const std::exception&) {
      ++totals.errors;
      kept.reset();
    }
  }
  if (session) SSL_SESSION_free(session);
}

Options Parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const auto next = [&] {
      if (i + 1 >= argc) throw std::invalid_argument("missing value after " + a);
      return std::string(argv[++i]);
    };
    if (a == "--host") o.host = next();
    else if (a == "--port") o.port = std::stoi(next());
    else if (a == "--path") o.path = next();
    else if (a == "--header") o.headers.push_back(next());
    else if (a == "--clients") o.clients = std::stoi(next());
    else if (a == "--seconds") o.seconds = std::stod(next());
    else if (a == "--mode") o.keep_alive = next() == "keep";
    else if (a == "--tls") o.tls = true;
    else if (a == "--resume") o.resume = true;
    else if (a == "--reuse") o.reuse = true;
    else throw std::invalid_argument("unknown option " + a);
  }
  if (o.port <= 0 || o.clients <= 0 || o.seconds <= 0) throw std::invalid_argument("--port, --clients, --seconds");
  return o;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  try {
    options = Parse(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 2;
  }
  // A connection the server closed costs an error, not the run.
  ::signal(SIGPIPE, SIG_IGN);
  SSL_CTX* ctx = nullptr;
  if (options.tls) {
    ctx = SSL_CTX_new(TLS_client_method());
    SSL_CTX_set_verify(ctx, SSL_VERIFY_NONE, nullptr);
    // Sessions are kept by the clients themselves (SSL_get1_session).
    SSL_CTX_set_session_cache_mode(ctx, SSL_SESS_CACHE_OFF);
  }
  std::string request = "GET " + options.path + " HTTP/1.1\r\nHost: " + options.host + "\r\n";
  for (const std::string& header : options.headers) request += header + "\r\n";
  request += options.keep_alive ? "\r\n" : "Connection: close\r\n\r\n";
  Totals totals;
  const auto start = std::chrono::steady_clock::now();
  const auto end = start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                               std::chrono::duration<double>(options.seconds));
  std::vector<std::thread> clients;
  for (int c = 0; c < options.clients; ++c)
    clients.emplace_back(Client, std::cref(options), ctx, std::cref(request), end, std::ref(totals));
  for (auto& client : clients) client.join();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("requests=%ld seconds=%.2f rps=%.0f errors=%ld resumed=%ld\n", totals.requests.load(), seconds,
              static_cast<double>(totals.requests.load()) / seconds, totals.errors.load(), totals.resumed.load());
  if (ctx) SSL_CTX_free(ctx);
  return 0;
}
