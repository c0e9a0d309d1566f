/*
 * Makes database files through the Firebird server and fills them with the embedded SQL scripts.
 * Both create functions end in CreateDatabase, which clears the place and then either runs the
 * scripts on a new file or copies a template that TemplateOf built from the same scripts. The
 * schema form and the template folder are process-wide state, so they must be set before the
 * databases they are meant for. CreateDemo joins the pieces: the system database first, then each
 * company created, filled where it has a catalogue, and registered.
 */
#include "erp/erp_databases.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <system_error>

#include "erp/catalogue.h"
#include "erp/embedded_scripts.h"
#include "erp/erp_form.h"
#include "erp/script_runner.h"
#include "platform/db/ibx.h"

namespace fs = std::filesystem;

namespace {

constexpr std::int64_t kIoError = 335544344;  // isc_io_error

// Works on the text of the path alone: "a/../b.fdb" under /data becomes "/data/b.fdb", and
// symbolic links stay unresolved. RegisterCompany compares these texts to recognise a company.
fs::path Absolute(const fs::path& file) { return fs::absolute(file).lexically_normal(); }

// A path that cannot be examined counts as absent instead of throwing.
bool FileExists(const fs::path& file) {
  std::error_code error;
  return fs::exists(file, error);
}

void Connect(TIBDatabase& database, const TErpServer& server, const fs::path& file) {
  database.SetDatabaseName(server.DatabaseName(file));
  database.SetUserName(server.user);
  database.SetPassword(server.password);
}

// Leaves the place of a new database file free, or refuses.
void ClearPlace(const TErpServer& server, const fs::path& file, TExistingFile existing) {
  if (!FileExists(file)) return;
  if (existing == TExistingFile::kRefuse) {
    throw EDatabaseExists("already exists: " + file.string());
  }
  TIBDatabase database;
  Connect(database, server, file);
  // The server drops the file, so it must open as a database with this account; if it does not,
  // the exception leaves before anything is removed.
  database.Open();
  database.DropDatabase();
}

// Guards templateFolder and is also held while a template is built, so SetTemplateFolder waits for
// a build in progress.
std::mutex templateMutex;
fs::path templateFolder;
std::atomic<TSchemaForm> schemaForm{TSchemaForm::kOurs};

// A schema script in the form in force.
std::string_view Schema(std::string_view script) {
  if (schemaForm.load() == TSchemaForm::kOurs) return script;
  static std::mutex mutex;
  // Keyed by the address of the text, not its content, so it suits only scripts that stay in place
  // for the life of the process. Entries are not erased and map nodes do not move, which keeps the
  // returned views valid.
  static std::map<const char*, std::string> forms;
  std::lock_guard lock(mutex);
  auto found = forms.find(script.data());
  if (found == forms.end()) found = forms.emplace(script.data(), ErpForm(script)).first;
  return found->second;
}

void RunScripts(const TErpServer& server, const fs::path& file, const std::vector<std::string_view>& scripts);

// The template of `scripts`, made when missing; empty without a template folder.
fs::path TemplateOf(const TErpServer& server, const std::vector<std::string_view>& scripts) {
  fs::path folder;
  {
    std::lock_guard lock(templateMutex);
    folder = templateFolder;
  }
  if (folder.empty()) return {};
  std::size_t hash = 0;
  // The order of the scripts counts: one script gives h1, two give h1 * 31 + h2. The ERP's form
  // has a different text and so gets a template of its own.
  for (std::string_view s : scripts) hash = hash * 31 + std::hash<std::string_view>{}(s);
  const fs::path file = folder / ("plantilla_" + std::to_string(hash) + ".fdb");
  // Needs no lock: a template gets its final name by a rename once it is complete, so a file found
  // here is finished.
  if (FileExists(file)) return file;
  std::lock_guard lock(templateMutex);
  const int fd = ::open((folder / "plantillas.lock").c_str(), O_CREAT | O_RDWR, 0660);
  if (fd < 0) throw EErpDbError("cannot lock the template folder " + folder.string());
  ::flock(fd, LOCK_EX);
  // Closing the descriptor releases the file lock, hence a close on the failing path as well as on
  // the normal one.
  try {
    // Looked up again under the lock, since another process may have made the template during the
    // wait.
    if (!FileExists(file)) {
      // The process id keeps this name apart from those of other running processes, and being in
      // the same folder lets the rename put the file in place in one step.
      const fs::path building = folder / ("plantilla_" + std::to_string(hash) + "." + std::to_string(::getpid()) + ".tmp");
      RunScripts(server, building, scripts);
      fs::rename(building, file);
    }
  } catch (...) {
    ::close(fd);
    throw;
  }
  ::close(fd);
  return file;
}

void CreateDatabase(const TErpServer& server, const fs::path& target, TExistingFile existing,
                    const std::vector<std::string_view>& scripts) {
  const fs::path file = Absolute(target);
  // Has to come before the copy, because copy_file without options fails when the target exists.
  ClearPlace(server, file, existing);
  const fs::path plantilla = TemplateOf(server, scripts);
  if (plantilla.empty()) return RunScripts(server, file, scripts);
  std::error_code error;
  fs::copy_file(plantilla, file, error);
  if (error)
    throw EErpDbError("cannot create " + file.string() + ": " + error.message() +
                      "\nThe folder must exist and be writable by the firebird user.");
  // The copy belongs to the user of this process, while the template belongs to the server's user
  // who wrote it and who must be able to write the copy too.
  struct stat owner {};
  if (::stat(plantilla.c_str(), &owner) == 0 && ::chown(file.c_str(), owner.st_uid, owner.st_gid) != 0)
    throw EErpDbError("cannot give " + file.string() + " the template's owner");
}

void RunScripts(const TErpServer& server, const fs::path& file, const std::vector<std::string_view>& scripts) {
  TIBDatabase database;
  Connect(database, server, file);
  try {
    database.CreateDatabase();
  } catch (const EIBError& error) {
    // Only an I/O error gets the hint about the folder; others, such as a refused login, go on as
    // EIBError.
    if (!error.HasGdsCode(kIoError)) throw;
    throw EErpDbError("cannot create " + file.string() + ": " + error.Message() +
                      "\nThe folder must exist and be writable by the firebird user.");
  }
  try {
    for (std::string_view script : scripts) RunSqlScript(database, script);
  } catch (...) {
    // A half-built database would block the next attempt.
    try {
      // A failure to drop is swallowed so that the caller sees the script's error, which is the
      // cause.
      database.DropDatabase();
    } catch (const EIBError&) {
    }
    throw;
  }
  // Disconnects before TemplateOf renames the file and CreateDatabase copies it.
  database.Close();
}

// Runs `script` on the existing database `file`.
void AddScript(const TErpServer& server, const fs::path& file, std::string_view script) {
  TIBDatabase database;
  Connect(database, server, Absolute(file));
  database.Open();
  RunSqlScript(database, script);
  database.Close();
}

}  // namespace

void SetSchemaForm(TSchemaForm form) { schemaForm = form; }

TSchemaForm SchemaForm() { return schemaForm.load(); }

void SetTemplateFolder(fs::path folder) {
  std::lock_guard lock(templateMutex);
  // An empty path is stored as it is, because TemplateOf reads it as "no templates".
  templateFolder = folder.empty() ? folder : Absolute(folder);
}

std::string TErpServer::DatabaseName(const fs::path& file) const {
  return host + "/" + std::to_string(port) + ":" + file.string();
}

void CreateSystemDatabase(const TErpServer& server, const fs::path& file,
                          TExistingFile existing) {
  CreateDatabase(server, file, existing, {Schema(SystemSchemaScript())});
}

void CreateCompanyDatabase(const TErpServer& server, const fs::path& file, bool demoData,
                           TExistingFile existing) {
  std::vector<std::string_view> scripts = {Schema(CompanySchemaScript())};
  // The demo rows do not pass through Schema, so they are the same text in both forms and have to
  // fit both.
  if (demoData) scripts.push_back(CompanyDemoScript());
  CreateDatabase(server, file, existing, scripts);
}

int RegisterCompany(const TErpServer& server, const fs::path& systemFile,
                    const TCompanyEntry& entry) {
  if (entry.description.empty()) throw EErpDbError("a company needs a description");
  const std::string path = Absolute(entry.file).string();

  TIBDatabase database;
  Connect(database, server, Absolute(systemFile));
  database.Open();
  TIBTransaction transaction(&database);
  transaction.StartTransaction();

  TIBQuery query(&database, &transaction);
  query.SetSQL("SELECT ID, ORDEN, PREFIJOCFG FROM CONEXIONBD WHERE PATH = :PATH");
  query.ParamByName("PATH").SetAsString(path);
  query.Open();
  // Without a match the three values read next are placeholders, replaced in the branch below.
  const bool known = !query.IsEmpty();
  int id = query.FieldByName("ID").AsInteger();
  int order = query.FieldByName("ORDEN").AsInteger();
  int prefix = query.FieldByName("PREFIJOCFG").AsInteger();
  query.Close();
  // If the highest ID is 4 and the highest ORDEN 7, the new entry gets ID 5, ORDEN 8 and prefix 5.
  // An empty table gives 1 for all three.
  if (!known) {
    query.SetSQL(
        "SELECT COALESCE(MAX(ID), 0) + 1 AS NEXT_ID, COALESCE(MAX(ORDEN), 0) + 1 AS NEXT_ORDEN "
        "FROM CONEXIONBD");
    query.Open();
    id = query.FieldByName("NEXT_ID").AsInteger();
    order = query.FieldByName("NEXT_ORDEN").AsInteger();
    prefix = id;
    query.Close();
  }
  // What the caller gives wins; otherwise a known entry keeps its stored order and prefix.
  order = entry.order.value_or(order);
  prefix = entry.configPrefix.value_or(prefix);

  TIBSQL statement(&database, &transaction);
  // Matching on ID lets one statement serve both cases: a known company's row is rewritten, a new
  // ID is inserted.
  statement.SetSQL(
      "UPDATE OR INSERT INTO CONEXIONBD (ID, DESCRIPCION, IP, PORT, PATH, PREFIJOCFG, ORDEN) "
      "VALUES (:ID, :DESCRIPCION, :IP, :PORT, :PATH, :PREFIJOCFG, :ORDEN) MATCHING (ID)");
  statement.ParamByName("ID").SetAsInteger(id);
  statement.ParamByName("DESCRIPCION").SetAsString(entry.description);
  statement.ParamByName("IP").SetAsString(server.host);
  statement.ParamByName("PORT").SetAsInteger(server.port);
  statement.ParamByName("PATH").SetAsString(path);
  statement.ParamByName("PREFIJOCFG").SetAsInteger(prefix);
  statement.ParamByName("ORDEN").SetAsInteger(order);
  statement.ExecQuery();
  statement.Close();
  transaction.Commit();
  return id;
}

const std::vector<TDemoCompany>& DemoCompanies() {
  static const std::vector<TDemoCompany> companies = {
      {"EMPRESA1.FDB", "EMPRESA DEMO", 1, true},
      {"EMPRESA2.FDB", "EMPRESA PRUEBAS", 2, false},
  };
  return companies;
}

void FillDemoCompany(const TErpServer& server, const std::filesystem::path& file) {
  // The catalogue goes first because later scripts add rows beside it; keep the order, as some
  // also build on the documents of earlier ones.
  FillCatalogue(server, file, kDemoCatalogue);
  AddScript(server, file, CompanyPosDemoScript());
  AddScript(server, file, CompanyStockDemoScript());
  AddScript(server, file, CompanyDocumentsDemoScript());
  AddScript(server, file, CompanyPurchaseDemoScript());
  AddScript(server, file, CompanySalesDemoScript());
  AddScript(server, file, CompanyWorkshopDemoScript());
  AddScript(server, file, CompanyProductionDemoScript());
  AddScript(server, file, CompanyManufacturingDemoScript());
  AddScript(server, file, CompanySignaturesDemoScript());
}

void FillInvoicesDemo(const TErpServer& server, const fs::path& file) {
  AddScript(server, file, CompanyInvoicesDemoScript());
}

void CreateDemo(const TErpServer& server, const fs::path& dir, TExistingFile existing) {
  const fs::path folder = Absolute(dir);
  const fs::path systemFile = folder / kSystemDatabaseFile;
  // All the files are checked before any is created. Left to ClearPlace, a refusal at the second
  // company would come after the system database and the first company had been made.
  if (existing == TExistingFile::kRefuse) {
    std::string present;
    auto note = [&](const fs::path& file) {
      if (FileExists(file)) present += (present.empty() ? "" : ", ") + file.string();
    };
    note(systemFile);
    for (const TDemoCompany& company : DemoCompanies()) note(folder / company.file);
    if (!present.empty()) throw EDatabaseExists("already exists: " + present);
  }

  CreateSystemDatabase(server, systemFile, existing);
  for (const TDemoCompany& company : DemoCompanies()) {
    const fs::path file = folder / company.file;
    CreateCompanyDatabase(server, file, true, existing);
    if (company.catalogue) {
      FillDemoCompany(server, file);
      AddScript(server, file, CompanyReceivablesDemoScript());
      FillInvoicesDemo(server, file);
    }
    // Registered last, so a company whose scripts fail is not listed. With no prefix given, a new
    // entry's prefix is its ID.
    RegisterCompany(server, systemFile,
                    {std::string(company.description), file, company.order, std::nullopt});
  }
}
