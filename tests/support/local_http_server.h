// Local HTTP and HTTPS servers for tests: listen on 127.0.0.1 (a free port),
// answer with scripted replies and record every request they receive.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class TTestCertificates;

using TTestHeaders = std::vector<std::pair<std::string, std::string>>;

struct TRecordedRequest {
  std::string Method;
  std::string Uri;  // path and query as sent
  TTestHeaders Headers;
  std::string Body;

  std::string Header(const std::string& name) const;  // case-insensitive; "" when absent
};

struct TScriptedReply {
  TScriptedReply() = default;
  TScriptedReply(int status, TTestHeaders headers = {}, std::string body = {},
                 std::string contentType = "text/plain", std::size_t chunkBytes = 0,
                 std::chrono::milliseconds chunkDelay = std::chrono::milliseconds{0},
                 std::optional<std::size_t> cutAfter = std::nullopt)
      : Status(status), Headers(std::move(headers)), Body(std::move(body)),
        ContentType(std::move(contentType)), ChunkBytes(chunkBytes), ChunkDelay(chunkDelay),
        CutAfter(cutAfter) {}

  int Status = 200;
  TTestHeaders Headers;
  std::string Body;
  std::string ContentType = "text/plain";
  // Pacing, for transfers that take time: the body goes out in pieces of
  // ChunkBytes with ChunkDelay after each (0: at once).
  std::size_t ChunkBytes = 0;
  std::chrono::milliseconds ChunkDelay{0};
  // A transfer cut off: the whole body's length is announced, only this many
  // bytes are sent and the connection closes (the server keeps none alive).
  std::optional<std::size_t> CutAfter;
};

// A reply carrying a JSON body.
inline TScriptedReply JsonReply(int status, std::string body) {
  TScriptedReply r;
  r.Status = status;
  r.Body = std::move(body);
  r.ContentType = "application/json";
  return r;
}

class TLocalHttpServer {
 public:
  TLocalHttpServer();  // plain HTTP
  virtual ~TLocalHttpServer();
  TLocalHttpServer(const TLocalHttpServer&) = delete;
  TLocalHttpServer& operator=(const TLocalHttpServer&) = delete;

  unsigned short Port() const;
  std::string BaseUrl() const;  // "http://127.0.0.1:<port>" (https for TLocalHttpsServer)

  // Replies are used in the order queued; when none is queued the handler answers,
  // and without a handler the answer is 404.
  void Enqueue(TScriptedReply reply);
  void SetHandler(std::function<TScriptedReply(const TRecordedRequest&)> handler);

  std::vector<TRecordedRequest> Requests() const;

 protected:
  explicit TLocalHttpServer(const TTestCertificates& certificates);

 private:
  struct TImpl;
  std::unique_ptr<TImpl> impl_;
};

// The same over TLS with the server certificate of `certificates`.
class TLocalHttpsServer : public TLocalHttpServer {
 public:
  explicit TLocalHttpsServer(const TTestCertificates& certificates) : TLocalHttpServer(certificates) {}
};
