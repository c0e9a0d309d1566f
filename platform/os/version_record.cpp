/*
 * Converts version values between their forms: numbers and translations from and to text, the
 * fixed information to and from its stored words, and plain program data into a whole record.
 * MakeVersionRecord builds on MakeFixedFileInfo. Text that does not parse comes back as nullopt.
 */
#include "platform/os/version_record.h"

#include <charconv>

std::array<std::uint32_t, 13> TFixedFileInfo::ToWords() const {
  return {signature,   strucVersion,  fileVersionMS, fileVersionLS, productVersionMS,
          productVersionLS, fileFlagsMask, fileFlags, fileOS, fileType,
          fileSubtype, fileDateMS,    fileDateLS};
}

TFixedFileInfo TFixedFileInfo::FromWords(const std::array<std::uint32_t, 13>& w) {
  return {w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7], w[8], w[9], w[10], w[11], w[12]};
}

std::optional<TVersionNumber> TVersionNumber::Parse(std::string_view text) {
  std::uint16_t parts[4] = {0, 0, 0, 0};
  const char* p = text.data();
  const char* const end = text.data() + text.size();
  for (int i = 0; i < 4; ++i) {
    const auto [next, ec] = std::from_chars(p, end, parts[i]);
    // from_chars takes no sign or blank here and reports a part above 65535, so "", "1.", "-1" and
    // "70000" all end on this line.
    if (ec != std::errc{} || next == p) return std::nullopt;
    p = next;
    if (p == end) return TVersionNumber{parts[0], parts[1], parts[2], parts[3]};
    // "1.2.3.4.5" stops here: text is left after the fourth part.
    if (*p != '.' || i == 3) return std::nullopt;
    ++p;
  }
  return std::nullopt;
}

std::string TVersionTranslation::Text() const {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text(8, '0');
  // The language goes on top, the reverse of Raw: 0C0A and 04E4 give 0x0C0A04E4, written from the
  // last digit back.
  const std::uint32_t value = (std::uint32_t{language} << 16) | codePage;
  for (int i = 0; i < 8; ++i) text[7 - i] = kHex[(value >> (4 * i)) & 0xF];
  return text;
}

std::optional<TVersionTranslation> TVersionTranslation::Parse(std::string_view text) {
  if (text.size() != 8) return std::nullopt;
  std::uint32_t value = 0;
  const auto [next, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  // Eight hex digits cannot overflow 32 bits, so what matters is that all of them were read:
  // "0x0004B0" stops at the x.
  if (ec != std::errc{} || next != text.data() + text.size()) return std::nullopt;
  return TVersionTranslation{static_cast<std::uint16_t>(value >> 16), static_cast<std::uint16_t>(value & 0xFFFF)};
}

TFixedFileInfo MakeFixedFileInfo(const TVersionNumber& fileVersion, const TVersionNumber& productVersion) {
  TFixedFileInfo info;
  info.signature = TFixedFileInfo::kSignature;
  info.strucVersion = TFixedFileInfo::kStrucVersion;
  info.fileVersionMS = fileVersion.HighWord();
  info.fileVersionLS = fileVersion.LowWord();
  info.productVersionMS = productVersion.HighWord();
  info.productVersionLS = productVersion.LowWord();
  // The mask marks each flag bit as meaningful while fileFlags stays 0, so the record says that
  // none is set.
  info.fileFlagsMask = TFixedFileInfo::kFlagMaskAll;
  info.fileOS = TFixedFileInfo::kOsNtWindows32;
  info.fileType = TFixedFileInfo::kTypeApp;
  return info;
}

TVersionRecord MakeVersionRecord(const TVersionNumber& fileVersion, const TVersionNumber& productVersion,
                                 std::vector<TVersionTranslation> translations,
                                 const std::vector<std::pair<std::string, std::string>>& strings) {
  TVersionRecord record;
  record.fixed = MakeFixedFileInfo(fileVersion, productVersion);
  record.translations = std::move(translations);
  if (record.translations.empty()) {
    record.stringTables.push_back({kNeutralUnicodeTranslation, strings});
  } else {
    // The parameter was moved from above, so the loop reads the record's own list.
    for (const auto& translation : record.translations) record.stringTables.push_back({translation, strings});
  }
  return record;
}
