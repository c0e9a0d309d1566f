/*
 * Checks the version values, language and code page pairs, and string tables of a version record.
 * Versions and translations go through tables of cases that pair a text with its value, or with
 * nothing where the text must be refused. Records are then built from such values, to see which
 * string tables come out. The tests share no state and run in any order.
 */
#include "platform/os/version_record.h"

#include <gtest/gtest.h>

TEST(VersionNumber, ParsesDottedVersions) {
  struct Case {
    const char* text;
    std::optional<TVersionNumber> expected;
  } cases[] = {
      {"12.3.4.5", TVersionNumber{12, 3, 4, 5}},
      {"7.1", TVersionNumber{7, 1, 0, 0}},
      {"65535.0.0.65535", TVersionNumber{65535, 0, 0, 65535}},
      {"0", TVersionNumber{0, 0, 0, 0}},
      {"", std::nullopt},
      {"1.2.3.4.5", std::nullopt},
      {"1..2", std::nullopt},
      {"1.2.", std::nullopt},
      {"65536.0", std::nullopt},
      {"-1.0", std::nullopt},
      {"1.2.3a", std::nullopt},
      {" 1.2", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto parsed = TVersionNumber::Parse(c.text);
    // Fatal on a mismatch, since the lines below dereference both optionals; past it, both hold a
    // value or neither does.
    ASSERT_EQ(parsed.has_value(), c.expected.has_value()) << c.text;
    if (!parsed) continue;
    EXPECT_EQ(parsed->HighWord(), c.expected->HighWord()) << c.text;
    EXPECT_EQ(parsed->LowWord(), c.expected->LowWord()) << c.text;
  }
}

TEST(VersionNumber, PacksMajorMinorHighAndReleaseBuildLow) {
  const TVersionNumber v{7, 1, 0, 12};
  // Major fills the upper 16 bits: 7 << 16 | 1 is 0x00070001.
  EXPECT_EQ(v.HighWord(), 0x00070001u);
  EXPECT_EQ(v.LowWord(), 0x0000000Cu);
}

TEST(VersionTranslation, TextIsLanguageThenCodePageInUpperCaseHex) {
  struct Case {
    TVersionTranslation translation;
    const char* text;
    // The halves swap against the text: the language sits in the low 16 bits, so 0x0C0A with 1252
    // (0x04E4) gives 0x04E40C0A.
    std::uint32_t raw;
  } cases[] = {
      {{0x0C0A, 1252}, "0C0A04E4", 0x04E40C0A},
      {{0x0000, 1200}, "000004B0", 0x04B00000},
      {{0x0409, 0x04B0}, "040904B0", 0x04B00409},
      {{0xFFFF, 0xABCD}, "FFFFABCD", 0xABCDFFFF},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.translation.Text(), c.text);
    EXPECT_EQ(c.translation.Raw(), c.raw);
    EXPECT_EQ(TVersionTranslation::FromRaw(c.raw), c.translation);
    EXPECT_EQ(TVersionTranslation::Parse(c.text), c.translation);
  }
  EXPECT_EQ(TVersionTranslation::Parse("0c0a04e4"), (TVersionTranslation{0x0C0A, 1252}));
  // The last three have the right length, so only a check of each character refuses them, sign and
  // 0x prefix included.
  for (const char* bad : {"", "0C0A04E", "0C0A04E40", "0C0A04EG", "+C0A04E4", "0x0A04E4"})
    EXPECT_FALSE(TVersionTranslation::Parse(bad).has_value()) << bad;
}

TEST(VersionRecord, StringsGoUnderEachTranslationOrTheNeutralTable) {
  const std::vector<std::pair<std::string, std::string>> strings = {{"ProductName", "Holvane ERP"}};
  const auto none = MakeVersionRecord({1}, {1}, {}, strings);
  EXPECT_TRUE(none.translations.empty());
  ASSERT_EQ(none.stringTables.size(), 1u);
  EXPECT_EQ(none.stringTables[0].translation, kNeutralUnicodeTranslation);

  const auto two = MakeVersionRecord({1}, {1}, {{0x0C0A, 1252}, {0x0409, 1252}}, strings);
  // Fatal, because the next lines index the second table.
  ASSERT_EQ(two.stringTables.size(), 2u);
  EXPECT_EQ(two.stringTables[1].translation, (TVersionTranslation{0x0409, 1252}));
  EXPECT_EQ(two.stringTables[1].entries, strings);
}
