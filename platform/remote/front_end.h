// Internal to the remote-method server: what one run (Start to Stop) shares, and
// the event loops that hold the connections.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/remote/http_request.h"
#include "platform/remote/remote_server.h"
#include "platform/remote/request_budget.h"
#include "platform/remote/rest_dispatcher.h"
#include "platform/remote/tls_server.h"
#include "platform/remote/worker_pool.h"

namespace remote_detail {

// A connection may hold this much of a request without drawing on the request
// memory.
inline constexpr std::size_t kConnectionAllowance = 16 << 10;

enum class Admission { Admitted, AtCap, AddressFull };

class FrontEnd {
 public:
  FrontEnd(std::shared_ptr<const RemoteServerSettings> settings, std::shared_ptr<const RestDispatcher> dispatcher,
           std::shared_ptr<RequestBudget> budget, std::shared_ptr<TlsServerContext> tls, int max_connections);

  const RemoteServerSettings& Settings() const { return *settings_; }
  const RestDispatcher& Dispatcher() const { return *dispatcher_; }
  const std::shared_ptr<RequestBudget>& Budget() const { return budget_; }
  TlsServerContext* Tls() const { return tls_.get(); }
  const TClock& Clock() const { return clock_; }
  WorkerPool& Workers() { return workers_; }

  bool Stopping() const { return stopping_.load(); }
  void SetStopping() { stopping_ = true; }

  // Counts a new connection from `address`; not counted at a cap.
  Admission Admit(const std::string& address);
  void Release(const std::string& address);
  int Open() const;
  // Waits until no connection is open or `timeout` passes; returns how many are.
  int WaitClosed(std::chrono::milliseconds timeout);

  void Notice(const std::string& text) const;

  // The whole answer to a complete request (status line to body), from byte
  // `from` of the text returned: the body is written once, with room before it
  // where the head goes. Also whether the connection stays open after it.
  // `memory` gets the most the call held: its parsed body's share of the
  // request memory, or its answer's body when that is larger. The request's
  // body is freed once parsed (RestRequest::body_text).
  // Thread-safe.
  std::string Answer(HttpRequest& request, int served, bool& keep_alive, std::size_t& memory,
                     std::size_t& from) const;
  // The answer to a request refused at the HTTP level; the connection closes.
  std::string Refusal(int status, const std::string& message, std::string_view pragma, std::string_view peer) const;

 private:
  const std::shared_ptr<const RemoteServerSettings> settings_;
  const std::shared_ptr<const RestDispatcher> dispatcher_;
  const std::shared_ptr<RequestBudget> budget_;
  const std::shared_ptr<TlsServerContext> tls_;
  const TClock& clock_;
  const int max_connections_;
  WorkerPool workers_;
  std::atomic<bool> stopping_{false};

  mutable std::mutex mutex_;
  std::condition_variable closed_;
  int open_ = 0;
  std::unordered_map<std::string, int> per_address_;
};

class Connection;

// One event loop thread: accepts from a listening socket of its own (the
// kernel spreads new connections over the loops' sockets), reads and writes its
// connections, checks their deadlines. At the connection cap it makes room among
// its own connections: the longest idle kept-alive one, else the one that has
// been sending its head (or TLS handshake) the longest.
class IoLoop : public std::enable_shared_from_this<IoLoop> {
 public:
  // `listener` stays the caller's to close.
  IoLoop(std::shared_ptr<FrontEnd> front, int listener);
  ~IoLoop();
  IoLoop(const IoLoop&) = delete;
  IoLoop& operator=(const IoLoop&) = delete;

  void Start();
  // Runs `task` on the loop's thread; safe from any thread.
  void Post(std::function<void(IoLoop&)> task);
  // Changes `fd`'s place in the epoll set (`op`: EPOLL_CTL_MOD to `events`, or
  // EPOLL_CTL_DEL) and runs `task` at the loop's next wake-up without waking it
  // (the next event of any of its connections, a posted task, the clock or its
  // scan). The task is queued before the loop can see what the change reports.
  void PostQuietly(std::function<void(IoLoop&)> task, int fd, int op, std::uint64_t id, std::uint32_t events);
  // No more accepting (takes effect at once); idle connections and those still
  // sending a request close; the others close after their answer.
  void BeginStop();
  // Closes every connection and ends the thread.
  void Finish();

 private:
  friend class Connection;
  void Run();
  void Accept();
  // One new connection; false when there was none to take.
  bool AcceptOne();
  // Checks the connections' deadlines and rates: a pass every scan interval,
  // which closes a few connections a turn and goes on at the next.
  void Scan();
  bool Scanning() const;
  // Accepts what waits on the listener, whether or not epoll reported it.
  void AcceptWaiting();
  void Wake();
  // Runs the posted tasks; false when the loop is to finish.
  bool RunTasks();
  void Purge();
  // Closes the connection that gives way at the cap; false when there is none.
  bool MakeRoom();

  const std::shared_ptr<FrontEnd> front_;
  const int listener_;
  int epoll_ = -1;
  int event_ = -1;  // eventfd: posted tasks, clock jumps, finish
  std::thread thread_;
  TClockWatch watch_;

  std::mutex mutex_;
  std::vector<std::function<void(IoLoop&)>> tasks_;
  bool finish_ = false;

  // Only the loop's thread touches these.
  std::unordered_map<std::uint64_t, std::unique_ptr<Connection>> connections_;
  std::vector<std::uint64_t> closed_;
  std::list<Connection*> idle_;   // kept-alive connections waiting, longest idle first
  std::list<Connection*> heads_;  // connections still sending a head, longest first
  std::vector<std::uint64_t> bodies_;  // connections reading a body, ready at this turn
  std::uint64_t next_id_ = 2;     // 0 and 1 mark the eventfd and the listener
  // What the loop reads into; a connection keeps only what it has not parsed.
  std::unique_ptr<char[]> buffer_;
  bool accepting_ = true;
  TClock::SteadyPoint next_scan_{};
  std::vector<std::uint64_t> scan_;  // the connections of the pass under way
  std::size_t scanned_ = 0;          // how many of them it has checked
};

}  // namespace remote_detail
