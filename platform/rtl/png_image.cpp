/*
 * Holds a PNG in its own colour type, with the colour bytes and the alpha in separate planes, and
 * converts it to and from files. Load takes the interleaved pixels from ReadPngNative and splits
 * them, Save joins them again row by row for WritePng, and ToRgba expands any of the colour types
 * to four bytes per pixel. For palette images the colour plane holds indexes into the palette,
 * whose alphas are a separate list that may be shorter.
 */
#include "platform/rtl/png_image.h"

#include <algorithm>

#include "platform/rtl/picture.h"
#include "platform/rtl/picture_decoders.h"

using picture_detail::TPngLayout;

// A new image is all zeros, thus fully transparent if it has alpha. A palette image gets one black
// entry, so its zero indexes are valid and WritePng does not refuse an empty palette.
TPngImage::TPngImage(TColorType type, std::uint32_t width, std::uint32_t height)
    : type_(type), width_(width), height_(height) {
  picture_detail::CheckImageSize("PNG image", width, height);
  colour_.assign(std::size_t{width} * height * ColourBytes(), 0);
  if (HasAlpha()) alpha_.assign(std::size_t{width} * height, 0);
  if (type == COLOR_PALETTE) palette_.push_back({0, 0, 0});
}

TPngImage TPngImage::Load(std::string_view bytes) {
  picture_detail::TPngNative native = picture_detail::ReadPngNative(bytes);
  const TPngLayout& layout = native.layout;
  TPngImage image(static_cast<TColorType>(layout.colorType), layout.width, layout.height);
  if (image.type_ == COLOR_PALETTE) {
    // Removes the constructor's black entry, which would shift all the file's colours by one.
    image.palette_.clear();
    for (std::size_t i = 0; i + 2 < layout.palette.size(); i += 3)
      image.palette_.push_back({layout.palette[i], layout.palette[i + 1], layout.palette[i + 2]});
    image.paletteAlpha_ = layout.paletteAlpha;
  }
  if (!image.HasAlpha()) {
    // Without alpha the two layouts are the same, so the buffer is taken over whole.
    image.colour_ = std::move(native.pixels);
    return image;
  }
  const unsigned colour = image.ColourBytes();
  const std::size_t pixels = std::size_t{layout.width} * layout.height;
  for (std::size_t i = 0; i < pixels; ++i) {
    // With three colour bytes, pixel 2 starts at byte 8 and its alpha is byte 11.
    const std::uint8_t* in = native.pixels.data() + i * (colour + 1);
    std::copy_n(in, colour, image.colour_.data() + i * colour);
    image.alpha_[i] = in[colour];
  }
  return image;
}

std::string TPngImage::Save() const {
  TPngLayout layout{width_, height_, type_, {}, paletteAlpha_};
  for (const TPaletteEntry& e : palette_) layout.palette.insert(layout.palette.end(), e.begin(), e.end());
  const unsigned colour = ColourBytes();
  if (!HasAlpha())
    return picture_detail::WritePng(layout, [&](std::uint32_t y) { return Scanline(y); });
  // One buffer serves all rows, since WritePng finishes with a row before asking for the next.
  std::vector<std::uint8_t> row(std::size_t{width_} * (colour + 1));
  return picture_detail::WritePng(layout, [&](std::uint32_t y) {
    const std::uint8_t* c = Scanline(y);
    const std::uint8_t* a = AlphaScanline(y);
    for (std::uint32_t x = 0; x < width_; ++x) {
      std::copy_n(c + x * colour, colour, row.data() + x * (colour + 1));
      row[x * (colour + 1) + colour] = a[x];
    }
    return row.data();
  });
}

TRgbaImage TPngImage::ToRgba() const {
  TRgbaImage out{width_, height_, std::vector<std::uint8_t>(std::size_t{width_} * height_ * 4)};
  const std::size_t pixels = std::size_t{width_} * height_;
  for (std::size_t i = 0; i < pixels; ++i) {
    std::uint8_t* o = out.rgba.data() + i * 4;
    switch (type_) {
      case COLOR_GRAYSCALE:
      case COLOR_GRAYSCALEALPHA:
        o[0] = o[1] = o[2] = colour_[i];
        break;
      case COLOR_RGB:
      case COLOR_RGBALPHA:
        std::copy_n(colour_.data() + i * 3, 3, o);
        break;
      case COLOR_PALETTE: {
        // An index beyond the palette draws black.
        const std::uint8_t index = colour_[i];
        // The output starts zeroed, so a skipped copy leaves black.
        if (index < palette_.size()) std::copy_n(palette_[index].data(), 3, o);
        break;
      }
    }
    // Alpha comes from the plane if there is one, else from the palette's list, else it is 255.
    // With three listed alphas, index 2 takes the last and index 3 is opaque.
    o[3] = HasAlpha() ? alpha_[i]
           : type_ == COLOR_PALETTE && colour_[i] < paletteAlpha_.size() ? paletteAlpha_[colour_[i]]
                                                                          : 255;
  }
  return out;
}
