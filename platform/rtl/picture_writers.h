// The picture writers: pixels to the bytes of a file of each format, with the
// libraries' default settings. Each raises std::invalid_argument for pixels that
// do not match their size (TRgbaView::CheckPixels) and EInvalidGraphic when the
// library fails.
#pragma once

#include <optional>
#include <string>

#include "platform/rtl/picture_image.h"

// 8-bit RGB, or RGBA when some pixel is not opaque; default compression.
std::string EncodePng(TRgbaView image);
// A picture as a PNG file: a stored PNG as its own bytes, any other decoded
// picture encoded; nullopt for one without pixels (a metafile) or the empty one.
std::optional<std::string> PictureToPng(const TPicture& picture);
// Baseline JPEG at libjpeg's default quality; alpha is dropped.
std::string EncodeJpeg(TRgbaView image);
// One frame, at most 256 colours: the image's own when it has no more, else a
// median cut without dithering. Pixels with alpha below 128 are transparent.
// Sides above 65535 are refused.
std::string EncodeGif(TRgbaView image);
// Uncompressed 24-bit bitmap file, bottom-up; alpha is dropped.
std::string EncodeBmp(TRgbaView image);
