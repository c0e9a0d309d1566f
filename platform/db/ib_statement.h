// The statement machinery shared by TIBQuery (buffered, bidirectional dataset) and
// TIBSQL (unidirectional statement): SQL text with :NAME parameters, parameter
// values, prepared statements and the fields of the current row.
//
// SQL text is UTF-8 and is converted to the connection character set when prepared.
// ":NAME" parameters become "?" placeholders; names are case-insensitive and a name
// used twice carries one value. Parsing skips string literals ('…', Q'…'), quoted
// identifiers and comments. A "?" in the text is an unnamed parameter, reached by
// Params(i). Statements that start with CREATE, ALTER, RECREATE or EXECUTE BLOCK are
// not parsed (their bodies use ":variable" for PSQL variables); neither is any
// statement when ParamCheck is off. Parameters never set are NULL.
//
// Prepared statements are kept per connection and reused: preparing a text that
// this connection has prepared before (and that no other statement holds now) costs
// no round trip. Closing the database frees them; running DDL on it drops the idle
// ones first (a prepared statement keeps its tables in use).
//
// Fields belong to the statement: a TField& stays valid, and follows the current row,
// until the SQL text changes, the statement is unprepared or destroyed. Reading a
// field of a closed statement raises EIBError.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/db/ib_database.h"
#include "platform/db/ib_error.h"
#include "platform/db/ib_field.h"
#include "platform/db/ib_param.h"
#include "platform/db/ib_sql_strings.h"
#include "platform/db/ib_transaction.h"

namespace ibx_detail {
class Access;
class StatementImpl;
}  // namespace ibx_detail

// Statements run on the server by this process so far (every open or execute):
// what a benchmark counts per loaded object.
std::uint64_t SentenciasEjecutadas();
// Blob values read from the server by this process so far.
std::uint64_t BlobsLeidos();
// Texts prepared on the server so far (those a connection kept are not counted
// again): what a benchmark counts to show statements are reused.
std::uint64_t SentenciasPreparadas();

class TIBCustomStatement {
 public:
  TIBCustomStatement(const TIBCustomStatement&) = delete;
  TIBCustomStatement& operator=(const TIBCustomStatement&) = delete;

  // Setting a database whose statement has no transaction takes the database's
  // default transaction; setting a transaction on a statement without database takes
  // the transaction's default database (as IBX does).
  void SetDatabase(TIBDatabase* database);
  TIBDatabase* Database() const;
  void SetTransaction(TIBTransaction* transaction);
  TIBTransaction* Transaction() const;

  TSQLStrings& SQL() { return sql_; }
  const TSQLStrings& SQL() const { return sql_; }
  void SetSQL(std::string_view text) { sql_.SetText(text); }

  // On by default: ":NAME" is a parameter. Off: the text is sent as it is ("?" only).
  void SetParamCheck(bool value);
  bool ParamCheck() const;

  // Raises EIBError naming the parameter when the SQL text has no such parameter.
  TParam& ParamByName(std::string_view name);
  TParam* FindParam(std::string_view name);
  int ParamCount();
  TParam& Params(int index);

  void Prepare();
  bool Prepared() const;
  void Unprepare();

  // Raises EIBError when the statement is not open or has no such column.
  TField& FieldByName(std::string_view name);
  // nullptr when the statement is not open or has no such column.
  TField* FindField(std::string_view name);
  int FieldCount() const;
  TField& Fields(int index);
  // A reader's table of the fields it found by name, kept while the results stay
  // open, under the reader's key (`owner`,
  // `variant`, `prefix`), so that a reader of many rows looks its names up once;
  // `made` tells that the table is new and empty, for the reader to fill.
  std::vector<TField*>& FieldTable(const void* owner, int variant, std::string_view prefix, bool& made);

  // Rows inserted, updated or deleted by the last execution (rows selected so far
  // for a select). Asks the server on each call.
  std::int64_t RowsAffected();

 protected:
  TIBCustomStatement(TIBDatabase* database, TIBTransaction* transaction, bool dataset);
  ~TIBCustomStatement();

  std::unique_ptr<ibx_detail::StatementImpl> impl_;

 private:
  friend class TSQLStrings;
  friend class ibx_detail::Access;

  TSQLStrings sql_;
};
