/*
 * Turns a raw request target into a class name, method name and parameters, and maps the verb and
 * method name to the name looked up in the method table. The path is cut at its slashes first and
 * each piece is percent-decoded afterwards, so an escaped slash (%2F) stays inside its segment.
 * Both steps return nullopt for input they do not accept, and neither keeps state.
 */
#include "platform/remote/rest_path.h"

#include "platform/rtl/utf8.h"

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char a = text[i], b = prefix[i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
    if (a != b) return false;
  }
  return true;
}

// Splits off the text up to the next "/" (or the end) and drops that "/".
std::string_view TakeSegment(std::string_view& rest) {
  const std::size_t slash = rest.find('/');
  const std::string_view segment = rest.substr(0, slash);
  rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
  return segment;
}

}  // namespace

std::string PercentDecode(std::string_view segment) {
  std::string bytes;
  bytes.reserve(segment.size());
  for (std::size_t i = 0; i < segment.size(); ++i) {
    // A malformed or cut-off escape is kept as it stands: "%4" and "%zz" come out unchanged, "%41"
    // gives "A".
    if (segment[i] == '%' && i + 2 < segment.size() && HexValue(segment[i + 1]) >= 0 &&
        HexValue(segment[i + 2]) >= 0) {
      bytes += static_cast<char>(HexValue(segment[i + 1]) * 16 + HexValue(segment[i + 2]));
      i += 2;
    } else {
      bytes += segment[i];
    }
  }
  // Sanitized only once whole, since one UTF-8 character may span several escapes.
  return SanitizeUtf8(bytes);
}

std::optional<RestPath> SplitRestPath(std::string_view target, std::string_view context) {
  target = target.substr(0, target.find('?'));
  if (!StartsWithNoCase(target, context)) return std::nullopt;
  // The context must end in "/", or the class name would come out empty.
  std::string_view rest = target.substr(context.size());
  RestPath path;
  path.class_name = PercentDecode(TakeSegment(rest));
  path.method = PercentDecode(TakeSegment(rest));
  if (rest.empty()) return path;
  // One closing slash adds no parameter: "a/" gives "a", but "a//" gives "a" and an empty one.
  if (rest.back() == '/') rest.remove_suffix(1);
  for (;;) {
    const std::size_t slash = rest.find('/');
    path.params.push_back(PercentDecode(rest.substr(0, slash)));
    if (slash == std::string_view::npos) break;
    rest = rest.substr(slash + 1);
  }
  return path;
}

std::optional<std::string> MappedMethodName(std::string_view verb, std::string_view method) {
  const bool quoted = method.size() >= 2 && method.front() == '"' && method.back() == '"';
  std::string_view prefix;
  if (verb == "GET") {
  } else if (verb == "POST") {
    prefix = "update";
  } else if (verb == "PUT") {
    prefix = "accept";
  } else if (verb == "DELETE") {
    prefix = "cancel";
  } else {
    return std::nullopt;
  }
  // Quotes switch the prefix off: PUT with Foo gives "acceptFoo", with "Foo" in quotes just Foo.
  if (quoted) return std::string(method.substr(1, method.size() - 2));
  return std::string(prefix) + std::string(method);
}
