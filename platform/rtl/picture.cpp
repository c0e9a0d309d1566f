/*
 * Turns the bytes of a stored image into a TPicture. PictureFromStream recognises the format by
 * its leading bytes, runs the matching decoder and keeps the original bytes beside the decoded
 * size and pixels. The TPicture constructor then checks that these parts agree.
 */
#include "platform/rtl/picture.h"

#include <utility>

#include "platform/rtl/picture_decoders.h"

using namespace picture_detail;

TPicture::TPicture(TPictureFormat format, std::string data, std::uint32_t width,
                   std::uint32_t height, std::vector<std::uint8_t> pixels, bool transparent)
    : format_(format),
      data_(std::move(data)),
      width_(width),
      height_(height),
      pixels_(std::move(pixels)),
      transparent_(transparent) {
  // The checks read the members because the parameters have been moved from. Widening to 64 bits
  // matters: 65536 x 65536 would wrap to 0 in 32 bits.
  if (!pixels_.empty() && pixels_.size() != std::uint64_t{width_} * height_ * 4)
    throw std::invalid_argument("TPicture: pixels do not match the size");
  if (format_ == TPictureFormat::None &&
      (!data_.empty() || width_ != 0 || height_ != 0 || transparent_))
    throw std::invalid_argument("TPicture: an empty picture holds nothing");
}

namespace picture_detail {

void CheckImageSize(std::string_view format, std::uint64_t width, std::uint64_t height) {
  // The sides are tested first, so the product is computed only for sides within kMaxSide.
  if (width > kMaxSide || height > kMaxSide || width * height > kMaxPixels)
    throw EInvalidGraphic(std::string(format) + ": image too large");
}

}  // namespace picture_detail

namespace {

bool At(std::string_view bytes, std::size_t pos, std::string_view sig) {
  // The length test must come first, as substr throws when `pos` lies beyond the end.
  return bytes.size() >= pos + sig.size() && bytes.substr(pos, sig.size()) == sig;
}

using namespace std::string_view_literals;

TPictureFormat DetectFormat(std::string_view bytes) {
  // At least four bytes: bytes 1-3 alone never make a PNG.
  if (bytes.size() >= 4 && At(bytes, 1, "PNG")) return TPictureFormat::Png;
  if (At(bytes, 0, "BM")) return TPictureFormat::Bmp;
  // The sv suffix keeps the zero bytes. As a plain C string this signature would end at once and
  // match any input.
  if (At(bytes, 0, "\x00\x00\x01\x00"sv)) return TPictureFormat::Ico;
  if (At(bytes, 0, "\xD7\xCD"sv)) return TPictureFormat::Wmf;
  if (At(bytes, 0, "\x01\x00"sv)) return TPictureFormat::Emf;
  if (At(bytes, 6, "JFIF") || At(bytes, 6, "Exif") || At(bytes, 0, "\xFF\xD8"sv))
    return TPictureFormat::Jpeg;
  return TPictureFormat::None;
}

TRgbaImage Decode(TPictureFormat format, std::string_view bytes) {
  switch (format) {
    case TPictureFormat::Png: return DecodePng(bytes);
    case TPictureFormat::Bmp: return DecodeBmp(bytes);
    case TPictureFormat::Ico: return DecodeIco(bytes);
    case TPictureFormat::Wmf: return DecodeWmf(bytes);
    case TPictureFormat::Emf: return DecodeEmf(bytes);
    case TPictureFormat::Jpeg: return DecodeJpeg(bytes);
    case TPictureFormat::None: break;
  }
  return {};
}

}  // namespace

TPicture PictureFromStream(std::string_view bytes) {
  TPictureFormat format = DetectFormat(bytes);
  // Unknown bytes are dropped here, since the constructor throws if format None comes with data or
  // the transparent flag.
  if (format == TPictureFormat::None) return TPicture();
  TRgbaImage image = Decode(format, bytes);
  return TPicture(format, std::string(bytes), image.width, image.height, std::move(image.rgba),
                  format != TPictureFormat::Png);
}
