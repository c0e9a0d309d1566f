#include "platform/rtl/picture_file.h"

#include <stdexcept>

#include "platform/rtl/picture.h"
#include "platform/rtl/picture_decoders.h"
#include "platform/rtl/picture_writers.h"
#include "platform/rtl/text_helpers.h"

using namespace std::string_view_literals;

TRgbaView::TRgbaView(const TPicture& picture)
    : TRgbaView(picture.Width(), picture.Height(), picture.Pixels()) {}

void TRgbaView::CheckPixels() const {
  if (width == 0 || height == 0 || rgba.size() != std::uint64_t{width} * height * 4)
    throw std::invalid_argument("picture: no pixels, or pixels that do not match the size");
}

TRgbaImage ReadPictureFile(std::string_view bytes) {
  using namespace picture_detail;
  if (bytes.starts_with("\x89PNG\r\n\x1A\n"sv)) return DecodePng(bytes);
  if (bytes.starts_with("\xFF\xD8\xFF"sv)) return DecodeJpeg(bytes);
  if (bytes.starts_with("GIF87a") || bytes.starts_with("GIF89a")) return DecodeGif(bytes);
  if (bytes.starts_with("BM")) return DecodeBmp(bytes);
  throw EInvalidGraphic("Unknown picture format");
}

std::string PictureKind(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string() : UpperCase(name.substr(dot + 1));
}

TPictureEncoder EncoderForKind(std::string_view kind) {
  if (kind == "PNG") return EncodePng;
  if (kind == "JPG" || kind == "JPE" || kind == "JPEG") return EncodeJpeg;
  if (kind == "GIF") return EncodeGif;
  if (kind == "BMP" || kind == "DIB") return EncodeBmp;
  return nullptr;
}
