// Sessions of the remote-method server: an id the client sends back in
// "Pragma: dssession=<id>", a key store for the methods, and an idle expiry that
// every use renews.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

// The key store of one session (string keys and values, UTF-8). Thread-safe: two
// calls of one client may run at the same time on the same session.
class RemoteSession {
 public:
  explicit RemoteSession(std::string id) : id_(std::move(id)) {}

  const std::string& Id() const { return id_; }

  std::optional<std::string> Get(std::string_view key) const;
  void Set(std::string_view key, std::string value);
  void Remove(std::string_view key);
  bool Has(std::string_view key) const;

 private:
  const std::string id_;
  mutable std::mutex mutex_;
  std::map<std::string, std::string, std::less<>> values_;
};

// A new id: four dot-separated groups of nine digits from the system's secure
// random source (about 119 bits), in the digit-and-dot shape the clients know.
// Raises std::runtime_error when the source fails.
std::string NewSessionId();

class SessionStore {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  // Called once for every session that ends (expired, on a sweep or a lookup),
  // outside the store's lock.
  using EndHook = std::function<void(RemoteSession& session)>;

  // An idle time of 0 ms means sessions never expire. `clock` defaults to the
  // steady clock.
  explicit SessionStore(std::int64_t idle_ms, Clock clock = {}, EndHook on_end = {});

  std::int64_t IdleMs() const { return idle_ms_; }

  std::shared_ptr<RemoteSession> Create();
  // The live session with this id, its idle time renewed; null for an unknown or
  // expired id (an expired one is removed).
  std::shared_ptr<RemoteSession> Use(std::string_view id);
  // Removes every expired session; returns how many.
  std::size_t Sweep();
  std::size_t Count() const;

 private:
  struct Entry {
    std::shared_ptr<RemoteSession> session;
    std::chrono::steady_clock::time_point last_use;
  };
  bool Expired(const Entry& entry, std::chrono::steady_clock::time_point now) const;
  void Ended(RemoteSession& session) const;

  const std::int64_t idle_ms_;
  const Clock clock_;
  const EndHook on_end_;
  mutable std::mutex mutex_;
  std::unordered_map<std::string, Entry> sessions_;
};
