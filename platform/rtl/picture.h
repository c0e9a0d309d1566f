// TPicture: an image read from a database blob, kept as its stored bytes plus what
// was decoded from them. PictureFromStream picks the decoder from the first bytes.
//
// Pixels are RGBA, 8 bits per channel, rows top to bottom without padding
// (Width() * Height() * 4 bytes). Metafiles are not rendered: their pictures carry
// the size from the header (at 96 pixels per inch) and no pixels.
//
// A picture is a plain value: copies are independent, any thread may use one.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// Bytes that the decoder of their format rejects (bad header, data beyond the end,
// unsupported variant, image too large).
class EInvalidGraphic : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class TPictureFormat { None, Png, Bmp, Ico, Wmf, Emf, Jpeg };

class TPicture {
 public:
  // The empty picture: format None, no bytes, size 0 x 0.
  TPicture() = default;
  // Raises std::invalid_argument when `pixels` is neither empty nor
  // width * height * 4 bytes, or when format None comes with anything else.
  TPicture(TPictureFormat format, std::string data, std::uint32_t width, std::uint32_t height,
           std::vector<std::uint8_t> pixels, bool transparent);

  TPictureFormat Format() const { return format_; }
  bool Empty() const { return format_ == TPictureFormat::None; }
  // The bytes as stored, including any bytes after the image.
  const std::string& Data() const { return data_; }
  std::uint32_t Width() const { return width_; }
  std::uint32_t Height() const { return height_; }
  const std::vector<std::uint8_t>& Pixels() const { return pixels_; }
  // Whoever draws the picture treats it as transparent. Pixels are never changed
  // for it: a PNG's own alpha is in its pixels and the flag stays false.
  bool Transparent() const { return transparent_; }

  bool operator==(const TPicture&) const = default;

 private:
  TPictureFormat format_ = TPictureFormat::None;
  std::string data_;
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
  std::vector<std::uint8_t> pixels_;
  bool transparent_ = false;
};

// The picture held by `bytes`, the whole content of a blob. The first match wins:
//   bytes 1-3 "PNG" (byte 0 any value)       PNG, transparency from its alpha
//   "BM" at byte 0                           Windows bitmap (uncompressed 1, 4, 8,
//                                            16, 24, 32 bits; bit fields)
//   00 00 01 00 at byte 0                    icon: the largest entry, PNG or bitmap
//   D7 CD at byte 0                          placeable Windows metafile
//   01 00 at byte 0                          enhanced metafile
//   "JFIF"/"Exif" at byte 6, or FF D8 at 0   JPEG
// Every picture but a PNG is marked transparent. Anything else (GIF, TIFF, empty
// bytes) gives the empty picture. Raises EInvalidGraphic when the chosen decoder
// rejects the bytes, including truncated ones; images beyond 2^26 pixels or 65535
// pixels a side are rejected too.
TPicture PictureFromStream(std::string_view bytes);
