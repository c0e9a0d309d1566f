// TIBTransaction: a transaction on one database (IBX's component of the same name).
// Same thread model and linking rules as TIBDatabase (ib_database.h).
#pragma once

#include <string>
#include <vector>

#include "platform/db/ib_database.h"

class TIBTransaction {
 public:
  explicit TIBTransaction(TIBDatabase* database = nullptr);
  // Rolls back an active transaction (errors ignored).
  ~TIBTransaction();
  TIBTransaction(const TIBTransaction&) = delete;
  TIBTransaction& operator=(const TIBTransaction&) = delete;

  void SetDefaultDatabase(TIBDatabase* database);
  TIBDatabase* DefaultDatabase() const { return database_; }

  // IBX's parameter words: "read_committed", "rec_version", "no_rec_version",
  // "nowait", "wait", "concurrency", "consistency", "read", "write". The default
  // (and the service's only mode) is read_committed, rec_version, nowait, write: a
  // write that meets a row locked by another transaction fails at once with
  // EIBError (gds 335544345 lock conflict / 335544336 deadlock, SQLSTATE 40001).
  // Unknown words raise EIBError. Takes effect at the next StartTransaction.
  void SetParams(const std::vector<std::string>& params);
  const std::vector<std::string>& Params() const { return params_; }

  // Needs a connected default database; raises EIBError when already active.
  void StartTransaction();
  // Commit and Rollback first close the cursors of the statements that read through
  // this transaction (their results end with it). When the server refuses a commit
  // the transaction stays active, so the caller can roll it back.
  void Commit();
  void Rollback();
  // The retaining forms keep the transaction context and open cursors.
  void CommitRetaining();
  void RollbackRetaining();
  // Savepoints of the active transaction (TAmbitoPuntoGuardado is their scope).
  // `nombre` is an identifier the caller makes, never data. Rolling back to a
  // savepoint undoes what the transaction wrote since it was set and keeps it.
  void SetSavepoint(const std::string& nombre);
  void ReleaseSavepoint(const std::string& nombre);
  void RollbackToSavepoint(const std::string& nombre);
  bool InTransaction() const { return transaction_ != nullptr; }
  bool Active() const { return InTransaction(); }

 private:
  friend class ibx_detail::Access;
  friend class TIBDatabase;

  void CloseCursors();
  void RollbackQuietly();
  void ExecuteControl(const std::string& sql);

  TIBDatabase* database_ = nullptr;
  std::vector<std::string> params_;
  Firebird::ITransaction* transaction_ = nullptr;
  std::vector<TIBCustomStatement*> statements_;  // statements linked to or reading through it
};
