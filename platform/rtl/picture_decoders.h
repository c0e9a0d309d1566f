// The codecs behind the picture layer (internal to platform_rtl).
//
// Each decoder takes the whole image bytes and raises EInvalidGraphic for bytes
// it rejects; none reads outside `data`.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/picture_image.h"

namespace picture_detail {

inline constexpr std::uint32_t kMaxSide = 65535;
inline constexpr std::uint64_t kMaxPixels = std::uint64_t{1} << 26;

// Raises EInvalidGraphic("<format>: image too large") beyond kMaxSide / kMaxPixels.
void CheckImageSize(std::string_view format, std::uint64_t width, std::uint64_t height);

// A PNG whose first byte may hold any value; bytes 1-7 must be the signature's.
TRgbaImage DecodePng(std::string_view data);
TRgbaImage DecodeJpeg(std::string_view data);
// The first frame of a GIF, drawn on its logical screen (transparent elsewhere).
TRgbaImage DecodeGif(std::string_view data);
// A bitmap file: BITMAPFILEHEADER, then the DIB.
TRgbaImage DecodeBmp(std::string_view data);
// An icon entry's DIB: header, palette, colour bits, then the 1-bit AND mask; the
// header's height counts both bitmaps.
TRgbaImage DecodeIconDib(std::string_view dib);
TRgbaImage DecodeIco(std::string_view data);
// Size only, from the validated header.
TRgbaImage DecodeWmf(std::string_view data);
TRgbaImage DecodeEmf(std::string_view data);

// A PNG file of 8-bit samples. `colorType` is PNG's (0, 2, 3, 4, 6); a palette
// image (3) takes `palette` (RGB triples) and `paletteAlpha` (its tRNS entries,
// may be empty). `row(y)` gives row y in PNG's interleaved layout; it is called
// once per row, top to bottom. Raises EInvalidGraphic when libpng fails.
struct TPngLayout {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  int colorType = 6;
  std::vector<std::uint8_t> palette;
  std::vector<std::uint8_t> paletteAlpha;
};
std::string WritePng(const TPngLayout& layout,
                     const std::function<const std::uint8_t*(std::uint32_t y)>& row);
// A PNG file (the full signature) in its own colour type, with 8-bit samples:
// lower depths are widened, 16-bit samples scaled down; a palette keeps its tRNS
// entries. The rows are interleaved as PNG stores them, without padding.
struct TPngNative {
  TPngLayout layout;
  std::vector<std::uint8_t> pixels;
};
TPngNative ReadPngNative(std::string_view data);

// Little-endian reads; the caller has checked that the bytes are there.
inline std::uint16_t ReadU16(std::string_view d, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(d[at]) |
                                    static_cast<unsigned char>(d[at + 1]) << 8);
}
inline std::uint32_t ReadU32(std::string_view d, std::size_t at) {
  return static_cast<std::uint32_t>(ReadU16(d, at)) |
         static_cast<std::uint32_t>(ReadU16(d, at + 2)) << 16;
}
inline std::int16_t ReadI16(std::string_view d, std::size_t at) {
  return static_cast<std::int16_t>(ReadU16(d, at));
}
inline std::int32_t ReadI32(std::string_view d, std::size_t at) {
  return static_cast<std::int32_t>(ReadU32(d, at));
}

}  // namespace picture_detail
