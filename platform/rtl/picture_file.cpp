/*
 * Chooses a picture codec by the leading bytes when reading and by the file name's extension when
 * writing. Reading a whole picture hands the bytes to the matching decoder, while reading only the
 * size parses a few header fields through a callback and decodes no pixels. Both paths test the
 * same signatures, so a format added to one belongs in the other too. For writing, the extension
 * is first turned into an upper-case kind, which then selects an encoder function. The pixel check
 * at the top guards the views that the encoders receive.
 */
#include "platform/rtl/picture_file.h"

#include <climits>
#include <cstdint>
#include <stdexcept>

#include "platform/rtl/picture.h"
#include "platform/rtl/picture_decoders.h"
#include "platform/rtl/picture_writers.h"
#include "platform/rtl/text_helpers.h"

using namespace std::string_view_literals;

TRgbaView::TRgbaView(const TPicture& picture)
    : TRgbaView(picture.Width(), picture.Height(), picture.Pixels()) {}

void TRgbaView::CheckPixels() const {
  // The 64-bit product keeps large sides from wrapping into a matching size. The encoders index
  // rgba by width and height without further checks, so they call this first.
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

namespace {

// Takes at most 4 bytes, and the caller must have checked that they exist.
std::uint32_t BigEndian(std::string_view d, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v = v << 8 | static_cast<unsigned char>(d[at + static_cast<std::size_t>(i)]);
  return v;
}

[[noreturn]] void BrokenHeader(std::string_view format) {
  throw EInvalidGraphic(std::string(format) + ": the header is cut or broken");
}

// A JPEG's segments from the start of image to its first frame header: each
// marker's length leads to the next, so only the markers are read.
TPictureSize JpegSize(const std::function<std::string(std::uint64_t, std::size_t)>& read) {
  // Bounds the number of reads on damaged input; fill bytes and markers without a length count
  // towards it too.
  constexpr int kMostSegments = 4096;
  // Skips the two-byte start-of-image marker.
  std::uint64_t at = 2;
  for (int segment = 0; segment < kMostSegments; ++segment) {
    // Nine bytes reach the end of a frame header's size: marker 2, length 2, precision 1, height
    // 2, width 2. Near the end of the file fewer may arrive, hence the separate length checks.
    const std::string head = read(at, 9);
    if (head.size() < 2 || static_cast<unsigned char>(head[0]) != 0xFF) BrokenHeader("JPEG");
    const unsigned marker = static_cast<unsigned char>(head[1]);
    if (marker == 0xFF) {  // a fill byte before the marker
      ++at;
      continue;
    }
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {  // no length
      at += 2;
      continue;
    }
    // End of image or start of scan before a frame header means that no size can follow.
    if (head.size() < 4 || marker == 0xD9 || marker == 0xDA) BrokenHeader("JPEG");
    // C4, C8 and CC lie within the frame range but are not frame headers.
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      if (head.size() < 9) BrokenHeader("JPEG");
      // JPEG stores the height before the width.
      return {BigEndian(head, 7, 2), BigEndian(head, 5, 2)};
    }
    // The length includes its own two bytes but not the marker, so a length of 16 moves on by 18.
    at += 2 + BigEndian(head, 2, 2);
  }
  BrokenHeader("JPEG");
}

}  // namespace

TPictureSize ReadPictureFileSize(const std::function<std::string(std::uint64_t, std::size_t)>& read) {
  // 26 bytes suffice for the longest fixed header needed, a BMP whose height occupies bytes 22 to
  // 25.
  const std::string head = read(0, 26);
  const std::string_view h = head;
  if (h.starts_with("\x89PNG\r\n\x1A\n"sv)) {
    if (h.size() < 24 || h.substr(12, 4) != "IHDR") BrokenHeader("PNG");
    return {BigEndian(h, 16, 4), BigEndian(h, 20, 4)};
  }
  if (h.starts_with("\xFF\xD8\xFF"sv)) return JpegSize(read);
  if (h.starts_with("GIF87a") || h.starts_with("GIF89a")) {
    if (h.size() < 10) BrokenHeader("GIF");
    return {picture_detail::ReadU16(h, 6), picture_detail::ReadU16(h, 8)};
  }
  if (h.starts_with("BM")) {
    if (h.size() < 18) BrokenHeader("BMP");
    // The 12-byte header stores 16-bit sides, so it needs fewer bytes than the others.
    if (picture_detail::ReadU32(h, 14) == 12) {
      if (h.size() < 22) BrokenHeader("BMP");
      return {picture_detail::ReadU16(h, 18), picture_detail::ReadU16(h, 20)};
    }
    if (h.size() < 26) BrokenHeader("BMP");
    const std::int32_t width = picture_detail::ReadI32(h, 18), height = picture_detail::ReadI32(h, 22);
    // INT32_MIN has no positive 32-bit counterpart, so it must be refused before the negation
    // below.
    if (width < 0 || height == INT32_MIN) BrokenHeader("BMP");
    return {static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height < 0 ? -height : height)};
  }
  throw EInvalidGraphic("Unknown picture format");
}

// Cutting at the last slash first keeps a dot in a directory name from counting: "a.b/c" gives "",
// "a/c.jpeg" gives "JPEG".
std::string PictureKind(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string() : UpperCase(name.substr(dot + 1));
}

// The comparison is exact, so the kind must already be upper-case, as PictureKind returns it.
TPictureEncoder EncoderForKind(std::string_view kind) {
  if (kind == "PNG") return EncodePng;
  if (kind == "JPG" || kind == "JPE" || kind == "JPEG") return EncodeJpeg;
  if (kind == "GIF") return EncodeGif;
  if (kind == "BMP" || kind == "DIB") return EncodeBmp;
  return nullptr;
}
