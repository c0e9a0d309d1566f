// The Firebird server that database tests and benchmarks use, taken only from the
// environment that the test command sets:
//   TAVENOR_FB_HOST      (default 127.0.0.1)
//   TAVENOR_FB_PORT      (default 3050)
//   TAVENOR_FB_USER      (default SYSDBA)
//   TAVENOR_FB_PASSWORD  (required)
//   TAVENOR_TEST_DB_DIR  (required: a folder the server's user may write)
//   TAVENOR_TEST_ERP_FORM (1: databases are made as the ERP has them, without the
//                         additions marked in erp/sql; set for the "erp_form:" runs)
// A missing required setting raises std::runtime_error naming it, so a test fails
// clearly instead of being skipped.
#pragma once

#include <memory>
#include <string>

#include "platform/db/ib_database.h"

struct TFirebirdTestEnv {
  std::string host;
  int port = 3050;
  std::string user;
  std::string password;
  std::string dbDir;

  // Read once per process; raises std::runtime_error when a required one is missing.
  static const TFirebirdTestEnv& Get();

  // "host/port:dir/file" for a file of the test folder.
  std::string DatabaseName(const std::string& fileName) const;
  // A closed TIBDatabase with name, user and password set.
  void Configure(TIBDatabase& database, const std::string& fileName,
                 const std::string& charset = "WIN1252") const;
};

// A new, uniquely named database in the test folder (process id and a counter),
// created with the given connection and default character set and left open;
// dropped when the object goes.
class TScratchDatabase {
 public:
  explicit TScratchDatabase(const std::string& tag = "scratch", const std::string& charset = "WIN1252");
  ~TScratchDatabase();
  TScratchDatabase(const TScratchDatabase&) = delete;
  TScratchDatabase& operator=(const TScratchDatabase&) = delete;

  TIBDatabase& Database() { return *database_; }
  const std::string& FileName() const { return fileName_; }
  // The server-side path of the file (dir/file).
  std::string Path() const;
  // The full connection string ("host/port:path").
  std::string DatabaseName() const;

 private:
  std::string fileName_;
  std::unique_ptr<TIBDatabase> database_;
};
