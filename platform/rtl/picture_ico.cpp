// Icons: the directory, then the largest entry, stored as PNG or as a bitmap DIB.
#include "platform/rtl/picture.h"
#include "platform/rtl/picture_decoders.h"

namespace picture_detail {
namespace {

[[noreturn]] void Fail(std::string_view why) {
  throw EInvalidGraphic("Invalid icon: " + std::string(why));
}

// A stored 0 means 256.
std::uint64_t Side(char stored) {
  // A plain char may be signed, so a stored 200 could otherwise turn negative and widen to a huge
  // 64-bit side.
  const auto side = static_cast<unsigned char>(stored);
  return side != 0 ? side : 256;
}

constexpr std::string_view kPngSignature{"\x89PNG\r\n\x1A\n", 8};

}  // namespace

TRgbaImage DecodeIco(std::string_view data) {
  constexpr std::size_t kHeader = 6, kEntry = 16;
  if (data.size() < kHeader) Fail("truncated header");
  if (ReadU16(data, 0) != 0 || ReadU16(data, 2) != 1) Fail("not an icon");
  const std::size_t count = ReadU16(data, 4);
  if (count == 0) Fail("no images");
  // The count is at most 65535, so this is at most 6 + 65535 * 16 = 1048566 and cannot overflow.
  const std::size_t directoryEnd = kHeader + count * kEntry;
  if (directoryEnd > data.size()) Fail("truncated directory");

  // Largest by area, then by colour depth; first wins ties.
  std::string_view best;
  std::uint64_t bestArea = 0, bestBits = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = kHeader + i * kEntry;
    const std::uint64_t width = Side(data[at]);
    const std::uint64_t height = Side(data[at + 1]);
    const std::uint64_t bits = ReadU16(data, at + 6);
    const std::uint64_t size = ReadU32(data, at + 8);
    const std::uint64_t offset = ReadU32(data, at + 12);
    // Every entry is checked, not just the chosen one, so a single bad entry rejects the icon. The
    // offset is compared with the size before the subtraction, which could otherwise wrap.
    if (size == 0 || offset < directoryEnd || offset > data.size() || size > data.size() - offset)
      Fail("image data beyond the end of the data");
    // Sizes of 0 were refused above, so best is empty only before the first entry.
    if (best.empty() || width * height > bestArea ||
        (width * height == bestArea && bits > bestBits)) {
      best = data.substr(offset, size);
      bestArea = width * height;
      bestBits = bits;
    }
  }
  // The content decides the format, not the directory. An entry shorter than the signature
  // compares unequal and goes to DecodeIconDib.
  if (best.substr(0, kPngSignature.size()) == kPngSignature) return DecodePng(best);
  return DecodeIconDib(best);
}

}  // namespace picture_detail
