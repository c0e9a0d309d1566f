/*
 * Turns the bytes of a connection, in whatever pieces they arrive, into one HttpRequest. Feed runs
 * a state machine: line states collect text through TakeLine into line_, RequestLine and
 * HeaderLine store what it says, and HeadComplete picks the body's framing from the headers. Body
 * bytes gather in arriving_ and move to the request when the last one is in. Every line state
 * shares line_, so each must empty it before the next line starts. Done and Failed are final: a
 * parser serves a single request.
 */
#include "platform/remote/http_request.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "platform/remote/heap.h"

namespace {

// The result is a view into `text` and lives no longer than it; blank input gives an empty view.
std::string_view Trim(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// A token of HTTP (a method, a header's name): visible ASCII but separators.
bool IsToken(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    // A blank counts as a separator here, so "Name : x" is refused as a header: its name would end
    // in a space.
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte >= 0x7F || std::string_view("\"(),/:;<=>?@[\\]{}").find(c) != std::string_view::npos)
      return false;
  }
  return true;
}

// A request target has no blanks or control characters.
bool IsTarget(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    // Unsigned, so that bytes from 0x80 up (raw UTF-8 in a path) pass; as a signed char they would
    // be negative and fail the test below.
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte == 0x7F) return false;
  }
  return true;
}

}  // namespace

// Setting bit 0x20 folds ASCII letters: 'C' (0x43) and 'c' (0x63) both become 0x63.
bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if ((a[i] | 0x20) != (b[i] | 0x20)) return false;
  return true;
}

// For "keep-alive, Close" and the token "close", the first item differs, the rest " Close" is
// trimmed and matches. Whole items are compared, so "closed" does not match.
bool ContainsTokenNoCase(std::string_view list, std::string_view token) {
  while (!list.empty()) {
    const std::size_t comma = list.find(',');
    const std::string_view item = Trim(list.substr(0, comma));
    list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    if (EqualsNoCase(item, token)) return true;
  }
  return false;
}

// The first header of that name wins. The pointer goes into `headers` and is good only until that
// list changes.
const std::string* HttpRequest::Header(std::string_view name) const {
  for (const auto& [key, value] : headers)
    if (EqualsNoCase(key, name)) return &value;
  return nullptr;
}

// A missing header and one with an empty value look the same here; use Header to tell them apart.
std::string_view HttpRequest::HeaderOr(std::string_view name) const {
  const std::string* value = Header(name);
  return value ? std::string_view(*value) : std::string_view();
}

// The connection charges this against the request memory after feeding the parser, so a new member
// that can grow with the client's input belongs in the sum. Capacities count rather than sizes, as
// that is what was allocated; strings of capacity 15 or less keep their text inside the object and
// add nothing.
std::size_t HttpRequestParser::HeldBytes() const {
  const auto text = [](const std::string& s) {
    return s.capacity() > 15 ? heap::ResidentBytes(s.capacity(), s.size() + 1) : 0;
  };
  const std::size_t list = request_.headers.capacity() * sizeof(request_.headers[0]);
  std::size_t held = text(line_) + text(request_.verb) + text(request_.target) + text(request_.version) +
                     (list > 0 ? heap::BlockBytes(list) : 0);
  for (const auto& [name, value] : request_.headers) held += text(name) + text(value);
  return held + arriving_.Held() + heap::ResidentBytes(request_.body.capacity(), request_.body.size());
}

bool HttpRequestParser::ExpectsContinue() const {
  return EqualsNoCase(request_.HeaderOr("Expect"), "100-continue") && request_.version != "HTTP/1.0";
}

// Failed is final: each later Feed returns Error again and uses no bytes.
HttpRequestParser::Event HttpRequestParser::Fail(int status, std::string message) {
  state_ = State::Failed;
  error_status_ = status;
  error_message_ = std::move(message);
  return Event::Error;
}

// False has two meanings. Without `too_long` the data ran out, and the piece stays in line_ for
// the next call; with it, nothing of this piece was taken and `pos` has not moved. With a limit of
// 10 and 8 bytes held, 5 more make 13, above 12: too long.
bool HttpRequestParser::TakeLine(std::string_view data, std::size_t& pos, std::size_t limit, bool& too_long) {
  const char* start = data.data() + pos;
  const std::size_t available = data.size() - pos;
  const void* newline = std::memchr(start, '\n', available);
  const std::size_t take = newline ? static_cast<const char*>(newline) - start + 1 : available;
  // Room for the line and its CR LF.
  if (line_.size() + take > limit + 2) {
    too_long = true;
    return false;
  }
  line_.append(start, take);
  pos += take;
  if (!newline) return false;
  line_.pop_back();
  if (!line_.empty() && line_.back() == '\r') line_.pop_back();
  return true;
}

// The target is all that lies between the first and the last space, so "GET /a b HTTP/1.1" yields
// "/a b", which IsTarget then refuses. Faults are only noted here; HeadComplete reports them.
void HttpRequestParser::RequestLine() {
  const std::size_t first_space = line_.find(' ');
  const std::size_t last_space = line_.rfind(' ');
  if (first_space == std::string::npos || last_space == first_space) {
    pending_status_ = 400;
    pending_message_ = "Malformed HTTP request line";
    return;
  }
  request_.verb = line_.substr(0, first_space);
  request_.target = line_.substr(first_space + 1, last_space - first_space - 1);
  request_.version = line_.substr(last_space + 1);
  if (request_.version.rfind("HTTP/", 0) != 0 || !IsToken(request_.verb) || !IsTarget(request_.target)) {
    pending_status_ = 400;
    pending_message_ = "Malformed HTTP request line";
  }
}

// Needs a non-empty line, as it looks at line_[0]. False means only that the size limit was
// passed; a malformed header is noted and reading goes on. head_bytes_ is not reset after the
// head, so trailers share its limit.
bool HttpRequestParser::HeaderLine() {
  head_bytes_ += line_.size() + 2;
  if (head_bytes_ > limits_.max_header_bytes) return false;
  // A CR not ending the line, or a NUL, is read as a line break or an end by
  // some peers and not by others: refused, like other framing read two ways.
  if (line_.find_first_of(std::string_view("\r\0", 2)) != std::string::npos) {
    // The first fault is kept: a 414 for the request line is not replaced by a later 400.
    if (pending_status_ == 0) {
      pending_status_ = 400;
      pending_message_ = "Malformed HTTP header";
    }
    return true;
  }
  // A line starting with a blank continues the previous value, joined by one space: "a: 1" then "
  // 2" gives "1 2".
  if ((line_[0] == ' ' || line_[0] == '\t') && !request_.headers.empty()) {
    request_.headers.back().second += ' ';
    request_.headers.back().second += Trim(line_);
    return true;
  }
  const std::size_t colon = line_.find(':');
  if (colon == std::string::npos || !IsToken(std::string_view(line_).substr(0, colon))) {
    if (pending_status_ == 0) {
      pending_status_ = 400;
      pending_message_ = "Malformed HTTP header";
    }
    return true;
  }
  request_.headers.emplace_back(line_.substr(0, colon), std::string(Trim(std::string_view(line_).substr(colon + 1))));
  return true;
}

// Returns Done at once when no body follows, so Head is reported only when there is one to read.
HttpRequestParser::Event HttpRequestParser::HeadComplete() {
  if (pending_status_ != 0) return Fail(pending_status_, pending_message_);
  // Every Content-Length, and every item of a listed one, must say the same.
  std::optional<std::size_t> length;
  for (const auto& [name, value] : request_.headers) {
    if (!EqualsNoCase(name, "Content-Length")) continue;
    std::string_view rest = value;
    do {
      const std::size_t comma = rest.find(',');
      const std::string_view item = Trim(rest.substr(0, comma));
      rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
      std::size_t number = 0;
      // from_chars takes no sign for an unsigned number and reports overflow, so "-5", "+5" and a
      // value too big for size_t all fail; the end check refuses "5x".
      const auto result = std::from_chars(item.data(), item.data() + item.size(), number);
      if (item.empty() || result.ec != std::errc() || result.ptr != item.data() + item.size())
        return Fail(400, "Invalid Content-Length");
      if (length && *length != number) return Fail(400, "Conflicting Content-Length values");
      length = number;
    } while (!rest.empty());
  }
  if (const std::string* transfer = request_.Header("Transfer-Encoding")) {
    if (length) return Fail(400, "Content-Length and Transfer-Encoding together");
    if (!EqualsNoCase(Trim(*transfer), "chunked")) return Fail(400, "Unsupported Transfer-Encoding");
    chunked_ = true;
    state_ = State::ChunkSize;
    return Event::Head;
  }
  if (length && *length > limits_.max_body_bytes)
    return Fail(413, "The request body is larger than " + std::to_string(limits_.max_body_bytes) + " bytes");
  declared_ = length;
  if (!length || *length == 0) {
    state_ = State::Done;
    return Event::Done;
  }
  remaining_ = *length;
  state_ = State::Body;
  return Event::Head;
}

HttpRequestParser::Event HttpRequestParser::Feed(std::string_view data, std::size_t& used) {
  std::size_t pos = 0;
  const auto done = [&](Event event) {
    used = pos;
    return event;
  };
  // Done and Failed enter the loop even without data, so that they repeat their result.
  while (pos < data.size() || state_ == State::Done || state_ == State::Failed) {
    bool too_long = false;
    switch (state_) {
      case State::Start:
      case State::RequestLine:
        if (!TakeLine(data, pos, limits_.max_request_line, too_long)) {
          if (too_long) {
            line_.clear();
            state_ = State::SkipLine;
          } else if (!line_.empty() && line_ != "\r") {
            state_ = State::RequestLine;
          }
          continue;
        }
        if (line_.empty() && state_ == State::Start) continue;  // blank lines between requests
        RequestLine();
        line_.clear();
        // Headers are read even after a bad request line, since the refusal takes the session from
        // them.
        state_ = State::Headers;
        continue;
      case State::SkipLine: {
        const char* start = data.data() + pos;
        const void* newline = std::memchr(start, '\n', data.size() - pos);
        const std::size_t take = newline ? static_cast<const char*>(newline) - start + 1 : data.size() - pos;
        pos += take;
        skipped_ += take;
        // With the default 1 MiB limit this gives up after 17 MiB skipped.
        if (skipped_ > limits_.max_request_line * 16 + (1 << 20)) return done(Event::Abandon);
        if (newline) {
          pending_status_ = 414;
          pending_message_ = "The request line is longer than " + std::to_string(limits_.max_request_line) + " bytes";
          state_ = State::Headers;
        }
        continue;
      }
      case State::Headers:
      case State::Trailers: {
        if (!TakeLine(data, pos, limits_.max_header_bytes, too_long)) {
          // Leaves the switch for the 431 below it, which takes precedence over a noted fault.
          if (too_long) break;
          continue;
        }
        const bool end = line_.empty();
        const bool fits = end || HeaderLine();
        line_.clear();
        if (!fits) break;
        if (!end) continue;
        if (state_ == State::Trailers) {
          arriving_.MoveTo(request_.body);
          state_ = State::Done;
          return done(Event::Done);
        }
        return done(HeadComplete());
      }
      case State::Body:
      case State::ChunkData: {
        // Bytes behind the body or chunk are left alone; on Done the caller keeps them for the
        // next request.
        const std::size_t take = std::min(remaining_, data.size() - pos);
        arriving_.Append(data.substr(pos, take));
        pos += take;
        remaining_ -= take;
        if (remaining_ > 0) continue;
        if (state_ == State::ChunkData) {
          state_ = State::ChunkEnd;
          continue;
        }
        arriving_.MoveTo(request_.body);
        state_ = State::Done;
        return done(Event::Done);
      }
      case State::ChunkSize: {
        if (!TakeLine(data, pos, 1024, too_long)) {
          if (too_long) return done(Fail(400, "Invalid chunked body"));
          continue;
        }
        std::size_t size = 0;
        // Anything from ';' on is a chunk extension and is ignored: "1A;x=1" is a chunk of 26
        // bytes.
        const std::string_view text = std::string_view(line_).substr(0, line_.find(';'));
        const std::string_view digits = Trim(text);
        const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), size, 16);
        line_.clear();
        if (digits.empty() || result.ec != std::errc() || result.ptr != digits.data() + digits.size())
          return done(Fail(400, "Invalid chunked body"));
        if (size == 0) {
          state_ = State::Trailers;
          continue;
        }
        // Subtracting avoids the overflow that adding a huge `size` could cause. With a 32 MiB
        // limit and 30 MiB held, a 3 MiB chunk exceeds the 2 MiB left and is refused before its
        // data is read.
        if (size > limits_.max_body_bytes - arriving_.Size())
          return done(Fail(413, "The request body is larger than " + std::to_string(limits_.max_body_bytes) + " bytes"));
        remaining_ = size;
        state_ = State::ChunkData;
        continue;
      }
      case State::ChunkEnd: {
        // A limit of 0 leaves room for just the two bytes of the CR LF that closes a chunk's data.
        if (!TakeLine(data, pos, 0, too_long)) {
          if (too_long) return done(Fail(400, "Invalid chunked body"));
          continue;
        }
        line_.clear();
        state_ = State::ChunkSize;
        continue;
      }
      case State::Done: return done(Event::Done);
      case State::Failed: return done(Event::Error);
    }
    // A header line or block beyond its limit.
    return done(Fail(431, "The request headers are longer than " + std::to_string(limits_.max_header_bytes) + " bytes"));
  }
  return done(Event::NeedMore);
}
