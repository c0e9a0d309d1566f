// The picture utilities of the desktop forms that need no window system: the grey
// of a disabled picture, and resizing, rotating and greying a PNG picture in its
// own form (TPngImage). The image-list side (DisabledImages) is in recursos.h.
#pragma once

#include <cstdint>
#include <stdexcept>

#include "platform/rtl/colors.h"
#include "platform/rtl/png_image.h"

// Raised by SmoothResizePng and SmoothRotate for a colour type other than RGB and
// RGB with alpha: "Only COLOR_RGBALPHA and COLOR_RGB formats are supported".
class EPngFormat : public std::runtime_error {
 public:
  EPngFormat();
};

// Grey 128 + (R + G + B) div 3 div 2 in all three channels: between 128 and 255.
TColor DisabledColor(TColor color);

// Bilinear resampling to width x height, in single precision, rounding halves to
// even. A source one pixel wide or high repeats its last column or row; nothing
// is read outside it. The picture is unchanged when it raises.
void SmoothResizePng(TPngImage& image, std::uint32_t width, std::uint32_t height);

struct TRotatedSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};
// The bounding box of a width x height picture turned by `angle` degrees.
TRotatedSize RotatedSize(std::uint32_t width, std::uint32_t height, long double angle);
// Turns the picture by `angle` degrees on a canvas enlarged to RotatedSize,
// bilinear, in extended precision; pixels that fall outside the source are black
// (and transparent with alpha).
void SmoothRotate(TPngImage& image, long double angle);

// One pixel moved toward its grey by `amount` (255: fully grey). Each channel is
// limited to 255.
struct TRgb {
  std::uint8_t r, g, b;
  bool operator==(const TRgb&) const = default;
};
TRgb MixGray(TRgb colour, std::uint8_t amount);
// MixGray on every pixel of an RGB picture, or on every palette entry of a
// palette one; greyscale pictures and alpha are left as they are.
void MakePngGrayscale(TPngImage& image, std::uint8_t amount);
