/*
 * Tests the Mitchell resampler with values worked out by hand and with properties that hold for
 * any correct filter: flat colours stay exact, shrinking averages, and transparent pixels do not
 * tint their neighbours. Row() and Flat() build the sources and At() reads single output pixels.
 */
#include "platform/rtl/picture_resample.h"

#include <gtest/gtest.h>

#include <array>
#include <stdexcept>

namespace {

using Px = std::array<std::uint8_t, 4>;

// The image is one pixel high and as wide as the list, so an empty list would give width 0.
TRgbaImage Row(const std::vector<Px>& pixels) {
  TRgbaImage image{static_cast<std::uint32_t>(pixels.size()), 1, {}};
  for (const Px& p : pixels) image.rgba.insert(image.rgba.end(), p.begin(), p.end());
  return image;
}

TRgbaImage Flat(std::uint32_t w, std::uint32_t h, Px colour) {
  // Builds one long row of w * h pixels and then relabels its size. The pixel count does not
  // change, so buffer and size still agree.
  TRgbaImage image = Row(std::vector<Px>(std::size_t{w} * h, colour));
  image.width = w;
  image.height = h;
  return image;
}

Px At(const TRgbaImage& image, std::uint32_t x, std::uint32_t y) {
  const std::uint8_t* p = image.rgba.data() + (std::size_t{y} * image.width + x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

TEST(ResampleMitchell, HandComputedRow) {
  // 0 and 255 doubled: output centres fall at -0.25, 0.25, 0.75 and 1.25 source
  // pixels. Mitchell weights (B = C = 1/3) there give 255 * 0.2413 = 61.5 for the
  // second pixel; the outer pixels overshoot and are clamped.
  const TRgbaImage out = ResampleMitchell(Row({{0, 10, 0, 255}, {255, 10, 0, 255}}), 4, 1);
  ASSERT_EQ(out.width, 4u);
  EXPECT_EQ(At(out, 0, 0), (Px{0, 10, 0, 255}));
  EXPECT_EQ(At(out, 1, 0), (Px{62, 10, 0, 255}));
  // The second pixel is 61.53 before rounding and this one is its mirror, 255 - 61.53 = 193.47,
  // which rounds to 193. Green stays 10 because the weights add up to one.
  EXPECT_EQ(At(out, 2, 0), (Px{193, 10, 0, 255}));
  EXPECT_EQ(At(out, 3, 0), (Px{255, 10, 0, 255}));
}

TEST(ResampleMitchell, SizesAndFlatColours) {
  const Px colour{12, 200, 77, 255};
  // Each entry is a source size and a target size. They cover shrinking, enlarging, both at once,
  // an unchanged size and axes of a single pixel.
  const std::array<std::uint32_t, 2> sizes[][2] = {
      {{37, 23}, {10, 7}}, {{37, 23}, {80, 50}}, {{1, 9}, {5, 3}}, {{9, 1}, {2, 4}},
      {{1, 1}, {3, 3}},    {{5, 5}, {5, 5}},     {{300, 2}, {1, 1}},
  };
  for (const auto& s : sizes) {
    SCOPED_TRACE(std::to_string(s[0][0]) + "x" + std::to_string(s[0][1]) + " to " +
                 std::to_string(s[1][0]) + "x" + std::to_string(s[1][1]));
    const TRgbaImage out = ResampleMitchell(Flat(s[0][0], s[0][1], colour), s[1][0], s[1][1]);
    ASSERT_EQ(out.width, s[1][0]);
    ASSERT_EQ(out.height, s[1][1]);
    ASSERT_EQ(out.rgba.size(), std::size_t{s[1][0]} * s[1][1] * 4);
    for (std::uint32_t y = 0; y < out.height; ++y)
      for (std::uint32_t x = 0; x < out.width; ++x) EXPECT_EQ(At(out, x, y), colour);
  }
}

TEST(ResampleMitchell, ShrinkingAveragesEverySourcePixel) {
  // A one-pixel checkerboard shrunk 8 times: the widened filter sees every pixel,
  // so the result is mid grey everywhere (a narrow filter would alias; the
  // extended edges shift the corners slightly).
  TRgbaImage board{64, 64, {}};
  for (std::uint32_t y = 0; y < 64; ++y)
    for (std::uint32_t x = 0; x < 64; ++x) {
      const std::uint8_t v = (x + y) % 2 ? 255 : 0;
      board.rgba.insert(board.rgba.end(), {v, v, v, 255});
    }
  const TRgbaImage out = ResampleMitchell(board, 8, 8);
  for (std::uint32_t y = 0; y < 8; ++y)
    for (std::uint32_t x = 0; x < 8; ++x) EXPECT_NEAR(At(out, x, y)[0], 127.5, 4.0) << x << "," << y;
}

TEST(ResampleMitchell, HiddenColoursOfTransparentPixelsDoNotBleed) {
  const TRgbaImage out = ResampleMitchell(Row({{255, 0, 0, 255}, {0, 255, 0, 0}, {0, 255, 0, 0}}), 7, 1);
  for (std::uint32_t x = 0; x < 7; ++x) {
    const Px p = At(out, x, 0);
    // A fully transparent result has no visible colour, so its colour bytes are left open.
    if (p[3] == 0) continue;
    // The hidden green would show up here if colours were averaged without regard to their alpha.
    EXPECT_EQ(p[0], 255) << x;
    EXPECT_EQ(p[1], 0) << x;
  }
  EXPECT_EQ(At(out, 0, 0)[3], 255);
  EXPECT_EQ(At(out, 6, 0)[3], 0);
}

TEST(ResampleMitchell, RefusesEmptyImages) {
  EXPECT_THROW(ResampleMitchell(TRgbaImage{}, 2, 2), std::invalid_argument);
  // The source is valid, although transparent, so the zero target size is the reason for the
  // refusal.
  EXPECT_THROW(ResampleMitchell(Flat(2, 2, {}), 0, 2), std::invalid_argument);
  EXPECT_THROW(ResampleMitchell(Flat(2, 2, {}), 2, 0), std::invalid_argument);
}

}  // namespace
