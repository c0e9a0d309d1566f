/*
 * Turns environment variables into the connection settings that database tests share, and creates
 * scratch databases with them. The first call of Get does the loading, which also sets the
 * template folder and, when asked, the ERP schema form for the database creator. So call Get
 * before creating a company database, or those two settings are not yet made.
 */
#include "tests/support/firebird_test_env.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "erp/erp_databases.h"

namespace {

// An empty variable counts as unset. A null fallback marks the setting as required, which makes
// its absence an exception.
std::string Setting(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  if (value != nullptr && *value != '\0') return value;
  if (fallback != nullptr) return fallback;
  throw std::runtime_error(std::string(name) +
                           " is not set: database tests need the Firebird settings of the test "
                           "command (scripts/test.sh)");
}

// The test run's databases are copies of templates made once (see erp_databases.h),
// in a folder the server can write.
void UsarPlantillas(const std::string& carpeta) {
  std::filesystem::create_directories(carpeta);
  if (const passwd* firebird = ::getpwnam("firebird")) {
    // Without a firebird account the folder is used as created. When there is one but the process
    // may not give the folder away, the function returns before SetTemplateFolder and the run goes
    // on without it.
    if (::chown(carpeta.c_str(), firebird->pw_uid, firebird->pw_gid) != 0) return;
    ::chmod(carpeta.c_str(), 0770);
  }
  SetTemplateFolder(carpeta);
}

TFirebirdTestEnv Load() {
  TFirebirdTestEnv env;
  env.host = Setting("TAVENOR_FB_HOST", "127.0.0.1");
  env.port = std::stoi(Setting("TAVENOR_FB_PORT", "3050"));
  env.user = Setting("TAVENOR_FB_USER", "SYSDBA");
  env.password = Setting("TAVENOR_FB_PASSWORD", nullptr);
  env.dbDir = Setting("TAVENOR_TEST_DB_DIR", nullptr);
  while (env.dbDir.size() > 1 && env.dbDir.back() == '/') env.dbDir.pop_back();
  // Trailing slashes are gone by now, so both /tmp/db and /tmp/db/ give /tmp/db/plantillas.
  UsarPlantillas(env.dbDir + "/plantillas");
  if (Setting("TAVENOR_TEST_ERP_FORM", "0") == "1") SetSchemaForm(TSchemaForm::kErp);
  return env;
}

}  // namespace

const TFirebirdTestEnv& TFirebirdTestEnv::Get() {
  // Initialised once even if threads race to the first call; if Load throws, nothing is kept and
  // the next call loads again.
  static const TFirebirdTestEnv env = Load();
  return env;
}

std::string TFirebirdTestEnv::DatabaseName(const std::string& fileName) const {
  return host + "/" + std::to_string(port) + ":" + dbDir + "/" + fileName;
}

void TFirebirdTestEnv::Configure(TIBDatabase& database, const std::string& fileName,
                                 const std::string& charset) const {
  database.SetDatabaseName(DatabaseName(fileName));
  database.SetUserName(user);
  database.SetPassword(password);
  database.SetCharacterSet(charset);
}

TScratchDatabase::TScratchDatabase(const std::string& tag, const std::string& charset) {
  static std::atomic<int> counter{0};
  const TFirebirdTestEnv& env = TFirebirdTestEnv::Get();
  fileName_ = "tavenor-" + tag + "-" + std::to_string(::getpid()) + "-" + std::to_string(++counter) + ".fdb";
  database_ = std::make_unique<TIBDatabase>();
  env.Configure(*database_, fileName_, charset);
  // If this throws, the destructor does not run, so no drop is tried.
  database_->CreateDatabase();
}

TScratchDatabase::~TScratchDatabase() {
  try {
    database_->DropDatabase();
  } catch (const std::exception&) {
    // Another attachment still open (a failing test): the folder goes with the run.
  }
}

std::string TScratchDatabase::Path() const { return TFirebirdTestEnv::Get().dbDir + "/" + fileName_; }

std::string TScratchDatabase::DatabaseName() const { return TFirebirdTestEnv::Get().DatabaseName(fileName_); }
