// JPEG through libjpeg. Its default error handler ends the process; ours longjmps
// back instead, so every call into libjpeg runs in a function whose locals are
// trivially destructible, and C++ code runs only between those calls.
#include <cstdio>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>
#include <jerror.h>

#include <csetjmp>
#include <cstdlib>

#include "platform/rtl/picture.h"
#include "platform/rtl/picture_decoders.h"
#include "platform/rtl/picture_writers.h"

namespace {

struct TJpegErrors {
  jpeg_error_mgr mgr;  // first: libjpeg hands back a pointer to it
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void OnJpegError(j_common_ptr cinfo) {
  auto* errors = reinterpret_cast<TJpegErrors*>(cinfo->err);
  errors->mgr.format_message(cinfo, errors->message);
  std::longjmp(errors->jump, 1);
}

}  // namespace

namespace picture_detail {
namespace {

// Warnings are ignored except the one for data that ends early, which libjpeg
// would otherwise paper over with grey rows.
void OnJpegMessage(j_common_ptr cinfo, int level) {
  if (level == -1 && cinfo->err->msg_code == JWRN_JPEG_EOF) OnJpegError(cinfo);
}

struct TJpegReader {
  jpeg_decompress_struct cinfo{};
  TJpegErrors errors{};
  TJpegReader() {
    cinfo.err = jpeg_std_error(&errors.mgr);
    errors.mgr.error_exit = OnJpegError;
    errors.mgr.emit_message = OnJpegMessage;
  }
  ~TJpegReader() { jpeg_destroy_decompress(&cinfo); }
  TJpegReader(const TJpegReader&) = delete;
  TJpegReader& operator=(const TJpegReader&) = delete;
};

bool IsCmyk(J_COLOR_SPACE space) { return space == JCS_CMYK || space == JCS_YCCK; }

bool ReadHeader(TJpegReader& r, const unsigned char* data, unsigned long size) {
  if (setjmp(r.errors.jump)) return false;
  jpeg_create_decompress(&r.cinfo);
  jpeg_mem_src(&r.cinfo, data, size);
  jpeg_read_header(&r.cinfo, TRUE);
  r.cinfo.out_color_space = IsCmyk(r.cinfo.jpeg_color_space) ? JCS_CMYK : JCS_EXT_RGBA;
  return true;
}

// Fills `out` (width * height * 4 bytes) with the image's rows.
bool ReadRows(TJpegReader& r, unsigned char* out) {
  if (setjmp(r.errors.jump)) return false;
  jpeg_start_decompress(&r.cinfo);
  if (r.cinfo.output_components != 4 || r.cinfo.output_width != r.cinfo.image_width ||
      r.cinfo.output_height != r.cinfo.image_height)
    ERREXIT(&r.cinfo, JERR_CONVERSION_NOTIMPL);
  const std::size_t stride = std::size_t{r.cinfo.output_width} * 4;
  while (r.cinfo.output_scanline < r.cinfo.output_height) {
    JSAMPROW row = out + r.cinfo.output_scanline * stride;
    jpeg_read_scanlines(&r.cinfo, &row, 1);
  }
  jpeg_finish_decompress(&r.cinfo);
  return true;
}

// Adobe writes CMYK inverted; others store it plain.
void CmykToRgba(std::vector<std::uint8_t>& pixels, bool inverted) {
  for (std::size_t i = 0; i + 3 < pixels.size(); i += 4) {
    unsigned k = inverted ? pixels[i + 3] : 255u - pixels[i + 3];
    for (std::size_t c = 0; c < 3; ++c) {
      unsigned v = inverted ? pixels[i + c] : 255u - pixels[i + c];
      pixels[i + c] = static_cast<std::uint8_t>((v * k + 127) / 255);
    }
    pixels[i + 3] = 255;
  }
}

[[noreturn]] void Fail(const char* why) {
  throw EInvalidGraphic(std::string("Invalid JPEG image: ") + why);
}

}  // namespace

TRgbaImage DecodeJpeg(std::string_view data) {
  TJpegReader reader;
  if (!ReadHeader(reader, reinterpret_cast<const unsigned char*>(data.data()),
                  static_cast<unsigned long>(data.size())))
    Fail(reader.errors.message);
  TRgbaImage image;
  image.width = reader.cinfo.image_width;
  image.height = reader.cinfo.image_height;
  CheckImageSize("Invalid JPEG image", image.width, image.height);
  image.rgba.resize(std::size_t{image.width} * image.height * 4);
  if (!ReadRows(reader, image.rgba.data())) Fail(reader.errors.message);
  if (reader.cinfo.out_color_space == JCS_CMYK)
    CmykToRgba(image.rgba, reader.cinfo.saw_Adobe_marker);
  return image;
}

}  // namespace picture_detail

namespace {

struct TJpegWriter {
  jpeg_compress_struct cinfo{};
  TJpegErrors errors{};
  unsigned char* buffer = nullptr;  // libjpeg's, grown with malloc
  unsigned long size = 0;
  TJpegWriter() {
    cinfo.err = jpeg_std_error(&errors.mgr);
    errors.mgr.error_exit = OnJpegError;
  }
  ~TJpegWriter() {
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
  }
  TJpegWriter(const TJpegWriter&) = delete;
  TJpegWriter& operator=(const TJpegWriter&) = delete;
};

bool Compress(TJpegWriter& w, const TRgbaView& image) {
  if (setjmp(w.errors.jump)) return false;
  jpeg_create_compress(&w.cinfo);
  jpeg_mem_dest(&w.cinfo, &w.buffer, &w.size);
  w.cinfo.image_width = image.width;
  w.cinfo.image_height = image.height;
  w.cinfo.input_components = 4;
  w.cinfo.in_color_space = JCS_EXT_RGBA;
  jpeg_set_defaults(&w.cinfo);
  jpeg_start_compress(&w.cinfo, TRUE);
  const std::size_t stride = std::size_t{image.width} * 4;
  while (w.cinfo.next_scanline < w.cinfo.image_height) {
    // libjpeg takes rows as writable pointers but only reads them.
    JSAMPROW row = const_cast<JSAMPLE*>(image.rgba.data() + w.cinfo.next_scanline * stride);
    jpeg_write_scanlines(&w.cinfo, &row, 1);
  }
  jpeg_finish_compress(&w.cinfo);
  return true;
}

}  // namespace

std::string EncodeJpeg(TRgbaView image) {
  image.CheckPixels();
  if (image.width > JPEG_MAX_DIMENSION || image.height > JPEG_MAX_DIMENSION)
    throw EInvalidGraphic("JPEG encoding failed: image too large");
  TJpegWriter writer;
  if (!Compress(writer, image))
    throw EInvalidGraphic(std::string("JPEG encoding failed: ") + writer.errors.message);
  return std::string(reinterpret_cast<const char*>(writer.buffer), writer.size);
}
