#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include "platform/remote/front_end.h"

namespace remote_detail {

namespace {

constexpr std::uint64_t kWakeId = 0;
constexpr std::uint64_t kListenerId = 1;
constexpr std::size_t kReadChunk = 64 << 10;
// Reads per readiness event, so one busy connection does not starve the others.
constexpr int kReadsPerEvent = 4;
constexpr int kAcceptsPerEvent = 64;
constexpr auto kScanInterval = std::chrono::milliseconds(250);
constexpr auto kRateWindow = std::chrono::seconds(5);
// After an error answer, what the client still sends is read and dropped for a
// while, so that closing does not reset the connection before it read the answer.
constexpr auto kLingerTime = std::chrono::seconds(2);
constexpr std::size_t kLingerBytes = 4 << 20;
// Bodies up to this size may go with an immediate call on the loop's thread.
constexpr std::size_t kImmediateBody = 64 << 10;
constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";

std::string AddressText(const sockaddr_storage& address, bool with_port) {
  char text[INET6_ADDRSTRLEN] = "?";
  std::uint16_t port = 0;
  if (address.ss_family == AF_INET) {
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
    inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
    port = ntohs(v4.sin_port);
  } else if (address.ss_family == AF_INET6) {
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
    inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
    port = ntohs(v6.sin6_port);
  }
  return with_port ? std::string(text) + ":" + std::to_string(port) : std::string(text);
}

}  // namespace

// One client connection, owned by its loop and touched only on the loop's thread.
class Connection {
 public:
  enum class Phase { Handshake, Waiting, Reading, Dispatched, Writing, Lingering };

  Connection(IoLoop& loop, std::uint64_t id, int fd, std::string address, std::string peer)
      : loop_(loop), front_(*loop.front_), id_(id), fd_(fd), address_(std::move(address)), peer_(std::move(peer)) {
    const TClock::SteadyPoint now = Now();
    if (TlsServerContext* tls = front_.Tls()) {
      ssl_ = SSL_new(tls->Native());
      SSL_set_fd(ssl_, fd_);
      SSL_set_accept_state(ssl_);
      phase_ = Phase::Handshake;
    }
    deadline_ = now + front_.Settings().header_timeout;
  }

  ~Connection() {
    if (ssl_) SSL_free(ssl_);
    ::close(fd_);
    front_.Release(address_);
  }

  std::uint64_t Id() const { return id_; }
  std::list<Connection*>::iterator idle_position;
  bool in_idle_list = false;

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
      if (Pending() && !WriteAvailable()) return;
      if (!again_) break;
    }
    UpdateInterest();
  }

  // Deadlines and the minimum rate, at the loop's scan.
  void Check(TClock::SteadyPoint now) {
    if (closed_) return;
    if (now >= deadline_) {
      if (phase_ != Phase::Lingering && phase_ != Phase::Waiting)
        front_.Notice("Connection from " + peer_ + " closed: " + DeadlineText());
      Close();
      return;
    }
    const std::size_t rate = front_.Settings().min_receive_rate;
    if (phase_ == Phase::Reading && rate > 0 && now - window_start_ >= kRateWindow) {
      const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now - window_start_).count();
      if (window_bytes_ < rate * static_cast<std::size_t>(seconds)) {
        front_.Notice("Connection from " + peer_ + " closed: the request arrives slower than " +
                      std::to_string(rate) + " bytes a second");
        Close();
        return;
      }
      window_start_ = now;
      window_bytes_ = 0;
    }
  }

  // The answer to this connection's request; Drive sends it.
  void Deliver(std::string bytes, bool keep_alive) {
    if (closed_) return;
    ++served_;
    out_ += bytes;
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

  void Close() {
    if (closed_) return;
    closed_ = true;
    // A TLS client is told the connection ends (close_notify), as TLS asks.
    if (ssl_ && SSL_is_init_finished(ssl_) && phase_ != Phase::Lingering) {
      ERR_clear_error();
      SSL_shutdown(ssl_);
    }
    // Closing the descriptor (it is never duplicated) takes it out of the epoll set;
    // no event for it is handled after this.
    interest_ = 0;
    if (in_idle_list) {
      loop_.idle_.erase(idle_position);
      in_idle_list = false;
    }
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

  std::string DeadlineText() const {
    switch (phase_) {
      case Phase::Handshake: return "no TLS handshake in time";
      case Phase::Reading:
        return head_done_ ? "the request did not arrive in time" : "the request head did not arrive in time";
      case Phase::Writing: return "the client does not read the answer";
      default: return "time-out";
    }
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
        front_.Notice("Connection from " + peer_ + " closed: TLS handshake failed");
        Close();
        return false;
    }
    UpdateInterest();
    return false;
  }

  // --- reading ---

  bool ReadAvailable() {
    if (!in_.empty() && !Parse()) return false;
    char buffer[kReadChunk];
    for (int reads = 0; reads < kReadsPerEvent && Reading(); ++reads) {
      const int n = Receive(buffer, sizeof buffer);
      if (n == kWouldBlock) break;
      if (n == kEnded) {
        if (phase_ == Phase::Reading && parser_ && parser_->Started())
          front_.Notice("Connection from " + peer_ + " ended inside a request");
        Close();
        return false;
      }
      if (phase_ == Phase::Lingering) {
        lingered_ += static_cast<std::size_t>(n);
        if (lingered_ > kLingerBytes) {
          Close();
          return false;
        }
        continue;
      }
      window_bytes_ += static_cast<std::size_t>(n);
      in_.append(buffer, static_cast<std::size_t>(n));
      if (!Parse()) return false;
    }
    return true;
  }

  // Feeds what arrived to the parser; dispatches a complete request or queues a
  // refusal. False when the connection closed.
  bool Parse() {
    while (!in_.empty() && (phase_ == Phase::Waiting || phase_ == Phase::Reading)) {
      if (phase_ == Phase::Waiting) StartRequest();
      std::size_t used = 0;
      const HttpRequestParser::Event event = parser_->Feed(in_, used);
      in_.erase(0, used);
      switch (event) {
        case HttpRequestParser::Event::NeedMore:
          break;
        case HttpRequestParser::Event::Head:
          head_done_ = true;
          deadline_ = request_start_ + front_.Settings().request_timeout;
          if (parser_->DeclaredLength()) {
            // The declared body is taken from the request memory before any of it is read.
            if (!ChargeFor(parser_->Buffered() + *parser_->DeclaredLength() + in_.size())) return !closed_;
            parser_->Request().body.reserve(*parser_->DeclaredLength());
          }
          if (parser_->ExpectsContinue()) out_ += kContinue;
          continue;
        case HttpRequestParser::Event::Done:
          Dispatch();
          return !closed_;
        case HttpRequestParser::Event::Error:
          Refuse(parser_->ErrorStatus(), parser_->ErrorMessage());
          return !closed_;
        case HttpRequestParser::Event::Abandon:
          front_.Notice("Connection from " + peer_ + " closed: request line beyond any limit");
          Close();
          return false;
      }
      if (!ChargeFor(parser_->Buffered() + in_.size())) return !closed_;
    }
    return true;
  }

  void StartRequest() {
    if (in_idle_list) {
      loop_.idle_.erase(idle_position);
      in_idle_list = false;
    }
    phase_ = Phase::Reading;
    request_start_ = window_start_ = Now();
    // A first request's head counts from the connection (set at accept).
    if (served_ > 0) deadline_ = request_start_ + front_.Settings().header_timeout;
    window_bytes_ = in_.size();
    head_done_ = false;
    parser_.emplace(HttpLimits{front_.Settings().max_request_line, front_.Settings().max_header_bytes,
                               front_.Settings().max_body_bytes});
  }

  // Makes the charge cover `buffered` bytes beyond the allowance; refuses with
  // 503 when the request memory is spent.
  bool ChargeFor(std::size_t buffered) {
    const std::size_t need = buffered > kConnectionAllowance ? buffered - kConnectionAllowance : 0;
    if (need <= charge_.Bytes() || charge_.Add(need - charge_.Bytes())) return true;
    front_.Notice("Request from " + peer_ + " refused: the request memory is spent");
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
      std::string answer = front_.Answer(request, served_, keep_alive);
      charge_.Clear();
      Deliver(std::move(answer), keep_alive);
      return;
    }
    UpdateInterest();  // nothing more is read while a worker has the request
    // The request and what it holds of the request memory go to the worker.
    auto job = std::make_shared<std::pair<HttpRequest, BudgetCharge>>(std::move(request), std::move(charge_));
    charge_ = BudgetCharge(front_.Budget());
    std::weak_ptr<IoLoop> loop = loop_.weak_from_this();
    std::shared_ptr<FrontEnd> front = loop_.front_;
    const std::uint64_t id = id_;
    const int served = served_;
    front_.Workers().Submit([loop, front, id, served, job] {
      bool keep_alive = false;
      std::string answer = front->Answer(job->first, served, keep_alive);
      job->second.Clear();
      if (const auto target = loop.lock())
        target->Post([id, keep_alive, answer = std::move(answer)](IoLoop& l) mutable {
          const auto found = l.connections_.find(id);
          if (found == l.connections_.end()) return;
          found->second->Deliver(std::move(answer), keep_alive);
          found->second->Drive();
        });
    });
  }

  void Refuse(int status, const std::string& message) {
    front_.Notice("Request from " + peer_ + " refused: " + message);
    const std::string_view pragma = parser_ ? parser_->Request().HeaderOr("Pragma") : std::string_view();
    out_ += front_.Refusal(status, message, pragma);
    parser_.reset();
    in_.clear();
    charge_.Clear();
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
    out_.clear();
    out_pos_ = 0;
    if (phase_ != Phase::Writing) return true;  // an interim 100 Continue
    if (linger_after_write_) return StartLinger();
    if (close_after_write_) {
      Close();
      return false;
    }
    phase_ = Phase::Waiting;
    deadline_ = Now() + front_.Settings().keep_alive_timeout;
    loop_.idle_.push_back(this);
    idle_position = std::prev(loop_.idle_.end());
    in_idle_list = true;
    // A request that came behind the answered one, or bytes TLS already holds.
    again_ = true;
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

  void UpdateInterest() {
    if (closed_) return;
    std::uint32_t events = 0;
    if ((Reading() || write_wants_read_) && phase_ != Phase::Handshake) events |= EPOLLIN;
    if (phase_ == Phase::Handshake) events |= read_wants_write_ ? EPOLLOUT : EPOLLIN;
    if (Pending() || read_wants_write_) events |= EPOLLOUT;
    if (events == interest_) return;
    epoll_event change{};
    change.events = events;
    change.data.u64 = id_;
    ::epoll_ctl(loop_.epoll_, EPOLL_CTL_MOD, fd_, &change);
    interest_ = events;
  }

 public:
  std::uint32_t interest_ = EPOLLIN;

 private:
  IoLoop& loop_;
  FrontEnd& front_;
  const std::uint64_t id_;
  const int fd_;
  const std::string address_;
  const std::string peer_;
  SSL* ssl_ = nullptr;
  Phase phase_ = Phase::Waiting;
  bool closed_ = false;
  TClock::SteadyPoint deadline_;
  TClock::SteadyPoint request_start_{};
  TClock::SteadyPoint window_start_{};
  std::size_t window_bytes_ = 0;
  bool head_done_ = false;
  std::optional<HttpRequestParser> parser_;
  std::string in_;
  std::string out_;
  std::size_t out_pos_ = 0;
  BudgetCharge charge_{front_.Budget()};
  int served_ = 0;
  bool close_after_write_ = false;
  bool linger_after_write_ = false;
  std::size_t lingered_ = 0;
  bool read_wants_write_ = false;
  bool write_wants_read_ = false;
  bool again_ = false;
};

IoLoop::IoLoop(std::shared_ptr<FrontEnd> front, int listener) : front_(std::move(front)), listener_(listener) {
  epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
  event_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (epoll_ < 0 || event_ < 0) throw std::runtime_error("Cannot create an event loop");
  epoll_event wake{};
  wake.events = EPOLLIN;
  wake.data.u64 = kWakeId;
  ::epoll_ctl(epoll_, EPOLL_CTL_ADD, event_, &wake);
  epoll_event accept{};
  // Several loops wait on the one listening socket; each connection wakes one.
  accept.events = EPOLLIN | EPOLLEXCLUSIVE;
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

void IoLoop::CloseOldestIdle() {
  if (idle_.empty()) return;
  idle_.front()->Close();
}

void IoLoop::Accept() {
  for (int i = 0; i < kAcceptsPerEvent && accepting_; ++i) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    const int fd = ::accept4(listener_, reinterpret_cast<sockaddr*>(&address), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EMFILE || errno == ENFILE) {
        // No descriptor left: make room by dropping the longest idle connection.
        CloseOldestIdle();
        front_->Notice("No file descriptor free for a new connection");
      }
      return;
    }
    if (front_->NearCap()) CloseOldestIdle();
    std::string ip = AddressText(address, false);
    if (!front_->Admit(ip)) {
      ::close(fd);
      front_->Notice("Connection from " + AddressText(address, true) + " refused: too many connections");
      continue;
    }
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    const std::uint64_t id = next_id_++;
    auto connection = std::make_unique<Connection>(*this, id, fd, std::move(ip), AddressText(address, true));
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.u64 = id;
    ::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &event);
    connections_.emplace(id, std::move(connection));
  }
}

void IoLoop::Scan() {
  const TClock::SteadyPoint now = front_->Clock().Steady();
  for (auto& [id, connection] : connections_) connection->Check(now);
  next_scan_ = now + kScanInterval;
}

void IoLoop::Run() {
  epoll_event events[256];
  next_scan_ = front_->Clock().Steady() + kScanInterval;
  for (;;) {
    int timeout = -1;
    if (const auto real = front_->Clock().RealDeadline(next_scan_)) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(*real - std::chrono::steady_clock::now());
      timeout = static_cast<int>(std::max<std::int64_t>(0, left.count()));
    }
    const int count = ::epoll_wait(epoll_, events, 256, timeout);
    for (int i = 0; i < count; ++i) {
      const std::uint64_t id = events[i].data.u64;
      if (id == kWakeId) {
        std::uint64_t drained;
        (void)!::read(event_, &drained, sizeof drained);
        std::vector<std::function<void(IoLoop&)>> tasks;
        {
          std::lock_guard lock(mutex_);
          if (finish_) {
            for (auto& [cid, connection] : connections_) connection->Close();
            Purge();
            return;
          }
          tasks.swap(tasks_);
        }
        for (auto& task : tasks) task(*this);
      } else if (id == kListenerId) {
        Accept();
      } else {
        const auto found = connections_.find(id);
        if (found == connections_.end()) continue;
        Connection& connection = *found->second;
        if ((events[i].events & (EPOLLERR | EPOLLHUP)) && !(events[i].events & EPOLLIN))
          connection.Close();
        else
          connection.Drive();
      }
    }
    if (front_->Clock().Steady() >= next_scan_) Scan();
    Purge();
  }
}

}  // namespace remote_detail
