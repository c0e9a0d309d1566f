/*
 * Decodes the escape notation into raw bytes and moves the command table to and from its ini file.
 * ASCIITOHEX walks the text once and hands up to two characters after a backslash to HexToInt.
 * Reading and writing loop over one table pairing key names with members, so both directions cover
 * the same commands.
 */
#include "desktop/comandos_esc.h"

#include <utility>

#include "platform/rtl/ini_file.h"
#include "platform/rtl/win1252.h"

std::int32_t HexToInt(std::string_view characters) {
  std::int32_t value = 0;
  for (std::size_t i = 0; i < characters.size() && i < 4; ++i) {
    const auto c = static_cast<unsigned char>(characters[i]);
    int digit;
    // The mask gives '7' (55) the value 7, but also '*' (42) the value 10 and '?' (63) the value
    // 15.
    if (c >= 42 && c <= 63) digit = c & 0x0F;
    else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else break;
    value = value * 16 + digit;
  }
  return value;
}

std::string ASCIITOHEX(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == '\\') {
      // For a final backslash i + 1 equals the size, which substr accepts, returning an empty
      // view.
      bytes += static_cast<char>(HexToInt(text.substr(i + 1, 2)));
      // Three characters are consumed even when fewer counted as digits: \1G yields the byte 1 and
      // drops the G, while \1FB yields 1F and then the letter B.
      i += 3;
    } else {
      bytes += text[i++];
    }
  }
  return bytes;
}

namespace {

constexpr std::string_view kSection = "Commands";

constexpr std::pair<std::string_view, std::string TESCCommands::*> kKeys[] = {
    {"CursorRight", &TESCCommands::CursorRight},
    {"CursorLeft", &TESCCommands::CursorLeft},
    {"CursorUp", &TESCCommands::CursorUp},
    {"CursorDown", &TESCCommands::CursorDown},
    {"CursorMostRight", &TESCCommands::CursorMostRight},
    {"CursorMostLeft", &TESCCommands::CursorMostLeft},
    {"CursorHome", &TESCCommands::CursorHome},
    {"CursorBottom", &TESCCommands::CursorBottom},
    {"CursorPosition", &TESCCommands::CursorPosition},
    {"Clear", &TESCCommands::Clear},
    {"ClearCursorLine", &TESCCommands::ClearCursorLine},
    {"Blink", &TESCCommands::Blink},
    {"Initialize", &TESCCommands::Initialize},
    {"SelectOverwriteMode", &TESCCommands::SelectOverwriteMode},
    {"SelectVerticalScrollMode", &TESCCommands::SelectVerticalScrollMode},
    {"SelectHorizontalScrollMode", &TESCCommands::SelectHorizontalScrollMode},
    {"SelfTest", &TESCCommands::SelfTest},
    {"DisplayTime", &TESCCommands::DisplayTime},
    {"DisplayTimeContinuously", &TESCCommands::DisplayTimeContinuously},
};

}  // namespace

// The ini file speaks UTF-8; the commands are the file's own bytes.
void TESCCommands::ReadIniFile() {
  if (IniFile == nullptr) return;
  // Values gather in a copy, so an exception halfway through the keys leaves this object
  // untouched; the copy carries IniFile too, so the final assignment keeps it.
  TESCCommands read = *this;
  for (const auto& [key, member] : kKeys)
    read.*member = Utf8ToWin1252(IniFile->ReadString(kSection, key, Win1252ToUtf8(this->*member)));
  *this = std::move(read);
}

void TESCCommands::WriteIniFile() {
  if (IniFile == nullptr) return;
  for (const auto& [key, member] : kKeys) IniFile->WriteString(kSection, key, Win1252ToUtf8(this->*member));
}
