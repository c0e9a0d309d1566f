/*
 * Scales an RGBA image in two passes, driven by one table of weights per axis. Taps turns a source
 * and a target length into the source positions and weights of each output position, and
 * ResampleMitchell builds one table for the width and one for the height. The first pass filters
 * rows into floats, the second filters the columns of those floats into bytes. Colours stay
 * multiplied by alpha through both passes and are divided by it only at the end, so rounding
 * happens once.
 */
#include "platform/rtl/picture_resample.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

constexpr double kRadius = 1.0;

// The kernel is even, 8/9 at 0, 1/18 at 1 and 0 from 2 on. It dips below zero before 2, so sums
// can overshoot the range of a byte.
double Mitchell(double x) {
  constexpr double B = 1.0 / 3.0, C = 1.0 / 3.0;
  x = std::fabs(x);
  const double x2 = x * x, x3 = x2 * x;
  if (x < 1.0) return ((12 - 9 * B - 6 * C) * x3 + (-18 + 12 * B + 6 * C) * x2 + (6 - 2 * B)) / 6;
  if (x < 2.0)
    return ((-B - 6 * C) * x3 + (6 * B + 30 * C) * x2 + (-12 * B - 48 * C) * x + (8 * B + 24 * C)) / 6;
  return 0.0;
}

// For each output position along one axis, the source indexes it reads and their
// normalised weights.
struct TTaps {
  std::vector<std::uint32_t> first;  // per output: offset into index/weight
  std::vector<std::uint32_t> index;
  std::vector<float> weight;
};

TTaps Taps(std::uint32_t from, std::uint32_t to) {
  const double scale = double(to) / from;
  const double stretch = scale < 1.0 ? 1.0 / scale : 1.0;  // filter widening when shrinking
  const double support = kRadius * stretch;
  TTaps taps;
  taps.first.reserve(to + 1);
  for (std::uint32_t i = 0; i < to; ++i) {
    taps.first.push_back(static_cast<std::uint32_t>(taps.index.size()));
    // Maps the middle of the output pixel to source coordinates. Going from 4 to 2, output 0 has
    // centre 0.5 and support 2, so j runs from -2 to 3.
    const double centre = (i + 0.5) / scale - 0.5;
    const auto lo = static_cast<std::int64_t>(std::floor(centre - support));
    const auto hi = static_cast<std::int64_t>(std::ceil(centre + support));
    const std::size_t start = taps.weight.size();
    double sum = 0;
    for (std::int64_t j = lo; j <= hi; ++j) {
      const double w = Mitchell((centre - j) / stretch);
      if (w == 0.0) continue;
      // Positions outside the source reuse the edge pixel, so an index may occur several times:
      // the example above reads 0, 0, 0, 1, 2, 3.
      taps.index.push_back(static_cast<std::uint32_t>(std::clamp<std::int64_t>(j, 0, from - 1)));
      taps.weight.push_back(static_cast<float>(w));
      sum += w;
    }
    if (sum != 0.0)
      for (std::size_t k = start; k < taps.weight.size(); ++k) taps.weight[k] = float(taps.weight[k] / sum);
  }
  // The closing offset lets the last position find its end in first[i + 1] like the others.
  taps.first.push_back(static_cast<std::uint32_t>(taps.index.size()));
  return taps;
}

std::uint8_t ToByte(float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 255.0f))); }

}  // namespace

TRgbaImage ResampleMitchell(TRgbaView source, std::uint32_t width, std::uint32_t height) {
  source.CheckPixels();
  if (width == 0 || height == 0) throw std::invalid_argument("ResampleMitchell: empty target");
  const TTaps across = Taps(source.width, width);
  const TTaps down = Taps(source.height, height);

  // Rows first, into premultiplied floats of width x source height.
  std::vector<float> rows(std::size_t{width} * source.height * 4);
  for (std::uint32_t y = 0; y < source.height; ++y) {
    const std::uint8_t* in = source.rgba.data() + std::size_t{y} * source.width * 4;
    float* out = rows.data() + std::size_t{y} * width * 4;
    for (std::uint32_t x = 0; x < width; ++x, out += 4) {
      float r = 0, g = 0, b = 0, a = 0;
      for (std::uint32_t k = across.first[x]; k < across.first[x + 1]; ++k) {
        const std::uint8_t* p = in + std::size_t{across.index[k]} * 4;
        // The weight includes alpha, so a pixel with alpha 0 adds nothing to any sum.
        const float wa = across.weight[k] * p[3];
        r += wa * p[0];
        g += wa * p[1];
        b += wa * p[2];
        a += wa;
      }
      out[0] = r;
      out[1] = g;
      out[2] = b;
      out[3] = a;
    }
  }

  TRgbaImage result{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4)};
  for (std::uint32_t y = 0; y < height; ++y) {
    std::uint8_t* out = result.rgba.data() + std::size_t{y} * width * 4;
    for (std::uint32_t x = 0; x < width; ++x, out += 4) {
      float r = 0, g = 0, b = 0, a = 0;
      for (std::uint32_t k = down.first[y]; k < down.first[y + 1]; ++k) {
        const float* p = rows.data() + (std::size_t{down.index[k]} * width + x) * 4;
        const float w = down.weight[k];
        r += w * p[0];
        g += w * p[1];
        b += w * p[2];
        a += w * p[3];
      }
      // The result starts zeroed, so skipping leaves the pixel at 0. It also avoids dividing by
      // zero, or by a sum that negative weights pushed below it.
      if (a <= 0.0f) continue;  // fully transparent: black
      // Dividing by the summed alpha restores the colour: an opaque 200 and a transparent pixel at
      // weight 0.5 each give 25500 / 127.5 = 200, with alpha 128.
      out[0] = ToByte(r / a);
      out[1] = ToByte(g / a);
      out[2] = ToByte(b / a);
      out[3] = ToByte(a);
    }
  }
  return result;
}
