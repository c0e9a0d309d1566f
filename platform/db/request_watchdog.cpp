#include "platform/db/request_watchdog.h"

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "platform/db/ib_internal.h"

namespace ibx_detail {

namespace {

using Clock = std::chrono::steady_clock;

// After the cancel, how long the server has to answer before the connection is cut.
constexpr auto kAbortGrace = std::chrono::seconds(2);

class Watchdog {
 public:
  static Watchdog& Get() {
    // Never destroyed: requests may still end while the program exits.
    static Watchdog* const watchdog = new Watchdog;
    return *watchdog;
  }

  // `cut_now`: the connection is cut at once, with no cancel first.
  std::uint64_t Add(Firebird::IAttachment* attachment, Clock::time_point deadline, bool cut_now = false) {
    std::lock_guard lock(mutex_);
    const std::uint64_t id = ++last_id_;
    entries_.emplace(id, Entry{attachment, cut_now ? Clock::now() : deadline, cut_now, false});
    if (cut_now || deadline < next_) wake_.notify_one();
    return id;
  }

  // Holding the lock while cancelling makes the end of a request wait for a
  // cancel of its attachment that is under way, so the attachment is never
  // cancelled after the request's owner has moved on (or detached it). True
  // when the connection was cut.
  bool Remove(std::uint64_t id) {
    std::lock_guard lock(mutex_);
    const auto found = entries_.find(id);
    if (found == entries_.end()) return false;
    const bool cut = found->second.cut;
    entries_.erase(found);
    return cut;
  }

 private:
  struct Entry {
    Firebird::IAttachment* attachment;
    Clock::time_point deadline;
    bool cancelled;
    bool cut;
  };

  Watchdog() { std::thread([this] { Run(); }).detach(); }

  void Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      next_ = Clock::time_point::max();
      const auto now = Clock::now();
      for (auto& [id, entry] : entries_) {
        if (entry.deadline <= now) {
          auto* quiet = Quiet();
          entry.attachment->cancelOperation(quiet, entry.cancelled ? fb_cancel_abort : fb_cancel_raise);
          // An abort leaves nothing to watch; a raise gets its grace.
          entry.cut = entry.cut || entry.cancelled;
          entry.deadline = entry.cancelled ? Clock::time_point::max() : now + kAbortGrace;
          entry.cancelled = true;
        }
        next_ = std::min(next_, entry.deadline);
      }
      if (next_ == Clock::time_point::max())
        wake_.wait(lock);
      else
        wake_.wait_until(lock, next_);
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::map<std::uint64_t, Entry> entries_;
  std::uint64_t last_id_ = 0;
  Clock::time_point next_ = Clock::time_point::max();
};

}  // namespace

RequestDeadline::RequestDeadline(Firebird::IAttachment* attachment, std::chrono::milliseconds timeout) {
  if (attachment == nullptr || timeout.count() <= 0) return;
  id_ = Watchdog::Get().Add(attachment, Clock::now() + timeout);
}

RequestDeadline::RequestDeadline(TIBDatabase* database)
    : RequestDeadline(database, database != nullptr ? Access::RequestTimeout(*database) : std::chrono::milliseconds{0}) {}

RequestDeadline::RequestDeadline(TIBDatabase* database, std::chrono::milliseconds timeout) : database_(database) {
  if (database == nullptr) return;
  Firebird::IAttachment* attachment = Access::Attachment(*database);
  if (attachment == nullptr || timeout.count() <= 0) return;
  id_ = Watchdog::Get().Add(attachment, Clock::now() + timeout, Access::ServerUnreachable(*database));
}

bool RequestDeadline::End() {
  if (id_ == 0) return false;
  const bool cut = Watchdog::Get().Remove(id_);
  id_ = 0;
  if (cut && database_ != nullptr) Access::ConnectionCut(*database_);
  return cut;
}

RequestDeadline::~RequestDeadline() { End(); }

}  // namespace ibx_detail
