/*
 * Keeps application settings in an ini file by passing each read, write and erase to the TIniFile
 * member. What is added here is the subtree erase and the conversion of booleans. Both compare
 * text through FoldedName, so case makes no difference to them, and the boolean words given at
 * construction decide which texts count as true or false.
 */
#include "platform/rtl/ini_storage.h"

#include "platform/rtl/number_text.h"
#include "platform/rtl/win1252.h"

namespace {

// Upper case in Windows-1252, folding the same letters TIniFile folds when it
// matches names (ASCII, the accented Latin letters, Š Œ Ž / Ÿ).
std::string FoldedName(std::string_view utf8) {
  std::string text = Utf8ToWin1252(utf8);
  for (char& c : text) {
    const auto b = static_cast<unsigned char>(c);
    // Lower-case accented letters sit 0x20 above their capitals, so é (0xE9) becomes É (0xC9).
    // 0xF7 is the division sign, not a letter, and must stay as it is.
    if ((b >= 'a' && b <= 'z') || (b >= 0xE0 && b <= 0xFE && b != 0xF7)) {
      c = static_cast<char>(b - 0x20);
    } else if (b == 0x9A || b == 0x9C || b == 0x9E) {
      c = static_cast<char>(b - 0x10);
    } else if (b == 0xFF) {
      c = static_cast<char>(0x9F);
    }
  }
  return text;
}

}  // namespace

TAppIniStorage::TAppIniStorage(std::string fileName, TPalabrasBool palabras)
    : ini_(std::move(fileName)), palabras_(std::move(palabras)) {}

std::optional<std::string> TAppIniStorage::DoReadValue(const TStoragePath& path) {
  // A key that exists with an empty value must come back as an empty string, not as nullopt, and
  // ReadString's default alone could not tell the two apart.
  if (!ini_.ValueExists(path.section, path.key)) return std::nullopt;
  return ini_.ReadString(path.section, path.key, "");
}

void TAppIniStorage::DoWriteValue(const TStoragePath& path, std::string_view text) {
  ini_.WriteString(path.section, path.key, text);
}

void TAppIniStorage::DoDeleteValue(const TStoragePath& path) {
  ini_.DeleteKey(path.section, path.key);
}

void TAppIniStorage::DoEraseSections(std::string_view section, bool subTree) {
  ini_.EraseSection(section);
  if (!subTree) return;
  // The closing backslash limits the match to real children: erasing "Forms" takes "Forms\Main"
  // but leaves "FormsOld".
  const std::string prefix = FoldedName(section) + '\\';
  for (const std::string& name : ini_.ReadSections()) {
    if (FoldedName(name).starts_with(prefix)) ini_.EraseSection(name);
  }
}

std::vector<std::string> TAppIniStorage::DoReadSection(std::string_view section) {
  return ini_.ReadSectionValues(section);
}

std::string TAppIniStorage::BoolToText(bool value) const {
  const auto& words = value ? palabras_.Verdadero : palabras_.Falso;
  if (!words.empty()) return words.front();
  return value ? "1" : "0";
}

std::optional<bool> TAppIniStorage::TextToBool(std::string_view text) const {
  // The true words alone select word mode. In that mode "1" is unknown unless it is listed, and
  // unknown text gives nullopt, not false.
  if (!palabras_.Verdadero.empty()) {
    const std::string folded = FoldedName(text);
    for (const auto& w : palabras_.Verdadero)
      if (FoldedName(w) == folded) return true;
    for (const auto& w : palabras_.Falso)
      if (FoldedName(w) == folded) return false;
    return std::nullopt;
  }
  std::int32_t number = 0;
  if (!TryStrToInt(text, number)) return std::nullopt;
  return number != 0;
}
