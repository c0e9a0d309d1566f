/*
 * Fixes the text rules of the string helpers: padding and cutting, case mapping, trimming and
 * comparing, and the two list formats, comma text and line text. Widths count UTF-8 characters,
 * not bytes, and case mapping reaches the Windows-1252 letters while the Ascii comparisons stop at
 * A to Z. For both list formats the writer's output is also fed back to the reader, so a change to
 * one side has to keep the other in step.
 */
#include "platform/rtl/text_helpers.h"

#include <gtest/gtest.h>

TEST(ZeroFill, NormalisesAndPads) {
  // For " 0 12 " the blanks go, leaving "012", then the leading zeros, leaving "12", and zeros
  // fill up to width 7. The width is a minimum: "123456789" stays whole at 7.
  struct Case { const char* text; int width; const char* expected; } cases[] = {
      {" 0 12 ", 7, "0000012"},
      {" 0012 ", 7, "0000012"},
      {"5", 2, "05"},
      {"000", 2, "00"},
      {"0", 7, "0000000"},
      {"", 7, "0000000"},
      {"123456789", 7, "123456789"},
      {"A1", 2, "A1"},
      {"\t12\r\n", 4, "0012"},
      {"0\t5", 3, "005"},  // a control character right after a leading zero goes
      {"1\t2", 4, "01\t2"},  // inside the number only blanks go
      {"12", 0, "12"},
  };
  for (const auto& c : cases) EXPECT_EQ(ZeroFill(c.text, c.width), c.expected) << c.text;
}

TEST(LeftStr, CutsAfterCharactersNotBytes) {
  EXPECT_EQ(LeftStr("BARRA-LARGO", 5), "BARRA");
  // "Año" takes four bytes, so a cut after three bytes would lose the final letter.
  EXPECT_EQ(LeftStr("Año de ñu", 3), "Año");
  EXPECT_EQ(LeftStr("ab", 10), "ab");
  EXPECT_EQ(LeftStr("ab", 0), "");
  EXPECT_EQ(LeftStr("", 3), "");
}

TEST(PadLeft, PadsToWidthInCharacters) {
  // The whole pad is put in front until the width is reached: "5" with "ab" grows from 1 to 3 to 5
  // characters for width 4. An empty pad can never add length, so the text must come back as it is
  // instead of being padded forever.
  struct Case { const char *text, *pad; int width; const char* expected; } cases[] = {
      {"7", "0", 2, "07"},
      {"2024", "0", 2, "2024"},
      {"", "0", 2, "00"},
      {"5", "ab", 4, "abab5"},  // a longer pad may pass the width
      {"5", "", 4, "5"},
      {"ñ", "0", 3, "00ñ"},
      {"1", "·", 3, "··1"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(PadLeft(c.text, c.pad, c.width), c.expected) << c.text << "/" << c.pad;
}

TEST(Capitalize, MapsWindows1252LettersWithoutLocale) {
  // Only the first character of the text is raised; the rest is lowered, later words included, as
  // "šKODA ŽENA" shows.
  struct Case { const char *text, *expected; } cases[] = {
      {"mADRID norte", "Madrid norte"},
      {"", ""},
      {"x", "X"},
      {"ÁNGEL", "Ángel"},
      {"ñANDÚ", "Ñandú"},
      {"çÀÈÌÒÙ", "Çàèìòù"},
      {"üBER", "Über"},
      {"œUVRE", "Œuvre"},
      {"šKODA ŽENA", "Škoda žena"},
      {"ÿVES Ÿ", "Ÿves ÿ"},
      {"ØÅÆÞ", "Øåæþ"},
      {"ß×÷µ", "ß×÷µ"},  // no case pair in Windows-1252
      {"1ABC", "1abc"},
      {"€URO", "€uro"},
      {"ΔΕΛΤΑ", "ΔΕΛΤΑ"},  // outside Windows-1252: kept
      {"A\xC3", "A\xC3"},  // malformed UTF-8 kept byte for byte
  };
  for (const auto& c : cases) EXPECT_EQ(Capitalize(c.text), c.expected) << c.text;
}

TEST(UpperLowerCase, MapWholeTextsWithoutLocale) {
  struct Case { const char* text; const char* upper; const char* lower; } cases[] = {
      {"Empresa Demo", "EMPRESA DEMO", "empresa demo"},
      {"año ñandú ÇÜ", "AÑO ÑANDÚ ÇÜ", "año ñandú çü"},
      {"œuvre €5", "ŒUVRE €5", "œuvre €5"},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(UpperCase(c.text), c.upper) << c.text;
    EXPECT_EQ(LowerCase(c.text), c.lower) << c.text;
  }
}

TEST(CommaText, SplitsAsTheErpsStringListsRead) {
  using V = std::vector<std::string>;
  struct Caso {
    // A view with an explicit length lets the last case carry its NUL and the text after it; a
    // plain C string would end there and leave the rule untested.
    std::string_view texto;
    // A comma at the very end adds an empty item, but a blank after it does not: "01," gives two
    // items and "01, " one. A closing quote ends its item even with no separator, and an unclosed
    // quote runs to the end of the text.
    V items;
  } casos[] = {
      {"", {}},
      {"   ", {}},
      {"01", {"01"}},
      {"01,03", {"01", "03"}},
      {"01, 03", {"01", "03"}},
      {" 01 , 03 ", {"01", "03"}},
      {"01 03", {"01", "03"}},  // a blank separates too
      {"01,,03", {"01", "", "03"}},
      {"01,", {"01", ""}},
      {"01, ", {"01"}},
      {",01", {"", "01"}},
      {"\"A B\",C", {"A B", "C"}},
      {"\"A,B\"", {"A,B"}},
      {"\"di\"\"jo\"", {"di\"jo"}},
      {"\"abierto", {"abierto"}},
      {"\"A\"B", {"A", "B"}},
      {"01\t03\n04", {"01", "03", "04"}},
      {"Ñu,ça", {"Ñu", "ça"}},  // bytes above the space are text
      {std::string_view("01,02\0,03", 9), {"01", "02"}},  // a NUL ends the text
  };
  for (const Caso& c : casos) EXPECT_EQ(SplitCommaText(c.texto), c.items) << c.texto;
}

TEST(CommaText, WritesWhatItReadsBack) {
  using V = std::vector<std::string>;
  struct Caso {
    // A single empty item has to be written as a quoted pair, because empty text reads back as no
    // items at all.
    V items;
    const char* texto;
  } casos[] = {
      {{}, ""},
      {{""}, "\"\""},
      {{"01", "03"}, "01,03"},
      {{"A B", "C"}, "\"A B\",C"},
      {{"di\"jo", "x,y"}, "\"di\"\"jo\",\"x,y\""},
      {{"01", ""}, "01,"},
  };
  for (const Caso& c : casos) {
    EXPECT_EQ(JoinCommaText(c.items), c.texto);
    EXPECT_EQ(SplitCommaText(JoinCommaText(c.items)), c.items) << c.texto;
  }
}

TEST(TrimAndCompare, FollowTheErpsRules) {
  // The literal is split after \x01 because the hex escape would otherwise take in the "ab" that
  // follows.
  EXPECT_EQ(Trim(" \t\x01" "ab c\r\n"), "ab c");
  EXPECT_EQ(TrimLeft("  a "), "a ");
  EXPECT_EQ(TrimRight("  a "), "  a");
  EXPECT_EQ(Trim(" \x7F "), "\x7F");  // DEL is not a blank
  EXPECT_TRUE(SameTextAscii("Vendedor_", "VENDEDOR_"));
  EXPECT_FALSE(SameTextAscii("ñ", "Ñ"));  // ASCII letters only
  EXPECT_FALSE(SameTextAscii("ab", "abc"));
  EXPECT_TRUE(StartsWithTextAscii("Dssession=1", "DSSESSION"));
  EXPECT_FALSE(StartsWithTextAscii("ds", "dssession"));
}

TEST(LinesText, SplitsAtEveryBreakAndWritesCrLf) {
  using V = std::vector<std::string>;
  // A break ends a line rather than separating two, so "a\r\n" is one line and "\n" is one empty
  // line. The pair \r\n counts as one break.
  EXPECT_EQ(SplitLinesText(""), V{});
  EXPECT_EQ(SplitLinesText("a"), V{"a"});
  EXPECT_EQ(SplitLinesText("a\r\nb\nc\rd"), (V{"a", "b", "c", "d"}));
  EXPECT_EQ(SplitLinesText("a\r\n"), V{"a"});
  EXPECT_EQ(SplitLinesText("a\r\n\r\nb"), (V{"a", "", "b"}));
  EXPECT_EQ(SplitLinesText("\n"), V{""});
  EXPECT_EQ(JoinLinesText({"a", "", "b"}), "a\r\n\r\nb\r\n");
  EXPECT_EQ(JoinLinesText({}), "");
  const V tres = {"uno", "x') OR 1=1 --", "tres"};
  EXPECT_EQ(SplitLinesText(JoinLinesText(tres)), tres);
}
