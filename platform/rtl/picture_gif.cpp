// GIF through giflib, which reports errors by return codes. Only the first frame
// of an animation is read.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "platform/rtl/picture.h"
#include "platform/rtl/picture_decoders.h"
#include "platform/rtl/picture_writers.h"

namespace picture_detail {
namespace {

[[noreturn]] void FailRead(const char* why) {
  throw EInvalidGraphic(std::string("Invalid GIF image: ") + why);
}

// GifErrorString returns null for codes it does not know, and appending a null pointer to a string
// is undefined.
[[noreturn]] void FailRead(int code) {
  const char* text = GifErrorString(code);
  FailRead(text != nullptr ? text : "unknown error");
}

// The read position over the caller's bytes. pos never exceeds data.size(), which keeps the
// subtraction in OnGifRead from wrapping.
struct TGifInput {
  std::string_view data;
  std::size_t pos = 0;
};

// At the end of the data it returns fewer bytes than asked, which giflib treats as a read failure.
int OnGifRead(GifFileType* gif, GifByteType* out, int count) {
  auto* input = static_cast<TGifInput*>(gif->UserData);
  const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(std::max(count, 0)),
                                              input->data.size() - input->pos);
  std::memcpy(out, input->data.data() + input->pos, n);
  input->pos += n;
  return static_cast<int>(n);
}

// Closes the reader on every exit, including a thrown error; the close result has no one left to
// act on it.
struct TGifCloser {
  void operator()(GifFileType* gif) const {
    int ignored = 0;
    DGifCloseFile(gif, &ignored);
  }
};
using TGifReader = std::unique_ptr<GifFileType, TGifCloser>;

// The reason for a failed call is kept in the file object, so it must be read before that object
// is closed.
void Check(GifFileType* gif, int result) {
  if (result == GIF_ERROR) FailRead(gif->Error);
}

// Reads extension records up to the next image; the transparent index of the
// last graphic control block seen, or -1.
int SkipToImage(GifFileType* gif) {
  // Each later control block overwrites the value, so the one nearest the image wins. A block
  // without a transparent colour sets it back to -1.
  int transparent = -1;
  for (;;) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    Check(gif, DGifGetRecordType(gif, &type));
    if (type == IMAGE_DESC_RECORD_TYPE) return transparent;
    if (type == TERMINATE_RECORD_TYPE) FailRead("no image");
    if (type != EXTENSION_RECORD_TYPE) FailRead("unexpected record");
    int code = 0;
    GifByteType* block = nullptr;
    Check(gif, DGifGetExtension(gif, &code, &block));
    // giflib puts the length of the block in its first byte, so the payload starts at block + 1.
    if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr) {
      GraphicsControlBlock gcb;
      if (DGifExtensionToGCB(block[0], block + 1, &gcb) == GIF_OK) transparent = gcb.TransparentColor;
    }
    while (block != nullptr) Check(gif, DGifGetExtensionNext(gif, &block));
  }
}

// Frame rows in display order (interlaced frames are stored in four passes).
std::vector<GifByteType> ReadFrame(GifFileType* gif, std::uint32_t width, std::uint32_t height) {
  std::vector<GifByteType> indexes(std::size_t{width} * height);
  auto line = [&](std::uint32_t y) {
    // giflib delivers rows strictly in file order; the caller of this lambda decides where each
    // one lands.
    Check(gif, DGifGetLine(gif, indexes.data() + std::size_t{y} * width, static_cast<int>(width)));
  };
  if (gif->Image.Interlace) {
    // With 8 rows the passes fill 0, then 4, then 2 and 6, then 1, 3, 5 and 7.
    constexpr std::uint32_t kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
      for (std::uint32_t y = kStart[pass]; y < height; y += kStep[pass]) line(y);
  } else {
    for (std::uint32_t y = 0; y < height; ++y) line(y);
  }
  return indexes;
}

}  // namespace

TRgbaImage DecodeGif(std::string_view data) {
  TGifInput input{data};
  int error = 0;
  // giflib keeps a pointer to input, which is declared before the reader and therefore outlives
  // it.
  TGifReader gif(DGifOpen(&input, OnGifRead, &error));
  if (!gif) FailRead(error);
  const int transparent = SkipToImage(gif.get());
  // Reads the frame's position, size and own colour table, so it must precede the checks below and
  // the row reads in ReadFrame.
  Check(gif.get(), DGifGetImageDesc(gif.get()));

  const GifImageDesc& frame = gif->Image;
  if (frame.Left < 0 || frame.Top < 0 || frame.Width <= 0 || frame.Height <= 0) FailRead("empty image");
  const auto frameWidth = static_cast<std::uint32_t>(frame.Width);
  const auto frameHeight = static_cast<std::uint32_t>(frame.Height);
  // Checked before ReadFrame allocates an index for each pixel. The screen gets its own check
  // because the frame may be smaller or larger than it.
  CheckImageSize("Invalid GIF image", frameWidth, frameHeight);
  TRgbaImage image;
  // A screen of 0 x 0 (some writers leave it so) takes the frame's extent.
  image.width = gif->SWidth > 0 ? static_cast<std::uint32_t>(gif->SWidth) : frameWidth;
  image.height = gif->SHeight > 0 ? static_cast<std::uint32_t>(gif->SHeight) : frameHeight;
  CheckImageSize("Invalid GIF image", image.width, image.height);
  // The frame's own table takes precedence over the global one.
  const ColorMapObject* map = frame.ColorMap != nullptr ? frame.ColorMap : gif->SColorMap;
  if (map == nullptr) FailRead("no colour table");

  const std::vector<GifByteType> indexes = ReadFrame(gif.get(), frameWidth, frameHeight);
  // All zero means transparent, so pixels that the frame does not cover need no further work.
  image.rgba.assign(std::size_t{image.width} * image.height * 4, 0);
  // The part of the frame that lies outside the screen is not drawn.
  const std::uint32_t left = static_cast<std::uint32_t>(frame.Left);
  const std::uint32_t top = static_cast<std::uint32_t>(frame.Top);
  // The sums are made in 64 bits so they cannot wrap. A frame 20 wide at left 90 on a screen 100
  // wide draws only x = 0 to 9.
  for (std::uint32_t y = 0; y < frameHeight && top + std::uint64_t{y} < image.height; ++y) {
    for (std::uint32_t x = 0; x < frameWidth && left + std::uint64_t{x} < image.width; ++x) {
      const GifByteType index = indexes[std::size_t{y} * frameWidth + x];
      // The index is an unsigned byte, so a transparent value of -1 matches nothing.
      if (index == transparent) continue;
      std::uint8_t* out = image.rgba.data() + ((std::size_t{top} + y) * image.width + left + x) * 4;
      if (index < map->ColorCount) {
        const GifColorType& c = map->Colors[index];
        out[0] = c.Red;
        out[1] = c.Green;
        out[2] = c.Blue;
      }  // an index beyond the table draws black
      out[3] = 255;
    }
  }
  return image;
}

}  // namespace picture_detail

namespace {

[[noreturn]] void FailWrite(int code) {
  const char* text = GifErrorString(code);
  throw EInvalidGraphic(std::string("GIF encoding failed: ") + (text != nullptr ? text : "unknown error"));
}

// An exception must not pass through giflib's C frames, so a failed append is turned into a count
// of 0.
int OnGifWrite(GifFileType* gif, const GifByteType* bytes, int count) {
  auto* out = static_cast<std::string*>(gif->UserData);
  try {
    out->append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(count));
  } catch (...) {
    return 0;  // giflib reports the short write
  }
  return count;
}

struct TMapDeleter {
  void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};
using TColorMap = std::unique_ptr<ColorMapObject, TMapDeleter>;

// Acts only when encoding is abandoned by an exception; on success EncodeGif releases the pointer
// and closes the file itself.
struct TGifWriterCloser {
  void operator()(GifFileType* gif) const {
    int ignored = 0;
    EGifCloseFile(gif, &ignored);
  }
};

constexpr std::uint8_t kOpaqueFrom = 128;  // alpha from which a pixel is drawn

// Packs the colour as 0xRRGGBB for use as a key. Alpha is left out, so drawn pixels that differ
// only in alpha share an entry.
std::uint32_t Rgb(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
}

// The palette and one index per pixel: the image's own colours when they fit,
// else a median cut (giflib's quantizer) without dithering. With transparent
// pixels the last used entry is the transparent one.
struct TIndexed {
  std::vector<GifColorType> colours;
  std::vector<GifByteType> indexes;
  int transparent = -1;
};

// Gives up at the first colour beyond the limit and leaves out partly filled, so the caller must
// discard it on false.
bool ExactPalette(TRgbaView image, std::size_t limit, TIndexed& out) {
  std::unordered_map<std::uint32_t, GifByteType> seen;
  const std::size_t pixels = std::size_t{image.width} * image.height;
  out.indexes.resize(pixels);
  for (std::size_t i = 0; i < pixels; ++i) {
    const std::uint8_t* p = image.rgba.data() + i * 4;
    if (p[3] < kOpaqueFrom) continue;
    // A new colour's index is the count before insertion, which is its position in colours. With a
    // limit of 256, the 257th colour would wrap to 0, but the check below returns before it is
    // used.
    auto [it, added] = seen.try_emplace(Rgb(p), static_cast<GifByteType>(seen.size()));
    if (added) {
      if (seen.size() > limit) return false;
      out.colours.push_back({p[0], p[1], p[2]});
    }
    out.indexes[i] = it->second;
  }
  return true;
}

// Only the drawn pixels take part, so hidden colours take no entries.
void QuantizedPalette(TRgbaView image, std::size_t limit, TIndexed& out) {
  const std::size_t pixels = std::size_t{image.width} * image.height;
  std::vector<GifByteType> red, green, blue;
  std::vector<std::size_t> drawn;
  for (std::size_t i = 0; i < pixels; ++i) {
    const std::uint8_t* p = image.rgba.data() + i * 4;
    if (p[3] < kOpaqueFrom) continue;
    red.push_back(p[0]);
    green.push_back(p[1]);
    blue.push_back(p[2]);
    // Remembers where each drawn pixel came from, because the quantizer sees a list without gaps.
    drawn.push_back(i);
  }
  int size = static_cast<int>(limit);
  out.colours.assign(limit, GifColorType{0, 0, 0});
  std::vector<GifByteType> reduced(drawn.size());
  // The drawn pixels are passed as an image one row high. The call changes size to the number of
  // colours it produced.
  if (GifQuantizeBuffer(static_cast<unsigned>(drawn.size()), 1, &size, red.data(), green.data(),
                        blue.data(), reduced.data(), out.colours.data()) == GIF_ERROR)
    throw EInvalidGraphic("GIF encoding failed: cannot reduce the colours");
  out.colours.resize(static_cast<std::size_t>(std::clamp(size, 1, static_cast<int>(limit))));
  out.indexes.assign(pixels, 0);
  // Scatters the reduced indexes back to their places; undrawn pixels keep 0 until Index assigns
  // the transparent entry.
  for (std::size_t k = 0; k < drawn.size(); ++k) out.indexes[drawn[k]] = reduced[k];
}

TIndexed Index(TRgbaView image) {
  const std::size_t pixels = std::size_t{image.width} * image.height;
  bool clear = false;
  for (std::size_t i = 0; i < pixels && !clear; ++i) clear = image.rgba[i * 4 + 3] < kOpaqueFrom;
  // One entry is held back for transparency, so 255 colours plus that one still fit a byte index.
  const std::size_t limit = clear ? 255 : 256;
  TIndexed out;
  if (!ExactPalette(image, limit, out)) {
    out = TIndexed{};
    QuantizedPalette(image, limit, out);
  }
  if (clear) {
    // Appended last, at most at index 255. A fully transparent image has no other colours, and its
    // transparent index is 0.
    out.transparent = static_cast<int>(out.colours.size());
    out.colours.push_back({0, 0, 0});
    for (std::size_t i = 0; i < pixels; ++i)
      if (image.rgba[i * 4 + 3] < kOpaqueFrom) out.indexes[i] = static_cast<GifByteType>(out.transparent);
  }
  return out;
}

// GIF colour tables hold a power of two entries, at least 2.
TColorMap MakeMap(const std::vector<GifColorType>& colours) {
  // Five colours give a table of 8, and 256 give 256.
  int size = 2;
  while (static_cast<std::size_t>(size) < colours.size()) size *= 2;
  std::vector<GifColorType> table(colours);
  // GifMakeMapObject reads size entries from the table, so the padding must exist before the call.
  table.resize(static_cast<std::size_t>(size), GifColorType{0, 0, 0});
  TColorMap map(GifMakeMapObject(size, table.data()));
  if (!map) throw std::bad_alloc();
  return map;
}

}  // namespace

std::string EncodeGif(TRgbaView image) {
  image.CheckPixels();
  // GIF stores each side in 16 bits.
  if (image.width > 65535 || image.height > 65535)
    throw EInvalidGraphic("GIF encoding failed: image too large");
  const TIndexed indexed = Index(image);
  const TColorMap map = MakeMap(indexed.colours);

  std::string out;
  int error = 0;
  // giflib writes into out through this pointer, and closing after an error may write too, so out
  // must be declared before the writer.
  std::unique_ptr<GifFileType, TGifWriterCloser> gif(EGifOpen(&out, OnGifWrite, &error));
  if (!gif) FailWrite(error);
  auto check = [&](int result) {
    if (result == GIF_ERROR) FailWrite(gif->Error);
  };
  // Transparency needs the GIF89a version. It has to be chosen before the screen descriptor, which
  // writes the signature.
  EGifSetGifVersion(gif.get(), indexed.transparent >= 0);
  const int width = static_cast<int>(image.width), height = static_cast<int>(image.height);
  check(EGifPutScreenDesc(gif.get(), width, height, 8, 0, map.get()));
  if (indexed.transparent >= 0) {
    GraphicsControlBlock gcb{DISPOSAL_UNSPECIFIED, false, 0, indexed.transparent};
    GifByteType block[4];
    const size_t length = EGifGCBToExtension(&gcb, block);
    // The control block applies to the image that follows it, so it goes before the image
    // descriptor.
    check(EGifPutExtension(gif.get(), GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), block));
  }
  // No local colour table is given, so the frame uses the global map written with the screen.
  check(EGifPutImageDesc(gif.get(), 0, 0, width, height, false, nullptr));
  std::vector<GifPixelType> row(image.width);
  for (std::uint32_t y = 0; y < image.height; ++y) {
    // EGifPutLine takes a non-const row, while indexed is const, so each row is copied into a
    // scratch buffer.
    std::copy_n(indexed.indexes.data() + std::size_t{y} * image.width, image.width, row.data());
    check(EGifPutLine(gif.get(), row.data(), width));
  }
  error = 0;
  // Closing writes the trailer, so out is complete only afterwards and a failure here must be
  // reported. The release comes first so that the deleter does not close the file again, and the
  // error arrives in a local because the file object is gone.
  if (EGifCloseFile(gif.release(), &error) == GIF_ERROR) FailWrite(error);
  return out;
}
