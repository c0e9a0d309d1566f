// TIBSQL: a unidirectional statement (IBX's TIBSQL), the writer of the business code.
//
// ExecQuery runs the statement on the transaction, which must be active (the
// database connected); unlike TIBQuery it starts nothing by itself. For a select
// the first row is current and Next moves on (a blob field is read from the
// server when it is first read on its row); for a statement with outputs
// (INSERT … RETURNING, EXECUTE PROCEDURE) its one row of outputs is current; for
// any other statement there is no row (Eof is true).
#pragma once

#include "platform/db/ib_statement.h"

class TIBSQL : public TIBCustomStatement {
 public:
  explicit TIBSQL(TIBDatabase* database = nullptr, TIBTransaction* transaction = nullptr);
  ~TIBSQL();

  // Raises EIBError "Transaction not active" / "Database not open" as IBX does.
  void ExecQuery();
  // Moves to the next row of a select; past the last one Eof becomes true.
  void Next();
  bool Eof() const;
  // Ends the results (the statement stays prepared).
  void Close();
  // True between ExecQuery and Close (also after Eof).
  bool Open() const;
};
