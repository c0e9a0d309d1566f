#include "desktop/comandos_esc.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/rtl/ini_file.h"
#include "tests/platform/os/temp_dir.h"

namespace {

using namespace std::string_literals;

TEST(EscapeNotation, AsTheDisplaysReadIt) {
  struct Case {
    const char* text;
    std::string bytes;
  };
  const Case cases[] = {
      {"\\1FB", "\x1F" "B"},           // exactly two characters: the B stays a letter
      {"A\\41", "AA"},
      {"x\\4", "x\x04"},               // one digit at the end
      {"x\\", "x\0"s},                 // a lone final backslash is the byte 0
      {"\\G1z", "\0z"s},               // no digit: 0, and the three characters go
      {"\\:?", "\xAF"},                // characters 42 to 63 count by their low four bits
      {"\\ff\\FF", "\xFF\xFF"},
      {"\\\\41", "\0" "1"s},           // "\\4" reads "\" (no digit) then "1" stays
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ASCIITOHEX(c.text), c.bytes) << c.text;
  EXPECT_EQ(HexToInt("1F"), 0x1F);
  EXPECT_EQ(HexToInt("FFFFF"), 0xFFFF);  // four characters at most
  EXPECT_EQ(HexToInt("g"), 0);
}

TEST(EscapeNotation, HostileTextNeverBreaksIt) {
  const std::string many(60 * 1024, '\\');
  EXPECT_EQ(ASCIITOHEX(many), std::string(20 * 1024, '\0'));
  std::string mixed;
  for (int i = 0; i < 60 * 1024; ++i) mixed += static_cast<char>(i % 256);
  EXPECT_LE(ASCIITOHEX(mixed).size(), mixed.size());
}

TEST(TESCCommands, ReadsReplacementsFromItsIniFile) {
  TTempDir dir;
  TESCCommands commands;
  commands.ReadIniFile();  // no file object: nothing happens
  EXPECT_EQ(commands.Clear, "\\0C");

  TIniFile ini(dir.Path("DEC.ini"));
  ini.WriteString("Commands", "Clear", "\\1F\\0C");
  ini.WriteString("Commands", "Blink", "é\\45");
  commands.IniFile = &ini;
  commands.ReadIniFile();
  EXPECT_EQ(commands.Clear, "\\1F\\0C");
  EXPECT_EQ(commands.Blink, "\xE9\\45");  // the file's own Windows-1252 byte
  EXPECT_EQ(commands.CursorBottom, "\\1FB");

  // Written and read back through the same keys.
  commands.SelfTest = "\\1F\\41";
  commands.WriteIniFile();
  TESCCommands again;
  again.IniFile = &ini;
  again.ReadIniFile();
  EXPECT_EQ(again.SelfTest, "\\1F\\41");
  EXPECT_EQ(again.Blink, commands.Blink);

  // A DEC.ini that cannot be read changes nothing.
  std::filesystem::create_directory(dir.Path("folder.ini"));
  TIniFile broken(dir.Path("folder.ini"));
  TESCCommands kept;
  kept.IniFile = &broken;
  EXPECT_THROW(kept.ReadIniFile(), EIniFileException);
  EXPECT_EQ(kept.Clear, "\\0C");
}

}  // namespace
