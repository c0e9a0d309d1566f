/*
 * Keeps the live sessions in a map by id and links each one into use-ordered lists, where the
 * session to end at a cap is looked for. A session is in one list by whether its key store is
 * empty and, once bound, in its account's list too. Key changes and logins are passed from the
 * session to the store after the session's own mutex is released, so the two mutexes are never
 * held together. Ended sessions leave the store's lock as shared pointers, and the end hook runs
 * on them afterwards.
 */
#include "platform/remote/session_store.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include <openssl/rand.h>

std::optional<std::string> RemoteSession::Get(std::string_view key) const {
  std::lock_guard lock(mutex_);
  const auto found = values_.find(key);
  if (found == values_.end()) return std::nullopt;
  return found->second;
}

void RemoteSession::Set(std::string_view key, std::string value) {
  bool before;
  {
    std::lock_guard lock(mutex_);
    before = !values_.empty();
    values_.insert_or_assign(std::string(key), std::move(value));
    holds_keys_ = true;
  }
  KeysChanged(before);
}

void RemoteSession::Remove(std::string_view key) {
  bool before;
  {
    std::lock_guard lock(mutex_);
    before = !values_.empty();
    const auto found = values_.find(key);
    if (found != values_.end()) values_.erase(found);
    holds_keys_ = !values_.empty();
  }
  KeysChanged(before);
}

// Outside the session's lock: the store takes its own and reads holds_keys_.
void RemoteSession::KeysChanged(bool before) {
  // A second key, or the removal of one of two, stops here and costs no store lock. The flag is
  // not passed on: Touch reads it again under the store's lock, so a late call still files the
  // session by its present state.
  if (before == holds_keys_.load()) return;
  if (SessionStore* store = store_.load()) store->KeysChanged(*this);
}

bool RemoteSession::Has(std::string_view key) const {
  std::lock_guard lock(mutex_);
  return values_.find(key) != values_.end();
}

namespace {

// The next 32 bits of the secure random source. A call to the source costs
// about as much for 256 bytes as for 4, so each thread draws them 64 at a
// time; what it holds is used once and never leaves the thread.
std::uint32_t NextRandom() {
  constexpr std::size_t kDrawn = 64;
  thread_local std::uint32_t drawn[kDrawn];
  thread_local std::size_t next = kDrawn;
  if (next == kDrawn) {
    if (RAND_bytes(reinterpret_cast<unsigned char*>(drawn), sizeof drawn) != 1)
      throw std::runtime_error("The secure random source failed");
    // Reached only after a full draw: when the source fails, `next` stays at 64 and the following
    // call draws again.
    next = 0;
  }
  const std::uint32_t value = drawn[next];
  drawn[next++] = 0;
  return value;
}

}  // namespace

std::string NewSessionId() {
  constexpr std::uint32_t kGroup = 1'000'000'000;
  // Largest multiple of 10^9 that fits 32 bits: values above it are drawn again so
  // that every group is uniform.
  constexpr std::uint32_t kLimit = 4 * kGroup;
  std::string id;
  id.reserve(39);
  for (int group = 0; group < 4; ++group) {
    std::uint32_t value = NextRandom();
    while (value >= kLimit) value = NextRandom();
    // A draw of 3,000,000,042 leaves 42, padded to "000000042". Four such groups and three dots
    // make the 39 characters reserved above.
    const std::string digits = std::to_string(value % kGroup);
    if (!id.empty()) id += '.';
    id.append(9 - digits.size(), '0');
    id += digits;
  }
  return id;
}

void RemoteSession::BindAccount(std::string account) {
  if (SessionStore* store = store_.load()) {
    const std::shared_ptr<RemoteSession> ended = store->AccountBound(*this, std::move(account));
    if (ended) store->Ended(*ended);
  }
}

SessionStore::Held& SessionStore::Held::operator=(Held&& other) noexcept {
  if (this != &other) {
    Release();
    session_ = std::move(other.session_);
  }
  return *this;
}

// Counts down before dropping the pointer, which may be the last one to the session. The matching
// count up is made by Make and Find under the store's lock, not by Held; a moved-from Held is null
// and counts nothing.
void SessionStore::Held::Release() {
  if (session_) session_->calls_.fetch_sub(1);
  session_.reset();
}

SessionStore::SessionStore(std::int64_t idle_ms, const TClock& clock, EndHook on_end, std::size_t max_sessions,
                           std::size_t max_per_account)
    : idle_ms_(idle_ms),
      clock_(clock),
      on_end_(std::move(on_end)),
      max_sessions_(max_sessions),
      max_per_account_(max_per_account) {}

SessionStore::~SessionStore() {
  // Callers may own sessions for longer than the store lives; with a null store_, later key
  // changes and bindings stay within the session.
  for (auto& [id, entry] : sessions_) entry.session->store_ = nullptr;
}

void SessionStore::Count(const std::string& address, std::size_t before, std::size_t after) {
  // Elements of a set cannot change in place, so the pair is replaced: from 2 to 3 sessions, {2,
  // address} goes and {3, address} comes. An address with no such session has no pair.
  if (before > 0) busiest_.erase({before, address});
  if (after > 0) busiest_.insert({after, address});
  without_count_ = without_count_ + after - before;
}

void SessionStore::Touch(Entry& entry) {
  const bool holds = entry.session->HoldsKeys();
  if (holds == entry.holds_keys) {
    UseOrder& list = ListOf(entry);
    list.splice(list.begin(), list, entry.position);
  } else {
    // ListOf goes by entry.holds_keys, so the old list must be taken before the flag changes and
    // the new one after. Splicing moves the node itself, which keeps entry.position valid in its
    // new list.
    UseOrder& from = ListOf(entry);
    entry.holds_keys = holds;
    UseOrder& to = ListOf(entry);
    UseOrder& empty = holds ? from : to;
    const std::size_t before = empty.size();
    to.splice(to.begin(), from, entry.position);
    Count(entry.address, before, empty.size());
    if (empty.empty()) without_keys_.erase(entry.address);
  }
  if (!entry.account.empty()) {
    UseOrder& account = accounts_[entry.account];
    account.splice(account.begin(), account, entry.account_position);
  }
}

RemoteSession* SessionStore::Oldest(const UseOrder& order, const RemoteSession* keep) {
  // The back of the list is the least recently used. calls_ rises only under the store's lock,
  // which is held here, so a session seen with no calls cannot gain one before it is erased.
  for (auto it = order.rbegin(); it != order.rend(); ++it)
    if (*it != keep && (*it)->calls_.load() == 0) return *it;
  return nullptr;
}

std::shared_ptr<RemoteSession> SessionStore::Erase(Map::iterator it) {
  Entry& entry = it->second;
  std::shared_ptr<RemoteSession> session = std::move(entry.session);
  UseOrder& list = ListOf(entry);
  list.erase(entry.position);
  if (!entry.holds_keys) {
    Count(entry.address, list.size() + 1, list.size());
    if (list.empty()) without_keys_.erase(entry.address);
  }
  if (!entry.account.empty()) {
    const auto account = accounts_.find(entry.account);
    account->second.erase(entry.account_position);
    if (account->second.empty()) accounts_.erase(account);
  }
  // Comes after the list updates, which still read the address and account stored in the entry.
  sessions_.erase(it);
  session->store_ = nullptr;
  return session;
}

void SessionStore::KeysChanged(RemoteSession& session) {
  std::lock_guard lock(mutex_);
  const auto found = sessions_.find(session.Id());
  // The session may have ended between its reading of store_ and this lock; comparing pointers
  // also rules out a different session under the same id.
  if (found == sessions_.end() || found->second.session.get() != &session) return;
  // Keys change inside a call of the session, which has just used it: it goes to
  // the front of its new list.
  Touch(found->second);
}

std::shared_ptr<RemoteSession> SessionStore::AccountBound(RemoteSession& session, std::string account) {
  std::lock_guard lock(mutex_);
  const auto found = sessions_.find(session.Id());
  if (account.empty() || found == sessions_.end() || found->second.session.get() != &session) return nullptr;
  Entry& entry = found->second;
  if (entry.account == account) return nullptr;
  if (!entry.account.empty()) {
    UseOrder& before = accounts_[entry.account];
    before.erase(entry.account_position);
    if (before.empty()) accounts_.erase(entry.account);
  }
  UseOrder& order = accounts_[account];
  order.push_front(&session);
  entry.account = std::move(account);
  entry.account_position = order.begin();
  // The new binding is already in the list: with a cap of 3, the fourth session ends one. At most
  // one ends per binding, and none when calls hold all the others, so the account then stays above
  // its cap.
  if (max_per_account_ == 0 || order.size() <= max_per_account_) return nullptr;
  RemoteSession* oldest = Oldest(order, &session);
  return oldest ? Erase(sessions_.find(oldest->Id())) : nullptr;
}

bool SessionStore::Expired(const Entry& entry, TClock::SteadyPoint now) const {
  return idle_ms_ > 0 && now - entry.last_use >= std::chrono::milliseconds(idle_ms_);
}

void SessionStore::Ended(RemoteSession& session) const {
  if (on_end_) on_end_(session);
}

// Under the lock: a new session, already counted as held by its caller's call so
// that nothing ends it before the caller has it.
std::shared_ptr<RemoteSession> SessionStore::Make(std::string_view address) {
  std::string id;
  do id = NewSessionId();
  while (sessions_.contains(id));
  auto session = std::make_shared<RemoteSession>(id);
  session->calls_ = 1;
  UseOrder& empty = Empty(std::string(address));
  empty.push_front(session.get());
  Count(std::string(address), empty.size() - 1, empty.size());
  sessions_.emplace(std::move(id), Entry{session, clock_.Steady(), std::string(address), false, empty.begin(), {}, {}});
  session->store_ = this;
  return session;
}

RemoteSession* SessionStore::ToEnd() const {
  const auto busiest_empty = [this]() -> RemoteSession* {
    // An address whose sessions are all held gives way to the next busiest. The at() relies on
    // busiest_ and without_keys_ changing together.
    for (const auto& [count, address] : busiest_)
      if (RemoteSession* oldest = Oldest(without_keys_.at(address))) return oldest;
    return nullptr;
  };
  // With a cap of 1000, 100 sessions without keys are enough to look among them first; with 99,
  // one holding keys goes. A cap below 10 makes the threshold 0, so those without keys are tried
  // first. Either group is the fallback when calls hold the whole of the other.
  RemoteSession* session = without_count_ >= max_sessions_ / 10 ? busiest_empty() : nullptr;
  if (session == nullptr) session = Oldest(with_keys_);
  return session != nullptr ? session : busiest_empty();
}

SessionStore::Held SessionStore::CreateHeld(std::string_view address) {
  std::shared_ptr<RemoteSession> evicted;
  std::shared_ptr<RemoteSession> session;
  {
    std::lock_guard lock(mutex_);
    if (max_sessions_ > 0 && sessions_.size() >= max_sessions_)
      if (RemoteSession* oldest = ToEnd()) evicted = Erase(sessions_.find(oldest->Id()));
    session = Make(address);
  }
  if (evicted) Ended(*evicted);
  return Held(std::move(session));
}

std::shared_ptr<RemoteSession> SessionStore::Create(std::string_view address) {
  // The temporary Held ends with this statement, so the caller gets a pointer without a hold, and
  // a cap may end the session while the pointer is still in use.
  return CreateHeld(address).Session();
}

std::shared_ptr<RemoteSession> SessionStore::Find(std::string_view id, std::shared_ptr<RemoteSession>& ended) {
  const auto now = clock_.Steady();
  std::lock_guard lock(mutex_);
  const auto found = sessions_.find(std::string(id));
  if (found == sessions_.end()) return nullptr;
  if (Expired(found->second, now)) {
    // Handed to UseHeld, which runs the hook once this lock is released.
    ended = Erase(found);
    return nullptr;
  }
  found->second.last_use = now;
  Touch(found->second);
  // Counted before the lock is released, or a cap could end the session before the caller's Held
  // exists.
  found->second.session->calls_.fetch_add(1);
  return found->second.session;
}

SessionStore::Held SessionStore::UseHeld(std::string_view id) {
  std::shared_ptr<RemoteSession> ended;
  Held held(Find(id, ended));
  if (ended) Ended(*ended);
  return held;
}

std::shared_ptr<RemoteSession> SessionStore::Use(std::string_view id) { return UseHeld(id).Session(); }

std::size_t SessionStore::Sweep() {
  const auto now = clock_.Steady();
  std::vector<std::shared_ptr<RemoteSession>> ended;
  {
    std::lock_guard lock(mutex_);
    for (auto it = sessions_.begin(); it != sessions_.end();) {
      if (Expired(it->second, now)) {
        // Erase invalidates the iterator it is given, so the following one is taken first;
        // iterators to other map entries stay valid.
        const auto next = std::next(it);
        ended.push_back(Erase(it));
        it = next;
      } else {
        ++it;
      }
    }
  }
  for (const auto& session : ended) Ended(*session);
  return ended.size();
}

std::size_t SessionStore::Count() const {
  std::lock_guard lock(mutex_);
  return sessions_.size();
}
