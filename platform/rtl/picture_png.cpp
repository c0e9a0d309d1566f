// PNG through libpng. libpng reports errors by longjmp: every call into it runs in
// a function whose locals are trivially destructible, and C++ code (allocation,
// exceptions) runs only between those calls.
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "platform/rtl/picture.h"
#include "platform/rtl/picture_decoders.h"
#include "platform/rtl/picture_writers.h"

namespace picture_detail {
namespace {

// State shared with the libpng callbacks: the same object is both the error pointer and the I/O
// pointer. It has to outlive the reader, so the decoders declare it first.
struct TPngInput {
  std::string_view data;
  std::size_t pos = 0;
  char message[256] = "";
};

// Keeps the text for the caller, cut to 255 characters, then jumps to the setjmp of the wrapper
// now running, which returns false. libpng does not allow an error handler to return.
void OnPngError(png_structp png, png_const_charp msg) {
  auto* input = static_cast<TPngInput*>(png_get_error_ptr(png));
  std::snprintf(input->message, sizeof input->message, "%s", msg);
  png_longjmp(png, 1);
}

// An empty handler is passed because libpng's default one prints warnings to stderr.
void OnPngWarning(png_structp, png_const_charp) {}

void OnPngRead(png_structp png, png_bytep out, png_size_t count) {
  auto* input = static_cast<TPngInput*>(png_get_io_ptr(png));
  // The callback has no return value, so a shortfall can be reported only through png_error, which
  // does not come back here.
  if (count > input->data.size() - input->pos) png_error(png, "unexpected end of data");
  std::memcpy(out, input->data.data() + input->pos, count);
  input->pos += count;
}

// Frees whatever was created, also when Fail throws between the two create calls: a null png is
// ignored by libpng, and info is passed only once it exists.
struct TPngReader {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~TPngReader() { png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr); }
};

// Reads up to the image data and asks for 8-bit RGBA rows.
bool ReadHeader(png_structp png, png_infop info) {
  // A jump target is valid only while the function that set it is running, so each wrapper sets
  // its own before its first libpng call.
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_info(png, info);
  png_set_expand(png);  // palette and low-depth grey to 8 bits, tRNS to alpha
  png_set_scale_16(png);
  png_set_gray_to_rgb(png);
  // png_set_expand already turns tRNS into alpha, so the opaque filler is added only when there is
  // neither. Either way a pixel ends up with four bytes: 1-bit grey becomes 8-bit grey, then RGB,
  // then RGB plus 255.
  if ((png_get_color_type(png, info) & PNG_COLOR_MASK_ALPHA) == 0 &&
      !png_get_valid(png, info, PNG_INFO_tRNS))
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  // Applies the requests above to info. Without it png_get_rowbytes would still describe the
  // stored rows, and the stride check in DecodePng would fail for a plain RGB image.
  png_read_update_info(png, info);
  return true;
}

// Writes through row pointers into a buffer the caller has already sized, and may leave it partly
// filled on failure. png_read_end also reads the chunks after the pixels, so a file cut off there
// fails too.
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

TRgbaImage DecodePng(std::string_view data) {
  // Reading starts at byte 1, which must agree with the count given to png_set_sig_bytes below:
  // libpng then expects the rest of the signature from the callback.
  TPngInput input{data, 1};
  TPngReader reader;
  reader.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &input, OnPngError, OnPngWarning);
  if (reader.png == nullptr) Fail("cannot start the decoder");
  reader.info = png_create_info_struct(reader.png);
  if (reader.info == nullptr) Fail("cannot start the decoder");
  png_set_read_fn(reader.png, &input, OnPngRead);
  png_set_sig_bytes(reader.png, 1);  // byte 0 is not checked
  // This has to come before ReadHeader, because libpng compares the sides with the limits while it
  // parses the header.
  png_set_user_limits(reader.png, kMaxSide, kMaxSide);

  if (!ReadHeader(reader.png, reader.info)) Fail(input.message);
  TRgbaImage image;
  image.width = png_get_image_width(reader.png, reader.info);
  image.height = png_get_image_height(reader.png, reader.info);
  CheckImageSize("Invalid PNG image", image.width, image.height);
  const std::size_t stride = std::size_t{image.width} * 4;
  // libpng writes its own row size through each pointer, so a row longer than stride would run
  // into the next one and past the end of the buffer.
  if (png_get_rowbytes(reader.png, reader.info) != stride) Fail("unexpected row layout");

  image.rgba.resize(stride * image.height);
  std::vector<png_bytep> rows(image.height);
  // The pointers aim into image.rgba, which must not be resized from here on. With a width of 10
  // the stride is 40 and row 3 starts at byte 120.
  for (std::uint32_t y = 0; y < image.height; ++y) rows[y] = image.rgba.data() + y * stride;
  if (!ReadRows(reader.png, rows.data())) Fail(input.message);
  return image;
}

namespace {

// Unlike ReadHeader, this keeps the colour type and only brings samples to 8 bits.
bool ReadNativeHeader(png_structp png, png_infop info) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_info(png, info);
  const int type = png_get_color_type(png, info);
  if (png_get_bit_depth(png, info) < 8) {
    // Packed palette indexes are spread to one byte each with their values kept, since they must
    // still select the same entries. Grey samples are scaled instead, so a 1-bit 1 becomes 255.
    if (type == PNG_COLOR_TYPE_PALETTE) png_set_packing(png);
    else png_set_expand_gray_1_2_4_to_8(png);
  }
  png_set_scale_16(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  return true;
}

// The palette and its tRNS entries, copied out of libpng's structures.
bool ReadPalette(png_structp png, png_infop info, TPngLayout& layout) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_colorp palette = nullptr;
  int count = 0;
  // The palette is stored flat, three bytes per entry, as WritePng expects it.
  if (png_get_PLTE(png, info, &palette, &count) != 0) {
    for (int i = 0; i < count; ++i) {
      layout.palette.push_back(palette[i].red);
      layout.palette.push_back(palette[i].green);
      layout.palette.push_back(palette[i].blue);
    }
  }
  png_bytep alpha = nullptr;
  int alphaCount = 0;
  // tRNS may cover only the first entries. The copy is cut to the palette's length, because
  // WritePng refuses more alphas than colours.
  if (png_get_tRNS(png, info, &alpha, &alphaCount, nullptr) != 0 && alpha != nullptr)
    layout.paletteAlpha.assign(alpha, alpha + std::min(alphaCount, count));
  return true;
}

}  // namespace

TPngNative ReadPngNative(std::string_view data) {
  // The length is tested first because png_sig_cmp reads 8 bytes. Reading then starts at 0, as
  // libpng goes through the signature again itself.
  if (data.size() < 8 || png_sig_cmp(reinterpret_cast<png_const_bytep>(data.data()), 0, 8) != 0)
    Fail("not a PNG file");
  TPngInput input{data, 0};
  TPngReader reader;
  reader.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &input, OnPngError, OnPngWarning);
  if (reader.png == nullptr) Fail("cannot start the decoder");
  reader.info = png_create_info_struct(reader.png);
  if (reader.info == nullptr) Fail("cannot start the decoder");
  png_set_read_fn(reader.png, &input, OnPngRead);
  png_set_user_limits(reader.png, kMaxSide, kMaxSide);
  if (!ReadNativeHeader(reader.png, reader.info)) Fail(input.message);

  TPngNative image;
  TPngLayout& layout = image.layout;
  layout.width = png_get_image_width(reader.png, reader.info);
  layout.height = png_get_image_height(reader.png, reader.info);
  layout.colorType = png_get_color_type(reader.png, reader.info);
  CheckImageSize("Invalid PNG image", layout.width, layout.height);
  if (layout.colorType == PNG_COLOR_TYPE_PALETTE) {
    if (!ReadPalette(reader.png, reader.info, layout)) Fail(input.message);
    if (layout.palette.empty()) Fail("palette image without a palette");
  }
  // Rows must hold one byte per channel without padding, for instance 20 bytes for 5 RGBA pixels.
  // TPngImage::Load relies on this when it steps through the pixels.
  const std::size_t stride = png_get_rowbytes(reader.png, reader.info);
  if (png_get_bit_depth(reader.png, reader.info) != 8 ||
      stride != std::size_t{layout.width} * png_get_channels(reader.png, reader.info))
    Fail("unexpected row layout");
  image.pixels.resize(stride * layout.height);
  std::vector<png_bytep> rows(layout.height);
  for (std::uint32_t y = 0; y < layout.height; ++y) rows[y] = image.pixels.data() + y * stride;
  if (!ReadRows(reader.png, rows.data())) Fail(input.message);
  return image;
}

}  // namespace picture_detail

// Writing. The output callback appends to a string; a failed append is turned
// into libpng's error once the exception has been handled.
namespace picture_detail {
namespace {

// Collects the encoded file and the error text; like TPngInput it is declared before the struct
// that owns the libpng handles, and so outlives them.
struct TPngOutput {
  std::string bytes;
  char message[256] = "";
};

void OnPngWriteError(png_structp png, png_const_charp msg) {
  auto* output = static_cast<TPngOutput*>(png_get_error_ptr(png));
  std::snprintf(output->message, sizeof output->message, "%s", msg);
  png_longjmp(png, 1);
}

void OnPngWrite(png_structp png, png_bytep data, png_size_t count) {
  auto* output = static_cast<TPngOutput*>(png_get_io_ptr(png));
  bool appended = true;
  // An exception must not travel through libpng's C frames, and a longjmp out of the handler would
  // skip the release of the exception. So the failure is only noted here and raised after the
  // block.
  try {
    output->bytes.append(reinterpret_cast<const char*>(data), count);
  } catch (...) {
    appended = false;
  }
  if (!appended) png_error(png, "out of memory");
}

// A string has nothing to flush, but a function must be given: libpng's default would treat the
// I/O pointer as a FILE.
void OnPngFlush(png_structp) {}

struct TPngWriter {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~TPngWriter() { png_destroy_write_struct(&png, info != nullptr ? &info : nullptr); }
};

// The depth is 8 for all colour types, matching layouts with one byte per sample. The png_color
// array is built by WritePng beforehand, so nothing here allocates across a possible jump.
bool WriteHeader(png_structp png, png_infop info, const TPngLayout& layout,
                 const png_color* palette, int paletteSize) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_IHDR(png, info, layout.width, layout.height, 8, layout.colorType, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (layout.colorType == PNG_COLOR_TYPE_PALETTE) {
    png_set_PLTE(png, info, palette, paletteSize);
    if (!layout.paletteAlpha.empty())
      png_set_tRNS(png, info, layout.paletteAlpha.data(), static_cast<int>(layout.paletteAlpha.size()),
                   nullptr);
  }
  png_write_info(png, info);
  return true;
}

// Rows are written one per call so that the row function of WritePng, which is C++ code, runs
// outside the reach of the jump.
bool WriteRow(png_structp png, const std::uint8_t* row) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_write_row(png, row);
  return true;
}

bool WriteEnd(png_structp png, png_infop info) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_write_end(png, info);
  return true;
}

[[noreturn]] void FailWrite(const char* why) {
  throw EInvalidGraphic(std::string("PNG encoding failed: ") + why);
}

}  // namespace

std::string WritePng(const TPngLayout& layout,
                     const std::function<const std::uint8_t*(std::uint32_t y)>& row) {
  // Three bytes make one entry, so 768 bytes are the full 256 colours that an 8-bit index can
  // reach. The check applies to palette images only.
  const std::size_t entries = layout.palette.size() / 3;
  if (layout.colorType == PNG_COLOR_TYPE_PALETTE &&
      (entries == 0 || entries > 256 || layout.palette.size() % 3 != 0 ||
       layout.paletteAlpha.size() > entries))
    FailWrite("bad palette");
  std::vector<png_color> palette(entries);
  for (std::size_t i = 0; i < entries; ++i)
    palette[i] = {layout.palette[i * 3], layout.palette[i * 3 + 1], layout.palette[i * 3 + 2]};

  TPngOutput output;
  TPngWriter writer;
  writer.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &output, OnPngWriteError, OnPngWarning);
  if (writer.png == nullptr) FailWrite("cannot start the encoder");
  writer.info = png_create_info_struct(writer.png);
  if (writer.info == nullptr) FailWrite("cannot start the encoder");
  png_set_write_fn(writer.png, &output, OnPngWrite, OnPngFlush);
  if (!WriteHeader(writer.png, writer.info, layout, palette.data(), static_cast<int>(entries)))
    FailWrite(output.message);
  // Rows are requested once each, from the top. A returned pointer need only last until that row
  // is written, which lets callers hand back the same buffer each time.
  for (std::uint32_t y = 0; y < layout.height; ++y)
    if (!WriteRow(writer.png, row(y))) FailWrite(output.message);
  if (!WriteEnd(writer.png, writer.info)) FailWrite(output.message);
  // A member of a local is not moved implicitly on return; without the move the whole file would
  // be copied.
  return std::move(output.bytes);
}

}  // namespace picture_detail

std::string EncodePng(TRgbaView image) {
  image.CheckPixels();
  bool opaque = true;
  // Looks at the alpha bytes only and stops at the first one that is not 255.
  for (std::size_t i = 3; i < image.rgba.size() && opaque; i += 4) opaque = image.rgba[i] == 255;
  picture_detail::TPngLayout layout{image.width, image.height,
                                    opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA, {}, {}};
  const std::size_t stride = std::size_t{image.width} * 4;
  if (!opaque)
    return picture_detail::WritePng(layout, [&](std::uint32_t y) { return image.rgba.data() + y * stride; });
  // A single row buffer, refilled for each row with the alpha byte left out, saves a second copy
  // of the image.
  std::vector<std::uint8_t> rgb(std::size_t{image.width} * 3);
  return picture_detail::WritePng(layout, [&](std::uint32_t y) {
    const std::uint8_t* in = image.rgba.data() + y * stride;
    for (std::uint32_t x = 0; x < image.width; ++x) std::copy_n(in + x * 4, 3, rgb.data() + x * 3);
    return rgb.data();
  });
}

std::optional<std::string> PictureToPng(const TPicture& picture) {
  // This test comes first so that a stored PNG is returned unchanged instead of being encoded
  // again from its pixels.
  if (picture.Format() == TPictureFormat::Png) return picture.Data();
  if (picture.Pixels().empty()) return std::nullopt;
  return EncodePng(picture);
}
