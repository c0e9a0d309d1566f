/*
 * Moves one position over a growing buffer of rows. Open prepares and executes through the shared
 * statement state and leaves the first row current; Next asks for another row once the buffered
 * ones run out, and Last and RecordCount drain the cursor. Row moves need an open query, while the
 * state questions also answer for a closed one.
 */
#include "platform/db/ib_query.h"

#include "platform/db/ib_internal.h"

TIBQuery::TIBQuery(TIBDatabase* database, TIBTransaction* transaction)
    : TIBCustomStatement(database, transaction, true) {}

TIBQuery::~TIBQuery() = default;

void TIBQuery::Open() {
  auto& m = *impl_;
  if (m.open) return;
  TIBTransaction& tr = m.Ready(true);
  m.EnsurePrepared(tr);
  // A procedure with outputs has columns but no cursor; it is accepted and shows its one row.
  if (!m.prepared->hasCursor && m.prepared->columns.empty())
    throw EIBError("The statement returns no result set (use ExecSQL)");
  m.ExecuteToFirstRow(tr);
}

void TIBQuery::Close() { impl_->CloseResults(); }

bool TIBQuery::Active() const { return impl_->open; }

void TIBQuery::ExecSQL() {
  auto& m = *impl_;
  m.CloseResults();
  TIBTransaction& tr = m.Ready(true);
  m.EnsurePrepared(tr);
  try {
    m.Execute(tr, false);
  } catch (...) {
    m.CloseResults();
    throw;
  }
  m.CloseResults();  // outputs of an executed procedure are not kept
}

void TIBQuery::Next() {
  auto& m = *impl_;
  m.CheckOpen();
  if (m.eof) return;
  // With 3 rows buffered and current at 1, 2 < 3 moves without a fetch; at 2, a row must be
  // fetched first.
  if (static_cast<std::size_t>(m.current + 1) < m.rowCount || m.FetchRow()) {
    ++m.current;
    m.bof = false;
  } else {
    m.eof = true;
  }
}

void TIBQuery::Prior() {
  auto& m = *impl_;
  m.CheckOpen();
  if (m.current > 0) {
    --m.current;
    m.bof = false;
    m.eof = false;
  } else {
    m.bof = true;
  }
}

void TIBQuery::First() {
  auto& m = *impl_;
  m.CheckOpen();
  m.current = m.rowCount > 0 ? 0 : -1;
  m.bof = true;
  m.eof = m.rowCount == 0;
}

void TIBQuery::Last() {
  auto& m = *impl_;
  m.CheckOpen();
  while (m.FetchRow()) {
  }
  // No rows gives -1, the position that means no current row.
  m.current = static_cast<std::ptrdiff_t>(m.rowCount) - 1;
  m.eof = true;
  m.bof = m.rowCount == 0;
}

bool TIBQuery::Eof() const { return !impl_->open || impl_->eof; }
bool TIBQuery::Bof() const { return !impl_->open || impl_->bof; }
bool TIBQuery::IsEmpty() const { return !impl_->open || impl_->rowCount == 0; }

int TIBQuery::RecordCount() {
  auto& m = *impl_;
  m.CheckOpen();
  while (m.FetchRow()) {
  }
  return static_cast<int>(m.rowCount);
}

int TIBQuery::RecNo() const {
  return impl_->open && impl_->current >= 0 ? static_cast<int>(impl_->current) + 1 : 0;
}
