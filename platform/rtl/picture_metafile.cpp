// Metafiles: the placeable Windows metafile and the enhanced metafile. Only the
// headers are read and checked; the records are kept, not played.
#include <cmath>

#include "platform/rtl/picture.h"
#include "platform/rtl/picture_decoders.h"

namespace picture_detail {
namespace {

constexpr double kPixelsPerInch = 96;

[[noreturn]] void Fail(std::string_view what, std::string_view why) {
  throw EInvalidGraphic(std::string(what) + ": " + std::string(why));
}

// Converts a length to pixels at 96 per inch, rounded to the nearest: 1000 units at 1440 per inch
// are 66.67, so 67. The callers refuse inverted bounds first, as a negative extent would not
// survive the unsigned cast.
std::uint32_t Pixels(std::int64_t extent, double unitsPerInch) {
  return static_cast<std::uint32_t>(std::lround(extent * kPixelsPerInch / unitsPerInch));
}

}  // namespace

TRgbaImage DecodeWmf(std::string_view data) {
  constexpr std::string_view kWhat = "Invalid WMF metafile";
  constexpr std::size_t kPlaceable = 22, kMetaHeader = 18;
  if (data.size() < kPlaceable + kMetaHeader) Fail(kWhat, "truncated header");
  if (ReadU32(data, 0) != 0x9AC6CDD7u) Fail(kWhat, "bad placeable key");
  std::uint16_t checksum = 0;
  // The checksum is the XOR of the ten 16-bit words before it, bytes 0 to 19, and is stored at
  // byte 20.
  for (std::size_t i = 0; i < 20; i += 2) checksum ^= ReadU16(data, i);
  if (checksum != ReadU16(data, 20)) Fail(kWhat, "bad header checksum");
  // The edges are signed 16-bit values, widened so that the subtraction below cannot overflow:
  // 32767 - (-32768) is 65535.
  const std::int64_t left = ReadI16(data, 6), top = ReadI16(data, 8);
  const std::int64_t right = ReadI16(data, 10), bottom = ReadI16(data, 12);
  const std::uint16_t unitsPerInch = ReadU16(data, 14);
  if (right <= left || bottom <= top) Fail(kWhat, "empty bounds");
  if (unitsPerInch == 0) Fail(kWhat, "no units per inch");

  const std::uint16_t type = ReadU16(data, kPlaceable);
  const std::uint16_t headerWords = ReadU16(data, kPlaceable + 2);
  const std::uint16_t version = ReadU16(data, kPlaceable + 4);
  // The size counts 16-bit words. It is held in 64 bits so that doubling it cannot wrap past the
  // checks below.
  const std::uint64_t sizeWords = ReadU32(data, kPlaceable + 6);
  if ((type != 1 && type != 2) || headerWords != kMetaHeader / 2 ||
      (version != 0x100 && version != 0x300))
    Fail(kWhat, "bad metafile header");
  if (sizeWords * 2 < kMetaHeader) Fail(kWhat, "bad metafile size");
  // Only a size larger than the data is refused; extra bytes after the records are accepted.
  if (sizeWords * 2 > data.size() - kPlaceable) Fail(kWhat, "records beyond the end of the data");

  TRgbaImage image;
  image.width = Pixels(right - left, unitsPerInch);
  image.height = Pixels(bottom - top, unitsPerInch);
  return image;
}

TRgbaImage DecodeEmf(std::string_view data) {
  constexpr std::string_view kWhat = "Invalid EMF metafile";
  constexpr std::uint64_t kHeader = 88;
  constexpr double kHundredthsOfMmPerInch = 2540;
  if (data.size() < kHeader) Fail(kWhat, "truncated header");
  if (ReadU32(data, 0) != 1 || ReadU32(data, 40) != 0x464D4520u) Fail(kWhat, "bad header");
  const std::uint64_t headerSize = ReadU32(data, 4);
  const std::uint64_t totalSize = ReadU32(data, 48);
  const std::uint64_t descriptionChars = ReadU32(data, 60);
  const std::uint64_t descriptionOffset = ReadU32(data, 64);
  // A header may be longer than the 88 bytes read here, but it must be a multiple of 4 and fit in
  // the declared total.
  if (headerSize < kHeader || headerSize % 4 != 0 || headerSize > totalSize)
    Fail(kWhat, "bad header size");
  if (totalSize > data.size()) Fail(kWhat, "records beyond the end of the data");
  if (ReadU32(data, 52) == 0) Fail(kWhat, "no records");
  // The description is optional, and its offset matters only when it has characters. Each takes
  // two bytes, and the offset is compared with the total before being subtracted from it.
  if (descriptionChars != 0 &&
      (descriptionOffset < kHeader || descriptionOffset > totalSize ||
       descriptionChars * 2 > totalSize - descriptionOffset))
    Fail(kWhat, "description beyond the end of the data");

  // The frame, inclusive, in hundredths of a millimetre.
  const std::int64_t left = ReadI32(data, 24), top = ReadI32(data, 28);
  const std::int64_t right = ReadI32(data, 32), bottom = ReadI32(data, 36);
  if (right < left || bottom < top) Fail(kWhat, "inverted frame");

  TRgbaImage image;
  // A frame 21000 wide, or 210 mm, gives 21000 * 96 / 2540 = 793.7, so 794 pixels.
  image.width = Pixels(right - left, kHundredthsOfMmPerInch);
  image.height = Pixels(bottom - top, kHundredthsOfMmPerInch);
  return image;
}

}  // namespace picture_detail
