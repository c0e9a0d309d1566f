// TAppDBStorage: TAppStorage over the ERP's CONFIG table (SECTION, OPTIONNAME,
// OPTIONVALUE, all text, and no key), the company's or the system's.
//
// One row per section and key: SECTION holds the path up to its last "\",
// OPTIONNAME the last part, OPTIONVALUE the value as text (NULL reads as empty
// text). Names match exactly, case included. Where a section and key have several
// rows, a read takes the first stored (the rows' physical order, RDB$DB_KEY) and a
// write updates all of them; a write to a
// missing key inserts its row. Every name and value is a bound parameter.
//
// ReadTogether reads its paths in one statement, each as a read of its own
// would, and answers their reads from that until the next write, delete or
// ReadTogether: an owner that lives one call reads its settings once a call.
//
// Booleans are written "TRUE"/"FALSE" and read true for "TRUE", "YES", "Y" and
// false for "FALSE", "NO", "N", case ignored; any other text gives the default.
//
// The database and the transaction belong to the owner, who connects the
// database and commits: every read and write runs in that transaction, starting it
// when it is not active, and nothing is ever committed or rolled back here. Values
// written are seen by other connections once the owner commits; nothing is held
// back for a later flush. A closed database or a missing table raises EIBError.
// The database and transaction must outlive the storage.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>

#include "platform/db/ibx.h"
#include "platform/rtl/app_storage.h"

class TAppDBStorage final : public TAppStorage {
 public:
  TAppDBStorage(TIBDatabase& database, TIBTransaction& transaction);
  ~TAppDBStorage() override;

  TIBDatabase& Database() const { return database_; }
  TIBTransaction& Transaction() const { return transaction_; }

 protected:
  std::optional<std::string> DoReadValue(const TStoragePath& path) override;
  void DoWriteValue(const TStoragePath& path, std::string_view text) override;
  void DoDeleteValue(const TStoragePath& path) override;
  void DoEraseSections(std::string_view section, bool subTree) override;
  std::vector<std::string> DoReadSection(std::string_view section) override;
  void DoReadTogether(const std::vector<TStoragePath>& paths) override;
  std::string BoolToText(bool value) const override;
  std::optional<bool> TextToBool(std::string_view text) const override;

 private:
  // Starts the owner's transaction when it is not active and sets the text.
  TIBSQL& Statement(std::string_view sql);

  TIBDatabase& database_;
  TIBTransaction& transaction_;
  TIBSQL sql_;
  // What the last ReadTogether read, by section and key; nullopt: no row.
  std::map<std::pair<std::string, std::string>, std::optional<std::string>> read_;
};
