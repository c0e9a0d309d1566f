// libFuzzer target: the request reader. The first byte chooses how the bytes are
// cut into the pieces the network would deliver; the rest is the stream of one
// connection, read request after request as the server does.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/remote/http_request.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t step = 1 + data[0] % 97;
  std::string_view stream(reinterpret_cast<const char*>(data) + 1, size - 1);
  const HttpLimits limits{512, 1024, 2048};
  while (!stream.empty()) {
    HttpRequestParser parser(limits);
    std::size_t at = 0;
    HttpRequestParser::Event event = HttpRequestParser::Event::NeedMore;
    while (at < stream.size()) {
      const std::string_view piece = stream.substr(at, std::min(step, stream.size() - at));
      std::size_t used = 0;
      event = parser.Feed(piece, used);
      Check(used <= piece.size());
      at += used;
      // What a connection holds stays within the limits (with what the allocator
      // adds to each block of it).
      Check(parser.HeldBytes() <=
            4 * (limits.max_request_line + limits.max_header_bytes + limits.max_body_bytes) + 4096);
      if (event == HttpRequestParser::Event::Head) {
        if (parser.DeclaredLength()) Check(*parser.DeclaredLength() <= limits.max_body_bytes);
        continue;
      }
      if (event != HttpRequestParser::Event::NeedMore) break;
      Check(used == piece.size());
    }
    if (event == HttpRequestParser::Event::Done) {
      const HttpRequest& request = parser.Request();
      Check(request.body.size() <= limits.max_body_bytes);
      if (parser.DeclaredLength()) Check(request.body.size() == *parser.DeclaredLength());
      Check(!request.verb.empty() && !request.target.empty());
      stream.remove_prefix(at);
      continue;  // the next request on the same connection
    }
    if (event == HttpRequestParser::Event::Error) Check(parser.ErrorStatus() >= 400 && !parser.ErrorMessage().empty());
    break;
  }
  return 0;
}
