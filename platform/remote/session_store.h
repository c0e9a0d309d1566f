// Sessions of the remote-method server: an id the client sends back in
// "Pragma: dssession=<id>", a key store for the methods, and an idle expiry that
// every use renews. The store holds at most a set number of sessions, and at most
// a set number per account (the login a session was bound to).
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
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/rtl/clock.h"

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

  // Binds the session to the account that logged in on it (a non-empty text
  // naming the user and the company). When the account then holds more sessions
  // than the store allows one account, its least recently used other session
  // ends. Binding again to the same account does nothing.
  void BindAccount(std::string account);

 private:
  friend class SessionStore;
  // Tells the store (when any) that the key store became empty or not.
  void KeysChanged(bool before);

  const std::string id_;
  mutable std::mutex mutex_;
  std::map<std::string, std::string, std::less<>> values_;
  std::atomic<bool> holds_keys_{false};
  std::atomic<SessionStore*> store_{nullptr};  // set while the session is stored
  // Calls running in the session (SessionStore::Held): it never ends at a cap.
  std::atomic<int> calls_{0};
};

// A new id: four dot-separated groups of nine digits from the system's secure
// random source (about 119 bits), in the digit-and-dot shape the clients know.
// Raises std::runtime_error when the source fails.
std::string NewSessionId();

class SessionStore {
 public:
  // Called once for every session that ends (expired, on a sweep or a lookup, at
  // a cap), outside the store's lock.
  using EndHook = std::function<void(RemoteSession& session)>;

  // A session held by a running call: while it lives the session is never the
  // one that ends at a cap, so a login that has not yet written its keys keeps
  // its session. Null when the lookup found none.
  class Held {
   public:
    Held() = default;
    explicit Held(std::shared_ptr<RemoteSession> session) : session_(std::move(session)) {}
    ~Held() { Release(); }
    Held(Held&& other) noexcept : session_(std::move(other.session_)) {}
    Held& operator=(Held&& other) noexcept;
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

    const std::shared_ptr<RemoteSession>& Session() const { return session_; }
    explicit operator bool() const { return session_ != nullptr; }
    RemoteSession* operator->() const { return session_.get(); }

   private:
    void Release();
    std::shared_ptr<RemoteSession> session_;
  };

  // An idle time of 0 ms means sessions never expire. `max_sessions` caps the
  // store, `max_per_account` the sessions bound to one account (0: no cap).
  // `clock` must outlive the store.
  explicit SessionStore(std::int64_t idle_ms, const TClock& clock = SystemClock(), EndHook on_end = {},
                        std::size_t max_sessions = 0, std::size_t max_per_account = 0);
  ~SessionStore();

  std::int64_t IdleMs() const { return idle_ms_; }
  std::size_t MaxSessions() const { return max_sessions_; }
  std::size_t MaxPerAccount() const { return max_per_account_; }

  // A new session for a client at `address`. At the cap, one session ends first
  // (the hook is called): one whose key store is empty (no login), the least
  // recently used of the address that holds the most of those, so that a flood
  // of session-less calls from a few addresses ends its own sessions and not the
  // one another client has just taken to log in; or, when every session holds
  // keys, the least recently used of all. While sessions without a login are
  // fewer than a tenth of the cap, a logged-in one (the least recently used)
  // goes instead, keeping that room for clients between their first call and
  // their login. A session held by a call is passed over: the store grows past
  // the cap only while every session in it is held. An ended session's id is
  // then unknown (403 for its client).
  std::shared_ptr<RemoteSession> Create(std::string_view address = {});
  // The live session with this id, its idle time renewed; null for an unknown or
  // expired id (an expired one is removed).
  std::shared_ptr<RemoteSession> Use(std::string_view id);
  // The same, held for a call from the moment it is found or made.
  Held CreateHeld(std::string_view address = {});
  Held UseHeld(std::string_view id);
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
    TClock::SteadyPoint last_use;
    std::string address;      // of the client that made it
    bool holds_keys = false;  // which list `position` is in
    UseOrder::iterator position;
    std::string account;  // empty: not bound
    UseOrder::iterator account_position;
  };
  using Map = std::unordered_map<std::string, Entry>;
  std::shared_ptr<RemoteSession> Make(std::string_view address);
  // The session that ends at the cap (see Create); null when every one is held.
  RemoteSession* ToEnd() const;
  // Sessions without a login, by address: the list of each, and the addresses by
  // how many they hold (the most first).
  UseOrder& Empty(const std::string& address) { return without_keys_[address]; }
  void Count(const std::string& address, std::size_t before, std::size_t after);
  std::shared_ptr<RemoteSession> Find(std::string_view id, std::shared_ptr<RemoteSession>& ended);
  bool Expired(const Entry& entry, TClock::SteadyPoint now) const;
  void Ended(RemoteSession& session) const;
  UseOrder& ListOf(const Entry& entry) { return entry.holds_keys ? with_keys_ : Empty(entry.address); }
  // Moves the session to the front of the lists it is in (its key store's and
  // its account's).
  void Touch(Entry& entry);
  // The least recently used session of `order` that no call holds, other than
  // `keep`; null when there is none.
  static RemoteSession* Oldest(const UseOrder& order, const RemoteSession* keep = nullptr);
  std::shared_ptr<RemoteSession> Erase(Map::iterator it);
  void KeysChanged(RemoteSession& session);
  std::shared_ptr<RemoteSession> AccountBound(RemoteSession& session, std::string account);

  const std::int64_t idle_ms_;
  const TClock& clock_;
  const EndHook on_end_;
  const std::size_t max_sessions_;
  const std::size_t max_per_account_;
  mutable std::mutex mutex_;
  Map sessions_;
  std::unordered_map<std::string, UseOrder> without_keys_;
  std::set<std::pair<std::size_t, std::string>, std::greater<>> busiest_;
  std::size_t without_count_ = 0;
  UseOrder with_keys_;
  std::unordered_map<std::string, UseOrder> accounts_;  // each in the order of use
};
