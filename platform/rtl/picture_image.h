// Pixels without a stored form: what the decoders and the resampler make and the
// writers take. RGBA, 8 bits per channel, rows top to bottom without padding
// (width * height * 4 bytes), alpha not premultiplied.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

class TPicture;

struct TRgbaImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;  // empty for metafiles, which carry a size only
};

// A read-only look at pixels held elsewhere (an image or a picture), valid while
// they live.
struct TRgbaView {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::span<const std::uint8_t> rgba;

  TRgbaView(std::uint32_t w, std::uint32_t h, std::span<const std::uint8_t> pixels)
      : width(w), height(h), rgba(pixels) {}
  TRgbaView(const TRgbaImage& image) : TRgbaView(image.width, image.height, image.rgba) {}
  TRgbaView(const TPicture& picture);

  // Raises std::invalid_argument unless there are pixels and exactly
  // width * height * 4 bytes of them.
  void CheckPixels() const;
};
