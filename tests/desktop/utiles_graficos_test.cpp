#include "desktop/utiles_graficos.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// A picture of `type` whose colour planes and alpha are given row by row, each
// row of `bytes` (per pixel) values.
TPngImage Png(TPngImage::TColorType type, std::uint32_t w, std::uint32_t h, const Bytes& colour,
              const Bytes& alpha = {}) {
  TPngImage image(type, w, h);
  const unsigned n = image.ColourBytes();
  for (std::uint32_t y = 0; y < h; ++y) {
    std::copy_n(colour.begin() + y * w * n, w * n, image.Scanline(y));
    if (image.HasAlpha()) std::copy_n(alpha.begin() + y * w, w, image.AlphaScanline(y));
  }
  return image;
}

Bytes Channel(const TPngImage& image, unsigned c) {
  Bytes out;
  for (std::uint32_t y = 0; y < image.Height(); ++y)
    for (std::uint32_t x = 0; x < image.Width(); ++x) out.push_back(image.Scanline(y)[x * image.ColourBytes() + c]);
  return out;
}

Bytes Alpha(const TPngImage& image) {
  Bytes out;
  for (std::uint32_t y = 0; y < image.Height(); ++y)
    out.insert(out.end(), image.AlphaScanline(y), image.AlphaScanline(y) + image.Width());
  return out;
}

// 3 x 3: red grows with x, green with y, blue irregular; alpha a checkerboard.
TPngImage Fixture(TPngImage::TColorType type) {
  const Bytes red = {0, 100, 200}, green = {0, 60, 120};
  const Bytes blue = {10, 50, 90, 130, 170, 250, 3, 77, 201};
  Bytes colour;
  for (std::uint32_t y = 0; y < 3; ++y)
    for (std::uint32_t x = 0; x < 3; ++x) colour.insert(colour.end(), {red[x], green[y], blue[y * 3 + x]});
  return Png(type, 3, 3, colour, {255, 0, 255, 0, 255, 0, 255, 0, 255});
}

TEST(DisabledColor, GreysBetween128And255) {
  EXPECT_EQ(DisabledColor(clWhite), clWhite);
  EXPECT_EQ(DisabledColor(clBlack), RGB(128, 128, 128));
  EXPECT_EQ(DisabledColor(clMedGray), RGB(208, 208, 208));
  EXPECT_EQ(DisabledColor(clBtnFace), RGB(248, 248, 248));  // system colours by their value
}

TEST(SmoothResizePng, ThreeByThreeToFiveByFour) {
  // sx = 5 / 2, sy = 4 / 2: target column tx reads source x = tx / 2.5, row ty
  // source y = ty / 2. Red and green are linear, so they come out exactly
  // 100 * x and 60 * y. Blue at (1, 1): x 0.4, y 0.5 between 10, 50, 130 and
  // 170 gives 10*.6*.5 + 130*.6*.5 + 50*.4*.5 + 170*.4*.5 = 86. Alpha on row 1
  // (y 0.5) is 127.5 everywhere, rounded to the even 128.
  for (auto type : {TPngImage::COLOR_RGB, TPngImage::COLOR_RGBALPHA}) {
    SCOPED_TRACE(int(type));
    TPngImage image = Fixture(type);
    SmoothResizePng(image, 5, 4);
    ASSERT_EQ(image.ColorType(), type);
    ASSERT_EQ(image.Width(), 5u);
    ASSERT_EQ(image.Height(), 4u);
    const Bytes red = {0, 40, 80, 120, 160};
    Bytes redAll, greenAll;
    for (int y = 0; y < 4; ++y) {
      redAll.insert(redAll.end(), red.begin(), red.end());
      greenAll.insert(greenAll.end(), 5, static_cast<std::uint8_t>(30 * y));
    }
    EXPECT_EQ(Channel(image, 0), redAll);
    EXPECT_EQ(Channel(image, 1), greenAll);
    EXPECT_EQ(Channel(image, 2), (Bytes{10, 26, 42, 58, 74, 70, 86, 102, 122, 146, 130, 146, 162, 186, 218, 66, 89, 112,
                                        144, 185}));
    if (type == TPngImage::COLOR_RGBALPHA) {
      EXPECT_EQ(Alpha(image), (Bytes{255, 153, 51, 51, 153, 128, 128, 128, 128, 128, 0, 102, 204, 204, 102, 128, 128,
                                     128, 128, 128}));
    }
  }
}

TEST(SmoothResizePng, SameSizeKeepsTheTopLeftPixelAndBlendsTheRest) {
  TPngImage image = Fixture(TPngImage::COLOR_RGB);
  SmoothResizePng(image, 3, 3);
  // Column tx reads source x = tx * 2 / 3.
  EXPECT_EQ(Channel(image, 2), (Bytes{10, 37, 63, 90, 117, 152, 88, 122, 171}));
  EXPECT_EQ(Channel(image, 0), (Bytes{0, 67, 133, 0, 67, 133, 0, 67, 133}));
}

TEST(SmoothResizePng, HalvesRoundToEven) {
  // 1, 4, 9 to four columns: x = 0.5 gives 2.5 -> 2 and x = 1.5 gives 6.5 -> 6.
  TPngImage image = Png(TPngImage::COLOR_RGB, 3, 1, {1, 0, 0, 4, 0, 0, 9, 0, 0});
  SmoothResizePng(image, 4, 1);
  EXPECT_EQ(Channel(image, 0), (Bytes{1, 2, 4, 6}));
}

TEST(SmoothResizePng, OnePixelWideOrHighRepeatsItsLastColumnOrRow) {
  TPngImage column = Png(TPngImage::COLOR_RGBALPHA, 1, 3, {10, 1, 2, 20, 1, 2, 30, 1, 2}, {5, 6, 7});
  SmoothResizePng(column, 3, 2);
  EXPECT_EQ(Channel(column, 0), (Bytes{10, 10, 10, 20, 20, 20}));
  EXPECT_EQ(Alpha(column), (Bytes{5, 5, 5, 6, 6, 6}));
  TPngImage dot = Png(TPngImage::COLOR_RGB, 1, 1, {9, 8, 7});
  SmoothResizePng(dot, 4, 4);
  EXPECT_EQ(Channel(dot, 1), Bytes(16, 8));
}

TEST(PngUtilities, OtherColourTypesAreRefusedAndLeftAsTheyWere) {
  for (auto type : {TPngImage::COLOR_PALETTE, TPngImage::COLOR_GRAYSCALE, TPngImage::COLOR_GRAYSCALEALPHA}) {
    TPngImage image(type, 2, 2);
    const TPngImage before = image;
    for (auto change : {+[](TPngImage& i) { SmoothResizePng(i, 4, 4); }, +[](TPngImage& i) { SmoothRotate(i, 30); }}) {
      try {
        change(image);
        ADD_FAILURE() << "no exception for type " << int(type);
      } catch (const EPngFormat& e) {
        EXPECT_STREQ(e.what(), "Only COLOR_RGBALPHA and COLOR_RGB formats are supported");
      }
      EXPECT_EQ(image, before);
    }
  }
}

TEST(SmoothRotate, SizesAndPixels) {
  TPngImage image = Fixture(TPngImage::COLOR_RGBALPHA);
  const TPngImage before = image;
  SmoothRotate(image, 0);
  EXPECT_EQ(image, before);

  // The bounding box in double precision: a quarter turn of 4 x 2 is 3 x 4, as
  // cos 90 degrees is 6e-17 and 2 + 4 * 6e-17 rounds up past 2.
  struct Case {
    long double angle;
    std::uint32_t width, height;
  };
  for (const Case& c : {Case{90, 3, 4}, Case{30, 5, 4}, Case{180, 4, 3}, Case{0, 4, 2}}) {
    SCOPED_TRACE(static_cast<double>(c.angle));
    EXPECT_EQ(RotatedSize(4, 2, c.angle).width, c.width);
    EXPECT_EQ(RotatedSize(4, 2, c.angle).height, c.height);
    TPngImage turned = Png(TPngImage::COLOR_RGBALPHA, 4, 2, Bytes(24, 200), Bytes(8, 255));
    SmoothRotate(turned, c.angle);
    EXPECT_EQ(turned.Width(), c.width);
    EXPECT_EQ(turned.Height(), c.height);
  }

  // 30 degrees: the corners of the enlarged canvas lie outside the source and
  // stay black and transparent; the centre is the source's.
  TPngImage turned = Png(TPngImage::COLOR_RGBALPHA, 4, 2, Bytes(24, 200), Bytes(8, 255));
  SmoothRotate(turned, 30);
  for (auto [x, y] : {std::pair{0u, 0u}, {4u, 0u}, {0u, 3u}, {4u, 3u}}) {
    EXPECT_EQ(turned.Scanline(y)[x * 3], 0) << x << "," << y;
    EXPECT_EQ(turned.AlphaScanline(y)[x], 0) << x << "," << y;
  }
  EXPECT_EQ(turned.Scanline(2)[2 * 3], 200);
  EXPECT_EQ(turned.AlphaScanline(2)[2], 255);
}

TEST(MakePngGrayscale, MovesColoursTowardGrey) {
  TPngImage rgba = Fixture(TPngImage::COLOR_RGBALPHA);
  const Bytes alpha = Alpha(rgba);
  MakePngGrayscale(rgba, 255);
  for (std::uint32_t i = 0; i < 9; ++i) {
    const std::uint8_t* p = rgba.Scanline(i / 3) + (i % 3) * 3;
    EXPECT_EQ(p[0], p[1]);
    EXPECT_EQ(p[1], p[2]);
  }
  EXPECT_EQ(Alpha(rgba), alpha);
  // Blue 250 at (2, 1): grey = round(.3*200 + .59*60 + .11*250) = round(122.9) = 123.
  EXPECT_EQ(rgba.Scanline(1)[2 * 3], 123);

  // White at 127: 128 + 128 would be 256; the channel stops at 255.
  EXPECT_EQ(MixGray({255, 255, 255}, 127), (TRgb{255, 255, 255}));
  EXPECT_EQ(MixGray({200, 0, 0}, 0), (TRgb{199, 0, 0}));

  TPngImage grey = Png(TPngImage::COLOR_GRAYSCALEALPHA, 2, 1, {3, 250}, {9, 10});
  const TPngImage greyBefore = grey;
  MakePngGrayscale(grey, 255);
  EXPECT_EQ(grey, greyBefore);

  TPngImage pal(TPngImage::COLOR_PALETTE, 2, 1);
  pal.Palette() = {{255, 0, 0}, {0, 0, 255}};
  pal.Scanline(0)[1] = 1;
  TPngImage expected = pal;
  MakePngGrayscale(pal, 255);
  // Red: grey round(.3 * 255) = 76 (76.5 or just below it); blue: round(28.05) = 28.
  expected.Palette() = {{76, 76, 76}, {28, 28, 28}};
  EXPECT_EQ(pal, expected);
}

}  // namespace
