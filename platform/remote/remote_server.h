// The remote-method server: the REST protocol of the mobile clients over plain HTTP
// or HTTPS (one or the other per server object), on Poco's TCP server with a thread
// pool.
//
// Request size. Poco's own HTTP request parser (HTTPRequest::read, used by
// HTTPServer) refuses a request target above MAX_URI_LENGTH = 16384 bytes, header
// names above 256 and values above 8192 bytes, and HTTPServer answers such a request
// with a bare 400 and no body; these are compile-time constants of Debian's Poco
// 1.11 that no HTTPServerParams setting raises. The clients carry long texts (JSON
// as text) in the URL, so this server reads requests itself on Poco's TCPServer:
// the request line may be up to `max_request_line` bytes (default 1 MiB), the
// header block up to `max_header_bytes`; beyond them the answer is 414 or 431 with
// a JSON error, and a body above `max_body_bytes` gets 413.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/remote/method_table.h"
#include "platform/remote/remote_log.h"
#include "platform/remote/session_store.h"

enum class TlsVersion { Tls10, Tls11, Tls12, Tls13 };

struct RemoteServerSettings {
  std::string bind_address = "0.0.0.0";
  std::uint16_t port = 8084;  // 0 picks a free port (see RemoteServer::Port)
  std::string context = "/datasnap/rest/";

  // HTTPS instead of plain HTTP. The certificate file may hold the chain; the key
  // file is PEM, encrypted with `private_key_passphrase` when that is not empty.
  bool https = false;
  std::string certificate_file;
  std::string private_key_file;
  std::string private_key_passphrase;  // never logged
  // TLS 1.0 and 1.1 need OpenSSL's security level 0, which this setting then
  // selects: only for installations with old devices.
  TlsVersion minimum_tls = TlsVersion::Tls12;

  // Idle time of a session in milliseconds; 0 means never. Unset: one hour on plain
  // HTTP, 20 minutes on HTTPS (what the service uses). Expired sessions are swept
  // every `session_sweep`.
  std::optional<std::int64_t> session_idle_ms;
  std::chrono::milliseconds session_sweep{60'000};
  SessionStore::EndHook on_session_end;

  int max_threads = 100;  // connections served at once
  int max_queued = 100;   // accepted connections waiting for a thread

  bool keep_alive = true;
  std::chrono::milliseconds keep_alive_timeout{10'000};
  int max_keep_alive_requests = 1000;  // 0 = no limit
  std::chrono::milliseconds receive_timeout{60'000};
  std::chrono::milliseconds send_timeout{60'000};

  std::size_t max_request_line = 1 << 20;
  std::size_t max_header_bytes = 64 << 10;
  std::size_t max_body_bytes = 64 << 20;
  // Answers longer than this are compressed when the request accepts gzip or
  // deflate.
  std::size_t compress_above = 1024;

  // How long Stop waits for running calls.
  std::chrono::milliseconds stop_timeout{10'000};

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
  // Stops accepting connections, lets running calls finish (up to `stop_timeout`)
  // and closes idle connections. Stopping a stopped server does nothing.
  void Stop();
  bool Running() const;

  // The port listened on (the chosen one when the settings say 0); 0 when stopped.
  std::uint16_t Port() const;

  SessionStore& Sessions();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
