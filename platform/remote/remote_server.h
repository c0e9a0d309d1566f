// The remote-method server: the REST protocol of the mobile clients over plain
// HTTP or HTTPS (one or the other per server object).
//
// No thread waits on a connection. A few event loops (epoll) accept connections,
// do the TLS handshakes and read requests as their bytes arrive; only a complete
// request goes to a worker thread, in the order requests completed, so a client
// sending slowly (or not at all) costs memory within limits, never a worker, and
// a kept-alive connection waits its turn like a new one. Calls to methods declared
// `immediate` (the probes) are answered by the loop itself.
//
// What a connection may take:
//  - the head must arrive within `header_timeout` of the connection or of the
//    request's first byte, the whole request within `request_timeout`, a body at
//    `min_receive_rate` bytes a second or more (over 5-second windows); an idle
//    kept-alive connection is closed after `keep_alive_timeout`, an answer that
//    makes no progress for `send_timeout` ends the connection. Connections that
//    break a deadline are closed without an answer.
//  - at most `max_connections` connections (the process's open-file limit is
//    raised to hold them, up to its hard limit, and the cap lowered to what that
//    allows) and `max_connections_per_address` from one address. At the cap a new
//    connection takes the place of the longest idle kept-alive one, else of the
//    one that has been sending its head the longest (each event loop among its
//    own); past the address's cap it is closed at once.
//  - the request line up to `max_request_line` bytes (414), the header block up to
//    `max_header_bytes` (431), the body up to `max_body_bytes` (413, on the
//    declared length before the body is read), JSON nested up to `max_json_depth`.
//  - what the allocator holds for a request beyond 16 KiB per connection (its
//    bytes as they arrive, and the parsed form of its body as it grows) comes
//    out of `request_memory`, shared by all requests, of which one address holds
//    at most `request_memory_share` percent: a declared body that could not fit
//    now, or a request whose next bytes do not, is answered 503 (an HTTP-level
//    refusal), a body whose parsed form does not gets the call's 500. What a
//    call then builds is charged to it as it grows (call_memory.h): a growth
//    that does not fit waits, up to `request_memory_wait`, behind the older
//    calls for the others to give memory back, the youngest giving way when all
//    wait. After a request that held a megabyte or more, the freed memory goes
//    back to the system as it ends. Given `process_memory` (the process's
//    private memory, as the service's memory watch reads it), the request
//    memory also counts as taken what the process holds above
//    `request_memory_rest`, when that is more than is charged (RequestBudget).
//  - An idle connection holds no buffer: the event loops read into their own.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/remote/method_table.h"
#include "platform/remote/remote_log.h"
#include "platform/remote/session_store.h"
#include "platform/remote/tls_server.h"
#include "platform/rtl/clock.h"

struct RemoteServerSettings {
  std::string bind_address = "0.0.0.0";
  std::uint16_t port = 8084;  // 0 picks a free port (see RemoteServer::Port)
  std::string context = "/datasnap/rest/";

  // HTTPS instead of plain HTTP (TLS 1.2 and 1.3 only). The certificate file may
  // hold the chain; the key file is PEM, encrypted with `private_key_passphrase`
  // when that is not empty. Session tickets are encrypted with keys made in memory
  // and replaced every `ticket_key_lifetime`.
  bool https = false;
  std::string certificate_file;
  std::string private_key_file;
  std::string private_key_passphrase;  // never logged
  TlsVersion minimum_tls = TlsVersion::Tls12;
  std::chrono::seconds ticket_key_lifetime{3600};

  // Idle time of a session in milliseconds; 0 means never. Unset: one hour on plain
  // HTTP, 20 minutes on HTTPS (what the service uses). Expired sessions are swept
  // every `session_sweep`. At most `max_sessions` are kept, and
  // `max_sessions_per_account` bound to one account (0: no cap; see
  // SessionStore::Create and RemoteSession::BindAccount for which one ends).
  std::optional<std::int64_t> session_idle_ms;
  std::chrono::milliseconds session_sweep{60'000};
  std::size_t max_sessions = 10'000;
  std::size_t max_sessions_per_account = 500;
  SessionStore::EndHook on_session_end;

  int max_threads = 100;  // worker threads: calls run at once
  int io_threads = 0;     // event loops; 0: one per core, at most 16

  bool keep_alive = true;
  int max_keep_alive_requests = 1000;  // 0 = no limit
  std::chrono::milliseconds keep_alive_timeout{10'000};
  std::chrono::milliseconds header_timeout{10'000};
  std::chrono::milliseconds request_timeout{120'000};
  std::size_t min_receive_rate = 1024;  // bytes a second; 0: no minimum
  std::chrono::milliseconds send_timeout{60'000};

  int max_connections = 20'000;
  int max_connections_per_address = 256;

  std::size_t max_request_line = 1 << 20;
  std::size_t max_header_bytes = 64 << 10;
  std::size_t max_body_bytes = 32 << 20;
  std::size_t max_json_depth = 64;
  std::size_t request_memory = 256 << 20;
  unsigned request_memory_share = 25;  // percent
  std::chrono::milliseconds request_memory_wait{30'000};
  std::function<std::optional<std::size_t>()> process_memory;  // bytes; empty: not measured
  std::size_t request_memory_rest = 0;
  // Answers longer than this are compressed when the request accepts gzip or
  // deflate.
  std::size_t compress_above = 1024;

  // How long Stop waits for running calls.
  std::chrono::milliseconds stop_timeout{10'000};

  // Deadlines, session idle times and ticket keys follow this clock (null: the
  // system's).
  const TClock* clock = nullptr;

  RemoteLog log;
};

class RemoteServer {
 public:
  RemoteServer(std::shared_ptr<const MethodTable> methods, RemoteServerSettings settings);
  ~RemoteServer();  // stops the server
  RemoteServer(const RemoteServer&) = delete;
  RemoteServer& operator=(const RemoteServer&) = delete;

  // Starts listening. Raises std::runtime_error when the port cannot be bound or the
  // certificate or key cannot be loaded (the message names the file, never the pass
  // phrase). Starting a running server does nothing. Sessions survive Stop and
  // Start (pause and continue).
  void Start();
  // Stops accepting connections (the port is closed at once),
  // closes idle connections and those still sending a request, lets running calls
  // finish (up to `stop_timeout`; their answers close the connection). Stopping a
  // stopped server does nothing.
  void Stop();
  bool Running() const;

  // The port listened on (the chosen one when the settings say 0); 0 when stopped.
  std::uint16_t Port() const;

  SessionStore& Sessions();

  // Open connections and the bytes of request memory in use (for tests and
  // benchmarks).
  std::size_t OpenConnections() const;
  std::size_t RequestMemoryInUse() const;
  // Resizes the request memory while the server runs (what is taken stays),
  // with what the process holds at rest beside the requests.
  void SetRequestMemory(std::size_t bytes, std::size_t rest = 0);
  std::size_t RequestMemory() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
