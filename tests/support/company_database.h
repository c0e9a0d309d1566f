// A company database made by the ERP creator (schema and demo data) in the test
// folder, opened with a transaction, a query and a statement: the objects a remote
// call hands to the business objects. Dropped when the object goes.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>

#include "erp/erp_databases.h"

#include "platform/db/ibx.h"

class TCompanyTestDatabase {
 public:
  explicit TCompanyTestDatabase(const std::string& tag, bool demoData = true);
  ~TCompanyTestDatabase();
  TCompanyTestDatabase(const TCompanyTestDatabase&) = delete;
  TCompanyTestDatabase& operator=(const TCompanyTestDatabase&) = delete;

  TIBDatabase& Database() { return database_; }
  // Started on construction; tests commit or roll back as they need.
  TIBTransaction& Transaction() { return transaction_; }
  TIBQuery& Query() { return query_; }
  TIBSQL& Sql() { return sql_; }

  // Runs one statement in the current transaction (fixture rows).
  void Exec(const std::string& sql);
  // The first row of `select` in the current transaction, each column as text
  // ("<null>" for NULL) joined by "/"; "<none>" without a row. Valor: the first
  // column alone.
  std::string Fila(const std::string& select);
  std::string Valor(const std::string& select);
  // A further connection to the same file (for concurrency tests).
  std::unique_ptr<TIBDatabase> Connect() const;

 private:
  std::string file_;
  TIBDatabase database_;
  TIBTransaction transaction_;
  TIBQuery query_;
  TIBSQL sql_;
};

// Opens a database file of `server` with its administrator account.
void AbrirBaseDatos(TIBDatabase& database, const TErpServer& server, const std::filesystem::path& file);
// Runs the statements on a database file in one committed transaction.
void EjecutarSentencias(const TErpServer& server, const std::filesystem::path& file,
                        std::initializer_list<std::string> statements);
