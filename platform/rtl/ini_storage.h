// TAppIniStorage: TAppStorage over an ini file of the ERP (TIniFile: read anew at
// every call, never cached). A path's section is the ini section, its key the ini
// key, matched without regard to case as TIniFile matches them.
//
// Booleans are the integers the ERP's ini files hold: written "1"/"0", read true
// for any non-zero integer and false for 0; any other text gives the default.
// Values lose their outer blanks on reading, as every ini value does.
#pragma once

#include <string>

#include "platform/rtl/app_storage.h"
#include "platform/rtl/ini_file.h"

class TAppIniStorage final : public TAppStorage {
 public:
  explicit TAppIniStorage(std::string fileName);

  const std::string& FileName() const { return ini_.FileName(); }

 protected:
  std::optional<std::string> DoReadValue(const TStoragePath& path) override;
  void DoWriteValue(const TStoragePath& path, std::string_view text) override;
  void DoDeleteValue(const TStoragePath& path) override;
  void DoEraseSections(std::string_view section, bool subTree) override;
  std::vector<std::string> DoReadSection(std::string_view section) override;
  std::string BoolToText(bool value) const override;
  std::optional<bool> TextToBool(std::string_view text) const override;

 private:
  TIniFile ini_;
};
