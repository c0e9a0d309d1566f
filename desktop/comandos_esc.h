// The command table of a customer pole display and its escape notation: in a
// command text a backslash and the next two characters, read as hexadecimal,
// stand for one byte; every other character stands for itself. The notation's
// quirks are kept because existing DEC.ini files rely on them: characters 42 to
// 63 count by their low four bits, and a backslash with no digit after it (also
// a lone final one) gives the byte 0.
//
// Texts here are 8-bit (Windows-1252) byte strings, as the display receives them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class TIniFile;

// At most four characters from the start: a digit's value is its low four bits
// for codes 42 to 63, 10 to 15 for a to f and A to F; reading stops at any other
// character. 0 when no digit was read.
std::int32_t HexToInt(std::string_view characters);
// The escape notation turned into bytes.
std::string ASCIITOHEX(std::string_view text);

// The 19 commands, in the escape notation, with the ESC/POS customer-display
// defaults; replacements come from the section "Commands" of DEC.ini.
class TESCCommands {
 public:
  std::string CursorRight = "\\09";
  std::string CursorLeft = "\\08";
  std::string CursorUp = "\\1F\\0A";
  std::string CursorDown = "\\0A";
  std::string CursorMostRight = "\\1F\\0D";
  std::string CursorMostLeft = "\\0D";
  std::string CursorHome = "\\0B";
  std::string CursorBottom = "\\1FB";
  std::string CursorPosition = "\\1F\\24";
  std::string Clear = "\\0C";
  std::string ClearCursorLine = "\\18";
  std::string Blink = "\\1FE";
  std::string Initialize = "\\1B\\40";
  std::string SelectOverwriteMode = "\\1F\\01";
  std::string SelectVerticalScrollMode = "\\1F\\02";
  std::string SelectHorizontalScrollMode = "\\1F\\03";
  std::string SelfTest = "\\1F\\40";
  std::string DisplayTime = "\\1FT";
  std::string DisplayTimeContinuously = "\\1FU";

  // DEC.ini, owned by whoever created the commands; none by default.
  TIniFile* IniFile = nullptr;

  // Each command takes its key's value in section "Commands", keeping its
  // current value when the key is missing. Nothing without IniFile. A file that
  // cannot be read raises EIniFileException and leaves every command as it is.
  void ReadIniFile();
  // Each command written under its key. Nothing without IniFile.
  void WriteIniFile();
};
