// Windows bitmaps (file and icon DIBs): the header variants, palettes, 1/4/8-bit
// indexed, 16/32-bit with default or explicit bit masks, and 24-bit colour.
// Compressed bitmaps (RLE, embedded JPEG/PNG) are rejected.
#include <array>
#include <bit>

#include "platform/rtl/picture.h"
#include "platform/rtl/picture_decoders.h"
#include "platform/rtl/picture_writers.h"

namespace picture_detail {
namespace {

constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiBitfields = 3;
// Both bit-field codes mean explicit masks; behind a 40-byte header, 3 is followed by three masks
// and 6 by four, the last for alpha.
constexpr std::uint32_t kBiAlphaBitfields = 6;

[[noreturn]] void Fail(std::string_view what, std::string_view why) {
  throw EInvalidGraphic(std::string(what) + ": " + std::string(why));
}

// One channel of a bit-field pixel, scaled to 8 bits.
struct TChannel {
  std::uint32_t mask = 0;
  int shift = 0;
  int bits = 0;

  // A zero mask needs its own case: countr_zero(0) is 32, and Get would then shift a 32-bit value
  // by its full width, which is undefined. For 0x03E0 the shift is 5 and the bit count 5.
  explicit TChannel(std::uint32_t m = 0)
      : mask(m), shift(m ? std::countr_zero(m) : 0), bits(std::popcount(m)) {}
  // Narrow channels are stretched so that their maximum becomes 255: in 5 bits, 31 gives 255 and
  // 16 gives 16 * 255 / 31 = 131. Channels of 8 bits or more keep their top 8 bits, so 1023 in 10
  // bits gives 1023 >> 2 = 255.
  std::uint8_t Get(std::uint32_t pixel) const {
    if (bits == 0) return 0;
    std::uint64_t v = (pixel & mask) >> shift;
    if (bits >= 8) return static_cast<std::uint8_t>(v >> (bits - 8));
    return static_cast<std::uint8_t>(v * 255 / ((std::uint64_t{1} << bits) - 1));
  }
};

// What ParseDib learns and ReadPixels needs. The channels are set only for 16 and 32 bits per
// pixel, the palette only for 1, 4 and 8; 24-bit pixels use neither.
struct TDibLayout {
  std::uint32_t width = 0;
  std::uint32_t height = 0;  // of the colour bitmap (half the header's for an icon)
  bool topDown = false;
  std::uint16_t bitCount = 0;
  std::array<TChannel, 4> channels;  // red, green, blue, alpha (alpha may be absent)
  std::vector<std::array<std::uint8_t, 3>> palette;  // RGB
  std::uint64_t paletteEnd = 0;  // where the bits follow when nothing says otherwise
};

// Reads the header, masks and palette at the start of `dib`.
TDibLayout ParseDib(std::string_view dib, std::string_view what, bool icon) {
  // ReadU32 does no bounds check, so the size field itself must be present before it is read.
  if (dib.size() < 4) Fail(what, "truncated header");
  const std::uint32_t headerSize = ReadU32(dib, 0);
  if (headerSize != 12 && headerSize != 40 && headerSize != 52 && headerSize != 56 &&
      headerSize != 108 && headerSize != 124)
    Fail(what, "unknown header size");
  // Together with the list of known sizes, this covers the fixed-offset reads below, including the
  // masks inside headers of 52 bytes and more.
  if (headerSize > dib.size()) Fail(what, "truncated header");

  // 64 bits wide, so that negating a height of -2147483648 below does not overflow.
  std::int64_t width = 0, height = 0;
  std::uint16_t planes = 0;
  TDibLayout layout;
  std::uint32_t compression = kBiRgb, colorsUsed = 0;
  // The short header has unsigned 16-bit sides and neither a compression nor a colour-count field,
  // so it is never top-down and keeps the defaults set above.
  if (headerSize == 12) {
    width = ReadU16(dib, 4);
    height = ReadU16(dib, 6);
    planes = ReadU16(dib, 8);
    layout.bitCount = ReadU16(dib, 10);
  } else {
    width = ReadI32(dib, 4);
    height = ReadI32(dib, 8);
    planes = ReadU16(dib, 12);
    layout.bitCount = ReadU16(dib, 14);
    compression = ReadU32(dib, 16);
    colorsUsed = ReadU32(dib, 32);
  }
  // A negative height is legal here: it marks rows stored from the top down.
  if (width <= 0 || height == 0) Fail(what, "empty image");
  if (planes != 1) Fail(what, "plane count is not 1");
  const std::uint16_t bits = layout.bitCount;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
    Fail(what, "unsupported bit count");
  const bool bitfields = compression == kBiBitfields || compression == kBiAlphaBitfields;
  if (compression != kBiRgb && !(bitfields && (bits == 16 || bits == 32)))
    Fail(what, "unsupported compression");

  layout.topDown = height < 0;
  if (height < 0) height = -height;
  if (icon) {
    // An icon's height counts the colour rows plus the mask rows, so a 32 x 32 icon declares 64.
    // Top-down icons are refused, which lets DecodeIconDib read the mask bottom-up without a
    // second case.
    if (layout.topDown || height % 2 != 0) Fail(what, "bad icon height");
    height /= 2;
  }
  // This must come after the halving and before the narrowing casts; it also bounds the buffer
  // that ReadPixels allocates.
  CheckImageSize(what, static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height));
  layout.width = static_cast<std::uint32_t>(width);
  layout.height = static_cast<std::uint32_t>(height);

  // Offset of the first byte not yet consumed: it moves past masks stored behind the header, and
  // the palette starts there.
  std::uint64_t pos = headerSize;
  if (bitfields) {
    std::array<std::uint32_t, 4> masks{};
    const int count = compression == kBiAlphaBitfields ? 4 : 3;
    // Headers of 52 bytes and more hold the masks at offset 40, already counted in headerSize, so
    // pos stays put. A 52-byte header has no room for alpha, and its fourth mask remains 0.
    if (headerSize >= 52) {
      for (int i = 0; i < (headerSize >= 56 ? 4 : 3); ++i) masks[i] = ReadU32(dib, 40 + 4 * i);
    } else {
      if (pos + 4 * count > dib.size()) Fail(what, "truncated bit masks");
      for (int i = 0; i < count; ++i) masks[i] = ReadU32(dib, pos + 4 * i);
      pos += 4 * count;
    }
    // Only the colour masks are required; an alpha mask of 0 makes the image opaque.
    if (masks[0] == 0 || masks[1] == 0 || masks[2] == 0) Fail(what, "bad bit masks");
    for (int i = 0; i < 4; ++i) layout.channels[i] = TChannel(masks[i]);
  } else if (bits == 16) {
    // Default 16-bit layout is 5-5-5; the top bit is ignored.
    layout.channels = {TChannel(0x7C00), TChannel(0x03E0), TChannel(0x001F), TChannel()};
  } else if (bits == 32) {
    // The fourth byte is alpha only in icons; bitmaps ignore it.
    layout.channels = {TChannel(0xFF0000), TChannel(0xFF00), TChannel(0xFF),
                       TChannel(icon ? 0xFF000000u : 0u)};
  }

  const std::uint64_t entrySize = headerSize == 12 ? 3 : 4;
  // Above 8 bits per pixel a colour table is optional and not loaded, but its declared entries
  // still push paletteEnd forward. That end is not checked here, so DecodeIconDib, which relies on
  // it, must do so.
  std::uint64_t entries = colorsUsed;
  if (bits <= 8) {
    const std::uint64_t max = std::uint64_t{1} << bits;
    // Zero means a full table: 16 entries at 4 bits. A smaller count is accepted, so pixels may
    // carry indexes beyond the palette.
    if (entries == 0) entries = max;
    if (entries > max) Fail(what, "palette too large");
    if (pos + entries * entrySize > dib.size()) Fail(what, "truncated palette");
    layout.palette.resize(entries);
    for (std::uint64_t i = 0; i < entries; ++i) {
      const std::size_t at = pos + i * entrySize;  // stored blue, green, red
      layout.palette[i] = {static_cast<std::uint8_t>(dib[at + 2]),
                           static_cast<std::uint8_t>(dib[at + 1]),
                           static_cast<std::uint8_t>(dib[at])};
    }
  }
  layout.paletteEnd = pos + entries * entrySize;
  return layout;
}

// Bytes per stored row, rounded up to a multiple of 4. A width of 5 at 24 bits is 120 bits: (120 +
// 31) / 32 = 4 words, or 16 bytes.
std::uint64_t Stride(std::uint32_t width, unsigned bitCount) {
  return (std::uint64_t{width} * bitCount + 31) / 32 * 4;
}

// Decodes the colour bits at `bits` (already checked to hold every row).
void ReadPixels(const TDibLayout& layout, const unsigned char* bits, TRgbaImage& image) {
  const std::uint64_t stride = Stride(layout.width, layout.bitCount);
  image.width = layout.width;
  image.height = layout.height;
  image.rgba.assign(std::size_t{layout.width} * layout.height * 4, 0);
  const bool hasAlpha = layout.channels[3].bits != 0;
  for (std::uint32_t y = 0; y < layout.height; ++y) {
    // Output rows run from the top; in a bottom-up bitmap of 3 rows, output row 0 is stored row 2.
    const std::uint32_t stored = layout.topDown ? y : layout.height - 1 - y;
    const unsigned char* row = bits + stored * stride;
    std::uint8_t* out = image.rgba.data() + std::size_t{y} * layout.width * 4;
    for (std::uint32_t x = 0; x < layout.width; ++x, out += 4) {
      switch (layout.bitCount) {
        case 1: case 4: case 8: {
          const unsigned perByte = 8 / layout.bitCount;
          // The leftmost pixel sits in the highest bits. At 4 bits, x = 0 gives shift 4 and x = 1
          // gives shift 0.
          const unsigned shift = 8 - layout.bitCount * (x % perByte + 1);
          const unsigned index = (row[x / perByte] >> shift) & ((1u << layout.bitCount) - 1);
          if (index < layout.palette.size()) {  // missing entries stay black
            out[0] = layout.palette[index][0];
            out[1] = layout.palette[index][1];
            out[2] = layout.palette[index][2];
          }
          out[3] = 255;
          break;
        }
        case 24:
          out[0] = row[x * 3 + 2];
          out[1] = row[x * 3 + 1];
          out[2] = row[x * 3];
          out[3] = 255;
          break;
        // Only 16 and 32 bits get here, since ParseDib refuses other depths.
        default: {
          const unsigned char* p = row + x * (layout.bitCount / 8);
          std::uint32_t pixel = p[0] | p[1] << 8;
          if (layout.bitCount == 32) pixel |= std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
          for (int c = 0; c < 3; ++c) out[c] = layout.channels[c].Get(pixel);
          out[3] = hasAlpha ? layout.channels[3].Get(pixel) : 255;
        }
      }
    }
  }
}

// Unsigned bytes keep the shifts and palette indexes free of sign extension. There is no bounds
// check, so callers verify the whole range first.
const unsigned char* Bytes(std::string_view data, std::uint64_t at) {
  return reinterpret_cast<const unsigned char*>(data.data()) + at;
}

}  // namespace

TRgbaImage DecodeBmp(std::string_view data) {
  constexpr std::string_view kWhat = "Invalid BMP image";
  constexpr std::uint64_t kFileHeader = 14;
  if (data.size() < kFileHeader || data.substr(0, 2) != "BM") Fail(kWhat, "truncated header");
  // Counted from the start of the file, not of the DIB. It alone locates the pixels here;
  // paletteEnd is not used.
  const std::uint64_t bitsOffset = ReadU32(data, 10);
  const std::string_view dib = data.substr(kFileHeader);
  const TDibLayout layout = ParseDib(dib, kWhat, false);
  if (bitsOffset < kFileHeader + ReadU32(dib, 0)) Fail(kWhat, "pixel data inside the header");
  const std::uint64_t size = Stride(layout.width, layout.bitCount) * layout.height;
  // The order matters: once the offset is known to be within the data, the subtraction cannot
  // wrap.
  if (bitsOffset > data.size() || size > data.size() - bitsOffset)
    Fail(kWhat, "pixel data beyond the end of the data");
  TRgbaImage image;
  ReadPixels(layout, Bytes(data, bitsOffset), image);
  return image;
}

// With no file header to give an offset, the colour bits start at paletteEnd and the mask follows
// directly after them.
TRgbaImage DecodeIconDib(std::string_view dib) {
  constexpr std::string_view kWhat = "Invalid icon";
  const TDibLayout layout = ParseDib(dib, kWhat, true);
  const std::uint64_t colourSize = Stride(layout.width, layout.bitCount) * layout.height;
  const std::uint64_t maskStride = Stride(layout.width, 1);
  const std::uint64_t maskOffset = layout.paletteEnd + colourSize;
  // The mask must be present even when a 32-bit entry's own alpha ends up being used.
  if (maskOffset > dib.size() || maskStride * layout.height > dib.size() - maskOffset)
    Fail(kWhat, "image data beyond the end of the entry");

  TRgbaImage image;
  ReadPixels(layout, Bytes(dib, layout.paletteEnd), image);
  // A 32-bit entry carries alpha unless every alpha byte is 0 (old-style icons);
  // otherwise the AND mask marks the transparent pixels.
  bool useMask = layout.bitCount != 32;
  if (!useMask) {
    useMask = true;
    // Stops at the first non-zero alpha; useMask stays true only if the whole image has alpha 0.
    for (std::size_t i = 3; i < image.rgba.size() && useMask; i += 4) useMask = image.rgba[i] == 0;
  }
  if (useMask) {
    const unsigned char* mask = Bytes(dib, maskOffset);
    for (std::uint32_t y = 0; y < layout.height; ++y) {
      const unsigned char* row = mask + (layout.height - 1 - y) * maskStride;
      std::uint8_t* out = image.rgba.data() + std::size_t{y} * layout.width * 4;
      // The highest bit is the leftmost pixel and a set bit means transparent: x = 10 reads bit 5
      // of byte 1.
      for (std::uint32_t x = 0; x < layout.width; ++x)
        out[x * 4 + 3] = ((row[x / 8] >> (7 - x % 8)) & 1) ? 0 : 255;
    }
  }
  return image;
}

}  // namespace picture_detail

// Writes an uncompressed 24-bit file; alpha is dropped, not blended.
std::string EncodeBmp(TRgbaView image) {
  image.CheckPixels();
  constexpr std::uint32_t kHeaders = 14 + 40;
  const std::uint64_t stride = picture_detail::Stride(image.width, 24);
  const std::uint64_t size = kHeaders + stride * image.height;
  // The file size field has 32 bits, and the header's width and height are signed.
  if (size > 0xFFFFFFFFu || image.width > 0x7FFFFFFFu || image.height > 0x7FFFFFFFu)
    throw EInvalidGraphic("BMP encoding failed: image too large");
  std::string out;
  out.reserve(static_cast<std::size_t>(size));
  // Emits the low byte first whatever the host's byte order; put32 builds on it.
  auto put16 = [&](std::uint32_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
  };
  auto put32 = [&](std::uint32_t v) {
    put16(v & 0xFFFF);
    put16(v >> 16);
  };
  out += "BM";
  put32(static_cast<std::uint32_t>(size));
  put32(0);
  put32(kHeaders);
  put32(40);  // BITMAPINFOHEADER
  put32(image.width);
  put32(image.height);  // positive: bottom-up
  put16(1);
  put16(24);
  put32(0);  // BI_RGB
  put32(static_cast<std::uint32_t>(stride * image.height));
  put32(3780);  // 96 pixels per inch, in pixels per metre
  put32(3780);
  put32(0);
  put32(0);
  // Between 0 and 3 bytes: a width of 5 has 15 colour bytes in a 16-byte row, so 1 is added.
  const std::size_t padding = static_cast<std::size_t>(stride - std::uint64_t{image.width} * 3);
  // Tests before decrementing, so the unsigned counter ends after row 0 without another pass.
  for (std::uint32_t y = image.height; y-- > 0;) {
    const std::uint8_t* in = image.rgba.data() + std::size_t{y} * image.width * 4;
    for (std::uint32_t x = 0; x < image.width; ++x, in += 4) {
      out += static_cast<char>(in[2]);
      out += static_cast<char>(in[1]);
      out += static_cast<char>(in[0]);
    }
    out.append(padding, '\0');
  }
  return out;
}
