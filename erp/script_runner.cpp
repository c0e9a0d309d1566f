/*
 * Runs a script's statements one after another through a single transaction object and a single
 * statement object. IsDdlStatement decides where the commits fall, and Execute adds the script
 * line to a database error.
 */
#include "erp/script_runner.h"

#include <vector>

#include "erp/sql_script.h"
#include "platform/db/ibx.h"

namespace {

void Execute(TIBSQL& statement, const TSqlStatement& sql) {
  try {
    statement.SetSQL(sql.text);
    statement.ExecQuery();
    statement.Close();
  } catch (const EIBError& error) {
    // The codes and state go along unchanged, so a handler can still tell errors apart by them.
    throw EIBError("SQL script, line " + std::to_string(sql.line) + ": " + error.Message(),
                   error.GdsCodes(), error.SQLCode(), error.SQLState());
  }
}

}  // namespace

void RunSqlScript(TIBDatabase& database, std::string_view script) {
  const std::vector<TSqlStatement> statements = SplitSqlScript(script);
  TIBTransaction transaction(&database);
  TIBSQL statement(&database, &transaction);
  statement.SetParamCheck(false);

  for (const TSqlStatement& sql : statements) {
    const bool ddl = IsDdlStatement(sql.text);
    // INSERT, INSERT, CREATE commits twice: before the CREATE and after it.
    if (ddl && transaction.InTransaction()) transaction.Commit();
    if (!transaction.InTransaction()) transaction.StartTransaction();
    Execute(statement, sql);
    if (ddl) transaction.Commit();
  }
  if (transaction.InTransaction()) transaction.Commit();
}
