/*
 * Turns four-part versions into text and into an integer key, which EsAnterior compares.
 */
#include "service/version.h"

#include <charconv>
#include <cstdint>
#include <cstdlib>

namespace {

// The number with at least `width` digits, the sign in front of the zeros.
std::string Digits(int value, int width) {
  char buf[16];
  // Widened to 64 bits first, because the absolute value of the lowest int does not fit an int.
  const auto magnitude = static_cast<std::uint32_t>(std::abs(static_cast<std::int64_t>(value)));
  const auto end = std::to_chars(buf, buf + sizeof buf, magnitude).ptr;
  const std::string digits(buf, end);
  std::string out = value < 0 ? "-" : "";
  if (static_cast<int>(digits.size()) < width) out.append(width - digits.size(), '0');
  return out + digits;
}

}  // namespace

TVersion::TVersion(int major, int minor, int release, int build)
    : major(major), minor(minor), release(release), build(build) {}

int TVersion::ComoNumero(int buildWidth) const {
  const std::string text =
      Digits(major, 2) + Digits(minor, 2) + Digits(release, 2) + Digits(build, buildWidth);
  std::int32_t key = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), key);
  // A "-" in the middle stops the reading without an error, so the end position is checked as
  // well.
  if (ec != std::errc{} || ptr != text.data() + text.size()) return -1;
  return key;
}

bool TVersion::EsAnterior(const TVersion& first, const TVersion& second) {
  return first.ComoNumero(3) < second.ComoNumero(3);
}

std::string TVersion::ComoTexto() const {
  return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(release) +
         "." + std::to_string(build);
}
