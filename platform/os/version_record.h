// The content of a Windows version resource (VS_VERSIONINFO) as plain values: the
// fixed file information, the language/code-page pairs and the string tables.
// Both the resource reader and the resource writer speak in these types.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The 52-byte VS_FIXEDFILEINFO record, word by word in the order it is stored.
struct TFixedFileInfo {
  static constexpr std::uint32_t kSignature = 0xFEEF04BD;
  static constexpr std::uint32_t kStrucVersion = 0x00010000;
  static constexpr std::size_t kSize = 52;

  // dwFileFlags bits.
  static constexpr std::uint32_t kFlagDebug = 0x01;
  static constexpr std::uint32_t kFlagPreRelease = 0x02;
  static constexpr std::uint32_t kFlagPatched = 0x04;
  static constexpr std::uint32_t kFlagPrivateBuild = 0x08;
  static constexpr std::uint32_t kFlagInfoInferred = 0x10;
  static constexpr std::uint32_t kFlagSpecialBuild = 0x20;
  static constexpr std::uint32_t kFlagMaskAll = 0x3F;
  // dwFileOS and dwFileType values.
  static constexpr std::uint32_t kOsNtWindows32 = 0x00040004;
  static constexpr std::uint32_t kTypeApp = 1;
  static constexpr std::uint32_t kTypeDll = 2;

  std::uint32_t signature = 0;
  std::uint32_t strucVersion = 0;
  std::uint32_t fileVersionMS = 0;
  std::uint32_t fileVersionLS = 0;
  std::uint32_t productVersionMS = 0;
  std::uint32_t productVersionLS = 0;
  std::uint32_t fileFlagsMask = 0;
  std::uint32_t fileFlags = 0;
  std::uint32_t fileOS = 0;
  std::uint32_t fileType = 0;
  std::uint32_t fileSubtype = 0;
  std::uint32_t fileDateMS = 0;
  std::uint32_t fileDateLS = 0;

  // The thirteen words in storage order, and back. FromWords does not check the
  // signature.
  std::array<std::uint32_t, 13> ToWords() const;
  static TFixedFileInfo FromWords(const std::array<std::uint32_t, 13>& words);

  bool operator==(const TFixedFileInfo&) const = default;
};

// A four-part version number (major.minor.release.build) and its two 32-bit words
// in VS_FIXEDFILEINFO: high word = major << 16 | minor, low word = release << 16 | build.
struct TVersionNumber {
  std::uint16_t major = 0, minor = 0, release = 0, build = 0;

  std::uint32_t HighWord() const { return (std::uint32_t{major} << 16) | minor; }
  std::uint32_t LowWord() const { return (std::uint32_t{release} << 16) | build; }

  // "12.3.4.5": one to four decimal parts of 0..65535 separated by dots, missing
  // trailing parts 0. Anything else gives nullopt.
  static std::optional<TVersionNumber> Parse(std::string_view text);
};

// One language and code-page pair, as stored in VarFileInfo\Translation (language
// in the low 16 bits of the raw value, code page in the high 16 bits).
struct TVersionTranslation {
  std::uint16_t language = 0;
  std::uint16_t codePage = 0;

  std::uint32_t Raw() const { return (std::uint32_t{codePage} << 16) | language; }
  static TVersionTranslation FromRaw(std::uint32_t raw) {
    return {static_cast<std::uint16_t>(raw & 0xFFFF), static_cast<std::uint16_t>(raw >> 16)};
  }
  // Language then code page as eight upper-case hexadecimal digits: "0C0A04E4".
  std::string Text() const;
  // The inverse of Text (either case); nullopt unless exactly eight hex digits.
  static std::optional<TVersionTranslation> Parse(std::string_view text);

  bool operator==(const TVersionTranslation&) const = default;
};

// Language-neutral Unicode (0000/04B0): the pair assumed when a resource lists none.
inline constexpr TVersionTranslation kNeutralUnicodeTranslation{0x0000, 1200};

// The StringFileInfo table of one translation; entries keep their order. Names and
// values are UTF-8.
struct TVersionStringTable {
  TVersionTranslation translation;
  std::vector<std::pair<std::string, std::string>> entries;
};

// A whole version resource. `translations` is the VarFileInfo\Translation list;
// when it is empty the resource carries no VarFileInfo block at all.
struct TVersionRecord {
  TFixedFileInfo fixed;
  std::vector<TVersionTranslation> translations;
  std::vector<TVersionStringTable> stringTables;
};

// A record with the signature and structure version set, file and product versions
// from the numbers, all flags in the mask, an application for 32-bit Windows.
TFixedFileInfo MakeFixedFileInfo(const TVersionNumber& fileVersion, const TVersionNumber& productVersion);

// A typical program's record: fixed information as MakeFixedFileInfo gives it,
// the translations, and the same string entries in one table per translation; with
// no translation, a single table 000004B0 and no translation list.
TVersionRecord MakeVersionRecord(const TVersionNumber& fileVersion, const TVersionNumber& productVersion,
                                 std::vector<TVersionTranslation> translations,
                                 const std::vector<std::pair<std::string, std::string>>& strings);
