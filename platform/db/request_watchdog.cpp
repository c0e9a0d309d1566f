#include "platform/db/request_watchdog.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/db/ib_internal.h"

namespace ibx_detail {

namespace {

using Clock = std::chrono::steady_clock;

// After the cancel, how long the server has to answer before the connection is cut.
constexpr auto kAbortGrace = std::chrono::seconds(2);
constexpr Clock::rep kNever = Clock::time_point::max().time_since_epoch().count();

// One watched request. A thread owns its slots; the owner arms and ends a slot
// without a lock, and the watchdog takes an armed slot over to cancel it. The
// phase and a generation share one word, so a slot ended and armed again for
// another request is never taken for the one the watchdog saw expire.
struct Slot {
  static constexpr std::uint64_t kIdle = 0, kArmed = 1, kCancelling = 2, kPhase = 3;

  std::atomic<std::uint64_t> state{kIdle};
  std::atomic<Clock::rep> deadline{kNever};
  // Written by the owner while idle, by the watchdog while it cancels.
  Firebird::IAttachment* attachment = nullptr;
  bool cancelled = false;
  bool cut = false;
  bool used = false;  // the owner's own mark
};

class Watchdog;

// The slots of one thread, one per request it has under way (requests nest:
// a blob read inside a fetch). Known to the watchdog while the thread lives.
struct ThreadSlots {
  ThreadSlots();
  ~ThreadSlots();
  Slot& Take();

  std::deque<Slot> slots;  // grows under the watchdog's registry lock; never shrinks
};

class Watchdog {
 public:
  static Watchdog& Get() {
    // Never destroyed: requests may still end while the program exits.
    static Watchdog* const watchdog = new Watchdog;
    return *watchdog;
  }

  // `cut_now`: the connection is cut at once, with no cancel first.
  Slot* Arm(Firebird::IAttachment* attachment, Clock::time_point deadline, bool cut_now) {
    thread_local ThreadSlots mine;
    Slot& slot = mine.Take();
    slot.attachment = attachment;
    slot.cancelled = cut_now;
    slot.cut = false;
    const Clock::rep when = (cut_now ? Clock::now() : deadline).time_since_epoch().count();
    slot.deadline.store(when, std::memory_order_relaxed);
    const std::uint64_t generation = (slot.state.load(std::memory_order_relaxed) & ~Slot::kPhase) + 4;
    slot.state.store(generation | Slot::kArmed);
    // Either the watchdog's pass sees this slot armed, or this sees the
    // watchdog's next wake-up it may be too late for (both sequentially consistent).
    if (cut_now || when < next_.load()) Poke(when);
    return &slot;
  }

  // Waits for a cancel of the slot's attachment that is under way, so the
  // attachment is never cancelled after the request's owner has moved on (or
  // detached it). True when the connection was cut.
  static bool End(Slot& slot) {
    std::uint64_t state = slot.state.load(std::memory_order_acquire);
    for (;;) {
      if ((state & Slot::kPhase) == Slot::kCancelling) {
        slot.state.wait(state, std::memory_order_acquire);
        state = slot.state.load(std::memory_order_acquire);
        continue;
      }
      if (slot.state.compare_exchange_weak(state, (state & ~Slot::kPhase) | Slot::kIdle, std::memory_order_acq_rel,
                                           std::memory_order_acquire))
        break;
    }
    slot.used = false;
    return slot.cut;
  }

  void Join(ThreadSlots* thread) {
    std::lock_guard lock(registry_);
    threads_.push_back(thread);
  }
  void Leave(ThreadSlots* thread) {
    std::lock_guard lock(registry_);
    threads_.erase(std::find(threads_.begin(), threads_.end(), thread));
  }
  std::mutex& Registry() { return registry_; }

 private:
  Watchdog() { std::thread([this] { Run(); }).detach(); }

  // Brings the watchdog's next pass forward to `when` at the latest. The
  // watchdog keeps that time even when the request has ended by its pass: a
  // request armed right after then finds that pass ahead of its deadline and
  // wakes nobody, so a run of short requests wakes the watchdog about once per
  // time-out, not once per request.
  void Poke(Clock::rep when) {
    {
      std::lock_guard lock(wait_);
      poked_ = std::min(poked_, when);
    }
    wake_.notify_one();
  }

  void Run() {
    for (;;) {
      next_.store(kNever);
      const Clock::rep now = Clock::now().time_since_epoch().count();
      Clock::rep next = kNever;
      {
        std::lock_guard lock(registry_);
        for (ThreadSlots* thread : threads_)
          for (Slot& slot : thread->slots) next = std::min(next, Check(slot, now));
      }
      std::unique_lock lock(wait_);
      if (poked_ <= now) {  // due already (a cut at once): another pass
        poked_ = kNever;
        continue;
      }
      next = std::min(next, poked_);
      poked_ = kNever;
      next_.store(next);
      const auto poked = [this] { return poked_ != kNever; };
      if (next == kNever)
        wake_.wait(lock, poked);
      else
        wake_.wait_until(lock, Clock::time_point(Clock::duration(next)), poked);
    }
  }

  // Cancels the slot's request when its deadline has passed (a raise, then,
  // after the grace, the cut); the slot's next deadline, kNever when idle.
  static Clock::rep Check(Slot& slot, Clock::rep now) {
    std::uint64_t state = slot.state.load();
    if ((state & Slot::kPhase) != Slot::kArmed) return kNever;
    const Clock::rep deadline = slot.deadline.load(std::memory_order_relaxed);
    if (deadline > now) return deadline;
    // Fails when the request ended (or another began) since the load.
    if (!slot.state.compare_exchange_strong(state, (state & ~Slot::kPhase) | Slot::kCancelling)) return kNever;
    auto* quiet = Quiet();
    slot.attachment->cancelOperation(quiet, slot.cancelled ? fb_cancel_abort : fb_cancel_raise);
    // An abort leaves nothing to watch; a raise gets its grace.
    slot.cut = slot.cut || slot.cancelled;
    const Clock::rep next = slot.cancelled ? kNever : now + Clock::duration(kAbortGrace).count();
    slot.cancelled = true;
    slot.deadline.store(next, std::memory_order_relaxed);
    slot.state.store(state, std::memory_order_release);
    slot.state.notify_all();
    return next;
  }

  std::mutex registry_;  // the threads' list and their slot lists' growth
  std::vector<ThreadSlots*> threads_;
  std::atomic<Clock::rep> next_{kNever};  // the watchdog's next pass
  std::mutex wait_;
  std::condition_variable wake_;
  Clock::rep poked_ = kNever;  // the earliest deadline poked since the last pass; under wait_
};

ThreadSlots::ThreadSlots() { Watchdog::Get().Join(this); }

ThreadSlots::~ThreadSlots() { Watchdog::Get().Leave(this); }

Slot& ThreadSlots::Take() {
  for (Slot& slot : slots)
    if (!slot.used) {
      slot.used = true;
      return slot;
    }
  std::lock_guard lock(Watchdog::Get().Registry());
  Slot& slot = slots.emplace_back();
  slot.used = true;
  return slot;
}

}  // namespace

RequestDeadline::RequestDeadline(Firebird::IAttachment* attachment, std::chrono::milliseconds timeout) {
  if (attachment == nullptr || timeout.count() <= 0) return;
  slot_ = Watchdog::Get().Arm(attachment, Clock::now() + timeout, false);
}

RequestDeadline::RequestDeadline(TIBDatabase* database)
    : RequestDeadline(database, database != nullptr ? Access::RequestTimeout(*database) : std::chrono::milliseconds{0}) {}

RequestDeadline::RequestDeadline(TIBDatabase* database, std::chrono::milliseconds timeout) : database_(database) {
  if (database == nullptr) return;
  Firebird::IAttachment* attachment = Access::Attachment(*database);
  if (attachment == nullptr || timeout.count() <= 0) return;
  slot_ = Watchdog::Get().Arm(attachment, Clock::now() + timeout, Access::ServerUnreachable(*database));
}

bool RequestDeadline::End() {
  if (slot_ == nullptr) return false;
  const bool cut = Watchdog::End(*static_cast<Slot*>(slot_));
  slot_ = nullptr;
  if (cut && database_ != nullptr) Access::ConnectionCut(*database_);
  return cut;
}

RequestDeadline::~RequestDeadline() { End(); }

}  // namespace ibx_detail
