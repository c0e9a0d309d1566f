// TAppVersionInfo: the version resource of an executable (fixed numbers, flags and
// string entries) read on demand. An empty FileName, or one naming the running
// executable, means the running program, whose record is compiled in
// (its ".tavenor_version" section, else ProgramVersionRecord); any other file is
// read as a Windows PE image, or else as one of our ELF programs by that section.
//
// Written during start-up only; afterwards every const member may be called from
// several threads at once.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/version_block.h"
#include "platform/os/version_record.h"
#include "platform/rtl/datetime.h"

class TAppVersionInfo {
 public:
  using TNotifyEvent = std::function<void(TAppVersionInfo& sender)>;

  // One language/code-page pair of the resource: "0C0A04E4" and its raw value.
  struct TTranslationEntry {
    std::string text;
    std::uint32_t value = 0;
  };

  TAppVersionInfo() = default;
  virtual ~TAppVersionInfo() = default;
  TAppVersionInfo(const TAppVersionInfo&) = delete;
  TAppVersionInfo& operator=(const TAppVersionInfo&) = delete;

  // Called after every SetFileName and every SetEnabled that changes the value.
  TNotifyEvent OnChange;

  const std::string& FileName() const { return fileName_; }
  // Stores `name` without blanks and control characters at both ends; reads the
  // file when Enabled; then DoChanged, in every case.
  virtual void SetFileName(std::string_view name);

  bool Enabled() const { return enabled_; }
  // Nothing when `value` equals Enabled. Otherwise stores it, reads the file (true)
  // or clears the data (false), then DoChanged.
  virtual void SetEnabled(bool value);

  // A resource was read. A missing file, a file that is not a PE image and a PE
  // image without a valid version resource all leave it false.
  bool HasVersionInfo() const { return hasVersionInfo_; }

  // Index into Translations() of the pair whose strings are read; -1 without data.
  // Any value is accepted; string queries with an index outside the list raise.
  int LanguageCharsetIndex() const { return languageCharsetIndex_; }
  void SetLanguageCharsetIndex(int index) { languageCharsetIndex_ = index; }

  // The pairs of VarFileInfo\Translation; a resource without any lists 000004B0.
  const std::vector<TTranslationEntry>& Translations() const { return translations_; }

  const TFixedFileInfo& FixedFileInfo() const { return fixed_; }

  // Version numbers from the fixed information: major and minor are the high and
  // low halves of the high-order word, release and build those of the low-order one.
  std::uint32_t GetFileVersionMajor() const;
  std::uint32_t GetFileVersionMinor() const;
  std::uint32_t GetFileVersionRelease() const;
  std::uint32_t GetFileVersionBuild() const;
  std::uint32_t GetProductVersionMajor() const;
  std::uint32_t GetProductVersionMinor() const;
  std::uint32_t GetProductVersionRelease() const;
  std::uint32_t GetProductVersionBuild() const;
  // Both words in storage order: low half = the high-order word (major, minor),
  // high half = the low-order word (release, build).
  std::uint64_t GetRawFileVersion() const;
  std::uint64_t GetRawProductVersion() const;

  // The date words as a Windows FILETIME (100 ns units since 1/1/1601 UTC) and as a
  // TDateTime (0 gives 1/1/1601 00:00). GetFileDate raises std::system_error for a
  // FILETIME Windows cannot convert (top bit set) and EConvertError beyond year 9999.
  std::uint64_t GetRawFileDate() const;
  TDateTime GetFileDate() const;

  bool GetIsDebugBuild() const;
  bool GetIsPreRelease() const;
  bool GetIsPatched() const;
  bool GetIsPrivateBuild() const;
  bool GetIsSpecialBuild() const;
  bool GetIsDll() const;

  std::string GetCompanyName() const;
  std::string GetFileDescription() const;
  std::string GetFileVersion() const;
  std::string GetInternalName() const;
  std::string GetLegalCopyright() const;
  std::string GetLegalTrademarks() const;
  std::string GetOriginalFileName() const;
  std::string GetProductName() const;
  std::string GetProductVersion() const;
  std::string GetComments() const;

  // The string entry `name` ("DBMinVersion", ...) of the selected translation;
  // empty when disabled, without data or without that entry. Raises
  // std::out_of_range when LanguageCharsetIndex is outside Translations().
  std::string QueryStringValue(std::string_view name) const;

  // The version-resource query on the data read (see TVersionBlock::Query);
  // nullopt without data.
  std::optional<TVersionValue> QueryValue(std::string_view subBlock) const;

  // "\StringFileInfo\" + the selected translation's text + "\" + name. Raises
  // std::out_of_range when LanguageCharsetIndex is outside Translations().
  std::string BuildStringFileInfo(std::string_view name) const;

  // Product name, "\nVersion: " file version, "\n\n" copyright, ", " trademarks,
  // "\n\n" company, "\n\n" description, "\n" comments; pieces with an empty value
  // are left out.
  virtual std::string GetAboutBoxString() const;

  // The running program's executable (/proc/self/exe resolved); empty if unknown.
  static std::string GetCurrentModuleFileName();

 protected:
  // Forgets what was read (HasVersionInfo false, index -1, no translations, fixed
  // information zero); the data block itself is kept until FreeVersionInfoMemory.
  virtual void ClearVersionInfoData();
  virtual void FreeVersionInfoMemory();
  // Reads FileName's resource (or the compiled-in record); raises nothing for a
  // file without one.
  virtual void ReadVersionInfoFromFile();
  virtual void DoChanged();

 private:
  std::string fileName_;
  bool enabled_ = false;
  bool hasVersionInfo_ = false;
  int languageCharsetIndex_ = -1;
  TFixedFileInfo fixed_;
  std::vector<TTranslationEntry> translations_;
  std::optional<TVersionBlock> versionData_;
};
