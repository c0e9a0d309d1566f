#include "platform/db/ib_database.h"
#include "platform/db/ib_transaction.h"

#include <algorithm>
#include <utility>

#include "platform/db/ib_internal.h"
#include "platform/db/ib_pool.h"
#include "platform/db/request_watchdog.h"

using ibx_detail::Access;
using ibx_detail::Quiet;
using ibx_detail::Throwing;

namespace {

// Keeps the embedded engine out: a plain path reaches the local server over the
// network (Loopback), which checks the password and owns the database file.
constexpr const char* kProviders = "Providers=Remote,Loopback";

template <typename T>
void EraseOne(std::vector<T*>& list, T* item) {
  const auto it = std::find(list.begin(), list.end(), item);
  if (it != list.end()) list.erase(it);
}

// Releases an XPB builder at the end of a scope.
struct XpbGuard {
  Firebird::IXpbBuilder* xpb;
  ~XpbGuard() { xpb->dispose(); }
};

}  // namespace

namespace ibx_detail {

void Access::AddTransaction(TIBDatabase& db, TIBTransaction* tr) { db.transactions_.push_back(tr); }
void Access::RemoveTransaction(TIBDatabase& db, TIBTransaction* tr) { EraseOne(db.transactions_, tr); }
void Access::AddStatement(TIBDatabase& db, TIBCustomStatement* s) { db.statements_.push_back(s); }
void Access::RemoveStatement(TIBDatabase& db, TIBCustomStatement* s) { EraseOne(db.statements_, s); }
void Access::AddStatement(TIBTransaction& tr, TIBCustomStatement* s) { tr.statements_.push_back(s); }

bool Access::ServerUnreachable(const TIBDatabase& db) {
  return db.pool_ != nullptr && !db.leaseKey_.empty() && !db.probing_ && db.pool_->NoResponde(db.server_);
}

void Access::ConnectionCut(TIBDatabase& db) {
  db.cut_ = true;
  if (db.pool_ != nullptr && !db.server_.empty()) db.pool_->Caido(db.server_);
}
void Access::RemoveStatement(TIBTransaction& tr, TIBCustomStatement* s) { EraseOne(tr.statements_, s); }

}  // namespace ibx_detail

// ---------------------------------------------------------------- TIBDatabase

TIBDatabase::TIBDatabase() : cache_(std::make_unique<ibx_detail::StatementCache>()) {}

TIBDatabase::~TIBDatabase() {
  Close();
  for (TIBTransaction* tr : std::vector<TIBTransaction*>(transactions_)) tr->database_ = nullptr;
  for (TIBCustomStatement* s : std::vector<TIBCustomStatement*>(statements_))
    Access::Impl(*s).DatabaseDestroyed(this);
}

void TIBDatabase::SetDatabaseName(const std::string& name) { name_ = name; }
void TIBDatabase::SetUserName(const std::string& user) { user_ = user; }
void TIBDatabase::SetPassword(const std::string& password) { password_ = password; }

void TIBDatabase::SetConnectTimeout(std::chrono::milliseconds timeout) { connectTimeout_ = timeout; }
void TIBDatabase::SetRequestTimeout(std::chrono::milliseconds timeout) { requestTimeout_ = timeout; }

void TIBDatabase::SetCharacterSet(const std::string& charset) {
  if (Connected()) throw EIBError("Cannot change the character set of an open database");
  charset_ = charset;
  win1252_ = ibx_detail::UpperAscii(charset) == "WIN1252";
}

void TIBDatabase::SetDefaultTransaction(TIBTransaction* transaction) {
  defaultTransaction_ = transaction;
  if (transaction != nullptr && transaction->DefaultDatabase() == nullptr)
    transaction->SetDefaultDatabase(this);
}

namespace {

Firebird::IXpbBuilder* MakeDpb(const std::string& user, const std::string& password,
                               const std::string& charset, bool win1252, std::chrono::milliseconds connectTimeout) {
  auto* st = Throwing(win1252);
  Firebird::IXpbBuilder* dpb = ibx_detail::Util()->getXpbBuilder(st, Firebird::IXpbBuilder::DPB, nullptr, 0);
  try {
    if (!user.empty()) dpb->insertString(st, isc_dpb_user_name, user.c_str());
    if (!password.empty()) dpb->insertString(st, isc_dpb_password, password.c_str());
    dpb->insertString(st, isc_dpb_lc_ctype, charset.c_str());
    dpb->insertString(st, isc_dpb_config, kProviders);
    dpb->insertTag(st, isc_dpb_utf8_filename);
    if (connectTimeout.count() > 0)
      dpb->insertInt(st, isc_dpb_connect_timeout, static_cast<int>((connectTimeout.count() + 999) / 1000));
  } catch (...) {
    dpb->dispose();
    throw;
  }
  return dpb;
}

}  // namespace

void TIBDatabase::SetPool(TPoolConexiones* pool) {
  if (Connected()) throw EIBError("Cannot change the pool of an open database");
  pool_ = pool;
}

std::string TIBDatabase::PoolKey() const { return name_ + '\n' + user_ + '\n' + password_ + '\n' + charset_; }

Firebird::IAttachment* TIBDatabase::Attach() const {
  auto* st = Throwing(win1252_);
  XpbGuard dpb{MakeDpb(user_, password_, charset_, win1252_, connectTimeout_)};
  return ibx_detail::Provider()->attachDatabase(st, name_.c_str(), dpb.xpb->getBufferLength(st),
                                                dpb.xpb->getBuffer(st));
}

namespace {

// An idle pooled attachment still answers within `bound` (the probe of a server
// marked unreachable); a dead one is freed. `stalled`: the server answered
// nothing at all (the connection was cut).
bool Answers(Firebird::IAttachment* attachment, std::chrono::milliseconds bound, bool& stalled) {
  auto* quiet = Quiet();
  {
    ibx_detail::RequestDeadline deadline(attachment, bound);
    attachment->ping(quiet);
    stalled = deadline.End();
  }
  if (!stalled && !(quiet->getState() & Firebird::IStatus::STATE_ERRORS)) return true;
  attachment->detach(quiet);
  attachment->release();
  return false;
}

// The server of a database name ("host/port:path", "host:path"); empty for a
// local path.
std::string ServerOf(const std::string& name) {
  const std::size_t colon = name.find(':');
  // "C:\\..." is a drive, "/a:b" a path.
  if (colon == std::string::npos || colon < 2 || name[0] == '/' || name[0] == '\\') return {};
  return name.substr(0, colon);
}

// The network failed (refused, timed out, lost), as opposed to the server
// refusing the attach.
bool NetworkFailure(const EIBError& e) {
  for (const std::int64_t code : {335544721, 335544722, 335544726, 335544727, 335544741})
    if (e.HasGdsCode(code)) return true;
  return false;
}

// The attachment is gone: the network failed or the server ended it (shut down,
// restarted, or the attachment was deleted).
bool ConnectionGone(const EIBError& e) {
  // isc_shutdown, isc_att_shutdown
  for (const std::int64_t code : {335544528, 335544856})
    if (e.HasGdsCode(code)) return true;
  return NetworkFailure(e);
}

// An attach to a server that accepts the connection and then answers nothing
// ends when the connect time-out runs out, with the client library's
// "connection rejected by remote interface" (isc_connect_reject), the code a
// server that refuses the protocol gives at once.
constexpr std::int64_t kGdsConexionRechazada = 335544421;

bool AttachTimedOut(const EIBError& e, std::chrono::steady_clock::duration waited,
                    std::chrono::milliseconds connectTimeout) {
  return connectTimeout.count() > 0 && e.HasGdsCode(kGdsConexionRechazada) && waited >= connectTimeout * 9 / 10;
}

}  // namespace

void TIBDatabase::Open() {
  if (attachment_ != nullptr) return;
  if (name_.empty()) throw EIBError("Database name is missing");
  cut_ = false;
  unchecked_ = false;
  if (pool_ == nullptr) {
    attachment_ = Attach();
    return;
  }
  const std::string key = PoolKey();
  server_ = ServerOf(name_);
  TPoolConexiones::TConexion lease = pool_->Tomar(key, server_, probing_);
  // A probe that ends without a verdict (an unexpected error) leaves the server
  // marked unreachable, for the next lease to probe.
  struct ProbeEnd {
    TIBDatabase& db;
    ~ProbeEnd() {
      if (db.probing_) db.pool_->Caido(db.server_);
      db.probing_ = false;
    }
  } probe_end{*this};
  // An idle attachment is checked by its first request (StartTransaction), but
  // the probe's verdict is given here.
  bool pinged = false;
  if (lease.attachment != nullptr && probing_) {
    bool stalled = false;
    pinged = Answers(lease.attachment, CheckBound(), stalled);
    if (!pinged) {
      lease.attachment = nullptr;
      lease.cache.reset();
      if (stalled) {
        pool_->Descartar(key);
        pool_->Caido(server_);
        probing_ = false;
        throw EIBError(kTextoServidorNoResponde);
      }
    }
  }
  const auto attaching = std::chrono::steady_clock::now();
  const bool fresh = lease.attachment == nullptr;
  try {
    if (fresh) lease.attachment = Attach();
  } catch (const EIBError& e) {
    pool_->Descartar(key);
    if (NetworkFailure(e) || AttachTimedOut(e, std::chrono::steady_clock::now() - attaching, connectTimeout_)) {
      pool_->Caido(server_);
      probing_ = false;
    }
    throw;
  }
  pool_->Respondio(server_);
  probing_ = false;
  attachment_ = lease.attachment;
  if (lease.cache) cache_ = std::move(lease.cache);
  leaseKey_ = key;
  unchecked_ = !fresh && !pinged;
}

void TIBDatabase::Reattach() {
  unchecked_ = false;
  // Every preparation was the old attachment's: the idle ones and those its
  // statements took (given their values before the transaction started).
  for (TIBCustomStatement* s : std::vector<TIBCustomStatement*>(statements_)) Access::Impl(*s).DatabaseClosing(this);
  cache_->Clear();
  auto* quiet = Quiet();
  attachment_->detach(quiet);
  if (quiet->getState() & Firebird::IStatus::STATE_ERRORS) attachment_->release();
  attachment_ = nullptr;
  const auto attaching = std::chrono::steady_clock::now();
  try {
    attachment_ = Attach();
  } catch (const EIBError& e) {
    pool_->Descartar(std::exchange(leaseKey_, std::string()));
    if (NetworkFailure(e) || AttachTimedOut(e, std::chrono::steady_clock::now() - attaching, connectTimeout_))
      pool_->Caido(server_);
    throw;
  }
}

Firebird::ITransaction* TIBDatabase::StartTransaction(const unsigned char* tpb, unsigned length) {
  auto* st = Throwing(win1252_);
  if (!std::exchange(unchecked_, false)) {
    ibx_detail::RequestDeadline deadline(this);
    return attachment_->startTransaction(st, length, tpb);
  }
  try {
    ibx_detail::RequestDeadline deadline(this, CheckBound());
    try {
      return attachment_->startTransaction(st, length, tpb);
    } catch (const EIBError&) {
      if (deadline.End()) throw EIBError(kTextoServidorNoResponde);
      throw;
    }
  } catch (const EIBError& e) {
    if (cut_ || !ConnectionGone(e)) throw;
  }
  // Gone while idle: a new attachment serves the call.
  Reattach();
  ibx_detail::RequestDeadline deadline(this);
  return attachment_->startTransaction(st, length, tpb);
}

void TIBDatabase::CreateDatabase(int pageSize) {
  if (attachment_ != nullptr) throw EIBError("Cannot create a database while connected");
  if (name_.empty()) throw EIBError("Database name is missing");
  auto* st = Throwing(win1252_);
  XpbGuard dpb{MakeDpb(user_, password_, charset_, win1252_, connectTimeout_)};
  dpb.xpb->insertInt(st, isc_dpb_page_size, pageSize);
  dpb.xpb->insertInt(st, isc_dpb_sql_dialect, 3);
  dpb.xpb->insertString(st, isc_dpb_set_db_charset, charset_.c_str());
  attachment_ = ibx_detail::Provider()->createDatabase(st, name_.c_str(), dpb.xpb->getBufferLength(st),
                                                       dpb.xpb->getBuffer(st));
}

void TIBDatabase::CloseLinks() {
  for (TIBTransaction* tr : std::vector<TIBTransaction*>(transactions_)) tr->RollbackQuietly();
  for (TIBCustomStatement* s : std::vector<TIBCustomStatement*>(statements_))
    Access::Impl(*s).DatabaseClosing(this);
  if (leaseKey_.empty()) cache_->Clear();
}

void TIBDatabase::Close() {
  if (attachment_ == nullptr) return;
  CloseLinks();
  if (!leaseKey_.empty() && cut_) {
    // A connection the watchdog cut is freed, never given back.
    auto* quiet = Quiet();
    attachment_->detach(quiet);
    if (quiet->getState() & Firebird::IStatus::STATE_ERRORS) attachment_->release();
    attachment_ = nullptr;
    cache_->Clear();
    pool_->Descartar(std::exchange(leaseKey_, std::string()));
    return;
  }
  if (!leaseKey_.empty()) {
    TPoolConexiones::TConexion lease;
    lease.attachment = attachment_;
    lease.cache = std::exchange(cache_, std::make_unique<ibx_detail::StatementCache>());
    attachment_ = nullptr;
    pool_->Devolver(std::exchange(leaseKey_, std::string()), std::move(lease));
    return;
  }
  auto* quiet = Quiet();
  // The extra reference keeps the object alive for a cancel from the watchdog
  // that races with a successful detach.
  attachment_->addRef();
  {
    ibx_detail::RequestDeadline deadline(attachment_, requestTimeout_);
    attachment_->detach(quiet);
    if (quiet->getState() & Firebird::IStatus::STATE_ERRORS) attachment_->release();
  }
  attachment_->release();
  attachment_ = nullptr;
}

void TIBDatabase::DropDatabase() {
  if (!leaseKey_.empty()) Close();  // a dropped database is never given back
  TPoolConexiones* pool = std::exchange(pool_, nullptr);
  Open();
  pool_ = pool;
  CloseLinks();
  attachment_->dropDatabase(Throwing(win1252_));
  attachment_ = nullptr;
}
