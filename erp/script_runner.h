// Running an SQL script (see erp/sql_script.h) on a connected database.
#pragma once

#include <string_view>

class TIBDatabase;

// Runs every statement of the script in order. A DDL statement runs in a
// transaction of its own, committed at once, so that later statements see its
// metadata; consecutive DML statements share one transaction, committed before the
// next DDL statement and at the end. Scripts take no parameters: ":" is plain text.
//
// Raises ESqlScriptError for a script that cannot be split (nothing runs), and
// EIBError for a failing statement, its message prefixed with the statement's line;
// the failing statement's transaction is rolled back (with the DML statements that
// shared it), what was committed before stays.
void RunSqlScript(TIBDatabase& database, std::string_view script);
