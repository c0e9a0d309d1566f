/*
 * Resamples, rotates and greys pictures held in memory. Resizing and rotating check the colour
 * type, fill a new picture and move it over the argument at the end, so an exception on the way
 * leaves the original intact. Both pass their bilinear loop to ForEachPlane, which runs it once
 * for the colour bytes and once more for alpha if there is any. Greying changes pixels or palette
 * entries in place through MixGray.
 */
#include "desktop/utiles_graficos.h"

#include <algorithm>
#include <cmath>
#include <numbers>

EPngFormat::EPngFormat() : std::runtime_error("Only COLOR_RGBALPHA and COLOR_RGB formats are supported") {}

// ColorToRGB comes first because a TColor may name a system colour instead of holding channels.
// For example, (30, 60, 90) averages 60 and gives grey 128 + 30 = 158.
TColor DisabledColor(TColor color) {
  const TColor rgb = ColorToRGB(color);
  const int average = (GetRValue(rgb) + GetGValue(rgb) + GetBValue(rgb)) / 3;
  const auto grey = static_cast<std::uint8_t>(128 + average / 2);
  return RGB(grey, grey, grey);
}

namespace {

// Interpolation needs real channel values; averaging two palette indexes would give an unrelated
// colour.
void CheckRgb(const TPngImage& image) {
  if (image.ColorType() != TPngImage::COLOR_RGB && image.ColorType() != TPngImage::COLOR_RGBALPHA)
    throw EPngFormat();
}

// Ties to even: the default rounding mode, which nothing here changes.
std::uint8_t RoundByte(float v) { return static_cast<std::uint8_t>(std::clamp(std::lrint(v), 0L, 255L)); }
// The clamp comes before the narrowing cast, where 256 would wrap to 0.
std::uint8_t RoundByte(long double v) {
  return static_cast<std::uint8_t>(std::clamp(std::lrint(v), 0L, 255L));
}

// Calls `channel(sourceRow, targetRow, bytes)` for the colour rows and, with
// alpha, the alpha rows of each pair of pictures' planes.
template <class Fn>
void ForEachPlane(const TPngImage& source, TPngImage& target, Fn channel) {
  // Colour and alpha lie in separate planes with different pixel sizes, so the callback gets the
  // byte count along with the row accessors. The accessors differ in type between the two calls,
  // so the callback has to be generic.
  channel([&](std::uint32_t y) { return source.Scanline(y); },
          [&](std::uint32_t y) { return target.Scanline(y); }, source.ColourBytes());
  if (source.HasAlpha())
    channel([&](std::uint32_t y) { return source.AlphaScanline(y); },
            [&](std::uint32_t y) { return target.AlphaScanline(y); }, 1u);
}

}  // namespace

void SmoothResizePng(TPngImage& image, std::uint32_t width, std::uint32_t height) {
  CheckRgb(image);
  TPngImage resized(image.ColorType(), width, height);
  const std::uint32_t w = image.Width(), h = image.Height();
  if (w > 0 && h > 0) {
    // Target x maps back to x * (w - 1) / width. From 5 columns to 8 the factor is 2, so target
    // column 7 reads position 3.5, halfway between columns 3 and 4. The lower bound of 1 avoids
    // dividing by zero for a source one pixel wide.
    const float sx = float(width) / float(std::max(w - 1, 1u));
    const float sy = float(height) / float(std::max(h - 1, 1u));
    ForEachPlane(image, resized, [&](auto sourceRow, auto targetRow, unsigned bytes) {
      for (std::uint32_t ty = 0; ty < height; ++ty) {
        const float fy = float(ty) / sy;
        const auto iy = static_cast<std::uint32_t>(fy);
        const float wy[2] = {1 - (fy - float(iy)), fy - float(iy)};
        // Both rows are held within the picture, so in a source one pixel high they are the same
        // row.
        const std::uint8_t* rows[2] = {sourceRow(std::min(iy, h - 1)), sourceRow(std::min(iy + 1, h - 1))};
        std::uint8_t* out = targetRow(ty);
        for (std::uint32_t tx = 0; tx < width; ++tx) {
          const float fx = float(tx) / sx;
          const auto ix = static_cast<std::uint32_t>(fx);
          const float wx[2] = {1 - (fx - float(ix)), fx - float(ix)};
          const std::uint32_t cols[2] = {std::min(ix, w - 1), std::min(ix + 1, w - 1)};
          for (unsigned c = 0; c < bytes; ++c) {
            float sum = 0;
            for (int i = 0; i < 2; ++i)
              for (int j = 0; j < 2; ++j) sum += float(rows[j][cols[i] * bytes + c]) * wx[i] * wy[j];
            out[tx * bytes + c] = RoundByte(sum);
          }
        }
      }
    });
  }
  image = std::move(resized);
}

// Absolute values make the box independent of the direction of the turn. A 40 x 20 picture at 30
// degrees needs 34.64 + 10 by 20 + 17.32, rounded up to 45 x 38.
TRotatedSize RotatedSize(std::uint32_t width, std::uint32_t height, long double angle) {
  const double a = static_cast<double>(angle) * 2 * std::numbers::pi / 360;
  const double c = std::fabs(std::cos(a)), s = std::fabs(std::sin(a));
  return {static_cast<std::uint32_t>(std::ceil(width * c + height * s)),
          static_cast<std::uint32_t>(std::ceil(width * s + height * c))};
}

// Works backwards: for each target pixel it finds the source position that lands there, so the
// result has no holes between pixels.
void SmoothRotate(TPngImage& image, long double angle) {
  CheckRgb(image);
  const TRotatedSize size = RotatedSize(image.Width(), image.Height(), angle);
  TPngImage rotated(image.ColorType(), size.width, size.height);
  const std::int64_t w = image.Width(), h = image.Height();
  const std::int64_t cx = size.width / 2, cy = size.height / 2;
  // Half the growth of the canvas on each axis, which centres the source on it.
  const std::int64_t dx = (std::int64_t{size.width} - w) / 2, dy = (std::int64_t{size.height} - h) / 2;
  // The sign is reversed because the mapping runs from target to source.
  const long double r = -angle * std::numbers::pi_v<long double> / 180;
  const long double sinR = std::sin(static_cast<double>(r)), cosR = std::cos(static_cast<double>(r));
  ForEachPlane(image, rotated, [&](auto sourceRow, auto targetRow, unsigned bytes) {
    for (std::uint32_t y = 0; y < size.height; ++y) {
      std::uint8_t* out = targetRow(y);
      // Coordinates are doubled so that a pixel's centre, half a pixel off the grid, is a whole
      // number; px and py undo this. At angle 0 with cx = 5, x = 7 gives u = 5 and px = (5 - 1) /
      // 2 + 5 = 7.
      const long double v = 2 * (std::int64_t{y} - cy) + 1;
      for (std::uint32_t x = 0; x < size.width; ++x) {
        const long double u = 2 * (std::int64_t{x} - cx) + 1;
        const long double px = (u * cosR - v * sinR - 1) / 2 + cx - dx;
        const long double py = (u * sinR + v * cosR - 1) / 2 + cy - dy;
        const long long ix = std::llrint(px), iy = std::llrint(py);
        // Skipped pixels keep the value they had in the newly built picture.
        if (ix < 0 || iy < 0 || ix >= w || iy >= h) continue;
        const long double fx = px - ix, fy = py - iy;
        // On the last column or row the neighbour is the pixel itself, so nothing past the edge is
        // read.
        const long long ix1 = std::min<long long>(ix + 1, w - 1), iy1 = std::min<long long>(iy + 1, h - 1);
        const std::uint8_t* top = sourceRow(static_cast<std::uint32_t>(iy));
        const std::uint8_t* bottom = sourceRow(static_cast<std::uint32_t>(iy1));
        for (unsigned c = 0; c < bytes; ++c) {
          auto at = [&](const std::uint8_t* row, long long col) -> long double { return row[col * bytes + c]; };
          const long double t = (at(top, ix1) - at(top, ix)) * fx + at(top, ix);
          const long double b = (at(bottom, ix1) - at(bottom, ix)) * fx + at(bottom, ix);
          out[x * bytes + c] = RoundByte((b - t) * fy + t);
        }
      }
    }
  });
  image = std::move(rotated);
}

// The grey is a weighted sum of the channels, blended in by amount + 1 parts of 256. (200, 100, 0)
// has grey 119; amount 127 gives (160, 110, 60), and 255 gives 119 in all three.
TRgb MixGray(TRgb colour, std::uint8_t amount) {
  const long double grey = std::nearbyint(0.3L * colour.r + 0.59L * colour.g + 0.11L * colour.b);
  const long double greyPart = std::nearbyint(grey / 256 * (amount + 1));
  auto mix = [&](std::uint8_t c) {
    const long double v = std::nearbyint(c / 256.0L * (255 - amount)) + greyPart;
    // The two parts are rounded separately and can add up to 256: white with amount 127 gives 128
    // + 128.
    return static_cast<std::uint8_t>(std::min(v, 255.0L));
  };
  return {mix(colour.r), mix(colour.g), mix(colour.b)};
}

void MakePngGrayscale(TPngImage& image, std::uint8_t amount) {
  switch (image.ColorType()) {
    case TPngImage::COLOR_GRAYSCALE:
    case TPngImage::COLOR_GRAYSCALEALPHA:
      return;
    case TPngImage::COLOR_PALETTE:
      for (TPngImage::TPaletteEntry& e : image.Palette()) {
        const TRgb grey = MixGray({e[0], e[1], e[2]}, amount);
        e = {grey.r, grey.g, grey.b};
      }
      return;
    case TPngImage::COLOR_RGB:
    case TPngImage::COLOR_RGBALPHA:
      // The step is 3 bytes with or without alpha, because alpha has its own rows.
      for (std::uint32_t y = 0; y < image.Height(); ++y) {
        std::uint8_t* row = image.Scanline(y);
        for (std::uint32_t x = 0; x < image.Width(); ++x) {
          const TRgb grey = MixGray({row[x * 3], row[x * 3 + 1], row[x * 3 + 2]}, amount);
          row[x * 3] = grey.r;
          row[x * 3 + 1] = grey.g;
          row[x * 3 + 2] = grey.b;
        }
      }
      return;
  }
}
