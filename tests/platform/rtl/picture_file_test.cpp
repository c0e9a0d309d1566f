/*
 * Checks the picture encoders and the file reader against each other, mostly by round trips.
 * Images built pixel by pixel are encoded, read back and compared with what the target format can
 * hold: exact bytes for PNG, full alpha for BMP, on-or-off alpha for GIF, near values for JPEG.
 * Frames, local colour tables and interlacing need exact control, so those GIFs are written
 * through giflib and compared with known colours. Other tests feed cut, damaged or unknown bytes
 * and expect EInvalidGraphic, and the size reader is also held to a small number of bytes read.
 */
#include "platform/rtl/picture_file.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/rtl/picture.h"
#include "platform/rtl/picture_writers.h"

namespace {

// A w x h image whose pixel (x, y) is fill(x, y).
template <class Fill>
TRgbaImage Make(std::uint32_t w, std::uint32_t h, Fill fill) {
  // The buffer starts empty and grows row by row from the top, so pixel (x, y) ends up at byte (y
  // * w + x) * 4, the layout At() relies on.
  TRgbaImage image{w, h, {}};
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) {
      const std::array<std::uint8_t, 4> p = fill(x, y);
      image.rgba.insert(image.rgba.end(), p.begin(), p.end());
    }
  return image;
}

// Six colours, one pixel half transparent and one fully transparent.
const TRgbaImage kSmall = Make(5, 3, [](std::uint32_t x, std::uint32_t y) -> std::array<std::uint8_t, 4> {
  // The fully transparent pixel still carries the colour 9, 9, 9. The byte-for-byte PNG comparison
  // therefore also checks that hidden colours survive.
  if (x == 4 && y == 2) return {9, 9, 9, 0};
  // Alpha 100 is below the GIF threshold of 128, so this pixel turns clear in a GIF but keeps its
  // alpha in a PNG.
  if (x == 3 && y == 2) return {200, 100, 50, 100};
  return {std::uint8_t(x * 60), std::uint8_t(y * 100), std::uint8_t(255 - x * 50), 255};
});

// Seven pixels make a 24-bit row of 21 bytes, which is not a multiple of four, so the BMP test
// gets real padding. Full alpha everywhere lets the PNG writer drop the alpha channel.
const TRgbaImage kOpaque = Make(7, 4, [](std::uint32_t x, std::uint32_t y) -> std::array<std::uint8_t, 4> {
  return {std::uint8_t(x * 30), std::uint8_t(y * 60), 128, 255};
});

// There is no bounds check: x and y must lie inside the image. Widening y first keeps the product
// out of 32-bit arithmetic.
std::array<std::uint8_t, 4> At(const TRgbaImage& image, std::uint32_t x, std::uint32_t y) {
  const std::uint8_t* p = image.rgba.data() + (std::size_t{y} * image.width + x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

// The result expected from a format without alpha: colours stay, even under transparent pixels,
// and each fourth byte becomes 255. The image is taken by value, so the shared constants stay
// untouched.
TRgbaImage Opaque(TRgbaImage image) {
  for (std::size_t i = 3; i < image.rgba.size(); i += 4) image.rgba[i] = 255;
  return image;
}

// GIF drawn by the alpha rule of the writer: alpha below 128 is transparent.
TRgbaImage AsGifSees(TRgbaImage image) {
  // Pixels below the threshold lose their colour as well as their alpha. In kSmall, 200, 100, 50
  // with alpha 100 becomes four zeros, while alpha 255 stays as it is.
  for (std::size_t i = 0; i < image.rgba.size(); i += 4) {
    if (image.rgba[i + 3] < 128) std::fill_n(image.rgba.begin() + i, 4, 0);
    else image.rgba[i + 3] = 255;
  }
  return image;
}

TEST(PictureWriters, EachFormatReadsBack) {
  EXPECT_EQ(ReadPictureFile(EncodePng(kSmall)).rgba, kSmall.rgba);
  EXPECT_EQ(ReadPictureFile(EncodeBmp(kSmall)).rgba, Opaque(kSmall).rgba);
  EXPECT_EQ(ReadPictureFile(EncodeGif(kSmall)).rgba, AsGifSees(kSmall).rgba);
  // JPEG is lossy: a smooth gradient comes back close.
  const TRgbaImage gradient = Make(16, 16, [](std::uint32_t x, std::uint32_t y) -> std::array<std::uint8_t, 4> {
    return {std::uint8_t(x * 8), std::uint8_t(y * 8), 100, 255};
  });
  const TRgbaImage jpeg = ReadPictureFile(EncodeJpeg(gradient));
  // The loop below indexes both buffers with one counter, so a size mismatch has to stop the test
  // here.
  ASSERT_EQ(jpeg.rgba.size(), gradient.rgba.size());
  for (std::size_t i = 0; i < jpeg.rgba.size(); ++i)
    EXPECT_NEAR(jpeg.rgba[i], gradient.rgba[i], 8) << "byte " << i;
}

// The colour type sits after 8 signature bytes, 4 of chunk length, 4 of chunk type, 4 of width, 4
// of height and 1 of bit depth: 8 + 4 + 4 + 4 + 4 + 1 = 25. Type 2 is RGB and type 6 is RGBA.
TEST(PictureWriters, PngIsRgbWhenOpaqueAndRgbaOtherwise) {
  // Byte 25 of a PNG file is the colour type of its header.
  EXPECT_EQ(EncodePng(kOpaque)[25], 2);
  EXPECT_EQ(EncodePng(kSmall)[25], 6);
  EXPECT_EQ(ReadPictureFile(EncodePng(kOpaque)).rgba, kOpaque.rgba);
}

TEST(PictureWriters, BmpRowsArePaddedToFourBytes) {
  const std::string bmp = EncodeBmp(kOpaque);  // 7 * 3 = 21 bytes a row, padded to 24
  // A 14-byte file header and a 40-byte info header make 54, and four rows of 24 bytes add 96, so
  // the file has 150 bytes.
  EXPECT_EQ(bmp.size(), 54u + 24u * 4u);
  EXPECT_EQ(TRgbaView(PictureFromStream(bmp)).rgba.size(), kOpaque.rgba.size());
  EXPECT_EQ(PictureFromStream(bmp).Pixels(), kOpaque.rgba);
}

TEST(PictureWriters, GifReducesManyColoursWithoutDithering) {
  // 1,024 colours in flat 2 x 2 blocks: no more than 256 come out, every block
  // stays flat (dithering would break it up) and stays near its colour.
  const TRgbaImage many = Make(64, 64, [](std::uint32_t x, std::uint32_t y) -> std::array<std::uint8_t, 4> {
    // Block coordinates run from 0 to 31, so the largest channel values are 31 * 8 = 248 and 62 *
    // 4 = 248. Nothing wraps, and each block has a colour of its own.
    const std::uint32_t bx = x / 2, by = y / 2;
    return {std::uint8_t(bx * 8), std::uint8_t(by * 8), std::uint8_t((bx + by) * 4), 255};
  });
  const TRgbaImage gif = ReadPictureFile(EncodeGif(many));
  std::set<std::array<std::uint8_t, 4>> colours;
  for (std::uint32_t y = 0; y < 64; ++y)
    for (std::uint32_t x = 0; x < 64; ++x) {
      colours.insert(At(gif, x, y));
      // Clearing the lowest bit of each coordinate gives the top left pixel of the block: (5, 7)
      // is compared with (4, 6).
      EXPECT_EQ(At(gif, x, y), At(gif, x & ~1u, y & ~1u)) << x << "," << y;
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(At(gif, x, y)[c], At(many, x, y)[c], 40);
    }
  // The upper bound is the size of a GIF colour table. The lower bound catches a reduction that
  // merges far more colours than it has to.
  EXPECT_LE(colours.size(), 256u);
  EXPECT_GT(colours.size(), 64u);
}

TEST(PictureWriters, RejectPixelsThatDoNotMatchTheSize) {
  // A 2 x 2 image needs 16 bytes, so this buffer is one byte short.
  const std::vector<std::uint8_t> short_(15);
  for (TPictureEncoder encode : {EncodePng, EncodeJpeg, EncodeGif, EncodeBmp}) {
    EXPECT_THROW(encode(TRgbaView(2, 2, short_)), std::invalid_argument);
    // Zero pixels do match a 0 x 0 size, so this call passes only if the encoder refuses the empty
    // size itself.
    EXPECT_THROW(encode(TRgbaView(0, 0, {})), std::invalid_argument);
  }
  EXPECT_THROW(EncodePng(TPicture()), std::invalid_argument);
}

TEST(PictureWriters, PictureToPngKeepsAStoredPngAndEncodesOtherPixelsOnly) {
  const std::string png = EncodePng(kSmall) + "tail";  // bytes after the image stay
  // Equality including the tail shows that the stored bytes are handed back as they are. Encoding
  // the pixels again would lose those four bytes.
  EXPECT_EQ(PictureToPng(PictureFromStream(png)), png);

  const std::optional<std::string> deJpeg = PictureToPng(PictureFromStream(EncodeJpeg(kOpaque)));
  // Without a value the dereference below would be undefined, so the test stops here.
  ASSERT_TRUE(deJpeg.has_value());
  const TPicture leido = PictureFromStream(*deJpeg);
  EXPECT_EQ(leido.Format(), TPictureFormat::Png);
  EXPECT_EQ(leido.Width(), kOpaque.width);
  EXPECT_EQ(leido.Height(), kOpaque.height);
  // JPEG is lossy, so the PNG is compared with the decoded JPEG and not with kOpaque. The PNG step
  // itself may not change a byte.
  EXPECT_EQ(leido.Pixels(), PictureFromStream(EncodeJpeg(kOpaque)).Pixels());

  // A metafile carries a size and no pixels: nothing to encode.
  EXPECT_EQ(PictureToPng(TPicture(TPictureFormat::Wmf, "meta", 96, 48, {}, true)), std::nullopt);
  EXPECT_EQ(PictureToPng(TPicture()), std::nullopt);
}

TEST(PictureKinds, ExtensionChoosesTheWriter) {
  struct Case {
    const char* path;
    const char* kind;
    TPictureEncoder encoder;
  };
  // The kind is the upper-cased text after the last dot of the file name: "a.b.Jpeg" gives JPEG. A
  // dot in a directory name does not count, and a trailing dot gives an empty kind. JFIF and TIFF
  // yield a kind but no encoder, so a kind alone does not promise a writer.
  const Case cases[] = {
      {"/srv/fotos/th_tvor_a.png", "PNG", EncodePng}, {"a.JPG", "JPG", EncodeJpeg},
      {"a.jpe", "JPE", EncodeJpeg},                    {"a.b.Jpeg", "JPEG", EncodeJpeg},
      {"a.gif", "GIF", EncodeGif},                     {"a.bmp", "BMP", EncodeBmp},
      {"a.dib", "DIB", EncodeBmp},                     {"foto.jfif", "JFIF", nullptr},
      {"/srv/f.otos/sin", "", nullptr},                {"a.", "", nullptr},
      {"a.tiff", "TIFF", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(PictureKind(c.path), c.kind);
    EXPECT_EQ(EncoderForKind(PictureKind(c.path)), c.encoder);
  }
}

// ---- GIF files written with giflib itself --------------------------------------

struct Frame {
  int left, top, width, height;
  std::vector<GifByteType> indexes;  // rows in display order
  // Any negative value means that no graphics control block is written. Zero cannot serve for
  // that, as it is a valid colour index.
  int transparent = -1;
  // Changes only the order in which MakeGif stores the rows; the indexes above stay in display
  // order either way.
  bool interlace = false;
  bool localMap = false;
};

// Output callback for giflib. UserData is the string given to EGifOpen, and returning the full
// count reports that all bytes were taken.
int Append(GifFileType* gif, const GifByteType* bytes, int count) {
  static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(bytes), count);
  return count;
}

// Colours: 0 red, 1 green, 2 blue, 3 white (global table); a local table swaps
// red and blue.
std::string MakeGif(int screenW, int screenH, const std::vector<Frame>& frames, bool globalMap = true) {
  GifColorType global[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
  GifColorType local[4] = {{0, 0, 255}, {0, 255, 0}, {255, 0, 0}, {255, 255, 255}};
  std::string out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, Append, &error);
  // Selects GIF89a, the version that defines the graphics control extension used for transparency
  // below.
  EGifSetGifVersion(gif, true);
  ColorMapObject* map = GifMakeMapObject(4, global);
  EGifPutScreenDesc(gif, screenW, screenH, 8, 0, globalMap ? map : nullptr);
  ColorMapObject* localMap = GifMakeMapObject(4, local);
  for (const Frame& f : frames) {
    // The control block applies to the image that follows it, so it has to be written before that
    // frame's descriptor.
    if (f.transparent >= 0) {
      GraphicsControlBlock gcb{DISPOSAL_UNSPECIFIED, false, 10, f.transparent};
      GifByteType block[4];
      EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(EGifGCBToExtension(&gcb, block)), block);
    }
    EGifPutImageDesc(gif, f.left, f.top, f.width, f.height, f.interlace, f.localMap ? localMap : nullptr);
    std::vector<int> order;
    if (f.interlace) {
      // The four passes of GIF interlacing. For 10 rows the stored order is 0, 8, then 4, then 2,
      // 6, then 1, 3, 5, 7, 9.
      constexpr int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
      for (int pass = 0; pass < 4; ++pass)
        for (int y = kStart[pass]; y < f.height; y += kStep[pass]) order.push_back(y);
    } else {
      for (int y = 0; y < f.height; ++y) order.push_back(y);
    }
    for (int y : order) {
      // A frame must hold width * height indexes, or this range runs past its end. The row is
      // copied because giflib takes a pointer to writable pixels.
      std::vector<GifByteType> row(f.indexes.begin() + y * f.width, f.indexes.begin() + (y + 1) * f.width);
      EGifPutLine(gif, row.data(), f.width);
    }
  }
  // Closing writes the end of the file through Append, so it has to happen while the string is
  // alive and before it is returned.
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  GifFreeMapObject(localMap);
  return out;
}

std::vector<GifByteType> Filled(int count, GifByteType index) { return std::vector<GifByteType>(count, index); }

using Px = std::array<std::uint8_t, 4>;
constexpr Px kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255}, kClear{0, 0, 0, 0};

TEST(ReadPictureFile, GifGivesTheFirstFrameOnItsScreen) {
  // First frame: a 2 x 1 green strip at (1, 1) of a 4 x 3 screen; the second
  // (all blue) must not show.
  const std::string animated = MakeGif(4, 3, {{1, 1, 2, 1, Filled(2, 1)}, {0, 0, 4, 3, Filled(12, 2)}});
  const TRgbaImage image = ReadPictureFile(animated);
  // The size is that of the 4 x 3 screen, not of the 2 x 1 frame.
  ASSERT_EQ(image.width, 4u);
  ASSERT_EQ(image.height, 3u);
  EXPECT_EQ(At(image, 1, 1), kGreen);
  EXPECT_EQ(At(image, 2, 1), kGreen);
  EXPECT_EQ(At(image, 0, 0), kClear);
  EXPECT_EQ(At(image, 3, 2), kClear);
}

TEST(ReadPictureFile, GifFrames) {
  // Rows 0..9 of a 1 x 10 image hold index y % 3.
  std::vector<GifByteType> stripes;
  // Neighbouring rows differ, so rows left in stored order would show: the second stored row of
  // the interlaced file is row 8, which is blue, while row 1 is green.
  for (int y = 0; y < 10; ++y) stripes.push_back(GifByteType(y % 3));
  const std::vector<Px> byIndex = {kRed, kGreen, kBlue};

  for (bool interlace : {false, true}) {
    SCOPED_TRACE(interlace ? "interlaced" : "progressive");
    Frame f{0, 0, 1, 10, stripes};
    f.interlace = interlace;
    const TRgbaImage image = ReadPictureFile(MakeGif(1, 10, {f}));
    for (std::uint32_t y = 0; y < 10; ++y) EXPECT_EQ(At(image, 0, y), byIndex[y % 3]) << y;
  }

  // Index 3 is white in the global table but is named as transparent here, so the middle pixel
  // must come back clear and not white.
  Frame transparent{0, 0, 3, 1, {0, 3, 1}, 3};
  const TRgbaImage clear = ReadPictureFile(MakeGif(3, 1, {transparent}));
  EXPECT_EQ(At(clear, 0, 0), kRed);
  EXPECT_EQ(At(clear, 1, 0), kClear);
  EXPECT_EQ(At(clear, 2, 0), kGreen);

  // Index 0 is red in the global table and blue in the local one. Blue shows that the local table
  // wins, and the second read shows that it is enough without a global one.
  Frame local{0, 0, 1, 1, {0}};
  local.localMap = true;
  EXPECT_EQ(At(ReadPictureFile(MakeGif(1, 1, {local})), 0, 0), kBlue);
  EXPECT_EQ(At(ReadPictureFile(MakeGif(1, 1, {local}, false)), 0, 0), kBlue);

  // A frame reaching past its screen is cut at the screen's edge.
  const TRgbaImage cut = ReadPictureFile(MakeGif(2, 2, {{1, 1, 3, 3, Filled(9, 2)}}));
  // The 3 x 3 frame starts at (1, 1) on a 2 x 2 screen, so a single one of its nine pixels is
  // left.
  EXPECT_EQ(cut.width, 2u);
  EXPECT_EQ(At(cut, 1, 1), kBlue);
  EXPECT_EQ(At(cut, 0, 1), kClear);
}

// The size in a picture's header is the size of the picture read whole, for
// each kind; reading it takes its header's bytes, however large the file (a
// JPEG's segments before its frame are skipped by their lengths, not read).
TEST(ReadPictureFileSize, TheHeaderGivesTheSizeWithoutReadingTheFile) {
  // A width of 301 does not fit in one byte, so a reader that drops or swaps a size byte is
  // caught. The red values wrap after x = 255, which does no harm here.
  const TRgbaImage wide = Make(301, 7, [](std::uint32_t x, std::uint32_t y) -> std::array<std::uint8_t, 4> {
    return {std::uint8_t(x), std::uint8_t(y * 30), 7, 255};
  });
  // A segment length counts its own two bytes, so 65535 goes with 65533 bytes of content. With its
  // marker each segment takes 65537 bytes, and the two push the frame back by 131074.
  std::string jpeg = EncodeJpeg(wide);
  // Two large application segments after the start of image, as a camera's EXIF.
  for (int i = 0; i < 2; ++i) jpeg.insert(2, "\xFF\xE1\xFF\xFF" + std::string(65533, 'e'));
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"png", EncodePng(wide)}, {"jpeg", jpeg}, {"gif", EncodeGif(wide)}, {"bmp", EncodeBmp(wide)},
      {"gif frame on its screen", MakeGif(4, 3, {{1, 1, 2, 1, Filled(2, 1)}})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::size_t read = 0;
    // The callback returns fewer bytes at the end of the data and none beyond it. The test on
    // `from` is needed because substr throws when the start lies past the end.
    const TPictureSize size = ReadPictureFileSize([&](std::uint64_t from, std::size_t count) {
      const std::string part = from < c.bytes.size() ? c.bytes.substr(from, count) : std::string();
      read += part.size();
      return part;
    });
    const TRgbaImage whole = ReadPictureFile(c.bytes);
    EXPECT_EQ(size.width, whole.width);
    EXPECT_EQ(size.height, whole.height);
    // Counts the bytes handed out, not those asked for. Reading through the JPEG's inserted
    // segments would exceed this bound a thousandfold.
    EXPECT_LE(read, 128u);
  }
  const std::string png = EncodePng(wide);
  // Each sample ends before its size is complete or has none. Twenty bytes of PNG stop after the
  // width, and 70000 bytes of the JPEG end inside the second inserted segment. The sample without
  // a frame has an explicit length because it contains a zero byte.
  const struct {
    const char* name;
    std::string bytes;
    const char* message;
  } broken[] = {
      {"unknown", "II*\0 not a picture", "Unknown picture format"},
      {"png cut in its header", png.substr(0, 20), "PNG: the header is cut or broken"},
      {"jpeg without a frame", std::string("\xFF\xD8\xFF\xE0\x00\x04xx\xFF\xD9", 10), "JPEG: the header is cut or broken"},
      {"jpeg cut", jpeg.substr(0, 70000), "JPEG: the header is cut or broken"},
      {"gif cut", "GIF89a\x01", "GIF: the header is cut or broken"},
      {"bmp cut", "BM\x10\x00", "BMP: the header is cut or broken"},
  };
  for (const auto& c : broken) {
    SCOPED_TRACE(c.name);
    try {
      ReadPictureFileSize([&](std::uint64_t from, std::size_t count) {
        return from < c.bytes.size() ? c.bytes.substr(from, count) : std::string();
      });
      ADD_FAILURE() << "read";
    } catch (const EInvalidGraphic& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

TEST(ReadPictureFile, RejectsWhatItDoesNotKnow) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* message;
  };
  // The file reader checks the first byte too, while PictureFromStream accepts a PNG whatever that
  // byte is.
  std::string pngWrongFirstByte = EncodePng(kOpaque);
  pngWrongFirstByte[0] = 'x';
  const Case cases[] = {
      {"empty", "", "Unknown picture format"},
      {"tiff", "II*\0", "Unknown picture format"},
      {"icon", std::string("\0\0\1\0", 4) + std::string(40, '\0'), "Unknown picture format"},
      {"png without its first byte", pngWrongFirstByte, "Unknown picture format"},
      {"gif without a table", MakeGif(1, 1, {{0, 0, 1, 1, {0}}}, false), "Invalid GIF image"},
      {"gif without an image", MakeGif(1, 1, {}), "Invalid GIF image"},
      {"gif header only", "GIF89a", "Invalid GIF image"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      ReadPictureFile(c.bytes);
      ADD_FAILURE() << "read";
    } catch (const EInvalidGraphic& e) {
      // Searching backwards from position 0 can match only at the start, so this is a prefix test
      // and the message may go on with details.
      EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
    }
  }
  // The blob reader keeps its own rule: a GIF is the empty picture there.
  EXPECT_TRUE(PictureFromStream(EncodeGif(kOpaque)).Empty());
}

TEST(ReadPictureFile, DamagedFilesNeverEscapeTheDecoder) {
  // Every byte overwritten in turn, and every prefix: a picture or EInvalidGraphic
  // (under the address sanitizer, also no bad access).
  const std::string samples[] = {
      EncodeGif(kSmall), MakeGif(4, 3, {{1, 1, 2, 1, Filled(2, 1)}, {0, 0, 4, 3, Filled(12, 2)}}),
      EncodePng(kSmall), EncodeBmp(kSmall), EncodeJpeg(kOpaque)};
  // A sample of n bytes is decoded 4n times: three damaged copies and one prefix for each
  // position. Any other exception type leaves the loop and fails the test.
  for (const std::string& sample : samples) {
    for (std::size_t at = 0; at < sample.size(); ++at) {
      for (unsigned char value : {0x00, 0xFF, 0x7F}) {
        std::string damaged = sample;
        damaged[at] = static_cast<char>(value);
        try {
          ReadPictureFile(damaged);
        } catch (const EInvalidGraphic&) {
        }
      }
      try {
        ReadPictureFile(sample.substr(0, at));
      } catch (const EInvalidGraphic&) {
      }
    }
  }
}

TEST(ReadPictureFile, GifScreensBeyondTheBoundsAreRefused) {
  std::string huge = MakeGif(1, 1, {{0, 0, 1, 1, {0}}});
  // Bytes 6 to 9 hold the screen's width and height after the six-byte signature. As RGBA this
  // screen would take 17,179,344,900 bytes, and a failed allocation would not be the exception
  // expected here.
  huge[6] = huge[7] = huge[8] = huge[9] = '\xFF';  // screen 65535 x 65535
  EXPECT_THROW(ReadPictureFile(huge), EInvalidGraphic);
}

}  // namespace
