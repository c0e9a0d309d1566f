#include "platform/remote/session_store.h"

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
  if (before == holds_keys_.load()) return;
  if (SessionStore* store = store_.load()) store->KeysChanged(*this);
}

bool RemoteSession::Has(std::string_view key) const {
  std::lock_guard lock(mutex_);
  return values_.find(key) != values_.end();
}

std::string NewSessionId() {
  constexpr std::uint32_t kGroup = 1'000'000'000;
  // Largest multiple of 10^9 that fits 32 bits: values above it are drawn again so
  // that every group is uniform.
  constexpr std::uint32_t kLimit = 4 * kGroup;
  std::string id;
  for (int group = 0; group < 4; ++group) {
    std::uint32_t value = 0;
    do {
      if (RAND_bytes(reinterpret_cast<unsigned char*>(&value), sizeof value) != 1)
        throw std::runtime_error("The secure random source failed");
    } while (value >= kLimit);
    std::string digits = std::to_string(value % kGroup);
    if (group > 0) id += '.';
    id.append(9 - digits.size(), '0');
    id += digits;
  }
  return id;
}

SessionStore::SessionStore(std::int64_t idle_ms, Clock clock, EndHook on_end, std::size_t max_sessions)
    : idle_ms_(idle_ms),
      clock_(clock ? std::move(clock) : Clock([] { return std::chrono::steady_clock::now(); })),
      on_end_(std::move(on_end)),
      max_sessions_(max_sessions) {}

SessionStore::~SessionStore() {
  for (auto& [id, entry] : sessions_) entry.session->store_ = nullptr;
}

void SessionStore::Touch(Entry& entry) {
  const bool holds = entry.session->HoldsKeys();
  UseOrder& to = ListOf(holds);
  to.splice(to.begin(), ListOf(entry.holds_keys), entry.position);
  entry.holds_keys = holds;
}

std::shared_ptr<RemoteSession> SessionStore::Erase(std::unordered_map<std::string, Entry>::iterator it) {
  std::shared_ptr<RemoteSession> session = std::move(it->second.session);
  ListOf(it->second.holds_keys).erase(it->second.position);
  sessions_.erase(it);
  session->store_ = nullptr;
  return session;
}

void SessionStore::KeysChanged(RemoteSession& session) {
  std::lock_guard lock(mutex_);
  const auto found = sessions_.find(session.Id());
  if (found == sessions_.end() || found->second.session.get() != &session) return;
  // Keys change inside a call of the session, which has just used it: it goes to
  // the front of its new list.
  Touch(found->second);
}

bool SessionStore::Expired(const Entry& entry, std::chrono::steady_clock::time_point now) const {
  return idle_ms_ > 0 && now - entry.last_use >= std::chrono::milliseconds(idle_ms_);
}

void SessionStore::Ended(RemoteSession& session) const {
  if (on_end_) on_end_(session);
}

std::shared_ptr<RemoteSession> SessionStore::Create() {
  const auto now = clock_();
  std::shared_ptr<RemoteSession> evicted;
  std::shared_ptr<RemoteSession> session;
  {
    std::lock_guard lock(mutex_);
    if (max_sessions_ > 0 && sessions_.size() >= max_sessions_) {
      UseOrder& from = without_keys_.empty() ? with_keys_ : without_keys_;
      evicted = Erase(sessions_.find(from.back()->Id()));
    }
    std::string id;
    do id = NewSessionId();
    while (sessions_.contains(id));
    session = std::make_shared<RemoteSession>(id);
    without_keys_.push_front(session.get());
    sessions_.emplace(std::move(id), Entry{session, now, false, without_keys_.begin()});
    session->store_ = this;
  }
  if (evicted) Ended(*evicted);
  return session;
}

std::shared_ptr<RemoteSession> SessionStore::Use(std::string_view id) {
  const auto now = clock_();
  std::shared_ptr<RemoteSession> ended;
  {
    std::lock_guard lock(mutex_);
    const auto found = sessions_.find(std::string(id));
    if (found == sessions_.end()) return nullptr;
    if (!Expired(found->second, now)) {
      found->second.last_use = now;
      Touch(found->second);
      return found->second.session;
    }
    ended = Erase(found);
  }
  Ended(*ended);
  return nullptr;
}

std::size_t SessionStore::Sweep() {
  const auto now = clock_();
  std::vector<std::shared_ptr<RemoteSession>> ended;
  {
    std::lock_guard lock(mutex_);
    for (auto it = sessions_.begin(); it != sessions_.end();) {
      if (Expired(it->second, now)) {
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
