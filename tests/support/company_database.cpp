/*
 * Gives a test a company database of its own: the constructor creates the file, connects and
 * starts a transaction, and the destructor rolls back and drops the file. Fila and Valor read
 * through query_, the same object that Query() hands out, so a call to either closes it and
 * replaces its SQL. Exec uses a statement of its own and leaves query_ and sql_ alone.
 */
#include "tests/support/company_database.h"

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <vector>

#include "erp/erp_databases.h"
#include "tests/support/firebird_test_env.h"

namespace {

// The process id keeps apart test programs running side by side, the counter the objects of one
// process: the second object of process 4711, tagged ventas, gets ventas_4711_2.fdb.
std::string UniqueFile(const std::string& tag) {
  static std::atomic<int> counter{0};
  return tag + "_" + std::to_string(::getpid()) + "_" + std::to_string(++counter) + ".fdb";
}

}  // namespace

TCompanyTestDatabase::TCompanyTestDatabase(const std::string& tag, bool demoData)
    : file_(UniqueFile(tag)), transaction_(&database_), query_(&database_, &transaction_),
      sql_(&database_, &transaction_) {
  const TFirebirdTestEnv& env = TFirebirdTestEnv::Get();
  const TErpServer server{env.host, env.port, env.user, env.password};
  CreateCompanyDatabase(server, std::filesystem::path(env.dbDir) / file_, demoData, TExistingFile::kReplace);
  env.Configure(database_, file_);
  database_.Open();
  transaction_.StartTransaction();
}

TCompanyTestDatabase::~TCompanyTestDatabase() {
  try {
    if (transaction_.InTransaction()) transaction_.Rollback();
    if (database_.Connected()) database_.DropDatabase();
  } catch (...) {
    // The folder is removed by the test command; nothing else to do here.
  }
}

void TCompanyTestDatabase::Exec(const std::string& sql) {
  TIBSQL statement(&database_, &transaction_);
  statement.SQL().SetText(sql);
  statement.ExecQuery();
}

namespace {

std::vector<std::string> Columnas(TIBQuery& q, const std::string& select) {
  q.Close();
  q.SQL().SetText(select);
  q.Open();
  std::vector<std::string> columnas;
  for (int i = 0; !q.IsEmpty() && i < q.FieldCount(); ++i)
    columnas.push_back(q.Fields(i).IsNull() ? "<null>" : q.Fields(i).AsString());
  q.Close();
  if (columnas.empty()) columnas.push_back("<none>");
  return columnas;
}

}  // namespace

std::string TCompanyTestDatabase::Fila(const std::string& select) {
  const std::vector<std::string> columnas = Columnas(query_, select);
  std::string fila = columnas.front();
  // A row of 7, NULL and A gives 7/<null>/A.
  for (std::size_t i = 1; i < columnas.size(); ++i) fila += "/" + columnas[i];
  return fila;
}

std::string TCompanyTestDatabase::Valor(const std::string& select) { return Columnas(query_, select).front(); }

// The connection comes open but without a transaction, and sees only what the fixture's
// transaction has committed. Close it before the fixture goes, since Firebird refuses to drop a
// database that has another attachment.
std::unique_ptr<TIBDatabase> TCompanyTestDatabase::Connect() const {
  auto database = std::make_unique<TIBDatabase>();
  TFirebirdTestEnv::Get().Configure(*database, file_);
  database->Open();
  return database;
}

void AbrirBaseDatos(TIBDatabase& database, const TErpServer& server, const std::filesystem::path& file) {
  database.SetDatabaseName(server.DatabaseName(file));
  database.SetUserName(server.user);
  database.SetPassword(server.password);
  database.Open();
}

void EjecutarSentencias(const TErpServer& server, const std::filesystem::path& file,
                        std::initializer_list<std::string> statements) {
  TIBDatabase database;
  AbrirBaseDatos(database, server, file);
  TIBTransaction transaction(&database);
  TIBSQL sql(&database, &transaction);
  transaction.StartTransaction();
  for (const std::string& statement : statements) {
    sql.SQL().SetText(statement);
    sql.ExecQuery();
    sql.Close();
  }
  // Reached only when all the statements ran: one that throws skips the commit.
  transaction.Commit();
}
