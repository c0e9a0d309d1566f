// TAppIniStorage: TAppStorage over an ini file of the ERP (TIniFile: read anew at
// every call, never cached). A path's section is the ini section, its key the ini
// key, matched without regard to case as TIniFile matches them.
//
// Booleans follow the store's words (TPalabrasBool). The ERP's ini files hold
// integers: written "1"/"0", read true for any non-zero integer and false for 0.
// A store with words writes its first true or false word and reads any of them
// without regard to case. Any other text gives the default.
// Values lose their outer blanks on reading, as every ini value does.
#pragma once

#include <string>
#include <vector>

#include "platform/rtl/app_storage.h"
#include "platform/rtl/ini_file.h"

// The words of a store's booleans; empty lists mean the ERP's integers.
struct TPalabrasBool {
  std::vector<std::string> Verdadero;
  std::vector<std::string> Falso;

  static TPalabrasBool Enteros() { return {}; }
  // The desktop forms' layout files: "TRUE"/"FALSE", read also YES/Y and NO/N.
  static TPalabrasBool Ingles() { return {{"TRUE", "YES", "Y"}, {"FALSE", "NO", "N"}}; }
};

class TAppIniStorage final : public TAppStorage {
 public:
  explicit TAppIniStorage(std::string fileName, TPalabrasBool palabras = TPalabrasBool::Enteros());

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
  TPalabrasBool palabras_;
};
