// PNG through libpng. libpng reports errors by longjmp: every call into it runs in
// a function whose locals are trivially destructible, and C++ code (allocation,
// exceptions) runs only between those calls.
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "platform/rtl/picture.h"
#include "platform/rtl/picture_decoders.h"

namespace picture_detail {
namespace {

struct TPngInput {
  std::string_view data;
  std::size_t pos = 0;
  char message[256] = "";
};

void OnPngError(png_structp png, png_const_charp msg) {
  auto* input = static_cast<TPngInput*>(png_get_error_ptr(png));
  std::snprintf(input->message, sizeof input->message, "%s", msg);
  png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

void OnPngRead(png_structp png, png_bytep out, png_size_t count) {
  auto* input = static_cast<TPngInput*>(png_get_io_ptr(png));
  if (count > input->data.size() - input->pos) png_error(png, "unexpected end of data");
  std::memcpy(out, input->data.data() + input->pos, count);
  input->pos += count;
}

struct TPngReader {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~TPngReader() { png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr); }
};

// Reads up to the image data and asks for 8-bit RGBA rows.
bool ReadHeader(png_structp png, png_infop info) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_info(png, info);
  png_set_expand(png);  // palette and low-depth grey to 8 bits, tRNS to alpha
  png_set_scale_16(png);
  png_set_gray_to_rgb(png);
  if ((png_get_color_type(png, info) & PNG_COLOR_MASK_ALPHA) == 0 &&
      !png_get_valid(png, info, PNG_INFO_tRNS))
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  return true;
}

bool ReadRows(png_structp png, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_image(png, rows);
  png_read_end(png, nullptr);
  return true;
}

[[noreturn]] void Fail(const char* why) {
  throw EInvalidGraphic(std::string("Invalid PNG image: ") + why);
}

}  // namespace

TDecodedImage DecodePng(std::string_view data) {
  TPngInput input{data, 1};
  TPngReader reader;
  reader.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &input, OnPngError, OnPngWarning);
  if (reader.png == nullptr) Fail("cannot start the decoder");
  reader.info = png_create_info_struct(reader.png);
  if (reader.info == nullptr) Fail("cannot start the decoder");
  png_set_read_fn(reader.png, &input, OnPngRead);
  png_set_sig_bytes(reader.png, 1);  // byte 0 is not checked
  png_set_user_limits(reader.png, kMaxSide, kMaxSide);

  if (!ReadHeader(reader.png, reader.info)) Fail(input.message);
  TDecodedImage image;
  image.width = png_get_image_width(reader.png, reader.info);
  image.height = png_get_image_height(reader.png, reader.info);
  CheckImageSize("Invalid PNG image", image.width, image.height);
  const std::size_t stride = std::size_t{image.width} * 4;
  if (png_get_rowbytes(reader.png, reader.info) != stride) Fail("unexpected row layout");

  image.rgba.resize(stride * image.height);
  std::vector<png_bytep> rows(image.height);
  for (std::uint32_t y = 0; y < image.height; ++y) rows[y] = image.rgba.data() + y * stride;
  if (!ReadRows(reader.png, rows.data())) Fail(input.message);
  return image;
}

}  // namespace picture_detail
