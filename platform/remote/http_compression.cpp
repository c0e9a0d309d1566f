/*
 * Picks a content coding from an Accept-Encoding header and compresses a whole body in one zlib
 * call. ChooseCoding splits the header at commas and gets each element's weight from Quality, and
 * the coding it returns is meant for both CodingName and Compress. Nothing is kept between calls,
 * and a zlib failure comes out as std::runtime_error.
 */
#include "platform/remote/http_compression.h"

#include <charconv>
#include <stdexcept>

#include <zlib.h>

namespace {

std::string_view Trim(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if ((a[i] | 0x20) != (b[i] | 0x20)) return false;
  return true;
}

// The q-value of one list element's parameters ("q=0.5"); 1 when absent.
double Quality(std::string_view params) {
  // The first q parameter decides. A value that does not parse gives 0, which refuses the coding
  // rather than preferring it.
  while (!params.empty()) {
    const std::size_t semicolon = params.find(';');
    std::string_view param = Trim(params.substr(0, semicolon));
    params = semicolon == std::string_view::npos ? std::string_view() : params.substr(semicolon + 1);
    if (param.size() > 2 && (param[0] | 0x20) == 'q' && param[1] == '=') {
      double q = 0;
      const std::string_view number = param.substr(2);
      const auto result = std::from_chars(number.data(), number.data() + number.size(), q);
      return result.ec == std::errc() ? q : 0;
    }
  }
  return 1;
}

}  // namespace

ContentCoding ChooseCoding(std::string_view header) {
  // -1 marks a coding the header did not name, which must stay distinct from an explicit q of 0.
  double gzip = -1, deflate = -1, any = -1;
  while (!header.empty()) {
    const std::size_t comma = header.find(',');
    const std::string_view element = header.substr(0, comma);
    header = comma == std::string_view::npos ? std::string_view() : header.substr(comma + 1);
    const std::size_t semicolon = element.find(';');
    const std::string_view name = Trim(element.substr(0, semicolon));
    const double q = semicolon == std::string_view::npos ? 1 : Quality(element.substr(semicolon + 1));
    if (EqualsNoCase(name, "gzip") || EqualsNoCase(name, "x-gzip"))
      gzip = q;
    else if (EqualsNoCase(name, "deflate"))
      deflate = q;
    else if (name == "*")
      any = q;
  }
  // "*" fills in only unnamed codings: "gzip;q=0, *" keeps gzip at 0, gives deflate 1 and so
  // chooses deflate.
  if (gzip < 0) gzip = any;
  if (deflate < 0) deflate = any;
  // A tie goes to gzip, while "gzip;q=0.5, deflate" gives 0.5 against 1 and chooses deflate.
  if (gzip > 0 && gzip >= deflate) return ContentCoding::Gzip;
  if (deflate > 0) return ContentCoding::Deflate;
  return ContentCoding::Identity;
}

const char* CodingName(ContentCoding coding) {
  switch (coding) {
    case ContentCoding::Gzip: return "gzip";
    case ContentCoding::Deflate: return "deflate";
    case ContentCoding::Identity: break;
  }
  return "";
}

std::string Compress(std::string_view body, ContentCoding coding) {
  if (coding == ContentCoding::Identity) return std::string(body);
  z_stream stream{};
  // Adding 16 to the window bits makes zlib write a gzip wrapper; plain 15 gives the zlib one.
  const int window_bits = coding == ContentCoding::Gzip ? 15 + 16 : 15;
  if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, window_bits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("Cannot start the compressor");
  // deflateBound covers the worst case, so a single deflate call with Z_FINISH can end the stream
  // without a loop to grow the output.
  std::string out(deflateBound(&stream, static_cast<uLong>(body.size())) + 32, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data()));
  stream.avail_in = static_cast<uInt>(body.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const int result = deflate(&stream, Z_FINISH);
  // Read before deflateEnd, and the stream is released before the check below can throw.
  const std::size_t written = stream.total_out;
  deflateEnd(&stream);
  if (result != Z_STREAM_END) throw std::runtime_error("Cannot compress the answer");
  out.resize(written);
  return out;
}
