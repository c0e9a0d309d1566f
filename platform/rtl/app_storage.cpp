/*
 * Maps typed settings onto a store that holds only text, leaving the storage itself to the Do...
 * hooks of a derived class. Calls on one value split the path into section and key first; writes
 * format the value and pass through WriteString, reads fetch the text, parse it and fall back to
 * the caller's default. Lists are built from those same single-value calls, one count and one
 * value per item. Nothing is kept here between calls.
 */
#include "platform/rtl/app_storage.h"

#include "platform/rtl/datetime_text.h"
#include "platform/rtl/number_text.h"

namespace {

// An empty path adds no leading "\", so a list at "" keeps its count under the plain key "Count".
std::string JoinPath(std::string_view path, std::string_view key) {
  std::string joined(path);
  if (!joined.empty()) joined += '\\';
  joined += key;
  return joined;
}

// Index 1 of "Balanza\Prefijos" with the name "Item" gives "Balanza\Prefijos\Item1". Reading,
// writing and deleting items all build the key here, so they agree on it.
std::string ItemKey(std::string_view path, std::string_view itemName, int index) {
  return JoinPath(path, std::string(itemName) + IntToStr(index));
}

}  // namespace

// A path that ends in "\" gives an empty key: "A\B\" is section "A\B", key "".
TStoragePath SplitStoragePath(std::string_view path) {
  const auto slash = path.rfind('\\');
  if (slash == std::string_view::npos) return {"", std::string(path)};
  return {std::string(path.substr(0, slash)), std::string(path.substr(slash + 1))};
}

TAppStorage::~TAppStorage() = default;

std::string TAppStorage::ReadString(std::string_view path, std::string_view def) {
  auto text = DoReadValue(SplitStoragePath(path));
  return text ? std::move(*text) : std::string(def);
}

void TAppStorage::WriteString(std::string_view path, std::string_view value) {
  DoWriteValue(SplitStoragePath(path), value);
}

// A missing value and a text that does not parse both give `def`; ValueStored tells the two apart.
std::int32_t TAppStorage::ReadInteger(std::string_view path, std::int32_t def) {
  const auto text = DoReadValue(SplitStoragePath(path));
  return text ? StrToIntDef(*text, def) : def;
}

void TAppStorage::WriteInteger(std::string_view path, std::int32_t value) {
  WriteString(path, IntToStr(value));
}

bool TAppStorage::ReadBool(std::string_view path, bool def) {
  const auto text = DoReadValue(SplitStoragePath(path));
  if (!text) return def;
  // Second way to the default: the text is there, but the implementation knows it neither as true
  // nor as false.
  return TextToBool(*text).value_or(def);
}

void TAppStorage::WriteBool(std::string_view path, bool value) {
  WriteString(path, BoolToText(value));
}

double TAppStorage::ReadFloat(std::string_view path, double def) {
  const auto text = DoReadValue(SplitStoragePath(path));
  return text ? StrToFloatDef(*text, def) : def;
}

void TAppStorage::WriteFloat(std::string_view path, double value) {
  WriteString(path, FloatToStr(value));
}

TDateTime TAppStorage::ReadDateTime(std::string_view path, TDateTime def) {
  const auto text = DoReadValue(SplitStoragePath(path));
  return text ? StrToDateTimeDef(*text, def) : def;
}

void TAppStorage::WriteDateTime(std::string_view path, TDateTime value) {
  WriteString(path, DateTimeToStr(value));
}

void TAppStorage::ReadTogether(const std::vector<std::string_view>& paths) {
  std::vector<TStoragePath> split;
  split.reserve(paths.size());
  for (const std::string_view path : paths) split.push_back(SplitStoragePath(path));
  DoReadTogether(split);
}

void TAppStorage::DoReadTogether(const std::vector<TStoragePath>&) {}

// Fetches the value itself, so it costs the store a full read.
bool TAppStorage::ValueStored(std::string_view path) {
  return DoReadValue(SplitStoragePath(path)).has_value();
}

void TAppStorage::DeleteValue(std::string_view path) { DoDeleteValue(SplitStoragePath(path)); }

void TAppStorage::EraseSection(std::string_view section) { DoEraseSections(section, false); }

void TAppStorage::DeleteSubTree(std::string_view path) { DoEraseSections(path, true); }

std::vector<std::string> TAppStorage::ReadSection(std::string_view section) {
  return DoReadSection(section);
}

std::vector<std::string> TAppStorage::ReadStringList(std::string_view path,
                                                     const std::vector<std::string>& def,
                                                     std::string_view itemName) {
  const std::string countPath = JoinPath(path, "Count");
  // Only a missing Count gives `def`. A stored count of 0, or one that does not parse, gives an
  // empty list.
  if (!ValueStored(countPath)) return def;
  const int count = ReadInteger(countPath, 0);
  std::vector<std::string> items;
  for (int i = 0; i < count; ++i) items.push_back(ReadString(ItemKey(path, itemName, i), ""));
  return items;
}

void TAppStorage::WriteStringList(std::string_view path, const std::vector<std::string>& items,
                                  std::string_view itemName) {
  const std::string countPath = JoinPath(path, "Count");
  // The old count has to be read before the new one overwrites it: it alone says how many items
  // were stored.
  const int oldCount = ReadInteger(countPath, 0);
  const int count = static_cast<int>(items.size());
  WriteInteger(countPath, count);
  for (int i = 0; i < count; ++i) WriteString(ItemKey(path, itemName, i), items[i]);
  // From five items down to two, this deletes Item2, Item3 and Item4; a list that grew or kept its
  // size deletes none.
  for (int i = count; i < oldCount; ++i) DeleteValue(ItemKey(path, itemName, i));
}
