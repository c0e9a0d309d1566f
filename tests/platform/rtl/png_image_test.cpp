/*
 * Checks TPngImage from both sides of the PNG format. Files made by libpng's simplified writer are
 * loaded and compared by colour type, palette, scanline and alpha plane. Images built through the
 * class are saved and loaded back, and their ToRgba output is compared with what ReadPictureFile
 * decodes from the same saved bytes. The refusal cases expect EInvalidGraphic both from loading
 * bad data and from constructing an oversized image.
 */
#include "platform/rtl/png_image.h"

#include <gtest/gtest.h>
#include <png.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/rtl/picture.h"
#include "platform/rtl/picture_file.h"

namespace {

// A PNG written by libpng's own simplified writer.
std::string Simple(std::uint32_t w, std::uint32_t h, std::uint32_t format, const void* pixels,
                   const void* colormap = nullptr, std::uint32_t entries = 0) {
  png_image info{};
  info.version = PNG_IMAGE_VERSION;
  info.width = w;
  info.height = h;
  info.format = format;
  info.colormap_entries = entries;
  png_alloc_size_t size = 0;
  // With a null buffer libpng writes no pixels and only stores the byte count in size. The string
  // must have that length before the second call fills it.
  if (!png_image_write_to_memory(&info, nullptr, &size, 0, pixels, 0, colormap)) throw std::runtime_error(info.message);
  std::string out(size, '\0');
  if (!png_image_write_to_memory(&info, out.data(), &size, 0, pixels, 0, colormap)) throw std::runtime_error(info.message);
  out.resize(size);
  return out;
}

TEST(TPngImage, KeepsColourTypePaletteAndAlphaApart) {
  // Two palette entries (libpng writes them at 1 bit a pixel), the second half transparent.
  const std::uint8_t palette[] = {10, 20, 30, 255, 200, 100, 50, 128};
  // One byte per pixel, row after row, so row 1 is {0, 1, 0}. Scanline must give indexes back in
  // this form although the file packs them as bits.
  const std::uint8_t indexes[] = {0, 1, 1, 0, 1, 0};
  const TPngImage pal = TPngImage::Load(Simple(3, 2, PNG_FORMAT_RGBA_COLORMAP, indexes, palette, 2));
  ASSERT_EQ(pal.ColorType(), TPngImage::COLOR_PALETTE);
  EXPECT_EQ(pal.Palette(), (std::vector<TPngImage::TPaletteEntry>{{10, 20, 30}, {200, 100, 50}}));
  EXPECT_EQ(pal.PaletteAlpha(), (std::vector<std::uint8_t>{255, 128}));
  EXPECT_EQ(std::vector<std::uint8_t>(pal.Scanline(1), pal.Scanline(1) + 3), (std::vector<std::uint8_t>{0, 1, 0}));

  // Grey and alpha alternate here, while the image holds them in separate planes: 7, 8, 9 and 255,
  // 0, 100.
  const std::uint8_t ga[] = {7, 255, 8, 0, 9, 100};
  const TPngImage grey = TPngImage::Load(Simple(3, 1, PNG_FORMAT_GA, ga));
  ASSERT_EQ(grey.ColorType(), TPngImage::COLOR_GRAYSCALEALPHA);
  EXPECT_EQ(std::vector<std::uint8_t>(grey.Scanline(0), grey.Scanline(0) + 3), (std::vector<std::uint8_t>{7, 8, 9}));
  EXPECT_EQ(std::vector<std::uint8_t>(grey.AlphaScanline(0), grey.AlphaScanline(0) + 3),
            (std::vector<std::uint8_t>{255, 0, 100}));

  // 16-bit samples come down to 8 bits.
  const std::uint16_t deep[] = {0, 65535, 32896};
  const TPngImage wide = TPngImage::Load(Simple(3, 1, PNG_FORMAT_LINEAR_Y, deep));
  ASSERT_EQ(wide.ColorType(), TPngImage::COLOR_GRAYSCALE);
  EXPECT_EQ(wide.Scanline(0)[0], 0);
  EXPECT_EQ(wide.Scanline(0)[1], 255);
}

TEST(TPngImage, SavesWhatItLoadsAndDrawsIt) {
  TPngImage rgba(TPngImage::COLOR_RGBALPHA, 2, 2);
  for (std::uint32_t y = 0; y < 2; ++y)
    for (std::uint32_t x = 0; x < 2; ++x) {
      // Colour takes three bytes a pixel and alpha has its own row of one byte each. Pixel (1, 1)
      // gets 100 and 50 in its outer colour bytes and 42 as alpha.
      rgba.Scanline(y)[x * 3] = static_cast<std::uint8_t>(x * 100);
      rgba.Scanline(y)[x * 3 + 2] = static_cast<std::uint8_t>(y * 50);
      rgba.AlphaScanline(y)[x] = static_cast<std::uint8_t>(40 + x + y);
    }
  TPngImage pal(TPngImage::COLOR_PALETTE, 2, 1);
  pal.Palette() = {{1, 2, 3}, {250, 251, 252}};
  // Shorter than the palette on purpose: entry 0 becomes transparent, and entry 1, with no alpha
  // of its own, must come out as 255.
  pal.PaletteAlpha() = {0};
  pal.Scanline(0)[1] = 1;
  for (const TPngImage& image : {rgba, pal, TPngImage(TPngImage::COLOR_GRAYSCALE, 3, 1)}) {
    SCOPED_TRACE(int(image.ColorType()));
    EXPECT_EQ(TPngImage::Load(image.Save()), image);
    EXPECT_EQ(image.ToRgba().rgba, ReadPictureFile(image.Save()).rgba);
  }
  EXPECT_EQ(pal.ToRgba().rgba, (std::vector<std::uint8_t>{1, 2, 3, 0, 250, 251, 252, 255}));
}

TEST(TPngImage, RefusesWhatIsNotAPngFile) {
  EXPECT_THROW(TPngImage::Load(""), EInvalidGraphic);
  EXPECT_THROW(TPngImage::Load("BM not a png at all"), EInvalidGraphic);
  std::string cut = TPngImage(TPngImage::COLOR_RGB, 4, 4).Save();
  // The closing IEND chunk takes 12 bytes, so losing 20 also damages the end of the chunk before
  // it.
  cut.resize(cut.size() - 20);
  EXPECT_THROW(TPngImage::Load(cut), EInvalidGraphic);
  EXPECT_THROW(TPngImage(TPngImage::COLOR_RGB, 70000, 1), EInvalidGraphic);
}

}  // namespace
