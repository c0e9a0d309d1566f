/*
 * Reads and writes settings as rows of the CONFIG table, running every query through the single
 * statement object sql_. Statement hands that object out closed and with new text, so a reference
 * kept from an earlier call then points at the new query. DoReadTogether fills read_, which
 * DoReadValue consults before it queries; the methods that change rows empty it first, so later
 * reads go back to the table.
 */
#include "business/config/config_storage.h"

#include <array>

namespace {

// AnyOf takes arrays of exactly three words, so a longer list needs its parameter type changed
// too.
constexpr std::array<std::string_view, 3> kTrueWords = {"TRUE", "YES", "Y"};
constexpr std::array<std::string_view, 3> kFalseWords = {"FALSE", "NO", "N"};

bool SameAsciiText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Shifts only a to z, as 'a' (97) to 'A' (65); accented letters and other bytes must match
    // exactly, whatever the locale.
    const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
    if (upper(a[i]) != upper(b[i])) return false;
  }
  return true;
}

bool AnyOf(const std::array<std::string_view, 3>& words, std::string_view text) {
  for (const auto word : words) {
    if (SameAsciiText(word, text)) return true;
  }
  return false;
}

void BindKey(TIBSQL& sql, const TStoragePath& path) {
  sql.ParamByName("SECTION").SetAsString(path.section);
  sql.ParamByName("OPTIONNAME").SetAsString(path.key);
}

}  // namespace

TAppDBStorage::TAppDBStorage(TIBDatabase& database, TIBTransaction& transaction)
    : database_(database), transaction_(transaction), sql_(&database, &transaction) {}

TAppDBStorage::~TAppDBStorage() = default;

TIBSQL& TAppDBStorage::Statement(std::string_view sql) {
  if (!transaction_.InTransaction()) transaction_.StartTransaction();
  // A read that raised midway can leave its cursor open, so the statement is closed before its
  // text is replaced.
  sql_.Close();
  sql_.SetSQL(sql);
  return sql_;
}

std::optional<std::string> TAppDBStorage::DoReadValue(const TStoragePath& path) {
  // A stored nullopt is an answer too: the last group read found no row for this key, so no query
  // runs.
  if (const auto leida = read_.find({path.section, path.key}); leida != read_.end()) return leida->second;
  TIBSQL& sql = Statement(
      "SELECT FIRST 1 OPTIONVALUE FROM CONFIG"
      " WHERE SECTION = :SECTION AND OPTIONNAME = :OPTIONNAME ORDER BY RDB$DB_KEY");
  BindKey(sql, path);
  sql.ExecQuery();
  std::optional<std::string> value;
  if (!sql.Eof()) value = sql.FieldByName("OPTIONVALUE").AsString();
  sql.Close();
  return value;
}

void TAppDBStorage::DoWriteValue(const TStoragePath& path, std::string_view text) {
  read_.clear();
  TIBSQL& update = Statement(
      "UPDATE CONFIG SET OPTIONVALUE = :OPTIONVALUE"
      " WHERE SECTION = :SECTION AND OPTIONNAME = :OPTIONNAME");
  BindKey(update, path);
  update.ParamByName("OPTIONVALUE").SetAsString(text);
  update.ExecQuery();
  // Zero rows means the key is missing, and only then does the insert below run; the table has no
  // key of its own to refuse a second row.
  if (update.RowsAffected() > 0) return;

  TIBSQL& insert = Statement(
      "INSERT INTO CONFIG (SECTION, OPTIONNAME, OPTIONVALUE)"
      " VALUES (:SECTION, :OPTIONNAME, :OPTIONVALUE)");
  // update and insert are the same object, so the new text needs its parameters bound again.
  BindKey(insert, path);
  insert.ParamByName("OPTIONVALUE").SetAsString(text);
  insert.ExecQuery();
}

void TAppDBStorage::DoDeleteValue(const TStoragePath& path) {
  read_.clear();
  TIBSQL& sql = Statement("DELETE FROM CONFIG WHERE SECTION = :SECTION AND OPTIONNAME = :OPTIONNAME");
  BindKey(sql, path);
  sql.ExecQuery();
}

void TAppDBStorage::DoEraseSections(std::string_view section, bool subTree) {
  read_.clear();
  TIBSQL& sql = Statement(subTree ? "DELETE FROM CONFIG WHERE SECTION = :SECTION OR SECTION STARTING WITH :BELOW"
                                  : "DELETE FROM CONFIG WHERE SECTION = :SECTION");
  sql.ParamByName("SECTION").SetAsString(section);
  // The trailing backslash keeps siblings out: for A\B it matches A\B\C but not A\BC.
  if (subTree) sql.ParamByName("BELOW").SetAsString(std::string(section) + '\\');
  sql.ExecQuery();
}

std::vector<std::string> TAppDBStorage::DoReadSection(std::string_view section) {
  TIBSQL& sql = Statement("SELECT OPTIONNAME, OPTIONVALUE FROM CONFIG WHERE SECTION = :SECTION ORDER BY RDB$DB_KEY");
  sql.ParamByName("SECTION").SetAsString(section);
  std::vector<std::string> lines;
  for (sql.ExecQuery(); !sql.Eof(); sql.Next()) {
    lines.push_back(sql.FieldByName("OPTIONNAME").AsString() + '=' +
                    sql.FieldByName("OPTIONVALUE").AsString());
  }
  sql.Close();
  return lines;
}

void TAppDBStorage::DoReadTogether(const std::vector<TStoragePath>& paths) {
  read_.clear();
  if (paths.empty()) return;
  // One column per path, the first of its rows as DoReadValue takes it; a row
  // whose value is NULL reads as empty text, no row as NULL.
  std::string texto = "SELECT ";
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const std::string n = std::to_string(i);
    // Two paths give two subselects, the first using :S0 and :K0, the second :S1 and :K1.
    texto += (i == 0 ? "" : ", ") + std::string("(SELECT FIRST 1 COALESCE(OPTIONVALUE, '') FROM CONFIG WHERE SECTION = :S") +
             n + " AND OPTIONNAME = :K" + n + " ORDER BY RDB$DB_KEY)";
  }
  // RDB$DATABASE holds one row, so the result is a single row with its columns in path order.
  TIBSQL& sql = Statement(texto + " FROM RDB$DATABASE");
  for (std::size_t i = 0; i < paths.size(); ++i) {
    sql.ParamByName("S" + std::to_string(i)).SetAsString(paths[i].section);
    sql.ParamByName("K" + std::to_string(i)).SetAsString(paths[i].key);
  }
  sql.ExecQuery();
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const TField& valor = sql.Fields(static_cast<int>(i));
    read_[{paths[i].section, paths[i].key}] = valor.IsNull() ? std::nullopt : std::optional(valor.AsString());
  }
  sql.Close();
}

std::string TAppDBStorage::BoolToText(bool value) const { return value ? "TRUE" : "FALSE"; }

// The whole text is compared untrimmed, so "yes" gives true while "yes " and "1" give nullopt.
std::optional<bool> TAppDBStorage::TextToBool(std::string_view text) const {
  if (AnyOf(kTrueWords, text)) return true;
  if (AnyOf(kFalseWords, text)) return false;
  return std::nullopt;
}
