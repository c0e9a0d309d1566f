/*
 * Loads the version block of a program file and answers questions about its numbers, flags and
 * strings. The two setters drive loading: a read clears the old results, picks a source for the
 * file, then fills the fixed information, the translation list and the selected index. Number and
 * flag getters look only at the fixed information, while string getters build a path from the
 * selected translation and query the block. Since clearing keeps the block, hasVersionInfo_
 * decides whether it may be used. The change event runs last, when the new state is complete.
 */
#include "platform/os/app_version_info.h"

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "platform/os/elf_version_section.h"
#include "platform/os/pe_version_resource.h"
#include "platform/os/program_version_record.h"
#include "platform/os/version_block_writer.h"
#include "platform/rtl/text_helpers.h"

namespace {

constexpr const char* kRunningExecutable = "/proc/self/exe";

bool IsRunningProgram(const std::string& fileName) {
  if (fileName.empty()) return true;
  std::error_code ec;
  // Compares file identity, not spelling, so a relative path or a link to the executable matches
  // too. A missing file sets `ec` and counts as another program.
  return std::filesystem::equivalent(fileName, kRunningExecutable, ec) && !ec;
}

std::uint32_t High16(std::uint32_t word) { return word >> 16; }
std::uint32_t Low16(std::uint32_t word) { return word & 0xFFFF; }

}  // namespace

void TAppVersionInfo::SetFileName(std::string_view name) {
  fileName_ = std::string(Trim(name));
  // There is no shortcut for an unchanged name, so setting the same name again reloads the file.
  if (enabled_) ReadVersionInfoFromFile();
  DoChanged();
}

void TAppVersionInfo::SetEnabled(bool value) {
  if (value == enabled_) return;
  enabled_ = value;
  if (enabled_)
    ReadVersionInfoFromFile();
  else
    ClearVersionInfoData();
  DoChanged();
}

// Zeroed fixed information makes the version getters return 0 and the flag getters false. Index -1
// makes BuildStringFileInfo throw, so callers test hasVersionInfo_ first.
void TAppVersionInfo::ClearVersionInfoData() {
  hasVersionInfo_ = false;
  languageCharsetIndex_ = -1;
  translations_.clear();
  fixed_ = TFixedFileInfo{};
}

void TAppVersionInfo::FreeVersionInfoMemory() { versionData_.reset(); }

void TAppVersionInfo::ReadVersionInfoFromFile() {
  // Comes before the attempt, so a failed read leaves the object without data instead of showing
  // the previous file's.
  ClearVersionInfoData();
  std::optional<TVersionBlock> block;
  if (IsRunningProgram(fileName_)) {
    // The program's own section; a program built without one (a test) has the
    // compiled-in record.
    if (auto own = ReadElfVersionSection(kRunningExecutable)) block = TVersionBlock::Parse(std::move(*own));
    // Also reached when the section exists but does not parse.
    if (!block) block = TVersionBlock::Parse(EncodeVersionBlock(ProgramVersionRecord()));
  } else if (auto bytes = ReadPeVersionResource(fileName_)) {
    block = TVersionBlock::Parse(std::move(*bytes));
  } else if (auto section = ReadElfVersionSection(fileName_)) {
    block = TVersionBlock::Parse(std::move(*section));
  }
  if (!block) return;

  // The old block is released only once a new one has parsed.
  FreeVersionInfoMemory();
  versionData_ = std::move(block);
  fixed_ = versionData_->FixedInfo();
  for (const auto& t : versionData_->Translations()) translations_.push_back({t.Text(), t.Raw()});
  // Guarantees at least one entry, so index 0 set below is valid.
  if (translations_.empty())
    translations_.push_back({kNeutralUnicodeTranslation.Text(), kNeutralUnicodeTranslation.Raw()});
  languageCharsetIndex_ = 0;
  // Set last, because it allows queries to dereference versionData_.
  hasVersionInfo_ = true;
}

void TAppVersionInfo::DoChanged() {
  // Calling an empty std::function would throw, hence the test.
  if (OnChange) OnChange(*this);
}

// With fileVersionMS 0x00010002 and fileVersionLS 0x00030004 these four give 1, 2, 3 and 4.
std::uint32_t TAppVersionInfo::GetFileVersionMajor() const { return High16(fixed_.fileVersionMS); }
std::uint32_t TAppVersionInfo::GetFileVersionMinor() const { return Low16(fixed_.fileVersionMS); }
std::uint32_t TAppVersionInfo::GetFileVersionRelease() const { return High16(fixed_.fileVersionLS); }
std::uint32_t TAppVersionInfo::GetFileVersionBuild() const { return Low16(fixed_.fileVersionLS); }
std::uint32_t TAppVersionInfo::GetProductVersionMajor() const { return High16(fixed_.productVersionMS); }
std::uint32_t TAppVersionInfo::GetProductVersionMinor() const { return Low16(fixed_.productVersionMS); }
std::uint32_t TAppVersionInfo::GetProductVersionRelease() const { return High16(fixed_.productVersionLS); }
std::uint32_t TAppVersionInfo::GetProductVersionBuild() const { return Low16(fixed_.productVersionLS); }

std::uint64_t TAppVersionInfo::GetRawFileVersion() const {
  return fixed_.fileVersionMS | (std::uint64_t{fixed_.fileVersionLS} << 32);
}

std::uint64_t TAppVersionInfo::GetRawProductVersion() const {
  return fixed_.productVersionMS | (std::uint64_t{fixed_.productVersionLS} << 32);
}

std::uint64_t TAppVersionInfo::GetRawFileDate() const {
  // Unlike the raw versions, the high word goes on top, giving a true 64-bit tick count. It is
  // widened first because shifting a 32-bit value by 32 is undefined.
  return (std::uint64_t{fixed_.fileDateMS} << 32) | fixed_.fileDateLS;
}

// Splits the ticks into whole days and milliseconds of the day, dropping anything finer. For
// 900,615,000,000 ticks that is 1 day and 3,661,500 ms: 2 January 1601, 01:01:01.500.
TDateTime TAppVersionInfo::GetFileDate() const {
  using namespace std::chrono;
  constexpr std::uint64_t kTicksPerDay = 864'000'000'000;  // 100 ns units
  constexpr std::uint64_t kTicksPerMs = 10'000;
  const std::uint64_t fileTime = GetRawFileDate();
  // With the top bit clear the day count stays below 10.7 million, so the cast to int cannot
  // overflow.
  if (fileTime >> 63) throw std::system_error(EINVAL, std::generic_category(), "invalid file time");

  const year_month_day date{sys_days{January / 1 / 1601} + days{static_cast<int>(fileTime / kTicksPerDay)}};
  std::uint64_t ms = fileTime % kTicksPerDay / kTicksPerMs;
  TDateTimeParts parts;
  parts.year = static_cast<int>(date.year());
  parts.month = static_cast<int>(static_cast<unsigned>(date.month()));
  parts.day = static_cast<int>(static_cast<unsigned>(date.day()));
  parts.msec = static_cast<int>(ms % 1000);
  ms /= 1000;
  parts.second = static_cast<int>(ms % 60);
  ms /= 60;
  parts.minute = static_cast<int>(ms % 60);
  parts.hour = static_cast<int>(ms / 60);
  return EncodeDateTime(parts);
}

bool TAppVersionInfo::GetIsDebugBuild() const { return fixed_.fileFlags & TFixedFileInfo::kFlagDebug; }
bool TAppVersionInfo::GetIsPreRelease() const { return fixed_.fileFlags & TFixedFileInfo::kFlagPreRelease; }
bool TAppVersionInfo::GetIsPatched() const { return fixed_.fileFlags & TFixedFileInfo::kFlagPatched; }
bool TAppVersionInfo::GetIsPrivateBuild() const { return fixed_.fileFlags & TFixedFileInfo::kFlagPrivateBuild; }
bool TAppVersionInfo::GetIsSpecialBuild() const { return fixed_.fileFlags & TFixedFileInfo::kFlagSpecialBuild; }
// The file type is one value, not a set of bits, so it is compared whole.
bool TAppVersionInfo::GetIsDll() const { return fixed_.fileType == TFixedFileInfo::kTypeDll; }

std::string TAppVersionInfo::GetCompanyName() const { return QueryStringValue("CompanyName"); }
std::string TAppVersionInfo::GetFileDescription() const { return QueryStringValue("FileDescription"); }
// Text from its own string entry, looked up apart from the fixed numbers, so the two may differ.
std::string TAppVersionInfo::GetFileVersion() const { return QueryStringValue("FileVersion"); }
std::string TAppVersionInfo::GetInternalName() const { return QueryStringValue("InternalName"); }
std::string TAppVersionInfo::GetLegalCopyright() const { return QueryStringValue("LegalCopyright"); }
std::string TAppVersionInfo::GetLegalTrademarks() const { return QueryStringValue("LegalTrademarks"); }
std::string TAppVersionInfo::GetOriginalFileName() const { return QueryStringValue("OriginalFileName"); }
std::string TAppVersionInfo::GetProductName() const { return QueryStringValue("ProductName"); }
std::string TAppVersionInfo::GetProductVersion() const { return QueryStringValue("ProductVersion"); }
std::string TAppVersionInfo::GetComments() const { return QueryStringValue("Comments"); }

std::string TAppVersionInfo::QueryStringValue(std::string_view name) const {
  // Must come before the path is built: without data the index is -1 and BuildStringFileInfo would
  // throw instead of giving empty text.
  if (!enabled_ || !hasVersionInfo_) return {};
  return versionData_->QueryText(BuildStringFileInfo(name)).value_or(std::string{});
}

std::optional<TVersionValue> TAppVersionInfo::QueryValue(std::string_view subBlock) const {
  // Disabling clears this flag, so enabled_ needs no test of its own.
  if (!hasVersionInfo_) return std::nullopt;
  return versionData_->Query(subBlock);
}

std::string TAppVersionInfo::BuildStringFileInfo(std::string_view name) const {
  // The sign is tested before the cast, which would turn -1 into a huge index.
  if (languageCharsetIndex_ < 0 || static_cast<std::size_t>(languageCharsetIndex_) >= translations_.size())
    throw std::out_of_range("List index out of bounds (" + std::to_string(languageCharsetIndex_) + ")");
  // For translation "0C0A04E4" and name "Comments" the path is \StringFileInfo\0C0A04E4\Comments.
  return "\\StringFileInfo\\" + translations_[static_cast<std::size_t>(languageCharsetIndex_)].text + "\\" +
         std::string(name);
}

std::string TAppVersionInfo::GetAboutBoxString() const {
  struct TPiece {
    const char* prefix;
    std::string value;
  };
  // Each separator belongs to the piece after it, so an empty piece takes its separator along:
  // product "A" and comments "B" alone give "A\nB".
  const TPiece pieces[] = {
      {"", GetProductName()},         {"\nVersion: ", GetFileVersion()}, {"\n\n", GetLegalCopyright()},
      {", ", GetLegalTrademarks()},   {"\n\n", GetCompanyName()},        {"\n\n", GetFileDescription()},
      {"\n", GetComments()},
  };
  std::string text;
  for (const auto& piece : pieces)
    if (!piece.value.empty()) text += piece.prefix + piece.value;
  return text;
}

std::string TAppVersionInfo::GetCurrentModuleFileName() {
  std::error_code ec;
  // The error_code overload reports failure without throwing. Linux appends " (deleted)" to the
  // link target once the running file has been removed.
  const auto path = std::filesystem::read_symlink(kRunningExecutable, ec);
  return ec ? std::string{} : path.string();
}
