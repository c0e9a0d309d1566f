/*
 * Turns the program's arguments and environment into a TErpDbCommand, or raises EUsageError with a
 * message for the user. ParseCommandLine works in two passes: the first applies the plain switches
 * and gathers the options that carry a value in a map, the second takes out of the map those the
 * command uses. Whatever is left in the map at the end does not belong to the command and is
 * refused.
 */
#include "erp/cli/command_line.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <map>

namespace {

int ParseNumber(const std::string& flag, const std::string& text) {
  int value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // The whole text must be the number: "12x" stops at the x, so ptr falls short of end, and
  // 99999999999 sets ec because it does not fit an int.
  if (text.empty() || ec != std::errc() || ptr != end) {
    throw EUsageError(flag + " needs a whole number, not '" + text + "'");
  }
  return value;
}

TErpDbAction ParseAction(const std::string& word) {
  if (word == "demo") return TErpDbAction::kDemo;
  if (word == "system") return TErpDbAction::kSystem;
  if (word == "company") return TErpDbAction::kCompany;
  if (word == "catalogue") return TErpDbAction::kCatalogue;
  if (word == "files") return TErpDbAction::kFiles;
  if (word == "help" || word == "-h" || word == "--help") return TErpDbAction::kHelp;
  throw EUsageError("unknown command '" + word + "'");
}

}  // namespace

std::optional<std::string> ProcessEnvironment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

TErpDbCommand ParseCommandLine(const std::vector<std::string>& args, const TEnvironment& env) {
  TErpDbCommand command;
  if (args.empty()) return command;
  command.action = ParseAction(args[0]);
  // Help returns before any setting is read, so it needs neither a password nor --dir, and the
  // words after it are ignored.
  if (command.action == TErpDbAction::kHelp) return command;

  static const std::vector<std::string> kValueFlags = {
      "--dir", "--file", "--description", "--order", "--prefix",
      "--host", "--port", "--user", "--password"};
  std::map<std::string, std::string> values;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& flag = args[i];
    if (flag == "--replace") {
      command.existing = TExistingFile::kReplace;
    } else if (flag == "--erp-form" && command.action != TErpDbAction::kCatalogue) {
      // Not reached for catalogue, which fills a database whose schema already exists; there the
      // switch ends as an unknown option.
      command.form = TSchemaForm::kErp;
    } else if (flag == "--demo" && command.action == TErpDbAction::kCompany) {
      command.demoData = true;
    } else if (std::find(kValueFlags.begin(), kValueFlags.end(), flag) != kValueFlags.end()) {
      if (i + 1 == args.size()) throw EUsageError(flag + " needs a value");
      // The next word is the value whatever it looks like, so a value may begin with dashes. When
      // a flag is repeated the last value wins.
      values[flag] = args[++i];
    } else {
      throw EUsageError("unknown option '" + flag + "'");
    }
  }
  // Removes what it returns; the leftover check at the end of ParseCommandLine relies on that.
  auto take = [&](const std::string& flag) -> std::optional<std::string> {
    auto found = values.find(flag);
    if (found == values.end()) return std::nullopt;
    std::string value = found->second;
    values.erase(found);
    return value;
  };
  auto setting = [&](const std::string& flag, const char* variable,
                     const char* fallback) -> std::optional<std::string> {
    // A flag wins even when its value is empty, whereas an empty variable gives way to the
    // fallback.
    if (auto value = take(flag)) return value;
    if (auto value = env(variable); value && !value->empty()) return value;
    if (fallback != nullptr) return std::string(fallback);
    return std::nullopt;
  };

  command.server.host = *setting("--host", "TAVENOR_FB_HOST", "127.0.0.1");
  // The dereference relies on the non-null fallback, which guarantees a value. A bad
  // TAVENOR_FB_PORT is reported under the name --port too.
  command.server.port = ParseNumber("--port", *setting("--port", "TAVENOR_FB_PORT", "3050"));
  command.server.user = *setting("--user", "TAVENOR_FB_USER", "SYSDBA");
  std::optional<std::string> password = setting("--password", "TAVENOR_FB_PASSWORD", nullptr);
  if (!password) throw EUsageError("no password: give --password or set TAVENOR_FB_PASSWORD");
  command.server.password = *password;

  std::optional<std::string> dir = take("--dir");
  if (!dir || dir->empty()) throw EUsageError("--dir is required");
  command.dir = *dir;

  if (command.action == TErpDbAction::kCompany || command.action == TErpDbAction::kCatalogue) {
    std::optional<std::string> file = take("--file");
    if (!file || file->empty()) throw EUsageError("--file is required");
    // A path with folders differs from its own last part: "a/b.fdb" gives "b.fdb" and "x/" gives
    // an empty name. "." and ".." equal theirs, so they are tested by name.
    if (std::filesystem::path(*file).filename() != *file || *file == "." || *file == "..") {
      throw EUsageError("--file must be a file name without folders, not '" + *file + "'");
    }
    command.file = *file;
  }
  if (command.action == TErpDbAction::kCompany) {
    std::optional<std::string> description = take("--description");
    if (!description || description->empty()) throw EUsageError("--description is required");
    command.description = *description;
    // Left unset, the order and the prefix are chosen by RegisterCompany.
    if (auto order = take("--order")) command.order = ParseNumber("--order", *order);
    if (auto prefix = take("--prefix")) command.prefix = ParseNumber("--prefix", *prefix);
  }
  // The map is sorted, so with several leftovers the message names the first in alphabetical
  // order: system with --order and --file complains of --file.
  if (!values.empty()) {
    throw EUsageError(values.begin()->first + " does not apply to this command");
  }
  return command;
}

// The defaults quoted here repeat those in ParseCommandLine, and the 3,000 articles and 60 offers
// repeat kLargeCatalogue; change them together.
std::string UsageText() {
  return "usage:\n"
         "  tavenor-erpdb demo --dir DIR [--replace] [--erp-form]\n"
         "      system database and two demo company databases in DIR\n"
         "  tavenor-erpdb system --dir DIR [--replace] [--erp-form]\n"
         "      an empty system database DIR/ZOVOREVURO.SISTEMA.FDB\n"
         "  tavenor-erpdb company --dir DIR --file NAME.FDB --description TEXT\n"
         "                [--order N] [--prefix N] [--demo] [--replace] [--erp-form]\n"
         "      a company database DIR/NAME.FDB, registered in DIR's system database\n"
         "  tavenor-erpdb catalogue --dir DIR --file NAME.FDB\n"
         "      fills the company database DIR/NAME.FDB with the deterministic catalogue\n"
         "      (3,000 articles, 7,200 breakdowns, 4 warehouses, tariffs, 60 offers)\n"
         "  tavenor-erpdb files --dir DIR\n"
         "      the demo company's pictures and article folders under DIR\n"
         "connection (flags override the environment):\n"
         "  --host H      TAVENOR_FB_HOST      default 127.0.0.1\n"
         "  --port N      TAVENOR_FB_PORT      default 3050\n"
         "  --user U      TAVENOR_FB_USER      default SYSDBA\n"
         "  --password P  TAVENOR_FB_PASSWORD  required\n"
         "DIR must be writable by the firebird user. --replace drops and recreates\n"
         "existing database files. --erp-form makes the databases as the ERP has them,\n"
         "without the additions marked in erp/sql (identity columns and keys for tests).\n";
}
