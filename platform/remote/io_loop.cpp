#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <optional>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include "platform/remote/after_answer.h"
#include "platform/remote/body_buffer.h"
#include "platform/remote/front_end.h"
#include "platform/remote/heap.h"

namespace remote_detail {

namespace {

constexpr std::uint64_t kWakeId = 0;
constexpr std::uint64_t kListenerId = 1;
constexpr std::size_t kReadChunk = 64 << 10;
// New connections accepted per readiness event of the listener.
constexpr int kAcceptsPerEvent = 64;
// Connections reading a body served per turn of the loop, after everything else
// that was ready: the others are reported again at the next turn.
constexpr std::size_t kBodiesPerTurn = 64;
// Reads per readiness event, so one busy connection does not starve the others.
constexpr int kReadsPerEvent = 4;
constexpr auto kScanInterval = std::chrono::milliseconds(250);
// Connections a scan closes per turn of the loop: thousands of slow bodies cut
// at once are closed over many turns, with new connections taken in between.
constexpr std::size_t kClosesPerTurn = 32;
constexpr auto kRateWindow = std::chrono::seconds(5);
// After an error answer, what the client still sends is read and dropped for a
// while, so that closing does not reset the connection before it read the answer.
constexpr auto kLingerTime = std::chrono::seconds(2);
constexpr std::size_t kLingerBytes = 4 << 20;
// Bodies up to this size may go with an immediate call on the loop's thread.
constexpr std::size_t kImmediateBody = 64 << 10;
// After a call that held this much (its parsed request or its answer: a list of
// a few hundred documents, built many times that in objects), what the process
// grew by goes back to the system once its answer has left.
constexpr std::size_t kReturnMemoryAbove = 256 << 10;
constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";

std::string AddressText(const sockaddr_storage& address, std::uint16_t& port) {
  char text[INET6_ADDRSTRLEN] = "?";
  if (address.ss_family == AF_INET) {
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
    inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
    port = ntohs(v4.sin_port);
  } else if (address.ss_family == AF_INET6) {
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
    inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
    port = ntohs(v6.sin6_port);
  }
  return text;
}

// A connection's place in one of its loop's lists.
struct ListSlot {
  std::list<Connection*>::iterator position;
  bool in = false;

  void Enter(std::list<Connection*>& list, Connection* connection) {
    if (in) return;
    position = list.insert(list.end(), connection);
    in = true;
  }
  void Leave(std::list<Connection*>& list) {
    if (!in) return;
    list.erase(position);
    in = false;
  }
};

// The socket of a plain connection, shared with the worker that writes an answer
// on it: it closes when both have let go, so the worker never writes to a
// descriptor the loop closed and the system gave to another connection.
struct SharedSocket {
  explicit SharedSocket(int fd) : fd(fd) {}
  ~SharedSocket() { ::close(fd); }
  SharedSocket(const SharedSocket&) = delete;
  SharedSocket& operator=(const SharedSocket&) = delete;
  const int fd;
  // The connection's place under the caps was given back (by whichever of the
  // loop and the worker came first).
  std::atomic<bool> released{false};
  // Set by the loop once it knows it holds no bytes of a next request: an answer
  // the worker sends whole then needs no wake-up of the loop.
  std::atomic<bool> nothing_held{false};
};

// Writes what the socket takes at once of `bytes` from `from`; returns where it
// stopped.
std::size_t SendNow(int fd, const std::string& bytes, std::size_t from) {
  while (from < bytes.size()) {
    const ssize_t n = ::send(fd, bytes.data() + from, bytes.size() - from, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n <= 0) break;
    from += static_cast<std::size_t>(n);
  }
  return from;
}

}  // namespace

// One client connection, owned by its loop and touched only on the loop's thread.
// Between requests it holds no buffer: the loop reads into a buffer of its own,
// the parser and the answer exist while a request does.
class Connection {
 public:
  enum class Phase { Handshake, Waiting, Reading, Dispatched, Writing, Lingering };

  Connection(IoLoop& loop, std::uint64_t id, int fd, std::string address, std::uint16_t port)
      : loop_(loop), front_(*loop.front_), id_(id), fd_(fd), address_(std::move(address)), port_(port) {
    if (TlsServerContext* tls = front_.Tls()) {
      ssl_ = SSL_new(tls->Native());
      SSL_set_fd(ssl_, fd_);
      SSL_set_accept_state(ssl_);
      phase_ = Phase::Handshake;
    }
    deadline_ = Now() + front_.Settings().header_timeout;
    head_.Enter(loop_.heads_, this);
  }

  ~Connection() { Shut(); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Does whatever the socket allows now: handshake, read and parse, write. An
  // answered request lets the next one that is already buffered go on, a few
  // rounds at a time (then it waits its turn behind the loop's other work).
  void Drive() {
    for (int round = 0; !closed_; ++round) {
      if (round == kRoundsPerDrive) {
        loop_.Post([id = id_](IoLoop& loop) {
          const auto found = loop.connections_.find(id);
          if (found != loop.connections_.end()) found->second->Drive();
        });
        break;
      }
      again_ = false;
      if (phase_ == Phase::Handshake && !Handshake()) return;
      if (Reading() && !ReadAvailable()) return;
      // (An answer its worker wrote whole is writing with nothing pending.)
      if ((Pending() || phase_ == Phase::Writing) && !WriteAvailable()) return;
      if (!again_) break;
    }
    // A connection waiting for its next request keeps no TLS record buffers
    // (OpenSSL keeps them when it holds nothing unread).
    if (ssl_ && phase_ == Phase::Waiting) SSL_free_buffers(ssl_);
    if (socket_ && phase_ == Phase::Dispatched) socket_->nothing_held.store(in_.empty());
    UpdateInterest();
  }

  // Deadlines and the minimum rate, at the loop's scan.
  void Check(TClock::SteadyPoint now) {
    if (closed_) return;
    if (now >= deadline_ && phase_ == Phase::Waiting && HasUnread()) {
      // A request arrived as the idle time ran out: it is served, not cut.
      Drive();
      return;
    }
    if (now >= deadline_) {
      if (phase_ != Phase::Lingering && phase_ != Phase::Waiting)
        front_.Notice("Connection from " + Peer() + " closed: " + DeadlineText());
      Close();
      return;
    }
    const std::size_t rate = front_.Settings().min_receive_rate;
    if (phase_ == Phase::Reading && rate > 0 && now - window_start_ >= kRateWindow) {
      const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now - window_start_).count();
      // What arrived counts, read or not: a loop behind with its reading cuts
      // no client that sends in time. Bytes counted unread in the last window
      // are not counted again as they are read.
      const std::size_t unread = Unread();
      const std::size_t arrived = window_bytes_ + unread - std::min(counted_unread_, window_bytes_ + unread);
      counted_unread_ = unread;
      if (arrived < rate * static_cast<std::size_t>(seconds)) {
        front_.Notice("Connection from " + Peer() + " closed: the request arrives slower than " +
                      std::to_string(rate) + " bytes a second");
        Close();
        return;
      }
      window_start_ = now;
      window_bytes_ = 0;
    }
  }

  // The answer to this connection's request, from byte `from` of `bytes`; Drive
  // sends it. `sent_at`: its worker sent the whole answer then. `rearmed`: the
  // worker has also set the socket's read interest (kept alive) or taken it out
  // of the epoll set and ended its sending side (closing).
  void Deliver(std::string bytes, std::size_t from, bool keep_alive,
               std::optional<TClock::SteadyPoint> sent_at = std::nullopt, bool rearmed = false) {
    if (closed_) return;
    ++served_;
    sent_at_ = sent_at;
    if (rearmed && keep_alive) interest_ = EPOLLIN;
    if (out_.empty()) {
      out_ = std::move(bytes);
      out_pos_ = from;
    } else {
      out_.append(bytes, from);
    }
    close_after_write_ = close_after_write_ || !keep_alive || front_.Stopping();
    phase_ = Phase::Writing;
    deadline_ = Now() + front_.Settings().send_timeout;
  }

  // At the start of a stop: a connection without a running call ends now.
  void StopSoon() {
    if (closed_) return;
    if (phase_ == Phase::Dispatched || phase_ == Phase::Writing)
      close_after_write_ = true;
    else
      Close();
  }

  // Bytes waiting in the socket and in TLS that were not read yet.
  std::size_t Unread() const {
    int bytes = 0;
    if (::ioctl(fd_, FIONREAD, &bytes) != 0 || bytes < 0) bytes = 0;
    return static_cast<std::size_t>(bytes) + (ssl_ ? static_cast<std::size_t>(SSL_pending(ssl_)) : 0);
  }

  // Whether bytes wait in the socket (or in TLS) that were not read yet.
  bool HasUnread() const {
    int bytes = 0;
    return (ssl_ && SSL_has_pending(ssl_)) || (::ioctl(fd_, FIONREAD, &bytes) == 0 && bytes > 0);
  }

  // Whether it is past its head, reading a body: the work that waits its turn
  // behind new connections and heads.
  bool ReadingBody() const { return phase_ == Phase::Reading && head_done_; }

  // Whether the connection can give way: not one whose next request is there.
  bool CanGiveWay() const { return !(phase_ == Phase::Waiting && served_ > 0 && HasUnread()); }

  // To make room for a new connection at the cap.
  void GiveWay() {
    front_.Notice("Connection from " + Peer() + " closed: " +
                  (phase_ == Phase::Waiting && served_ > 0 ? "idle at the connection limit"
                                                          : "its request head is the slowest at the connection limit"));
    Close();
  }

  void Close() {
    if (closed_) return;
    closed_ = true;
    idle_.Leave(loop_.idle_);
    head_.Leave(loop_.heads_);
    Shut();
    loop_.closed_.push_back(id_);
  }

 private:
  static constexpr int kWouldBlock = 0;
  static constexpr int kEnded = -1;
  static constexpr int kRoundsPerDrive = 16;

  TClock::SteadyPoint Now() const { return front_.Clock().Steady(); }
  bool Reading() const {
    return phase_ == Phase::Waiting || phase_ == Phase::Reading || phase_ == Phase::Lingering;
  }
  bool Pending() const { return out_pos_ < out_.size(); }
  std::string Peer() const { return address_ + ":" + std::to_string(port_); }

  std::string DeadlineText() const {
    switch (phase_) {
      case Phase::Handshake: return "no TLS handshake in time";
      case Phase::Reading:
        return head_done_ ? "the request did not arrive in time" : "the request head did not arrive in time";
      case Phase::Writing: return "the client does not read the answer";
      default: return "time-out";
    }
  }

  // Frees what the connection holds of the system: its TLS state, its socket
  // (which leaves the epoll set with it) and its place under the caps.
  void Shut() {
    if (fd_ < 0) return;
    if (ssl_) {
      // A TLS client is told the connection ends (close_notify), as TLS asks.
      if (SSL_is_init_finished(ssl_) && phase_ != Phase::Lingering) {
        ERR_clear_error();
        SSL_shutdown(ssl_);
      }
      SSL_free(ssl_);
      ssl_ = nullptr;
    }
    bool released = false;
    if (!socket_) {
      ::close(fd_);
    } else {
      // A worker still holding the socket keeps it open: it leaves the epoll
      // set now.
      if (registered_ && socket_.use_count() > 1) ::epoll_ctl(loop_.epoll_, EPOLL_CTL_DEL, fd_, nullptr);
      released = socket_->released.exchange(true);
      socket_.reset();
    }
    fd_ = -1;
    parser_.reset();
    std::string().swap(in_);
    std::string().swap(out_);
    charge_.Clear();
    if (!released) front_.Release(address_);
  }

  // --- transport (plain or TLS) ---

  int Receive(char* buffer, std::size_t size) {
    if (!ssl_) {
      const ssize_t n = ::recv(fd_, buffer, size, 0);
      if (n > 0) return static_cast<int>(n);
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return kWouldBlock;
      return kEnded;
    }
    read_wants_write_ = false;
    ERR_clear_error();
    const int n = SSL_read(ssl_, buffer, static_cast<int>(size));
    if (n > 0) return n;
    switch (SSL_get_error(ssl_, n)) {
      case SSL_ERROR_WANT_READ: return kWouldBlock;
      case SSL_ERROR_WANT_WRITE: read_wants_write_ = true; return kWouldBlock;
      default: return kEnded;
    }
  }

  int Send(const char* data, std::size_t size) {
    if (!ssl_) {
      const ssize_t n = ::send(fd_, data, size, MSG_NOSIGNAL);
      if (n > 0) return static_cast<int>(n);
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return kWouldBlock;
      return kEnded;
    }
    write_wants_read_ = false;
    ERR_clear_error();
    const int n = SSL_write(ssl_, data, static_cast<int>(std::min<std::size_t>(size, 1 << 20)));
    if (n > 0) return n;
    switch (SSL_get_error(ssl_, n)) {
      case SSL_ERROR_WANT_WRITE: return kWouldBlock;
      case SSL_ERROR_WANT_READ: write_wants_read_ = true; return kWouldBlock;
      default: return kEnded;
    }
  }

  bool Handshake() {
    read_wants_write_ = false;
    ERR_clear_error();
    const int result = SSL_do_handshake(ssl_);
    if (result == 1) {
      phase_ = Phase::Waiting;  // the head's deadline still counts from the connection
      return true;
    }
    switch (SSL_get_error(ssl_, result)) {
      case SSL_ERROR_WANT_READ: break;
      case SSL_ERROR_WANT_WRITE: read_wants_write_ = true; break;
      default:
        front_.Notice("Connection from " + Peer() + " closed: TLS handshake failed");
        Close();
        return false;
    }
    UpdateInterest();
    return false;
  }

  // --- reading ---

  bool ReadAvailable() {
    if (!in_.empty()) {
      // What came behind the last request, now that its turn has come.
      std::string waiting;
      waiting.swap(in_);
      if (!Consume(waiting)) return false;
    }
    char* buffer = loop_.buffer_.get();
    for (int reads = 0; reads < kReadsPerEvent && Reading(); ++reads) {
      const int n = Receive(buffer, kReadChunk);
      drained_ = n != static_cast<int>(kReadChunk);
      if (n == kWouldBlock) break;
      if (n == kEnded) {
        if (phase_ == Phase::Reading && parser_ && parser_->Started())
          front_.Notice("Connection from " + Peer() + " ended inside a request");
        Close();
        return false;
      }
      if (!Consume(std::string_view(buffer, static_cast<std::size_t>(n)))) return false;
    }
    return true;
  }

  // Feeds what arrived to the parser; dispatches a complete request or queues a
  // refusal, and keeps bytes that came behind a complete request for their
  // turn. False when the connection closed.
  bool Consume(std::string_view data) {
    if (phase_ == Phase::Lingering) {
      lingered_ += data.size();
      if (lingered_ <= kLingerBytes) return true;
      Close();
      return false;
    }
    while (!data.empty() && (phase_ == Phase::Waiting || phase_ == Phase::Reading)) {
      if (phase_ == Phase::Waiting) StartRequest();
      std::size_t used = 0;
      const HttpRequestParser::Event event = parser_->Feed(data, used);
      data.remove_prefix(used);
      window_bytes_ += used;
      switch (event) {
        case HttpRequestParser::Event::NeedMore:
          break;
        case HttpRequestParser::Event::Head:
          HeadDone();
          deadline_ = request_start_ + front_.Settings().request_timeout;
          if (parser_->DeclaredLength() && !ReserveBody(*parser_->DeclaredLength())) return !closed_;
          if (parser_->ExpectsContinue()) out_ += kContinue;
          continue;
        case HttpRequestParser::Event::Done:
          HeadDone();
          Dispatch();
          continue;
        case HttpRequestParser::Event::Error:
          HeadDone();
          Refuse(parser_->ErrorStatus(), parser_->ErrorMessage());
          return !closed_;
        case HttpRequestParser::Event::Abandon:
          front_.Notice("Connection from " + Peer() + " closed: request line beyond any limit");
          Close();
          return false;
      }
      if (!ChargeHeld()) return !closed_;
    }
    if (!data.empty() && !closed_) in_.append(data);
    return !closed_ && (phase_ != Phase::Reading || ChargeHeld());
  }

  void StartRequest() {
    idle_.Leave(loop_.idle_);
    head_.Enter(loop_.heads_, this);
    phase_ = Phase::Reading;
    request_start_ = window_start_ = Now();
    // A first request's head counts from the connection (set at accept).
    if (served_ > 0) deadline_ = request_start_ + front_.Settings().header_timeout;
    window_bytes_ = 0;
    counted_unread_ = 0;
    head_done_ = false;
    parser_ = std::make_unique<HttpRequestParser>(HttpLimits{
        front_.Settings().max_request_line, front_.Settings().max_header_bytes, front_.Settings().max_body_bytes});
  }

  void HeadDone() {
    head_done_ = true;
    head_.Leave(loop_.heads_);
  }

  std::size_t Held() const {
    return (parser_ ? parser_->HeldBytes() : 0) + (in_.capacity() > 15 ? heap::BlockBytes(in_.capacity() + 1) : 0);
  }

  // A declared body is taken when the request memory could hold it now (it is
  // charged as it arrives, in chunks that follow it: see BodyBuffer); else
  // the request is refused before any of it is read.
  bool ReserveBody(std::size_t length) {
    const std::size_t need = Held() + heap::ResidentBytes(length + 1, length + 1);
    const std::size_t beyond = need > kConnectionAllowance ? need - kConnectionAllowance : 0;
    if (beyond > charge_.Bytes() && !front_.Budget()->Fits(beyond - charge_.Bytes(), address_, BudgetTaker::Arriving))
      return Busy();
    return true;
  }

  // Makes the charge cover what the connection holds beyond its allowance;
  // refuses with 503 when the request memory (or the address's share of it) is
  // spent.
  bool ChargeHeld() {
    const std::size_t held = Held();
    if (charge_.Cover(held > kConnectionAllowance ? held - kConnectionAllowance : 0)) return true;
    return Busy();
  }

  bool Busy() {
    front_.Notice("Request from " + Peer() + " refused: the request memory is spent");
    Refuse(503, "The server is busy; try again later");
    return false;
  }

  void Dispatch() {
    HttpRequest request = std::move(parser_->Request());
    request.peer = address_;
    parser_.reset();
    phase_ = Phase::Dispatched;
    deadline_ = TClock::SteadyPoint::max();
    if (request.body.size() <= kImmediateBody && front_.Dispatcher().Immediate(request.verb, request.target)) {
      bool keep_alive = false;
      std::size_t memory = 0;
      std::size_t from = 0;
      std::string answer = front_.Answer(request, served_, keep_alive, memory, from);
      charge_.Clear();
      Deliver(std::move(answer), from, keep_alive);
      if (memory >= kReturnMemoryAbove) heap::ReturnGrowth();
      return;
    }
    // The request and what it holds of the request memory go to the worker.
    auto job = std::make_shared<std::pair<HttpRequest, BudgetCharge>>(std::move(request), std::move(charge_));
    charge_ = BudgetCharge(front_.Budget(), address_, BudgetTaker::Arriving);
    std::weak_ptr<IoLoop> loop = loop_.weak_from_this();
    std::shared_ptr<FrontEnd> front = loop_.front_;
    const std::uint64_t id = id_;
    const int served = served_;
    // On a plain connection with nothing left to send, the worker writes the
    // answer itself (the client need not wait for the loop to wake); the loop
    // then sends what the socket did not take and goes on with the connection.
    std::shared_ptr<SharedSocket> socket;
    if (!ssl_ && !Pending()) {
      if (!socket_) socket_ = std::make_shared<SharedSocket>(fd_);
      socket_->nothing_held.store(false);  // until this read's end has been seen
      socket = socket_;
    }
    front_.Workers().Submit([loop, front, id, served, job, socket = std::move(socket)]() mutable {
      bool keep_alive = false;
      std::size_t memory = 0;
      std::size_t from = 0;
      after_answer::Later later;
      std::string answer = front->Answer(job->first, served, keep_alive, memory, from);
      // What the request held is given back before its client has the answer.
      memory += job->second.Bytes();
      const std::string peer = std::move(job->first.peer);
      job->first = HttpRequest();
      job->second.Clear();
      const auto target = loop.lock();
      std::optional<TClock::SteadyPoint> sent_at;
      if (socket) {
        // Read before the client can have the answer (and come back).
        const TClock::SteadyPoint sending = front->Clock().Steady();
        from = SendNow(socket->fd, answer, from);
        if (from == answer.size()) {
          heap::SetTextAside(answer);
          from = 0;
          sent_at = sending;
        }
      }
      if (target) {
        const bool quiet = sent_at && socket->nothing_held.load();
        auto deliver = [id, keep_alive, from, sent_at, quiet, answer = std::move(answer)](IoLoop& l) mutable {
          const auto found = l.connections_.find(id);
          if (found == l.connections_.end()) return;
          found->second->Deliver(std::move(answer), from, keep_alive, sent_at, quiet);
          found->second->Drive();
        };
        if (!quiet) {
          target->Post(std::move(deliver));
        } else {
          // Sent whole: the loop need not wake for it; it goes on with the
          // connection at its next wake-up. Kept alive, the next request (or
          // the client's close) wakes it. Closing, the client sees the end now
          // and the connection's place under the caps is free at once; the loop
          // closes the socket when it next wakes.
          target->PostQuietly(std::move(deliver), socket->fd, keep_alive ? EPOLL_CTL_MOD : EPOLL_CTL_DEL, id,
                              EPOLLIN);
          if (!keep_alive) {
            ::shutdown(socket->fd, SHUT_WR);
            if (!socket->released.exchange(true)) front->Release(peer);
          }
        }
      }
      socket.reset();
      // What the call left for after its answer: the client has it, or the loop
      // has what is left of it to send.
      later.Run();
      // After the answer has left for the loop: the client does not wait for it.
      if (memory >= kReturnMemoryAbove) heap::ReturnGrowth();
    });
    // Nothing more is read while a worker has the request (after the worker
    // has it: it does not wait for this).
    UpdateInterest();
  }

  void Refuse(int status, const std::string& message) {
    front_.Notice("Request from " + Peer() + " refused: " + message);
    const std::string_view pragma = parser_ ? parser_->Request().HeaderOr("Pragma") : std::string_view();
    std::string answer = front_.Refusal(status, message, pragma, address_);
    parser_.reset();
    std::string().swap(in_);
    charge_.Clear();
    out_ += answer;
    phase_ = Phase::Writing;
    close_after_write_ = true;
    linger_after_write_ = true;
    deadline_ = Now() + front_.Settings().send_timeout;
  }

  // --- writing ---

  bool WriteAvailable() {
    while (Pending()) {
      const int n = Send(out_.data() + out_pos_, out_.size() - out_pos_);
      if (n == kEnded) {
        Close();
        return false;
      }
      if (n == kWouldBlock) return true;
      out_pos_ += static_cast<std::size_t>(n);
      if (phase_ == Phase::Writing) deadline_ = Now() + front_.Settings().send_timeout;
    }
    heap::SetTextAside(out_);
    out_pos_ = 0;
    if (phase_ != Phase::Writing) return true;  // an interim 100 Continue
    if (linger_after_write_) return StartLinger();
    if (close_after_write_) {
      Close();
      return false;
    }
    phase_ = Phase::Waiting;
    // Idle from when the answer left (its worker may have sent it a while before
    // the loop woke).
    deadline_ = sent_at_.value_or(Now()) + front_.Settings().keep_alive_timeout;
    sent_at_.reset();
    idle_.Enter(loop_.idle_, this);
    // A request that came behind the answered one, or bytes TLS already holds;
    // when the last read emptied the socket, the next readiness event says
    // when more comes (one read less per request).
    again_ = !in_.empty() || (ssl_ ? SSL_has_pending(ssl_) == 1 : !drained_);
    return true;
  }

  bool StartLinger() {
    if (ssl_) {
      ERR_clear_error();
      SSL_shutdown(ssl_);
    } else {
      ::shutdown(fd_, SHUT_WR);
    }
    phase_ = Phase::Lingering;
    deadline_ = Now() + kLingerTime;
    return true;
  }

  // Tells epoll what the connection waits for; the first time adds it to the
  // set (a connection served at once, on accept, never enters it).
  void UpdateInterest() {
    if (closed_) return;
    std::uint32_t events = 0;
    if ((Reading() || write_wants_read_) && phase_ != Phase::Handshake) events |= EPOLLIN;
    if (phase_ == Phase::Handshake) events |= read_wants_write_ ? EPOLLOUT : EPOLLIN;
    if (Pending() || read_wants_write_) events |= EPOLLOUT;
    if (registered_ && events == interest_) return;
    epoll_event change{};
    change.events = events;
    change.data.u64 = id_;
    ::epoll_ctl(loop_.epoll_, registered_ ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, fd_, &change);
    registered_ = true;
    interest_ = events;
  }

  IoLoop& loop_;
  FrontEnd& front_;
  const std::uint64_t id_;
  int fd_;
  const std::string address_;
  const std::uint16_t port_;
  SSL* ssl_ = nullptr;
  Phase phase_ = Phase::Waiting;
  bool closed_ = false;
  bool registered_ = false;
  std::uint32_t interest_ = 0;
  ListSlot idle_;
  ListSlot head_;
  TClock::SteadyPoint deadline_;
  TClock::SteadyPoint request_start_{};
  TClock::SteadyPoint window_start_{};
  std::size_t window_bytes_ = 0;
  std::size_t counted_unread_ = 0;  // unread at the last window's end, counted in it
  bool head_done_ = false;
  std::unique_ptr<HttpRequestParser> parser_;
  std::string in_;
  std::string out_;
  std::size_t out_pos_ = 0;
  BudgetCharge charge_{front_.Budget(), address_, BudgetTaker::Arriving};
  int served_ = 0;
  bool close_after_write_ = false;
  bool linger_after_write_ = false;
  std::size_t lingered_ = 0;
  bool read_wants_write_ = false;
  bool write_wants_read_ = false;
  bool again_ = false;
  bool drained_ = false;  // the last read got less than it asked: the socket was empty
  std::optional<TClock::SteadyPoint> sent_at_;  // when a worker sent the whole answer
  std::shared_ptr<SharedSocket> socket_;  // fd_, once a worker has written on it
};

IoLoop::IoLoop(std::shared_ptr<FrontEnd> front, int listener)
    : front_(std::move(front)), listener_(listener), buffer_(std::make_unique<char[]>(kReadChunk)) {
  epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
  event_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (epoll_ < 0 || event_ < 0) throw std::runtime_error("Cannot create an event loop");
  epoll_event wake{};
  wake.events = EPOLLIN;
  wake.data.u64 = kWakeId;
  ::epoll_ctl(epoll_, EPOLL_CTL_ADD, event_, &wake);
  epoll_event accept{};
  accept.events = EPOLLIN;
  accept.data.u64 = kListenerId;
  ::epoll_ctl(epoll_, EPOLL_CTL_ADD, listener_, &accept);
  watch_ = front_->Clock().Watch([this] { Wake(); });
}

IoLoop::~IoLoop() {
  Finish();
  watch_ = TClockWatch();
  ::close(epoll_);
  ::close(event_);
}

void IoLoop::Start() {
  thread_ = std::thread([this] { Run(); });
}

void IoLoop::Wake() {
  const std::uint64_t one = 1;
  (void)!::write(event_, &one, sizeof one);
}

void IoLoop::Post(std::function<void(IoLoop&)> task) {
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  Wake();
}

void IoLoop::PostQuietly(std::function<void(IoLoop&)> task, int fd, int op, std::uint64_t id,
                         std::uint32_t events) {
  epoll_event change{};
  change.events = events;
  change.data.u64 = id;
  // Under the tasks' lock: the loop runs its tasks before it looks at its events,
  // so the socket's first event after the change finds the task there.
  std::lock_guard lock(mutex_);
  ::epoll_ctl(epoll_, op, fd, &change);
  tasks_.push_back(std::move(task));
}

bool IoLoop::RunTasks() {
  std::vector<std::function<void(IoLoop&)>> tasks;
  {
    std::lock_guard lock(mutex_);
    if (finish_) {
      for (auto& [cid, connection] : connections_) connection->Close();
      Purge();
      return false;
    }
    tasks.swap(tasks_);
  }
  for (auto& task : tasks) task(*this);
  return true;
}

void IoLoop::BeginStop() {
  // Safe from another thread: the kernel's epoll set is locked by the call.
  ::epoll_ctl(epoll_, EPOLL_CTL_DEL, listener_, nullptr);
  Post([](IoLoop& loop) {
    loop.accepting_ = false;
    for (auto& [id, connection] : loop.connections_) connection->StopSoon();
    loop.Purge();
  });
}

void IoLoop::Finish() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    finish_ = true;
  }
  Wake();
  thread_.join();
}

void IoLoop::Purge() {
  for (const std::uint64_t id : closed_) connections_.erase(id);
  closed_.clear();
}

bool IoLoop::MakeRoom() {
  // The longest idle one whose next request has not arrived; else the slowest head.
  int looked = 0;
  for (Connection* idle : idle_) {
    if (++looked > 16) break;
    if (!idle->CanGiveWay()) continue;
    idle->GiveWay();
    return true;
  }
  if (heads_.empty()) return false;
  heads_.front()->GiveWay();
  return true;
}

// Up to kAcceptsPerEvent connections a readiness event: a burst of new
// connections (clients cut off and coming back) is taken in at once, and a
// client that connected behind it waits for no more turns of the loop than it.
void IoLoop::Accept() {
  for (int i = 0; i < kAcceptsPerEvent && AcceptOne(); ++i) {
  }
}

bool IoLoop::AcceptOne() {
  if (!accepting_) return false;
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  const int fd = ::accept4(listener_, reinterpret_cast<sockaddr*>(&address), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (fd < 0) {
    if (errno == EMFILE || errno == ENFILE) {
      // No descriptor left: make room for the next one.
      MakeRoom();
      front_->Notice("No file descriptor free for a new connection");
    }
    return false;
  }
  std::uint16_t port = 0;
  std::string ip = AddressText(address, port);
  Admission admission = front_->Admit(ip);
  if (admission == Admission::AtCap && MakeRoom()) admission = front_->Admit(ip);
  if (admission != Admission::Admitted) {
    ::close(fd);
    front_->Notice("Connection from " + ip + ":" + std::to_string(port) + " refused: too many connections");
    return true;
  }
  const std::uint64_t id = next_id_++;
  Connection& connection =
      *connections_.emplace(id, std::make_unique<Connection>(*this, id, fd, std::move(ip), port)).first->second;
  // The request (or the TLS hello) has often arrived with the connection.
  connection.Drive();
  return true;
}

bool IoLoop::Scanning() const { return scanned_ < scan_.size(); }

void IoLoop::Scan() {
  const TClock::SteadyPoint now = front_->Clock().Steady();
  if (!Scanning()) {
    scan_.clear();
    scanned_ = 0;
    for (const auto& entry : connections_) scan_.push_back(entry.first);
    next_scan_ = now + kScanInterval;
  }
  const std::size_t closed = closed_.size();
  while (Scanning() && closed_.size() - closed < kClosesPerTurn) {
    const auto found = connections_.find(scan_[scanned_++]);
    if (found != connections_.end()) found->second->Check(now);
  }
}

void IoLoop::AcceptWaiting() {
  pollfd listener{listener_, POLLIN, 0};
  if (accepting_ && ::poll(&listener, 1, 0) == 1 && (listener.revents & POLLIN)) Accept();
}

void IoLoop::Run() {
  epoll_event events[256];
  next_scan_ = front_->Clock().Steady() + kScanInterval;
  for (;;) {
    int timeout = -1;
    if (Scanning()) {
      timeout = 0;  // the rest of a scan goes on at once
    } else if (const auto real = front_->Clock().RealDeadline(next_scan_)) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(*real - std::chrono::steady_clock::now());
      timeout = static_cast<int>(std::max<std::int64_t>(0, left.count()));
    }
    // Pages of bodies waiting to be returned go back before the loop sleeps;
    // while it is busy they wait for others to join them.
    BodyChunks& chunks = BodyChunks::Shared();
    int count = -1;
    if (chunks.Deferring() && timeout != 0) {
      count = ::epoll_wait(epoll_, events, 256, 0);
      if (count == 0) chunks.ReturnDeferred();
    }
    if (count <= 0) count = ::epoll_wait(epoll_, events, 256, timeout);
    // Whatever woke the loop, what was posted runs first: a task posted quietly
    // comes before its connection's next event.
    if (!RunTasks()) return;
    bool listener_seen = false;
    for (int i = 0; i < count; ++i) {
      const std::uint64_t id = events[i].data.u64;
      if (id == kWakeId) {
        std::uint64_t drained;
        (void)!::read(event_, &drained, sizeof drained);
        // Posted while this turn ran.
        if (!RunTasks()) return;
      } else if (id == kListenerId) {
        listener_seen = true;
        Accept();
      } else {
        const auto found = connections_.find(id);
        if (found == connections_.end()) continue;
        Connection& connection = *found->second;
        if ((events[i].events & (EPOLLERR | EPOLLHUP)) && !(events[i].events & EPOLLIN))
          connection.Close();
        else if (connection.ReadingBody())
          bodies_.push_back(id);
        else
          connection.Drive();
      }
    }
    // Behind hundreds of ready connections the listener may be left out of
    // what epoll reports at this turn: new connections are taken at every one.
    if (!listener_seen) AcceptWaiting();
    // Bodies after new connections, heads, answers and calls done: a few at a
    // turn, so that many slow bodies never hold what a new client sends.
    for (std::size_t i = 0; i < bodies_.size() && i < kBodiesPerTurn; ++i) {
      const auto found = connections_.find(bodies_[i]);
      if (found != connections_.end()) found->second->Drive();
    }
    bodies_.clear();
    if (Scanning() || front_->Clock().Steady() >= next_scan_) Scan();
    Purge();
    chunks.ReturnDue();
  }
}

}  // namespace remote_detail
