// TIBDatabase: a connection to a Firebird 3 database, in the manner of IBX's
// component of the same name (TIBTransaction is in ib_transaction.h).
//
// Thread model: one remote call = one thread with its own database, transaction and
// statement objects. None of these objects may be used by two threads at once; many
// threads may use their own objects at the same time.
//
// Links between objects (a statement's database and transaction, a transaction's
// database, a database's default transaction) are plain pointers the caller keeps
// alive; when one of the linked objects is destroyed first, it unlinks itself from
// the others (as Delphi components notify each other), so no pointer dangles.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/db/ib_error.h"

namespace Firebird {
class IAttachment;
class ITransaction;
}  // namespace Firebird

namespace ibx_detail {
class Access;
class StatementCache;
}  // namespace ibx_detail

class TIBTransaction;
class TIBCustomStatement;
class TPoolConexiones;

class TIBDatabase {
 public:
  TIBDatabase();
  // Closes the connection (rolling back active transactions).
  ~TIBDatabase();
  TIBDatabase(const TIBDatabase&) = delete;
  TIBDatabase& operator=(const TIBDatabase&) = delete;

  // "host/port:path", "host:path" or a plain path. A plain path is opened through
  // the local server over the network (loopback), never by an embedded engine, so the
  // server checks the password and owns the file.
  void SetDatabaseName(const std::string& name);
  const std::string& DatabaseName() const { return name_; }
  void SetUserName(const std::string& user);
  const std::string& UserName() const { return user_; }
  void SetPassword(const std::string& password);
  // The connection character set (lc_ctype), default "WIN1252". Texts are UTF-8 in the
  // program and converted here: WIN1252 is converted, UTF8 is not; any other character
  // set passes bytes through unchanged. Binary data (OCTETS text, non-text blobs) is
  // never converted. Set before Open.
  void SetCharacterSet(const std::string& charset);
  const std::string& CharacterSet() const { return charset_; }

  // How long an attach waits for the server before it fails (Firebird's connect
  // time-out, in whole seconds rounded up); 0 keeps the server's default (180 s).
  void SetConnectTimeout(std::chrono::milliseconds timeout);
  // The longest wait for one request to the server (prepare, execute, fetch,
  // start, commit or roll back, detach). Past it the request is cancelled, and
  // when the server does not answer even that within two seconds the connection
  // is cut: the caller gets an EIBError instead of waiting on a stalled server.
  // 0: no bound.
  void SetRequestTimeout(std::chrono::milliseconds timeout);
  std::chrono::milliseconds RequestTimeout() const { return requestTimeout_; }

  // How long a caller that chooses to wait for a row lock (EsperarBloqueo,
  // espera_bloqueo.h) may wait for it, asked of `espera` each time a caller
  // waits; transactions never wait on their own. None (the default): a lock held
  // by another transaction fails at once.
  void SetEsperaBloqueo(std::function<std::chrono::milliseconds()> espera) { esperaBloqueo_ = std::move(espera); }
  std::chrono::milliseconds EsperaBloqueo() const {
    return esperaBloqueo_ ? esperaBloqueo_() : std::chrono::milliseconds{0};
  }

  // The transaction that statements linked to this database use when they have none.
  void SetDefaultTransaction(TIBTransaction* transaction);
  TIBTransaction* DefaultTransaction() const { return defaultTransaction_; }

  // With a pool (ib_pool.h), Open leases an attachment and Close gives it back
  // (keeping its prepared statements); without one (the default) they attach and
  // detach. Set while closed; the pool must outlive this object's last Close.
  // An idle attachment leased is checked by its first request, the start of a
  // transaction, bounded by the connect time-out (the request time-out when
  // there is none): when it fails because the connection is gone (the server
  // restarted or ended the attachment, the network was cut), the attachment is
  // replaced by a new one and the start tried once more on it. A connection that
  // had to be cut (the server answered nothing) is never given back, and its
  // server is marked unreachable in the pool (see ib_pool.h), as it is when an
  // attach fails on the network or waits out the connect time-out.
  void SetPool(TPoolConexiones* pool);

  // Raises EIBError when the server refuses (wrong password: gds 335544472) or, with
  // a pool, when no attachment frees up in time. Opening an open database does
  // nothing.
  void Open();
  // Rolls back the active transactions of this database, closes its statements'
  // cursors and frees its prepared statements (a pooled attachment keeps them), then
  // detaches or gives the attachment back. Never raises.
  void Close();
  bool Connected() const { return attachment_ != nullptr; }

  // Creates the database file named by DatabaseName (the server writes it, so its
  // folder must be writable by the server's user) with the given page size and
  // DEFAULT CHARACTER SET = the connection character set, and leaves it connected.
  void CreateDatabase(int pageSize = 8192);
  // Drops the connected database (its file is deleted); leaves this object closed.
  void DropDatabase();

 private:
  friend class ibx_detail::Access;
  friend class TIBTransaction;

  void CloseLinks();
  std::string PoolKey() const;
  Firebird::IAttachment* Attach() const;
  // The bound of the request that checks a leased attachment: no longer than an
  // attach waits, so a server that answers nothing costs the call the connect
  // time-out, not a request's.
  std::chrono::milliseconds CheckBound() const {
    return connectTimeout_.count() > 0 ? connectTimeout_ : requestTimeout_;
  }
  // Attaches in place of the leased attachment; closes this object when the
  // attach fails.
  void Reattach();
  // Starts a transaction with the parameter block `tpb` (TIBTransaction's
  // start), checking an attachment leased idle first.
  Firebird::ITransaction* StartTransaction(const unsigned char* tpb, unsigned length);

  std::string name_;
  std::string user_;
  std::string password_;
  std::string charset_ = "WIN1252";
  bool win1252_ = true;
  std::chrono::milliseconds connectTimeout_{0};
  std::function<std::chrono::milliseconds()> esperaBloqueo_;
  std::chrono::milliseconds requestTimeout_{0};
  TIBTransaction* defaultTransaction_ = nullptr;
  Firebird::IAttachment* attachment_ = nullptr;
  TPoolConexiones* pool_ = nullptr;
  std::string leaseKey_;  // the pool key of the leased attachment; empty when not leased
  std::string server_;    // the server part of the name: the pool's short circuit
  bool probing_ = false;  // Open probes a server marked unreachable
  bool cut_ = false;      // the watchdog cut the connection
  bool unchecked_ = false;  // leased idle: its first request checks it
  std::unique_ptr<ibx_detail::StatementCache> cache_;
  std::vector<TIBTransaction*> transactions_;    // transactions whose default database this is
  std::vector<TIBCustomStatement*> statements_;  // statements linked to this database
};
