/*
 * Tests PictureFromStream and TPicture on files made in memory. PNG and JPEG samples come from
 * their libraries, while bitmaps, icons and metafiles are assembled byte by byte, so that each
 * header field can be set or spoilt at a known offset. Samples() gathers the valid files with
 * their expected size and pixels, and the decoding, truncation and damage tests all run over that
 * table. Bytes that match no known format must give the empty picture, while data that a chosen
 * decoder cannot accept must raise EInvalidGraphic.
 */
#include "platform/rtl/picture.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstdio>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Rgba = std::array<std::uint8_t, 4>;

// A small image, rows top to bottom.
struct Image {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  // Must hold width * height entries, since At() does not check its arguments.
  std::vector<Rgba> px;
  const Rgba& At(std::uint32_t x, std::uint32_t y) const { return px[y * width + x]; }
};

constexpr Rgba kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255};
constexpr Rgba kWhite{255, 255, 255, 255}, kBlack{0, 0, 0, 255}, kSlate{10, 20, 30, 255};
constexpr Rgba kYellow{255, 255, 0, 255};

// Six different colours, so a flipped row order, swapped channels or a shifted pixel changes the
// result.
const Image kSix{3, 2, {kRed, kGreen, kBlue, kWhite, kBlack, kSlate}};
// Black and white have equal channels, so the same image serves the 1-bit bitmaps and the grey
// PNG, which stores the first channel alone.
const Image kTwoColours{3, 2, {kWhite, kBlack, kWhite, kBlack, kBlack, kWhite}};
// Each channel is 0 or 255, which five or six bits can hold without loss. kSlate would not
// survive: its red of 10 becomes 1 after the shift by 3.
const Image kExact16{3, 2, {kRed, kGreen, kBlue, kWhite, kBlack, kYellow}};
// Mixes full, partial and zero alpha. The pixel with alpha 0 keeps its blue, so exact comparison
// also covers hidden colours.
const Image kTranslucent{3, 2, {kRed, {0, 255, 0, 128}, {0, 0, 255, 0},
                                kWhite, {0, 0, 0, 64}, kSlate}};

std::vector<std::uint8_t> Flat(const Image& image) {
  std::vector<std::uint8_t> out;
  for (const Rgba& p : image.px) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Appends the low 16 bits, low byte first, and drops anything above them. Negative values passed
// in keep their two's complement bits.
void Put16(std::string& s, std::uint32_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}
// The low half goes first, so 0x9AC6CDD7 is stored as D7 CD C6 9A.
void Put32(std::string& s, std::uint32_t v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}
// Overwrites four bytes in place so that later offsets stay valid. At least four bytes must exist
// from `at` on, or the string would change its length.
void Set32(std::string& s, std::size_t at, std::uint32_t v) {
  std::string bytes;
  Put32(bytes, v);
  s.replace(at, 4, bytes);
}

// ---- PNG and JPEG written by the libraries -------------------------------------

std::string MakePng(const Image& image, std::uint32_t format = PNG_FORMAT_RGBA) {
  png_image info{};
  info.version = PNG_IMAGE_VERSION;
  info.width = image.width;
  info.height = image.height;
  info.format = format;
  // The simplified writer takes pixels in the target format: drop channels as needed.
  std::vector<std::uint8_t> pixels;
  for (const Rgba& p : image.px) {
    // Grey takes the first channel alone, which is right only for images whose channels are equal.
    // The other formats take the leading channels, so RGB leaves out the alpha.
    if (format == PNG_FORMAT_GRAY) pixels.push_back(p[0]);
    else pixels.insert(pixels.end(), p.begin(), p.begin() + PNG_IMAGE_PIXEL_CHANNELS(format));
  }
  // The first call has no buffer and only works out the size; the second one writes the file into
  // a buffer of that size.
  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(&info, nullptr, &size, 0, pixels.data(), 0, nullptr))
    throw std::runtime_error(info.message);
  std::string out(size, '\0');
  if (!png_image_write_to_memory(&info, out.data(), &size, 0, pixels.data(), 0, nullptr))
    throw std::runtime_error(info.message);
  out.resize(size);
  return out;
}

// Only Jfif keeps the JFIF header. Exif gets an APP1 segment in its place and Bare has neither, so
// those two check that a JPEG is recognised without the JFIF mark.
enum class JpegKind { Jfif, Exif, Bare, Gray, Cmyk };

// A solid 16 x 8 JPEG: colour `fill` (for CMYK the four stored component values).
std::string MakeJpeg(JpegKind kind, Rgba fill) {
  jpeg_compress_struct c{};
  jpeg_error_mgr errors{};
  // The error handler has to be in place before the compressor is created, because creating it can
  // already report errors.
  c.err = jpeg_std_error(&errors);
  jpeg_create_compress(&c);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // Given a null buffer, libjpeg allocates one itself and passes its ownership to the caller,
  // which is why it is released with std::free below.
  jpeg_mem_dest(&c, &buffer, &size);
  c.image_width = 16;
  c.image_height = 8;
  c.input_components = kind == JpegKind::Gray ? 1 : kind == JpegKind::Cmyk ? 4 : 3;
  c.in_color_space = kind == JpegKind::Gray   ? JCS_GRAYSCALE
                     : kind == JpegKind::Cmyk ? JCS_CMYK
                                              : JCS_RGB;
  // The defaults depend on the input colour space, so that is set first. They also reset the JFIF
  // flag, so the flag is changed only afterwards.
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 95, TRUE);
  if (kind != JpegKind::Jfif) c.write_JFIF_header = FALSE;
  jpeg_start_compress(&c, TRUE);
  // Extra markers belong between the start of compression and the first scanline. The length of 8
  // is explicit because the text contains zero bytes.
  if (kind == JpegKind::Exif)
    jpeg_write_marker(&c, JPEG_APP0 + 1, reinterpret_cast<const JOCTET*>("Exif\0\0MM"), 8);
  std::vector<JSAMPLE> row;
  // One row of 16 equal pixels is built and then written for all eight scanlines. Only the first
  // `input_components` values of `fill` are used.
  for (unsigned x = 0; x < c.image_width; ++x)
    row.insert(row.end(), fill.begin(), fill.begin() + c.input_components);
  while (c.next_scanline < c.image_height) {
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&c, rows, 1);
  }
  // Finishing flushes the last data and sets the final buffer and size, so both are read only
  // after it.
  jpeg_finish_compress(&c);
  std::string out(reinterpret_cast<char*>(buffer), size);
  std::free(buffer);
  jpeg_destroy_compress(&c);
  return out;
}

// ---- Bitmaps, icons and metafiles written by hand --------------------------------

struct Dib {
  // 12 selects the old core header with 16-bit sizes, 40 the common info header; larger values
  // extend the latter.
  std::uint32_t headerSize = 40;
  std::int32_t width = 3;
  // A negative height marks rows stored from the top down. In an icon it covers the colour rows
  // and the mask together, so it is twice the picture's height.
  std::int32_t height = 2;
  std::uint16_t bitCount = 24;
  // 0 is plain pixels, 1 is 8-bit run-length coding and 3 means that `masks` describes the
  // channels.
  std::uint32_t compression = 0;
  // 0 stands for the full palette that the bit count allows, for example 16 entries at 4 bits.
  std::uint32_t colorsUsed = 0;
  std::vector<std::uint32_t> masks{};  // inside a header of 52 bytes or more, else after it
  std::vector<Rgba> palette{};       // written BGR0, or BGR in a 12-byte header
  std::string bits{};

  std::string Header() const {
    std::string s;
    Put32(s, headerSize);
    if (headerSize == 12) {
      // Four bytes of header size and four 16-bit fields give the 12 bytes of this header.
      Put16(s, width);
      Put16(s, height);
      Put16(s, 1);
      Put16(s, bitCount);
    } else {
      Put32(s, width);
      Put32(s, height);
      Put16(s, 1);
      Put16(s, bitCount);
      Put32(s, compression);
      Put32(s, static_cast<std::uint32_t>(bits.size()));
      Put32(s, 2835);
      Put32(s, 2835);
      Put32(s, colorsUsed);
      Put32(s, 0);
      // The masks land at offset 40, exactly where headers of 52 bytes or more keep them.
      for (std::uint32_t m : masks) Put32(s, m);
      // With a 124-byte header, 40 + 16 bytes are padded to 124 and the masks stay inside. With a
      // 40-byte header, 40 + 12 bytes are trimmed back to 40 and the masks are then appended after
      // the header.
      s.resize(std::max<std::size_t>(s.size(), headerSize), '\0');
      s.resize(headerSize);
      if (headerSize < 52)
        for (std::uint32_t m : masks) Put32(s, m);
    }
    // Colours are stored blue first. Entries take three bytes after a core header and four after
    // the others.
    for (const Rgba& c : palette) {
      s += static_cast<char>(c[2]);
      s += static_cast<char>(c[1]);
      s += static_cast<char>(c[0]);
      if (headerSize != 12) s += '\0';
    }
    return s;
  }
  // The bitmap without its file header, as icon entries store it.
  std::string Bytes() const { return Header() + bits; }
  std::string File() const {
    const std::string header = Header();
    std::string s = "BM";
    // The file header takes 14 bytes. For the plain 24-bit kSix the pixels start at 14 + 40 = 54,
    // and two rows of 9 bytes padded to 12 bring the file to 78.
    Put32(s, static_cast<std::uint32_t>(14 + header.size() + bits.size()));
    Put32(s, 0);
    Put32(s, static_cast<std::uint32_t>(14 + header.size()));
    return s + header + bits;
  }
};

// Rows stored bottom-up unless `topDown`, each padded to four bytes; `pixel`
// appends one pixel's bits (for 1/4/8 bits: its index, packed high bits first).
template <typename PixelFn>
std::string Rows(const Image& image, unsigned bitCount, bool topDown, PixelFn pixel) {
  std::string out;
  for (std::uint32_t i = 0; i < image.height; ++i) {
    // For bottom-up storage the first row written is the last one of the image: with two rows, i =
    // 0 gives y = 1.
    const std::uint32_t y = topDown ? i : image.height - 1 - i;
    std::string row;
    unsigned acc = 0, used = 0;
    for (std::uint32_t x = 0; x < image.width; ++x) {
      // From 8 bits up, each pixel fills whole bytes, so the callback can append to the row
      // directly.
      if (bitCount >= 8) {
        pixel(row, image.At(x, y));
        continue;
      }
      std::string index;
      pixel(index, image.At(x, y));
      // Gathers the indexes from the high bits down. Bit counts of 1 and 4 divide 8 evenly, so
      // `used` reaches exactly 8.
      acc = acc << bitCount | static_cast<unsigned char>(index[0]);
      used += bitCount;
      if (used == 8) {
        row += static_cast<char>(acc);
        acc = used = 0;
      }
    }
    // Moves a partly filled byte to its high end. The 4-bit indexes 0, 1, 2 give the bytes 01 and
    // 20, and three 1-bit pixels 1, 0, 1 give A0.
    if (used != 0) row += static_cast<char>(acc << (8 - used));
    // Rounds the row up to a multiple of four: 9 bytes become 12 and 2 become 4.
    row.resize((row.size() + 3) / 4 * 4, '\0');
    out += row;
  }
  return out;
}

auto IndexIn(const std::vector<Rgba>& palette) {
  // The lambda keeps a reference, so the palette has to outlive it. The first equal entry wins,
  // and a colour missing from the palette appends nothing, so the palette must contain all colours
  // of the image.
  return [&palette](std::string& s, const Rgba& p) {
    for (std::size_t i = 0; i < palette.size(); ++i)
      if (palette[i] == p) {
        s += static_cast<char>(i);
        return;
      }
  };
}
void Bgr(std::string& s, const Rgba& p) {
  s += static_cast<char>(p[2]);
  s += static_cast<char>(p[1]);
  s += static_cast<char>(p[0]);
}
void Bgra(std::string& s, const Rgba& p) {
  Bgr(s, p);
  s += static_cast<char>(p[3]);
}
void Rgb555(std::string& s, const Rgba& p) {
  // Five bits per channel with the top bit left at 0: yellow becomes 0x7C00 | 0x03E0 = 0x7FE0.
  Put16(s, (p[0] >> 3) << 10 | (p[1] >> 3) << 5 | p[2] >> 3);
}
void Rgb565(std::string& s, const Rgba& p) {
  // Green gets six bits here, matching the masks 0xF800, 0x07E0 and 0x001F that the sample passes
  // along. Yellow becomes 0xFFE0.
  Put16(s, (p[0] >> 3) << 11 | (p[1] >> 2) << 5 | p[2] >> 3);
}
// Alpha in the high byte, colour bits at the bottom.
void Argb32(std::string& s, const Rgba& p) { Bgra(s, p); }

// In the order of the pixels of kSix, so pixel i of that image has index i.
const std::vector<Rgba> kSixPalette = {kRed, kGreen, kBlue, kWhite, kBlack, kSlate};
const std::vector<Rgba> kMono = {kBlack, kWhite};

std::vector<Rgba> Padded(std::vector<Rgba> palette, std::size_t count) {
  // The added entries are black with alpha 0. That equals the clear pixel of `icon4`, which is
  // thus found at index 6, the first added entry.
  palette.resize(count, Rgba{0, 0, 0, 0});
  return palette;
}

// The 1-bit AND mask of an icon entry: set bits are transparent pixels.
std::string AndMask(const Image& image) {
  // Only alpha 0 sets a bit; partial alpha counts as opaque. A row whose second of three pixels is
  // clear gives 010, stored as the byte 40 and three zero bytes.
  return Rows(image, 1, false, [](std::string& s, const Rgba& p) { s += p[3] == 0 ? '\1' : '\0'; });
}

struct IcoEntry {
  std::uint8_t width, height;
  std::uint16_t bitCount;
  // Either a bitmap without its file header or a complete PNG file.
  std::string data;
};

std::string MakeIco(const std::vector<IcoEntry>& entries) {
  std::string s;
  Put16(s, 0);
  Put16(s, 1);
  Put16(s, static_cast<std::uint32_t>(entries.size()));
  // Image data starts after the 6-byte header and 16 bytes for each entry, so at byte 22 for a
  // single icon.
  std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * entries.size());
  for (const IcoEntry& e : entries) {
    s += static_cast<char>(e.width);
    s += static_cast<char>(e.height);
    s += '\0';
    s += '\0';
    Put16(s, 1);
    Put16(s, e.bitCount);
    Put32(s, static_cast<std::uint32_t>(e.data.size()));
    Put32(s, offset);
    // Each image follows the one before it, so the data loop below has to keep the order of the
    // directory.
    offset += static_cast<std::uint32_t>(e.data.size());
  }
  for (const IcoEntry& e : entries) s += e.data;
  return s;
}

std::string IconDib(const Image& image, unsigned bitCount, const std::vector<Rgba>& palette) {
  Dib dib;
  dib.width = image.width;
  // Icon bitmaps state the height of the colour rows plus the mask rows, although the picture is
  // half as high.
  dib.height = image.height * 2;
  dib.bitCount = static_cast<std::uint16_t>(bitCount);
  dib.palette = palette;
  dib.bits = bitCount == 32 ? Rows(image, 32, false, Bgra)
                            : Rows(image, bitCount, false, IndexIn(palette));
  // The mask follows the colour rows directly and is written for 32-bit entries too.
  dib.bits += AndMask(image);
  return dib.Bytes();
}

// Placeable metafile: bounds in units of 1/`inch` inch, then a header and the
// end-of-file record.
std::string MakeWmf(std::int16_t right, std::int16_t bottom, std::uint16_t inch) {
  std::string s;
  Put32(s, 0x9AC6CDD7u);
  Put16(s, 0);
  Put16(s, 0);
  Put16(s, 0);
  Put16(s, static_cast<std::uint16_t>(right));
  Put16(s, static_cast<std::uint16_t>(bottom));
  Put16(s, inch);
  Put32(s, 0);
  // The checksum is the XOR of the ten 16-bit words before it, which puts it at byte 20. It has to
  // be computed before anything else is appended.
  std::uint16_t checksum = 0;
  for (std::size_t i = 0; i < s.size(); i += 2)
    checksum ^= static_cast<std::uint16_t>(static_cast<unsigned char>(s[i]) |
                                           static_cast<unsigned char>(s[i + 1]) << 8);
  Put16(s, checksum);
  Put16(s, 1);       // in memory
  Put16(s, 9);       // header words
  Put16(s, 0x300);   // version
  Put32(s, 9 + 3);   // size in words
  Put16(s, 0);       // objects
  Put32(s, 3);       // largest record
  Put16(s, 0);
  Put32(s, 3);       // end-of-file record
  Put16(s, 0);
  return s;
}

// Frame in hundredths of a millimetre, then the end-of-file record.
std::string MakeEmf(std::int32_t right, std::int32_t bottom) {
  std::string s;
  Put32(s, 1);
  Put32(s, 88);
  for (std::uint32_t v : {0u, 0u, 95u, 47u}) Put32(s, v);
  // The frame decides the picture size: 2540 hundredths of a millimetre are one inch, or 96
  // pixels, and 1270 give 48.
  for (std::int32_t v : {0, 0, right, bottom}) Put32(s, static_cast<std::uint32_t>(v));
  // The signature comes after 8 bytes of record type and size and two rectangles of 16 bytes, so
  // it lies at byte 40. The total length follows at byte 48; the rejection test changes both.
  Put32(s, 0x464D4520u);
  Put32(s, 0x10000);
  Put32(s, 88 + 20);
  Put32(s, 2);
  Put16(s, 1);
  Put16(s, 0);
  Put32(s, 0);  // description
  Put32(s, 0);
  Put32(s, 0);  // palette entries
  for (std::uint32_t v : {1920u, 1080u, 508u, 285u}) Put32(s, v);
  // The closing record has 20 bytes, which together with the 88 of the header gives the 108 stated
  // above.
  for (std::uint32_t v : {14u, 20u, 0u, 16u, 20u}) Put32(s, v);
  return s;
}

// ---- The table of valid pictures -------------------------------------------------

struct Sample {
  std::string name;
  std::string bytes;
  TPictureFormat format;
  std::uint32_t width, height;
  std::vector<std::uint8_t> pixels{};  // exact RGBA expected; empty for metafiles
  Rgba solid{};                      // JPEG: every pixel close to this colour
};

std::vector<Sample> Samples() {
  std::vector<Sample> s;
  // The expected size comes from the image and not from the bitmap header, whose height may be
  // negative.
  const auto bmp = [&](std::string name, Dib dib, const Image& expected) {
    s.push_back({std::move(name), dib.File(), TPictureFormat::Bmp, expected.width,
                 expected.height, Flat(expected)});
  };

  s.push_back({"png rgba", MakePng(kTranslucent), TPictureFormat::Png, 3, 2, Flat(kTranslucent)});
  s.push_back({"png grey", MakePng(kTwoColours, PNG_FORMAT_GRAY), TPictureFormat::Png, 3, 2,
               Flat(kTwoColours)});
  s.push_back({"png rgb", MakePng(kSix, PNG_FORMAT_RGB), TPictureFormat::Png, 3, 2, Flat(kSix)});

  bmp("bmp 24-bit bottom-up", {.bits = Rows(kSix, 24, false, Bgr)}, kSix);
  bmp("bmp 24-bit top-down", {.height = -2, .bits = Rows(kSix, 24, true, Bgr)}, kSix);
  bmp("bmp 1-bit",
      {.bitCount = 1, .palette = kMono, .bits = Rows(kTwoColours, 1, false, IndexIn(kMono))},
      kTwoColours);
  bmp("bmp 4-bit, 6 colours used",
      {.bitCount = 4, .colorsUsed = 6, .palette = kSixPalette,
       .bits = Rows(kSix, 4, false, IndexIn(kSixPalette))},
      kSix);
  bmp("bmp 8-bit, full palette",
      {.bitCount = 8, .palette = Padded(kSixPalette, 256),
       .bits = Rows(kSix, 8, false, IndexIn(kSixPalette))},
      kSix);
  bmp("bmp core header 4-bit",
      {.headerSize = 12, .bitCount = 4, .palette = Padded(kSixPalette, 16),
       .bits = Rows(kSix, 4, false, IndexIn(kSixPalette))},
      kSix);
  bmp("bmp 16-bit 555", {.bitCount = 16, .bits = Rows(kExact16, 16, false, Rgb555)}, kExact16);
  bmp("bmp 16-bit 565 bit fields",
      {.bitCount = 16, .compression = 3, .masks = {0xF800, 0x07E0, 0x001F},
       .bits = Rows(kExact16, 16, false, Rgb565)},
      kExact16);
  // Without bit fields the fourth byte is not alpha.
  bmp("bmp 32-bit", {.bitCount = 32, .bits = Rows(kTranslucent, 32, false, Bgra)},
      Image{3, 2, {kRed, kGreen, kBlue, kWhite, kBlack, kSlate}});
  bmp("bmp v5 32-bit with alpha mask",
      {.headerSize = 124, .bitCount = 32, .compression = 3,
       .masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000u},
       .bits = Rows(kTranslucent, 32, false, Argb32)},
      kTranslucent);

  const Image icon4{3, 2, {kRed, {0, 0, 0, 0}, kBlue, kWhite, kBlack, kSlate}};
  s.push_back({"ico 32-bit alpha", MakeIco({{3, 2, 32, IconDib(kTranslucent, 32, {})}}),
               TPictureFormat::Ico, 3, 2, Flat(kTranslucent)});
  s.push_back({"ico 4-bit with mask",
               MakeIco({{3, 2, 4, IconDib(icon4, 4, Padded(kSixPalette, 16))}}),
               TPictureFormat::Ico, 3, 2, Flat(icon4)});
  // Old-style 32-bit entries leave every alpha byte 0: the AND mask decides.
  {
    // The height of 4 covers two colour rows and two mask rows.
    Dib dib{.height = 4, .bitCount = 32};
    dib.bits = Rows(kSix, 32, false, [](std::string& out, const Rgba& p) {
      Bgr(out, p);
      out += '\0';
    });
    // The colours come from kSix but the mask from `icon4`. The second pixel is therefore expected
    // to keep its green and get alpha 0.
    dib.bits += AndMask(icon4);
    s.push_back({"ico 32-bit without alpha", MakeIco({{3, 2, 32, dib.Bytes()}}),
                 TPictureFormat::Ico, 3, 2,
                 Flat(Image{3, 2, {kRed, {0, 255, 0, 0}, kBlue, kWhite, kBlack, kSlate}})});
  }
  // Of two entries of one size the deeper one is taken.
  s.push_back({"ico same size, more colours",
               MakeIco({{3, 2, 1, IconDib(kTwoColours, 1, kMono)},
                        {3, 2, 32, IconDib(kSix, 32, {})}}),
               TPictureFormat::Ico, 3, 2, Flat(kSix)});
  // The largest entry stands between two smaller ones, one of them of the same depth, so neither
  // its position nor its depth alone can explain the choice. Its alpha of 200 has to come through
  // the PNG inside the icon.
  Image big{20, 18, std::vector<Rgba>(20 * 18, Rgba{0, 0, 255, 200})};
  Image small{16, 16, std::vector<Rgba>(16 * 16, kWhite)};
  s.push_back({"ico largest entry is png",
               MakeIco({{16, 16, 1, IconDib(small, 1, kMono)}, {20, 18, 32, MakePng(big)},
                        {16, 16, 32, IconDib(small, 32, {})}}),
               TPictureFormat::Ico, 20, 18, Flat(big)});

  // 1440 units at 1440 to the inch are one inch, which gives 96 pixels; 720 units give 48.
  s.push_back({"wmf placeable", MakeWmf(1440, 720, 1440), TPictureFormat::Wmf, 96, 48, {}});
  s.push_back({"emf", MakeEmf(2540, 1270), TPictureFormat::Emf, 96, 48, {}});

  s.push_back({"jpeg jfif", MakeJpeg(JpegKind::Jfif, {200, 40, 40, 255}), TPictureFormat::Jpeg,
               16, 8, {}, {200, 40, 40, 255}});
  s.push_back({"jpeg exif", MakeJpeg(JpegKind::Exif, {40, 200, 40, 255}), TPictureFormat::Jpeg,
               16, 8, {}, {40, 200, 40, 255}});
  s.push_back({"jpeg bare", MakeJpeg(JpegKind::Bare, {40, 40, 200, 255}), TPictureFormat::Jpeg,
               16, 8, {}, {40, 40, 200, 255}});
  // Only the 90 is stored. The decoder has to repeat it in red, green and blue and add full alpha.
  s.push_back({"jpeg grey", MakeJpeg(JpegKind::Gray, {90, 0, 0, 0}), TPictureFormat::Jpeg, 16, 8,
               {}, {90, 90, 90, 255}});
  // Adobe CMYK is stored inverted: C=255 K=255 is no cyan, no black.
  s.push_back({"jpeg cmyk", MakeJpeg(JpegKind::Cmyk, {255, 0, 255, 255}), TPictureFormat::Jpeg,
               16, 8, {}, {255, 0, 255, 255}});
  return s;
}

void ExpectNear(const std::vector<std::uint8_t>& pixels, const Rgba& solid) {
  // The remainder by 4 selects the channel. A failed ASSERT leaves this helper only, not the test
  // that called it.
  for (std::size_t i = 0; i < pixels.size(); ++i)
    ASSERT_NEAR(pixels[i], solid[i % 4], 4) << "byte " << i;
}

TEST(PictureFromStream, DecodesEachFormat) {
  for (const Sample& sample : Samples()) {
    SCOPED_TRACE(sample.name);
    TPicture picture = PictureFromStream(sample.bytes);
    EXPECT_EQ(picture.Format(), sample.format);
    // The picture keeps the original file bytes next to the decoded pixels.
    EXPECT_EQ(picture.Data(), sample.bytes);
    EXPECT_EQ(picture.Width(), sample.width);
    EXPECT_EQ(picture.Height(), sample.height);
    // Only a PNG keeps its own transparency; every other picture is marked.
    EXPECT_EQ(picture.Transparent(), sample.format != TPictureFormat::Png);
    if (sample.format == TPictureFormat::Jpeg) {
      // ExpectNear checks just the bytes it is given, so an empty buffer would pass without this
      // test.
      ASSERT_EQ(picture.Pixels().size(), std::size_t{sample.width} * sample.height * 4);
      ExpectNear(picture.Pixels(), sample.solid);
    } else {
      // Metafiles have an empty list here, which checks that they carry a size but no pixels.
      EXPECT_EQ(picture.Pixels(), sample.pixels);
    }
  }
}

TEST(PictureFromStream, TakesAnyFirstByteBeforePng) {
  for (char first : {'\0', 'A', '\xFF'}) {
    std::string bytes = MakePng(kTranslucent);
    // The kind is recognised from the letters PNG in bytes 1 to 3, and decoding has to succeed as
    // well although the signature is not intact.
    bytes[0] = first;
    TPicture picture = PictureFromStream(bytes);
    EXPECT_EQ(picture.Format(), TPictureFormat::Png);
    EXPECT_EQ(picture.Pixels(), Flat(kTranslucent));
    EXPECT_FALSE(picture.Transparent());
  }
}

TEST(PictureFromStream, UnknownFormatsGiveAnEmptyPicture) {
  // Literals with zero bytes need an explicit length, or the string would end at the first of
  // them.
  const std::vector<std::string> unknown = {
      "",
      std::string("GIF89a\x01\x00\x01\x00\x80\x00\x00", 13),
      std::string("II*\0\x08\0\0\0", 8),
      std::string("MM\0*\0\0\0\x08", 8),
      "\x89PnG\r\n\x1A\n",
      "\x89PN",  // too short to be taken as PNG
      "B",
      std::string("\0\0\x02\0", 4),  // a cursor, not an icon
  };
  for (const std::string& bytes : unknown) {
    SCOPED_TRACE(testing::PrintToString(bytes));
    TPicture picture = PictureFromStream(bytes);
    EXPECT_TRUE(picture.Empty());
    EXPECT_EQ(picture, TPicture());
  }
}

std::uint32_t Crc(std::string_view bytes) {
  return static_cast<std::uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

// A PNG whose IHDR claims `width` x `height`, with a valid CRC.
std::string PngClaiming(std::uint32_t width, std::uint32_t height) {
  // Width and height are big-endian at bytes 16 and 20. The checksum covers the 4-byte chunk type
  // and 13 bytes of data from byte 12 on and is stored at byte 29. It is renewed so that a refusal
  // is due to the size and not to a wrong CRC.
  std::string png = MakePng(kSix);
  for (int i = 0; i < 4; ++i) {
    png[16 + i] = static_cast<char>(width >> (24 - 8 * i));
    png[20 + i] = static_cast<char>(height >> (24 - 8 * i));
  }
  const std::uint32_t crc = Crc(std::string_view(png).substr(12, 17));
  for (int i = 0; i < 4; ++i) png[29 + i] = static_cast<char>(crc >> (24 - 8 * i));
  return png;
}

// A JPEG whose SOF0 claims `width` x `height`.
std::string JpegClaiming(std::uint16_t width, std::uint16_t height) {
  std::string jpeg = MakeJpeg(JpegKind::Jfif, kRed);
  // After the two marker bytes come two of length and one of precision, so the height starts at +5
  // and the width at +7, high byte first.
  const std::size_t sof = jpeg.find("\xFF\xC0");
  jpeg[sof + 5] = static_cast<char>(height >> 8);
  jpeg[sof + 6] = static_cast<char>(height);
  jpeg[sof + 7] = static_cast<char>(width >> 8);
  jpeg[sof + 8] = static_cast<char>(width);
  return jpeg;
}

struct Rejected {
  std::string name;
  std::string bytes;
  std::string messageStart;
};

TEST(PictureFromStream, RaisesWhenTheChosenDecoderRejectsTheData) {
  const std::string bmp = Dib{.bits = Rows(kSix, 24, false, Bgr)}.File();
  std::string pixelsPastEnd = bmp;
  // Byte 10 of the file holds the offset of the pixels. Set to size - 4, it leaves 4 of the 24
  // bytes needed.
  Set32(pixelsPastEnd, 10, static_cast<std::uint32_t>(bmp.size() - 4));
  std::string pixelsInHeader = bmp;
  // The headers end at byte 54, so an offset of 20 points into them.
  Set32(pixelsInHeader, 10, 20);
  std::string png = MakePng(kSix);
  std::string badCrc = png;
  // Changes a byte of the width without renewing the checksum, unlike PngClaiming.
  badCrc[17] ^= 1;
  std::string badSignature = png;
  // Bytes 1 to 3 still read PNG, so the PNG decoder is chosen and has to refuse the signature
  // itself.
  badSignature[5] = 'x';
  const std::string ico = MakeIco({{3, 2, 32, IconDib(kTranslucent, 32, {})}});
  std::string icoPastEnd = ico;
  // The first directory entry starts at byte 6 and keeps its data offset 12 bytes further on, at
  // 18. The file size as offset leaves no data at all.
  Set32(icoPastEnd, 18, static_cast<std::uint32_t>(ico.size()));
  std::string icoOverDirectory = ico;
  Set32(icoOverDirectory, 18, 0);
  std::string wmfChecksum = MakeWmf(1440, 720, 1440);
  wmfChecksum[20] ^= 1;
  std::string emfSignature = MakeEmf(2540, 1270);
  emfSignature[40] = 'X';
  std::string emfTooLong = MakeEmf(2540, 1270);
  // Claims 200 bytes where the file has 108.
  Set32(emfTooLong, 48, 200);
  std::string jfifNotJpeg = MakeJpeg(JpegKind::Jfif, kRed);
  // The letters JFIF at byte 6 remain, so the data still goes to the JPEG decoder, which then
  // misses its start marker.
  jfifNotJpeg[0] = 'x';

  const std::vector<Rejected> cases = {
      {"BM with garbage", "BM garbage, not a bitmap at all", "Invalid BMP image"},
      {"BM alone", "BM", "Invalid BMP image"},
      {"bmp bit count 3", Dib{.bitCount = 3, .bits = std::string(8, '\0')}.File(),
       "Invalid BMP image"},
      {"bmp rle8",
       Dib{.bitCount = 8, .compression = 1, .palette = kMono, .bits = std::string(4, '\0')}.File(),
       "Invalid BMP image"},
      {"bmp bit fields on 24 bits",
       Dib{.compression = 3, .masks = {1, 2, 4}, .bits = Rows(kSix, 24, false, Bgr)}.File(),
       "Invalid BMP image"},
      {"bmp zero mask",
       Dib{.bitCount = 16, .compression = 3, .masks = {0, 0x3E0, 0x1F}, .bits = std::string(16, '\0')}
           .File(),
       "Invalid BMP image"},
      {"bmp zero width", Dib{.width = 0, .bits = ""}.File(), "Invalid BMP image"},
      {"bmp palette larger than the bit count allows",
       Dib{.bitCount = 1, .colorsUsed = 3, .palette = {kRed, kGreen, kBlue}, .bits = std::string(8, '\0')}
           .File(),
       "Invalid BMP image"},
      {"bmp pixels past the end", pixelsPastEnd, "Invalid BMP image"},
      {"bmp pixels inside the header", pixelsInHeader, "Invalid BMP image"},
      {"bmp too large", Dib{.width = 70000, .height = 1, .bits = ""}.File(),
       "Invalid BMP image: image too large"},
      {"png bad crc", badCrc, "Invalid PNG image"},
      {"png bad signature", badSignature, "Invalid PNG image"},
      {"png too large", PngClaiming(60000, 60000), "Invalid PNG image"},
      {"png only PNG in 1-3", "xPNG\r\n\x1A\n and nothing else", "Invalid PNG image"},
      // PNG is looked for before the JPEG marks at byte 6.
      {"png before JFIF", "\x89PNG\r\nJFIF and nothing else", "Invalid PNG image"},
      {"ico no entries", std::string("\0\0\1\0\0\0", 6), "Invalid icon"},
      {"ico entry past the end", icoPastEnd, "Invalid icon"},
      {"ico entry over the directory", icoOverDirectory, "Invalid icon"},
      {"ico entry not an image", MakeIco({{3, 2, 32, "not a bitmap header"}}), "Invalid icon"},
      {"ico odd dib height",
       MakeIco({{3, 2, 24, Dib{.height = 3, .bits = std::string(64, '\0')}.Bytes()}}),
       "Invalid icon"},
      {"wmf bad checksum", wmfChecksum, "Invalid WMF metafile"},
      {"wmf empty bounds", MakeWmf(0, 720, 1440), "Invalid WMF metafile"},
      {"wmf zero inch", MakeWmf(1440, 720, 0), "Invalid WMF metafile"},
      {"emf bad signature", emfSignature, "Invalid EMF metafile"},
      {"emf longer than its data", emfTooLong, "Invalid EMF metafile"},
      {"emf inverted frame", MakeEmf(-5, 1270), "Invalid EMF metafile"},
      {"01 00 alone", std::string("\1\0", 2), "Invalid EMF metafile"},
      {"jpeg garbage after SOI", "\xFF\xD8 this is not a JPEG stream", "Invalid JPEG image"},
      {"JFIF at byte 6 without SOI", jfifNotJpeg, "Invalid JPEG image"},
      {"jpeg too large", JpegClaiming(60000, 60000), "Invalid JPEG image: image too large"},
  };
  for (const Rejected& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      PictureFromStream(c.bytes);
      ADD_FAILURE() << "no exception";
    } catch (const EInvalidGraphic& e) {
      // Compares only the beginning, because a message may go on with the reason.
      EXPECT_EQ(std::string(e.what()).substr(0, c.messageStart.size()), c.messageStart) << e.what();
    }
  }
}

// Decodes `bytes`; a rejection must be EInvalidGraphic. Returns whether it decoded.
bool DecodesOrRejects(const std::string& bytes) {
  // Other exception types pass through on purpose, so that the EXPECT_NO_THROW in the damage test
  // reports them.
  try {
    PictureFromStream(bytes);
    return true;
  } catch (const EInvalidGraphic&) {
    return false;
  }
}

TEST(PictureFromStream, TruncatedDataIsRejectedOrEmpty) {
  for (const Sample& sample : Samples()) {
    SCOPED_TRACE(sample.name);
    // Runs from the empty string to one byte short of the file. Prefixes too short to be
    // recognised give the empty picture and longer ones raise, but none may decode.
    for (std::size_t length = 0; length < sample.bytes.size(); ++length) {
      const std::string prefix = sample.bytes.substr(0, length);
      try {
        EXPECT_TRUE(PictureFromStream(prefix).Empty()) << "decoded at length " << length;
      } catch (const EInvalidGraphic&) {
      }
    }
  }
}

TEST(PictureFromStream, DamagedBytesNeverEscapeTheDecoder) {
  // Every byte of every sample overwritten in turn: the outcome is a picture or
  // EInvalidGraphic (run under the address sanitizer, also no bad access).
  for (const Sample& sample : Samples()) {
    SCOPED_TRACE(sample.name);
    for (std::size_t at = 0; at < sample.bytes.size(); ++at) {
      for (unsigned char value : {0x00, 0xFF, 0x7F}) {
        std::string damaged = sample.bytes;
        damaged[at] = static_cast<char>(value);
        // The result is ignored because both outcomes are allowed: a changed pixel byte may still
        // decode, while a changed header may not.
        EXPECT_NO_THROW(DecodesOrRejects(damaged)) << "byte " << at << " = " << unsigned{value};
      }
    }
  }
}

TEST(TPicture, RejectsInconsistentContents) {
  // A 2 x 2 picture needs 16 bytes of pixels and gets 15.
  EXPECT_THROW(TPicture(TPictureFormat::Bmp, "BM", 2, 2, std::vector<std::uint8_t>(15), true),
               std::invalid_argument);
  // Without a format there may be no data either.
  EXPECT_THROW(TPicture(TPictureFormat::None, "x", 0, 0, {}, false), std::invalid_argument);
  // A metafile is the permitted case of a size without pixels.
  EXPECT_NO_THROW(TPicture(TPictureFormat::Wmf, "meta", 96, 48, {}, true));
}

}  // namespace
