/*
 * Drives one server transaction at a time for a linked database, through a handle that is null
 * whenever none is active. Parameter words are checked when set and turned into a parameter block
 * at each start. Commit and both rollback paths close the cursors of the linked statements first,
 * then call the server under a request deadline, then clear the handle. Server errors surface as
 * EIBError, except on the destructor's path, which swallows them.
 */
#include "platform/db/ib_transaction.h"

#include "platform/db/ib_internal.h"
#include "platform/db/request_watchdog.h"

using ibx_detail::Access;
using ibx_detail::Quiet;
using ibx_detail::Throwing;

namespace {

// Releases an XPB builder at the end of a scope.
struct XpbGuard {
  Firebird::IXpbBuilder* xpb;
  ~XpbGuard() { xpb->dispose(); }
};

}  // namespace

// ------------------------------------------------------------- TIBTransaction

TIBTransaction::TIBTransaction(TIBDatabase* database)
    : params_{"read_committed", "rec_version", "nowait"} {
  SetDefaultDatabase(database);
}

TIBTransaction::~TIBTransaction() {
  // Must come first: the rollback still needs database_ and the linked statements, which the steps
  // below detach.
  RollbackQuietly();
  // Loops over a copy, so the loop stays valid if a statement unlinks itself from statements_
  // during the call.
  for (TIBCustomStatement* s : std::vector<TIBCustomStatement*>(statements_))
    Access::Impl(*s).TransactionDestroyed(this);
  if (database_ != nullptr) {
    Access::RemoveTransaction(*database_, this);
    // Otherwise the database would keep a pointer to a destroyed transaction.
    if (database_->defaultTransaction_ == this) database_->defaultTransaction_ = nullptr;
  }
}

void TIBTransaction::SetDefaultDatabase(TIBDatabase* database) {
  // Setting the same database again is accepted even while a transaction is active, and avoids a
  // needless unlink and relink.
  if (database == database_) return;
  if (InTransaction()) throw EIBError("Cannot change the database of an active transaction");
  if (database_ != nullptr) Access::RemoveTransaction(*database_, this);
  database_ = database;
  if (database_ != nullptr) Access::AddTransaction(*database_, this);
}

namespace {

// Ignores ASCII case; -1 marks an unknown word, which SetParams turns into an error.
int TpbTag(const std::string& word) {
  const std::string w = ibx_detail::UpperAscii(word);
  if (w == "READ_COMMITTED") return isc_tpb_read_committed;
  if (w == "REC_VERSION") return isc_tpb_rec_version;
  if (w == "NO_REC_VERSION") return isc_tpb_no_rec_version;
  if (w == "NOWAIT") return isc_tpb_nowait;
  if (w == "WAIT") return isc_tpb_wait;
  if (w == "CONCURRENCY") return isc_tpb_concurrency;
  if (w == "CONSISTENCY") return isc_tpb_consistency;
  if (w == "READ") return isc_tpb_read;
  if (w == "WRITE") return isc_tpb_write;
  return -1;
}

}  // namespace

void TIBTransaction::SetParams(const std::vector<std::string>& params) {
  // Checks the whole list before storing it, so one bad word leaves the previous parameters in
  // place.
  for (const std::string& word : params)
    if (TpbTag(word) < 0) throw EIBError("Unknown transaction parameter \"" + word + "\"");
  params_ = params;
}

void TIBTransaction::StartTransaction() {
  if (InTransaction()) throw EIBError("Transaction is already active");
  if (database_ == nullptr) throw EIBError("Transaction has no database");
  if (!database_->Connected()) throw EIBError("Database not open");
  auto* st = Throwing(Access::Win1252(*database_));
  // The guard frees the builder even when a later call throws, and keeps its buffer alive until
  // the start below has returned.
  XpbGuard tpb{ibx_detail::Util()->getXpbBuilder(st, Firebird::IXpbBuilder::TPB, nullptr, 0)};
  // The cast never sees -1, because params_ holds either the constructor's words or a list that
  // SetParams accepted.
  for (const std::string& word : params_) tpb.xpb->insertTag(st, static_cast<unsigned char>(TpbTag(word)));
  // Assigned only on success; if the start throws, InTransaction() stays false.
  transaction_ = database_->StartTransaction(tpb.xpb->getBuffer(st), tpb.xpb->getBufferLength(st));
}

void TIBTransaction::CloseCursors() {
  // Copied for the same reason as in the destructor: TransactionEnding may change the list.
  for (TIBCustomStatement* s : std::vector<TIBCustomStatement*>(statements_))
    Access::Impl(*s).TransactionEnding(this);
}

void TIBTransaction::Commit() {
  if (!InTransaction()) throw EIBError("Transaction not active");
  CloseCursors();
  ibx_detail::RequestDeadline deadline(database_);
  // A throw skips the reset below, so the handle survives for a later Rollback, though the cursors
  // are already closed. On success Firebird releases the handle itself, hence no release() here.
  transaction_->commit(Throwing(Access::Win1252(*database_)));
  transaction_ = nullptr;
}

void TIBTransaction::Rollback() {
  if (!InTransaction()) throw EIBError("Transaction not active");
  CloseCursors();
  ibx_detail::RequestDeadline deadline(database_);
  try {
    transaction_->rollback(Throwing(Access::Win1252(*database_)));
  } catch (...) {
    // A transaction the server cannot roll back (connection lost) is gone anyway.
    transaction_->release();
    // Cleared before rethrowing, so the destructor doesn't try to roll back a released handle.
    transaction_ = nullptr;
    throw;
  }
  transaction_ = nullptr;
}

void TIBTransaction::CommitRetaining() {
  if (!InTransaction()) throw EIBError("Transaction not active");
  ibx_detail::RequestDeadline deadline(database_);
  // The handle is kept and CloseCursors is not called, so InTransaction() remains true afterwards.
  transaction_->commitRetaining(Throwing(Access::Win1252(*database_)));
}

void TIBTransaction::RollbackRetaining() {
  if (!InTransaction()) throw EIBError("Transaction not active");
  ibx_detail::RequestDeadline deadline(database_);
  transaction_->rollbackRetaining(Throwing(Access::Win1252(*database_)));
}

// Runs a statement without parameters or results inside the active transaction; the savepoint
// methods differ only in the text they pass.
void TIBTransaction::ExecuteControl(const std::string& sql) {
  if (!InTransaction()) throw EIBError("Transaction not active");
  ibx_detail::RequestDeadline deadline(database_);
  Access::Attachment(*database_)->execute(Throwing(Access::Win1252(*database_)), transaction_,
                                          static_cast<unsigned>(sql.size()), sql.c_str(), 3, nullptr, nullptr,
                                          nullptr, nullptr);
}

void TIBTransaction::SetSavepoint(const std::string& nombre) { ExecuteControl("SAVEPOINT " + nombre); }

void TIBTransaction::ReleaseSavepoint(const std::string& nombre) {
  // ONLY releases just this savepoint; without it Firebird would also release those set after it.
  ExecuteControl("RELEASE SAVEPOINT " + nombre + " ONLY");
}

void TIBTransaction::RollbackToSavepoint(const std::string& nombre) {
  ExecuteControl("ROLLBACK TO SAVEPOINT " + nombre);
}

// Used by the destructor, so failures are read from the quiet status instead of being thrown.
void TIBTransaction::RollbackQuietly() {
  if (!InTransaction()) return;
  CloseCursors();
  auto* quiet = Quiet();
  ibx_detail::RequestDeadline deadline(database_);
  transaction_->rollback(quiet);
  // A failed rollback leaves the handle unreleased, so it is released here; after a successful one
  // that would be a second release.
  if (quiet->getState() & Firebird::IStatus::STATE_ERRORS) transaction_->release();
  transaction_ = nullptr;
}
