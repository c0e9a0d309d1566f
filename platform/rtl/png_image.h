// TPngImage: a PNG picture in its own form, for the picture utilities that work
// on it. It keeps what RGBA pixels lose: the colour type, the palette, and alpha
// apart from the colour bytes. Samples are 8 bits.
//
// Colour rows hold 1 byte a pixel (greyscale, palette index) or 3 (red, green,
// blue); the alpha of a type with alpha lies in rows of its own, 1 byte a pixel.
// A tRNS colour key of a greyscale or RGB file is not kept.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/picture_image.h"

class TPngImage {
 public:
  enum TColorType : std::uint8_t {
    COLOR_GRAYSCALE = 0,
    COLOR_RGB = 2,
    COLOR_PALETTE = 3,
    COLOR_GRAYSCALEALPHA = 4,
    COLOR_RGBALPHA = 6,
  };
  using TPaletteEntry = std::array<std::uint8_t, 3>;

  // 0 x 0 RGB.
  TPngImage() = default;
  // A blank picture: every byte 0 (black, and transparent with alpha). A palette
  // picture gets one black entry. Sides above 65535 or more than 2^26 pixels raise
  // EInvalidGraphic.
  TPngImage(TColorType type, std::uint32_t width, std::uint32_t height);

  // Raises EInvalidGraphic for bytes that are not a PNG file libpng accepts.
  static TPngImage Load(std::string_view bytes);
  // The PNG file, with libpng's default compression.
  std::string Save() const;
  // RGBA pixels, for drawing.
  TRgbaImage ToRgba() const;

  TColorType ColorType() const { return type_; }
  std::uint32_t Width() const { return width_; }
  std::uint32_t Height() const { return height_; }
  bool HasAlpha() const { return type_ == COLOR_GRAYSCALEALPHA || type_ == COLOR_RGBALPHA; }
  // Colour bytes a pixel: 3 for RGB types, else 1.
  unsigned ColourBytes() const { return type_ == COLOR_RGB || type_ == COLOR_RGBALPHA ? 3 : 1; }

  std::uint8_t* Scanline(std::uint32_t y) { return colour_.data() + RowStart(y, ColourBytes()); }
  const std::uint8_t* Scanline(std::uint32_t y) const { return colour_.data() + RowStart(y, ColourBytes()); }
  // Only for a type with alpha.
  std::uint8_t* AlphaScanline(std::uint32_t y) { return alpha_.data() + RowStart(y, 1); }
  const std::uint8_t* AlphaScanline(std::uint32_t y) const { return alpha_.data() + RowStart(y, 1); }

  // At most 256 entries; the alpha of entry i is PaletteAlpha()[i] when there is
  // one, else 255.
  std::vector<TPaletteEntry>& Palette() { return palette_; }
  const std::vector<TPaletteEntry>& Palette() const { return palette_; }
  std::vector<std::uint8_t>& PaletteAlpha() { return paletteAlpha_; }
  const std::vector<std::uint8_t>& PaletteAlpha() const { return paletteAlpha_; }

  bool operator==(const TPngImage&) const = default;

 private:
  std::size_t RowStart(std::uint32_t y, unsigned bytes) const { return std::size_t{y} * width_ * bytes; }

  TColorType type_ = COLOR_RGB;
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
  std::vector<std::uint8_t> colour_;
  std::vector<std::uint8_t> alpha_;
  std::vector<TPaletteEntry> palette_;
  std::vector<std::uint8_t> paletteAlpha_;
};
