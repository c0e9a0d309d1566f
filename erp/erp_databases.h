// Creating the ERP's databases: the system database, which lists the companies in
// CONEXIONBD, and company databases with their schema and, optionally, demo data.
//
// The Firebird server writes the files, so their folder must be writable by the
// server's user (firebird). Files are checked for existence on this machine: the
// server is expected to be local.
#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// The server that holds the databases and the account that creates them.
struct TErpServer {
  std::string host = "127.0.0.1";
  int port = 3050;
  std::string user = "SYSDBA";
  std::string password;

  // "host/port:path", the name a database file is opened with.
  std::string DatabaseName(const std::filesystem::path& file) const;
};

// A refused request: a file that exists, a folder the server cannot write, a
// company entry that cannot be registered.
class EErpDbError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A database file that exists where a new one was asked for.
class EDatabaseExists : public EErpDbError {
 public:
  using EErpDbError::EErpDbError;
};

// The form of the schema a database is made in: ours, with the additions marked in
// erp/sql that tests and the demo rely on, or the ERP's own, without them
// (erp/erp_form.h), as an installation's databases are.
enum class TSchemaForm { kOurs, kErp };

// The form the functions below make databases in, for the whole process from now
// on (kOurs until set): the tool's --erp-form and the test runs on the ERP's form
// set it once at start.
void SetSchemaForm(TSchemaForm form);
TSchemaForm SchemaForm();

// The file name of the ERP's system database.
inline constexpr std::string_view kSystemDatabaseFile = "ZOVOREVURO.SISTEMA.FDB";

// What creating a database does when its file exists.
enum class TExistingFile { kRefuse, kReplace };

// Creates the system database (schema only, CONFIG empty). With kRefuse an existing
// file raises EDatabaseExists; with kReplace it is dropped first (it must be a
// database). Database errors raise EIBError.
void CreateSystemDatabase(const TErpServer& server, const std::filesystem::path& file,
                          TExistingFile existing);

// Creates a company database with its schema and, when demoData is set, the demo
// rows (users, sellers, profiles and rights, series, countries, settings).
// Raises as CreateSystemDatabase.
void CreateCompanyDatabase(const TErpServer& server, const std::filesystem::path& file,
                           bool demoData, TExistingFile existing);

// Databases made from the same scripts are copies of one template file in `folder`
// (made on the first use, named after the scripts' fingerprint, under a file lock
// so that parallel processes make it once); the copy takes the template's owner.
// Without a folder (the default) every database runs its scripts. For test runs,
// which make hundreds of databases: a copy costs a fraction of running the schema.
void SetTemplateFolder(std::filesystem::path folder);

struct TCompanyEntry {
  std::string description;          // DESCRIPCION: the name clients choose
  std::filesystem::path file;       // made absolute for PATH
  std::optional<int> order;         // ORDEN; default: after the last entry
  std::optional<int> configPrefix;  // PREFIJOCFG; default: the entry's ID
};

// Registers a company database in the system database's CONEXIONBD, with the
// server's host as IP and its port. An entry with the same PATH is updated and
// keeps its ID; otherwise a new one takes the next free ID. Returns the ID.
// An empty description raises EErpDbError; database errors raise EIBError.
int RegisterCompany(const TErpServer& server, const std::filesystem::path& systemFile,
                    const TCompanyEntry& entry);

// The demo companies, in list order; "EMPRESA DEMO" with the small catalogue
// (erp/catalogue.h).
struct TDemoCompany {
  std::string_view file;
  std::string_view description;
  int order;
  bool catalogue;
};
const std::vector<TDemoCompany>& DemoCompanies();

// Fills a company made with its demo rows (CreateCompanyDatabase with demo) with
// the catalogue and every demo script, as the demo's catalogue company holds them.
void FillDemoCompany(const TErpServer& server, const std::filesystem::path& file);
// The handheld clients' invoice, count and transfer series and the terminal's cash
// register (demo_facturas.sql), which the demo company adds last.
void FillInvoicesDemo(const TErpServer& server, const std::filesystem::path& file);

// Creates in dir the system database and the demo company databases with demo data
// (and the catalogue where the company has it), and registers them. With kRefuse,
// when any of the files exists nothing is created and EDatabaseExists names the
// files; with kReplace they are dropped first.
void CreateDemo(const TErpServer& server, const std::filesystem::path& dir,
                TExistingFile existing);
