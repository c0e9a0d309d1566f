/*
 * Runs a statement forward only: ExecQuery drops earlier results and loads the first row, and Next
 * fetches over the same row slot.
 */
#include "platform/db/ib_sql.h"

#include "platform/db/ib_internal.h"

TIBSQL::TIBSQL(TIBDatabase* database, TIBTransaction* transaction)
    : TIBCustomStatement(database, transaction, false) {}

TIBSQL::~TIBSQL() = default;

void TIBSQL::ExecQuery() {
  auto& m = *impl_;
  m.CloseResults();
  TIBTransaction& tr = m.Ready(false);
  m.EnsurePrepared(tr);
  m.ExecuteToFirstRow(tr);
}

void TIBSQL::Next() {
  auto& m = *impl_;
  m.CheckOpen();
  if (m.eof) return;
  if (m.FetchRow()) {
    // The fetch overwrote slot 0, so the position stays 0 however many rows have passed.
    m.current = 0;
    m.bof = false;
  } else {
    m.rowCount = 0;
    m.current = -1;
    m.eof = true;
  }
}

bool TIBSQL::Eof() const { return !impl_->open || impl_->eof; }

void TIBSQL::Close() { impl_->CloseResults(); }

bool TIBSQL::Open() const { return impl_->open; }
