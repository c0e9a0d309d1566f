// TIBQuery: a buffered, bidirectional dataset over one SQL statement (IBX's TIBQuery).
//
// Open runs the statement and fetches the first row; further rows are fetched as
// navigation needs them and kept, so Prior and First work after reading ahead;
// Last and RecordCount fetch the rest. Blobs are read whole as each row is fetched
// (their ids are only valid inside the transaction).
//
// As IBX's datasets do, Open connects the database and starts the transaction when
// they are not yet; committing or rolling back the transaction closes the query.
//
// Navigation follows Delphi's TDataSet: after Open or First the first row is
// current and Bof is true; Next on the last row sets Eof and stays there; Prior on
// the first row sets Bof; Last makes the last row current and sets Eof. An empty
// result has Bof and Eof both true and its fields read as NULL.
#pragma once

#include "platform/db/ib_statement.h"

class TIBQuery : public TIBCustomStatement {
 public:
  explicit TIBQuery(TIBDatabase* database = nullptr, TIBTransaction* transaction = nullptr);
  ~TIBQuery();

  // Raises EIBError when the statement returns no result set (use ExecSQL). Opening
  // an open query does nothing.
  void Open();
  void Close();
  bool Active() const;
  // Runs a statement that returns no rows (INSERT, UPDATE, DELETE, DDL, EXECUTE
  // PROCEDURE without reading its outputs). Closes the query first.
  void ExecSQL();

  void Next();
  void Prior();
  void First();
  void Last();
  bool Eof() const;
  bool Bof() const;
  bool IsEmpty() const;
  // The true number of rows: fetches all remaining rows (the current row stays).
  int RecordCount();
  // 1-based number of the current row, 0 when there is none.
  int RecNo() const;
};
