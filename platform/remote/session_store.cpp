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
  std::lock_guard lock(mutex_);
  values_.insert_or_assign(std::string(key), std::move(value));
}

void RemoteSession::Remove(std::string_view key) {
  std::lock_guard lock(mutex_);
  const auto found = values_.find(key);
  if (found != values_.end()) values_.erase(found);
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

SessionStore::SessionStore(std::int64_t idle_ms, Clock clock, EndHook on_end)
    : idle_ms_(idle_ms),
      clock_(clock ? std::move(clock) : Clock([] { return std::chrono::steady_clock::now(); })),
      on_end_(std::move(on_end)) {}

bool SessionStore::Expired(const Entry& entry, std::chrono::steady_clock::time_point now) const {
  return idle_ms_ > 0 && now - entry.last_use >= std::chrono::milliseconds(idle_ms_);
}

void SessionStore::Ended(RemoteSession& session) const {
  if (on_end_) on_end_(session);
}

std::shared_ptr<RemoteSession> SessionStore::Create() {
  const auto now = clock_();
  std::lock_guard lock(mutex_);
  for (;;) {
    std::string id = NewSessionId();
    if (sessions_.contains(id)) continue;
    auto session = std::make_shared<RemoteSession>(id);
    sessions_.emplace(std::move(id), Entry{session, now});
    return session;
  }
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
      return found->second.session;
    }
    ended = std::move(found->second.session);
    sessions_.erase(found);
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
        ended.push_back(std::move(it->second.session));
        it = sessions_.erase(it);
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
