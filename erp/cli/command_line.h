// The command line of tavenor-erpdb.
//
//   tavenor-erpdb demo --dir DIR [--replace] [--erp-form]
//   tavenor-erpdb system --dir DIR [--replace] [--erp-form]
//   tavenor-erpdb company --dir DIR --file NAME.FDB --description TEXT
//                 [--order N] [--prefix N] [--demo] [--replace] [--erp-form]
//   tavenor-erpdb catalogue --dir DIR --file NAME.FDB
//   tavenor-erpdb files --dir DIR
//   connection: [--host H] [--port N] [--user U] [--password P], each falling back
//   to TAVENOR_FB_HOST (127.0.0.1), TAVENOR_FB_PORT (3050), TAVENOR_FB_USER (SYSDBA)
//   and TAVENOR_FB_PASSWORD (required). An empty variable counts as not set.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "erp/erp_databases.h"

enum class TErpDbAction { kHelp, kDemo, kSystem, kCompany, kCatalogue, kFiles };

struct TErpDbCommand {
  TErpDbAction action = TErpDbAction::kHelp;
  std::filesystem::path dir;
  std::string file;         // company, catalogue: a file name inside dir
  std::string description;  // company
  std::optional<int> order;
  std::optional<int> prefix;
  bool demoData = false;  // company --demo
  TExistingFile existing = TExistingFile::kRefuse;
  TSchemaForm form = TSchemaForm::kOurs;  // --erp-form: kErp
  TErpServer server;
};

// A command line that cannot be run; the message is for the user.
class EUsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads an environment variable; nullopt when it is not set.
using TEnvironment = std::function<std::optional<std::string>(const char* name)>;
std::optional<std::string> ProcessEnvironment(const char* name);

// args excludes the program name. No arguments, "help", "-h" and "--help" give
// kHelp. Raises EUsageError.
TErpDbCommand ParseCommandLine(const std::vector<std::string>& args, const TEnvironment& env);

std::string UsageText();
