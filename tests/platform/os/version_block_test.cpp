/*
 * Checks a writer and a reader of Windows version resources against each other and against fixed
 * byte positions. The round-trip tests encode a record, parse the bytes and query values by path.
 * One test pins the offset and size of each node, so the two sides cannot agree on a wrong layout
 * unnoticed. The damage tests patch single fields of a good block: a broken root makes Parse
 * return nothing, while a broken child leaves a usable block in which the lookup finds nothing.
 */
#include "platform/os/version_block.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/os/utf16le.h"
#include "platform/os/version_block_writer.h"

namespace {

// Reads the low byte first. There is no range check, so at + 1 must lie inside the vector.
std::uint16_t U16(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

// The counterpart of U16: it overwrites two bytes in place and never resizes, so the offsets of
// all nodes stay valid.
void Put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

// The record gathers the awkward inputs: two languages with different code pages, an empty value,
// and an emoji outside the basic plane that takes two UTF-16 units. The fixed fields are not zero,
// so losing them in the round trip would show.
TVersionRecord TwoLanguageRecord() {
  TVersionRecord record;
  record.fixed = MakeFixedFileInfo({12, 3, 4, 5}, {12, 3, 4, 0});
  record.fixed.fileFlags = TFixedFileInfo::kFlagPatched;
  record.fixed.fileDateMS = 0x01D9ABCD;
  record.fixed.fileDateLS = 0x12345678;
  record.translations = {{0x0C0A, 1252}, {0x0409, 1200}};
  // In query paths a table's key is the language and the code page as four hex digits each. 1252
  // is 04E4 and 1200 is 04B0, so the first table becomes 0C0A04E4.
  record.stringTables = {
      {{0x0C0A, 1252}, {{"ProductName", "Holvane ERP"}, {"Comments", "Año €uro 😀"}, {"Empty", ""}}},
      {{0x0409, 1200}, {{"ProductName", "Holvane ERP (en)"}}},
  };
  return record;
}

}  // namespace

TEST(VersionBlock, ReadsBackWhatTheWriterEncodes) {
  const TVersionRecord record = TwoLanguageRecord();
  const auto block = TVersionBlock::Parse(EncodeVersionBlock(record));
  ASSERT_TRUE(block);
  EXPECT_EQ(block->FixedInfo(), record.fixed);
  EXPECT_EQ(block->Translations(), record.translations);

  // An absent value is nullopt and an empty one is "", so the two must not be confused. A path
  // that goes on below a text value is absent too.
  struct Case {
    const char* path;
    std::optional<std::string> text;
  } cases[] = {
      {"\\StringFileInfo\\0C0A04E4\\ProductName", "Holvane ERP"},
      {"\\StringFileInfo\\0C0A04E4\\Comments", "Año €uro 😀"},
      {"\\StringFileInfo\\0C0A04E4\\Empty", ""},
      {"\\StringFileInfo\\040904B0\\ProductName", "Holvane ERP (en)"},
      {"\\stringfileinfo\\0c0a04e4\\PRODUCTNAME", "Holvane ERP"},  // keys ignore case
      {"StringFileInfo\\\\0C0A04E4\\ProductName\\", "Holvane ERP"},  // empty components skipped
      {"\\StringFileInfo\\040904B0\\Comments", std::nullopt},
      {"\\StringFileInfo\\000004B0\\ProductName", std::nullopt},
      {"\\StringFileInfo\\0C0A04E4\\ProductNam", std::nullopt},
      {"\\StringFileInfo\\0C0A04E4\\ProductName\\More", std::nullopt},
      {"\\NoSuchBlock", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(block->QueryText(c.path), c.text) << c.path;

  for (const char* root : {"\\", ""}) {
    const auto fixed = block->Query(root);
    ASSERT_TRUE(fixed) << root;
    EXPECT_EQ(fixed->bytes.size(), TFixedFileInfo::kSize);
    EXPECT_FALSE(fixed->isText);
  }
  // Two translations of two 16-bit numbers each make 8 bytes.
  const auto translation = block->Query("\\VarFileInfo\\Translation");
  ASSERT_TRUE(translation);
  EXPECT_EQ(translation->bytes.size(), 8u);
  EXPECT_FALSE(translation->isText);
  EXPECT_TRUE(block->Query("\\StringFileInfo\\0C0A04E4\\ProductName")->isText);
}

TEST(VersionBlock, ResourceWithoutVarFileInfoHasNoTranslations) {
  // With no translations the VarFileInfo node is left out altogether, and the strings go into the
  // table for language 0 and code page 1200, hence 000004B0.
  const auto record = MakeVersionRecord({1, 0, 0, 0}, {1, 0, 0, 0}, {}, {{"ProductName", "X"}});
  const auto block = TVersionBlock::Parse(EncodeVersionBlock(record));
  ASSERT_TRUE(block);
  EXPECT_TRUE(block->Translations().empty());
  EXPECT_FALSE(block->Query("\\VarFileInfo"));
  EXPECT_EQ(block->QueryText("\\StringFileInfo\\000004B0\\ProductName"), "X");
}

// The layout the Windows resource compiler produces: each node's wLength,
// wValueLength (text in 16-bit units with the terminator, binary in bytes) and
// wType, children on 32-bit boundaries, no padding after a node's last child.
TEST(VersionBlock, WriterLayoutIsTheWindowsOne) {
  TVersionRecord record;
  record.fixed = MakeFixedFileInfo({1, 2, 3, 4}, {1, 2, 3, 4});
  record.translations = {{0x0409, 1200}};
  record.stringTables = {{{0x0409, 1200}, {{"A", "b"}}}};
  const auto bytes = EncodeVersionBlock(record);
  // The root takes 6 bytes of header, 32 of key with terminator and 2 of padding, so the fixed
  // information starts at 40 and its 52 bytes end at 92. The two children add 76 and 68, which
  // gives 236.
  ASSERT_EQ(bytes.size(), 236u);

  struct Node {
    std::size_t offset;
    std::uint16_t length, valueLength, type;
    const char* key;
  } nodes[] = {
      {0, 236, 52, 0, "VS_VERSION_INFO"},
      {92, 76, 0, 1, "StringFileInfo"},
      {128, 40, 0, 1, "040904B0"},
      {152, 16, 2, 1, "A"},
      {168, 68, 0, 1, "VarFileInfo"},
      {200, 36, 4, 0, "Translation"},
  };
  // The header is three 16-bit fields at 0, 2 and 4, and the key follows at 6. A parent's length
  // includes its children: 24 bytes of its own and 16 for "A" make the 40 of the string table.
  for (const auto& n : nodes) {
    EXPECT_EQ(U16(bytes, n.offset), n.length) << n.key;
    EXPECT_EQ(U16(bytes, n.offset + 2), n.valueLength) << n.key;
    EXPECT_EQ(U16(bytes, n.offset + 4), n.type) << n.key;
    const auto key = Utf8ToUtf16Le(n.key);
    EXPECT_TRUE(std::equal(key.begin(), key.end(), bytes.begin() + static_cast<long>(n.offset) + 6)) << n.key;
  }
  EXPECT_EQ(U16(bytes, 40), 0x04BD);  // signature 0xFEEF04BD right after the padded root key
  EXPECT_EQ(U16(bytes, 42), 0xFEEF);
  EXPECT_EQ(U16(bytes, 164), 'b');    // the text value, then its terminator
  EXPECT_EQ(U16(bytes, 166), 0);
  EXPECT_EQ(U16(bytes, 232), 0x0409);  // translation: language, then code page
  EXPECT_EQ(U16(bytes, 234), 0x04B0);
}

TEST(VersionBlock, RejectsBlocksWithoutAValidRoot) {
  // The damage aims at the edges: a root length of 4 is less than the 6-byte header, 51 is one
  // byte short of the fixed information, and 20 ends the node after seven letters of its key,
  // before the terminator.
  const auto good = EncodeVersionBlock(TwoLanguageRecord());
  struct Case {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&)> damage;
  } cases[] = {
      {"empty", [](auto& b) { b.clear(); }},
      {"header only", [](auto& b) { b.resize(6); }},
      {"root longer than the block", [](auto& b) { b.resize(b.size() - 1); }},
      {"root length below the header", [](auto& b) { Put16(b, 0, 4); }},
      {"other root key", [](auto& b) { b[6] = 'W'; }},
      {"no fixed information", [](auto& b) { Put16(b, 2, 0); }},
      {"short fixed information", [](auto& b) { Put16(b, 2, 51); }},
      {"bad signature", [](auto& b) { b[40] ^= 1; }},
      {"key without terminator", [](auto& b) { Put16(b, 0, 20); }},
  };
  for (const auto& c : cases) {
    auto bytes = good;
    c.damage(bytes);
    EXPECT_FALSE(TVersionBlock::Parse(bytes)) << c.what;
  }
}

TEST(VersionBlock, DamagedChildrenAreNotFound) {
  const auto good = EncodeVersionBlock(TwoLanguageRecord());
  // The same offset as in the layout test, since what precedes the first child has a fixed size.
  // The check on 'S' guards against patching the wrong bytes.
  const std::size_t stringFileInfo = 92;
  ASSERT_EQ(U16(good, stringFileInfo + 6), 'S');
  struct Case {
    const char* what;
    // A length of 0 would never move on to the next node, 0xFFFF runs past the root, and 8 covers
    // the header and a single letter of the key.
    std::uint16_t length;
  } cases[] = {{"zero length", 0}, {"beyond the parent", 0xFFFF}, {"inside its own key", 8}};
  for (const auto& c : cases) {
    auto bytes = good;
    Put16(bytes, stringFileInfo, c.length);
    const auto block = TVersionBlock::Parse(bytes);
    ASSERT_TRUE(block) << c.what;
    EXPECT_FALSE(block->QueryText("\\StringFileInfo\\0C0A04E4\\ProductName")) << c.what;
  }
}

TEST(VersionBlock, TextValuesStopAtTheNodeEndOrTheirTerminator) {
  auto bytes = EncodeVersionBlock(TwoLanguageRecord());
  const auto block = TVersionBlock::Parse(bytes);
  ASSERT_TRUE(block);
  // Locate the ProductName node of the first table and overstate its value length.
  const auto value = block->Query("\\StringFileInfo\\0C0A04E4\\ProductName");
  ASSERT_TRUE(value);
  // The view points into the block's own bytes, which are laid out like the local vector, so the
  // difference of the pointers is an offset valid in both.
  const std::size_t valueAt = static_cast<std::size_t>(value->bytes.data() - block->Bytes().data());
  const std::size_t nodeAt = valueAt - 32;  // header, "ProductName\0", two bytes of padding
  // Eleven letters and the terminator, counted in 16-bit units.
  ASSERT_EQ(U16(bytes, nodeAt + 2), 12);
  // Only the value length is overstated and the node length stays right. The text therefore still
  // ends at its terminator, and the next node, Comments, is still found.
  Put16(bytes, nodeAt + 2, 0x7FFF);
  const auto damaged = TVersionBlock::Parse(bytes);
  ASSERT_TRUE(damaged);
  EXPECT_EQ(damaged->QueryText("\\StringFileInfo\\0C0A04E4\\ProductName"), "Holvane ERP");
  EXPECT_EQ(damaged->QueryText("\\StringFileInfo\\0C0A04E4\\Comments"), "Año €uro 😀");
}

TEST(VersionBlock, WriterRefusesNodesBeyondTheFormatLimit) {
  TVersionRecord record;
  record.fixed = MakeFixedFileInfo({1}, {1});
  // 40000 letters take 80000 bytes, while a node's 16-bit length holds at most 65535. The writer
  // has to throw, because a wrapped length would describe a much shorter node.
  record.stringTables = {{kNeutralUnicodeTranslation, {{"Big", std::string(40000, 'x')}}}};
  EXPECT_THROW(EncodeVersionBlock(record), std::length_error);
}
