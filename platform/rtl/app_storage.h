// TAppStorage: settings addressed by a path "Section\Key", the common face of the
// storage over a CONFIG table (business/config/config_storage.h) and the storage over
// an ini file (platform/rtl/ini_storage.h).
//
// Paths: the section is everything before the LAST "\", the key the part after it
// ("Botonera\Perfil1\Ancho" is section "Botonera\Perfil1", key "Ancho"); a path
// without "\" is the key alone in the section "". Sections and keys are matched as
// each store matches them (see the implementations).
//
// Every value is stored as text:
//   integers  decimal; read also "$1A"/"0x1A" hexadecimal
//   floats    FloatToStr form with "." (15 significant digits); read with "." or ","
//   date-time "dd/mm/yyyy hh:nn:ss"; read also a date alone
//   booleans  the implementation's words (BoolToText / TextToBool)
// A read answers the caller's default when the value is missing or its text does
// not parse as the type asked for. Store errors (file or database) raise.
//
// Lists: a list at path P is the key "Count" of section P plus one key per item
// named by the item name and its index from 0, so a list "Balanza\Prefijos" of two
// items is P\Count = 2, P\Item0, P\Item1. Writing a shorter list deletes the items
// beyond its new count.
//
// An object is used by one thread at a time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/datetime.h"

struct TStoragePath {
  std::string section;
  std::string key;
};

// Splits at the last "\".
TStoragePath SplitStoragePath(std::string_view path);

class TAppStorage {
 public:
  virtual ~TAppStorage();
  TAppStorage(const TAppStorage&) = delete;
  TAppStorage& operator=(const TAppStorage&) = delete;

  std::string ReadString(std::string_view path, std::string_view def);
  void WriteString(std::string_view path, std::string_view value);
  std::int32_t ReadInteger(std::string_view path, std::int32_t def);
  void WriteInteger(std::string_view path, std::int32_t value);
  bool ReadBool(std::string_view path, bool def);
  void WriteBool(std::string_view path, bool value);
  double ReadFloat(std::string_view path, double def);
  void WriteFloat(std::string_view path, double value);
  TDateTime ReadDateTime(std::string_view path, TDateTime def);
  void WriteDateTime(std::string_view path, TDateTime value);

  // True when the path has a value (an empty text counts).
  bool ValueStored(std::string_view path);
  // Removes the path's value; a missing one is no change.
  void DeleteValue(std::string_view path);
  // Removes every value of the section; its sub-sections stay.
  void EraseSection(std::string_view section);
  // Removes every value of the section `path` and of every section below it
  // ("path\..."); other sections that merely begin with the same letters stay.
  void DeleteSubTree(std::string_view path);
  // The "key=value" lines of one section (not its sub-sections), in stored order.
  std::vector<std::string> ReadSection(std::string_view section);

  // `def` when the list has no Count; a missing item reads as empty text.
  std::vector<std::string> ReadStringList(std::string_view path,
                                          const std::vector<std::string>& def = {},
                                          std::string_view itemName = "Item");
  void WriteStringList(std::string_view path, const std::vector<std::string>& items,
                       std::string_view itemName = "Item");

  // Tells the store that `paths` are read next: a store may read them at once
  // and answer their reads from that until its next write or ReadTogether.
  void ReadTogether(const std::vector<std::string_view>& paths);

 protected:
  TAppStorage() = default;

  // The stored text, nullopt when the value is missing.
  virtual std::optional<std::string> DoReadValue(const TStoragePath& path) = 0;
  virtual void DoWriteValue(const TStoragePath& path, std::string_view text) = 0;
  virtual void DoDeleteValue(const TStoragePath& path) = 0;
  // The section itself and, when `subTree`, every section "section\...".
  virtual void DoEraseSections(std::string_view section, bool subTree) = 0;
  virtual std::vector<std::string> DoReadSection(std::string_view section) = 0;
  // Nothing by default: each read goes to the store.
  virtual void DoReadTogether(const std::vector<TStoragePath>& paths);

  virtual std::string BoolToText(bool value) const = 0;
  // nullopt for a text that is neither true nor false.
  virtual std::optional<bool> TextToBool(std::string_view text) const = 0;
};
