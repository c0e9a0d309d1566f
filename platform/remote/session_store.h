// Sessions of the remote-method server: an id the client sends back in
// "Pragma: dssession=<id>", a key store for the methods, and an idle expiry that
// every use renews. The store holds at most a set number of sessions.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

class SessionStore;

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
  // True while the key store holds any key (a login does: it writes its keys).
  bool HoldsKeys() const { return holds_keys_.load(); }

 private:
  friend class SessionStore;
  // Tells the store (when any) that the key store became empty or not.
  void KeysChanged(bool before);

  const std::string id_;
  mutable std::mutex mutex_;
  std::map<std::string, std::string, std::less<>> values_;
  std::atomic<bool> holds_keys_{false};
  std::atomic<SessionStore*> store_{nullptr};  // set while the session is stored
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
  // steady clock. `max_sessions` caps the store (0: no cap).
  explicit SessionStore(std::int64_t idle_ms, Clock clock = {}, EndHook on_end = {}, std::size_t max_sessions = 0);
  ~SessionStore();

  std::int64_t IdleMs() const { return idle_ms_; }
  std::size_t MaxSessions() const { return max_sessions_; }

  // A new session. At the cap, one session ends first (the hook is called): the
  // least recently used one whose key store is empty (no login), or, when every
  // session holds keys, the least recently used of all. The store never grows
  // past the cap; an ended session's id is then unknown (403 for its client).
  std::shared_ptr<RemoteSession> Create();
  // The live session with this id, its idle time renewed; null for an unknown or
  // expired id (an expired one is removed).
  std::shared_ptr<RemoteSession> Use(std::string_view id);
  // Removes every expired session; returns how many.
  std::size_t Sweep();
  std::size_t Count() const;

 private:
  friend class RemoteSession;
  // Sessions in the order of use, most recent first; one list for sessions with
  // an empty key store and one for those holding keys, so that the one to end at
  // the cap is found at once.
  using UseOrder = std::list<RemoteSession*>;
  struct Entry {
    std::shared_ptr<RemoteSession> session;
    std::chrono::steady_clock::time_point last_use;
    bool holds_keys = false;  // which list `position` is in
    UseOrder::iterator position;
  };
  bool Expired(const Entry& entry, std::chrono::steady_clock::time_point now) const;
  void Ended(RemoteSession& session) const;
  UseOrder& ListOf(bool holds_keys) { return holds_keys ? with_keys_ : without_keys_; }
  // Moves the session to the front of the list its key store now belongs to.
  void Touch(Entry& entry);
  std::shared_ptr<RemoteSession> Erase(std::unordered_map<std::string, Entry>::iterator it);
  void KeysChanged(RemoteSession& session);

  const std::int64_t idle_ms_;
  const Clock clock_;
  const EndHook on_end_;
  const std::size_t max_sessions_;
  mutable std::mutex mutex_;
  std::unordered_map<std::string, Entry> sessions_;
  UseOrder without_keys_;
  UseOrder with_keys_;
};
