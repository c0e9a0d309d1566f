// Resampling with the Mitchell–Netravali filter (B = C = 1/3) of radius 1.0:
// the one resampler of the thumbnails and of the touch-button faces.
#pragma once

#include <cstdint>

#include "platform/rtl/picture_image.h"

// `source` scaled to width x height. Separable: rows, then columns. When a side
// shrinks the filter widens by the reduction, so every source pixel counts;
// pixel centres are aligned, edges are extended, and each output pixel's weights
// are normalised so that a flat colour stays that colour. Colours are weighted
// by alpha, so hidden colours of transparent pixels do not bleed in.
// Raises std::invalid_argument for a source without pixels or a target side of 0.
TRgbaImage ResampleMitchell(TRgbaView source, std::uint32_t width, std::uint32_t height);
