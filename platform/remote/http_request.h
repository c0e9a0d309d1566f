// An HTTP/1.1 request as the remote-method server reads it, and the incremental
// parser that reads it from whatever bytes have arrived (no thread waits on a
// connection: the event loop feeds the parser as data comes).
//
// Limits: the request line up to `max_request_line` bytes (beyond it the line is
// skipped up to a hard cap and the request answered 414 after its headers, so the
// answer can carry the client's session), the header block up to
// `max_header_bytes` (431), the body up to `max_body_bytes` (413, decided on the
// declared length before any of the body is read).
// Framing that could be read two ways is refused with 400: two different
// Content-Length values, Content-Length beside Transfer-Encoding, a
// Transfer-Encoding other than "chunked", a header line holding a bare CR or a
// NUL.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/remote/body_buffer.h"

struct HttpRequest {
  std::string verb;
  std::string target;
  std::string version;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // The client's address as its connection sees it (no port); set by the server.
  std::string peer;

  const std::string* Header(std::string_view name) const;
  std::string_view HeaderOr(std::string_view name) const;
};

struct HttpLimits {
  std::size_t max_request_line = 1 << 20;
  std::size_t max_header_bytes = 64 << 10;
  std::size_t max_body_bytes = 32 << 20;
};

bool EqualsNoCase(std::string_view a, std::string_view b);
// Whether a comma-separated header value lists `token` (ASCII case ignored).
bool ContainsTokenNoCase(std::string_view list, std::string_view token);

class HttpRequestParser {
 public:
  enum class Event {
    NeedMore,  // every byte given was used; feed more
    Head,      // the head is complete (Request() has verb, target, headers);
               // the body, if any, follows: feed the rest
    Done,      // the request is complete; bytes after it were not used
    Error,     // refuse with ErrorStatus()/ErrorMessage(), then close
    Abandon,   // beyond any limit: close without an answer
  };

  // The body arrives into chunks of `chunks` and is Request().body once complete.
  explicit HttpRequestParser(const HttpLimits& limits, BodyChunks& chunks = BodyChunks::Shared())
      : limits_(limits), arriving_(chunks) {}

  // Uses bytes of `data` from the front and says how many in `used`.
  Event Feed(std::string_view data, std::size_t& used);

  HttpRequest& Request() { return request_; }
  const HttpRequest& Request() const { return request_; }
  // After Head: the body length declared by Content-Length (none for chunked).
  std::optional<std::size_t> DeclaredLength() const { return declared_; }
  bool Chunked() const { return chunked_; }
  bool ExpectsContinue() const;
  // True once any byte of the request arrived (empty lines before it aside).
  bool Started() const { return state_ != State::Start; }
  // What the process holds for the request so far (line, headers, body; of a
  // body still arriving, the pages written).
  std::size_t HeldBytes() const;

  int ErrorStatus() const { return error_status_; }
  const std::string& ErrorMessage() const { return error_message_; }

 private:
  enum class State { Start, RequestLine, SkipLine, Headers, Body, ChunkSize, ChunkData, ChunkEnd, Trailers, Done, Failed };

  // Collects a line up to "\\n"; true when one is complete (without CR LF).
  bool TakeLine(std::string_view data, std::size_t& pos, std::size_t limit, bool& too_long);
  void RequestLine();
  bool HeaderLine();  // false: failed
  Event HeadComplete();
  Event Fail(int status, std::string message);

  const HttpLimits limits_;
  State state_ = State::Start;
  HttpRequest request_;
  BodyBuffer arriving_;  // the body until it is complete
  std::string line_;
  std::size_t skipped_ = 0;
  std::size_t head_bytes_ = 0;
  std::size_t remaining_ = 0;  // of the body or of the current chunk
  std::optional<std::size_t> declared_;
  bool chunked_ = false;
  // A fault found in the request line or a header: answered once the headers
  // are read, so that the answer carries the session.
  int pending_status_ = 0;
  std::string pending_message_;
  int error_status_ = 0;
  std::string error_message_;
};
