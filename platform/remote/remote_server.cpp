#include "platform/remote/remote_server.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/remote/body_buffer.h"
#include "platform/remote/front_end.h"
#include "platform/remote/heap.h"

namespace {

// Descriptors kept for what is not a client connection (database attachments,
// log files, outgoing connections of the background jobs).
constexpr int kReservedDescriptors = 256;

// The pages of bodies given back wait at most this long, and this much, to be
// returned together (charged to the request memory meanwhile).
constexpr auto kBodyPagesHold = std::chrono::milliseconds(50);
constexpr std::size_t kBodyPagesWaiting = 4 << 20;

// The open-file limit, raised first (up to the hard limit) to hold `wanted`.
int OpenFileLimit(int wanted) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 1024;
  if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < static_cast<rlim_t>(wanted)) {
    rlimit raised = limit;
    raised.rlim_cur = limit.rlim_max == RLIM_INFINITY ? static_cast<rlim_t>(wanted)
                                                      : std::min<rlim_t>(limit.rlim_max, static_cast<rlim_t>(wanted));
    if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
  }
  if (limit.rlim_cur == RLIM_INFINITY) return 1 << 20;
  return static_cast<int>(std::min<rlim_t>(limit.rlim_cur, 1 << 20));
}

class AddressInfo {
 public:
  AddressInfo(const std::string& address, std::uint16_t port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE;
    const std::string service = std::to_string(port);
    if (const int error = ::getaddrinfo(address.empty() ? nullptr : address.c_str(), service.c_str(), &hints, &found_))
      throw std::runtime_error(std::string("address ") + address + ": " + ::gai_strerror(error));
  }
  ~AddressInfo() { ::freeaddrinfo(found_); }
  AddressInfo(const AddressInfo&) = delete;
  AddressInfo& operator=(const AddressInfo&) = delete;
  const addrinfo& operator*() const { return *found_; }

 private:
  addrinfo* found_ = nullptr;
};

// A socket bound to the address; listening unless `probe`. Raises std::runtime_error.
int Bind(const addrinfo& address, bool shared, bool probe) {
  const int fd = ::socket(address.ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error(std::strerror(errno));
  const int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  if (shared) ::setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &one, sizeof one);
  // Accepted connections inherit it: no call per connection.
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  const bool bound = ::bind(fd, address.ai_addr, address.ai_addrlen) == 0 && (probe || ::listen(fd, 4096) == 0);
  const int error = errno;
  if (!bound) {
    ::close(fd);
    throw std::runtime_error(std::strerror(error));
  }
  return fd;
}

std::uint16_t PortOf(int fd) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  if (address.ss_family == AF_INET6) return ntohs(reinterpret_cast<sockaddr_in6&>(address).sin6_port);
  return ntohs(reinterpret_cast<sockaddr_in&>(address).sin_port);
}

// One listening socket per event loop on the address and port (SO_REUSEPORT:
// the kernel spreads new connections over them, and no loop waits on a lock of
// another's). Sockets sharing a port would also admit another server of the
// same user, so the port is first bound alone: a port in use fails there.
std::vector<int> Listen(const std::string& address, std::uint16_t port, int count) {
  AddressInfo info(address, port);
  std::vector<int> listeners;
  try {
    if (port != 0) ::close(Bind(*info, false, true));
    listeners.push_back(Bind(*info, true, false));
    AddressInfo chosen(address, PortOf(listeners.front()));
    while (static_cast<int>(listeners.size()) < count) listeners.push_back(Bind(*chosen, true, false));
  } catch (...) {
    for (const int fd : listeners) ::close(fd);
    throw;
  }
  return listeners;
}


}  // namespace

struct RemoteServer::Impl {
  std::shared_ptr<const RemoteServerSettings> settings;
  const TClock& clock;
  std::shared_ptr<SessionStore> sessions;
  std::shared_ptr<const RestDispatcher> dispatcher;
  std::shared_ptr<RequestBudget> budget;

  mutable std::mutex mutex;  // guards the members below; held by Start and Stop
  std::shared_ptr<remote_detail::FrontEnd> front;
  std::vector<std::shared_ptr<remote_detail::IoLoop>> loops;
  std::vector<int> listeners;
  std::uint16_t port = 0;

  std::thread sweeper;
  std::mutex sweep_mutex;
  TClockCondition sweep_wake;
  bool sweep_stop = false;

  Impl(std::shared_ptr<const MethodTable> methods, RemoteServerSettings values)
      : settings(std::make_shared<const RemoteServerSettings>(std::move(values))),
        clock(settings->clock ? *settings->clock : SystemClock()),
        sessions(std::make_shared<SessionStore>(
            settings->session_idle_ms.value_or(settings->https ? 1'200'000 : 3'600'000), clock,
            settings->on_session_end, settings->max_sessions, settings->max_sessions_per_account)),
        dispatcher(std::make_shared<RestDispatcher>(std::move(methods), sessions, settings->context, settings->log,
                                                    JsonLimits{settings->max_json_depth})),
        budget(std::make_shared<RequestBudget>(settings->request_memory, settings->request_memory_share)),
        sweep_wake(clock, sweep_mutex) {
    budget->SetWaitBound(settings->request_memory_wait);
    if (settings->process_memory)
      budget->Measure({settings->process_memory, [] { heap::ReturnFreeMemorySparingly(); }}, settings->request_memory_rest);
  }

  void Sweep() {
    std::unique_lock lock(sweep_mutex);
    auto next = clock.Steady() + settings->session_sweep;
    while (!sweep_stop) {
      if (clock.Steady() < next) {
        sweep_wake.WaitUntil(lock, next);
        continue;
      }
      lock.unlock();
      sessions->Sweep();
      lock.lock();
      next = clock.Steady() + settings->session_sweep;
    }
  }
};

RemoteServer::RemoteServer(std::shared_ptr<const MethodTable> methods, RemoteServerSettings settings)
    : impl_(std::make_unique<Impl>(std::move(methods), std::move(settings))) {}

RemoteServer::~RemoteServer() { Stop(); }

void RemoteServer::Start() {
  std::lock_guard lock(impl_->mutex);
  if (impl_->front) return;
  // OpenSSL writes to its sockets with write(): a client gone mid-answer must
  // cost an error, not the process.
  struct sigaction pipe {};
  if (::sigaction(SIGPIPE, nullptr, &pipe) == 0 && pipe.sa_handler == SIG_DFL) ::signal(SIGPIPE, SIG_IGN);
  const RemoteServerSettings& settings = *impl_->settings;
  std::shared_ptr<TlsServerContext> tls;
  if (settings.https)
    tls = std::make_shared<TlsServerContext>(
        TlsServerSettings{settings.certificate_file, settings.private_key_file, settings.private_key_passphrase,
                          settings.minimum_tls, settings.ticket_key_lifetime},
        impl_->clock);
  const int loops = settings.io_threads > 0 ? settings.io_threads
                                            : static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 16u));
  try {
    impl_->listeners = Listen(settings.bind_address, settings.port, loops);
  } catch (const std::exception& error) {
    throw std::runtime_error("Cannot start the remote-method server on port " + std::to_string(settings.port) + ": " +
                             error.what());
  }
  heap::UseServerPolicy();
  const int max_connections = std::max(
      1, std::min(settings.max_connections,
                  OpenFileLimit(settings.max_connections + kReservedDescriptors) - kReservedDescriptors));
  impl_->front = std::make_shared<remote_detail::FrontEnd>(impl_->settings, impl_->dispatcher, impl_->budget,
                                                            std::move(tls), max_connections);
  BodyChunks::Shared().Defer(impl_->budget, kBodyPagesWaiting, kBodyPagesHold);
  for (const int listener : impl_->listeners) {
    impl_->loops.push_back(std::make_shared<remote_detail::IoLoop>(impl_->front, listener));
    impl_->loops.back()->Start();
  }
  impl_->port = PortOf(impl_->listeners.front());
  impl_->sweep_stop = false;
  impl_->sweeper = std::thread([impl = impl_.get()] { impl->Sweep(); });
}

void RemoteServer::Stop() {
  std::lock_guard lock(impl_->mutex);
  if (!impl_->front) return;
  {
    std::lock_guard sweep_lock(impl_->sweep_mutex);
    impl_->sweep_stop = true;
  }
  impl_->sweep_wake.NotifyAll();
  impl_->sweeper.join();

  remote_detail::FrontEnd& front = *impl_->front;
  front.SetStopping();
  for (const auto& loop : impl_->loops) loop->BeginStop();
  // New clients are refused from now on instead of waiting in the backlog.
  for (const int listener : impl_->listeners) ::close(listener);
  impl_->listeners.clear();
  const int still_open = front.WaitClosed(impl_->settings->stop_timeout);
  front.Workers().Stop(std::chrono::milliseconds(0));
  for (const auto& loop : impl_->loops) loop->Finish();
  impl_->loops.clear();
  // Nothing waits charged to a server that has stopped; a server that runs on
  // returns its bodies' pages at once.
  BodyChunks::Shared().Defer(nullptr, 0, std::chrono::milliseconds(0));
  impl_->front.reset();
  impl_->port = 0;
  if (still_open > 0 && impl_->settings->log)
    impl_->settings->log(RemoteLogKind::Notice,
                         std::to_string(still_open) + " connections still open after stopping the server");
}

bool RemoteServer::Running() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->front != nullptr;
}

std::uint16_t RemoteServer::Port() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->port;
}

SessionStore& RemoteServer::Sessions() { return *impl_->sessions; }

std::size_t RemoteServer::OpenConnections() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->front ? static_cast<std::size_t>(impl_->front->Open()) : 0;
}

std::size_t RemoteServer::RequestMemoryInUse() const { return impl_->budget->InUse(); }

void RemoteServer::SetRequestMemory(std::size_t bytes, std::size_t rest) { impl_->budget->SetCapacity(bytes, rest); }

std::size_t RemoteServer::RequestMemory() const { return impl_->budget->Capacity(); }
