#include "platform/db/request_watchdog.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/db/ib_internal.h"

namespace ibx_detail {

namespace {

using Clock = std::chrono::steady_clock;

// After the cancel, how long the server has to answer before the connection is cut.
constexpr auto kAbortGrace = std::chrono::seconds(2);
constexpr Clock::rep kNever = Clock::time_point::max().time_since_epoch().count();
// How long a cut waits for the request's thread to block on its socket before
// the client library cuts instead, and how often it looks.
constexpr auto kCutWait = std::chrono::milliseconds(500);
constexpr auto kCutRetry = std::chrono::milliseconds(2);

// What /proc says thread `tid` of this process is doing: the system call it is
// blocked in and its arguments, or "running"; empty when unread.
std::string SystemCall(pid_t tid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/self/task/%d/syscall", static_cast<int>(tid));
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  char text[256];
  const ssize_t n = ::read(fd, text, sizeof text);
  ::close(fd);
  return n > 0 ? std::string(text, static_cast<std::size_t>(n)) : std::string();
}

// The socket thread `tid` is blocked on (a poll of one descriptor, a send or a
// receive), -1 for none. Read twice around the descriptor: the same call with
// the same arguments both times means the descriptor read is the one it waits
// on, and it stays that request's socket while the request's slot is being
// cancelled (the request cannot end, nor its attachment close, before).
int SocketWaitedOn(pid_t tid) {
  const std::string call = SystemCall(tid);
  unsigned long args[3] = {};
  long number = -1;
  if (std::sscanf(call.c_str(), "%ld %lx %lx %lx", &number, &args[0], &args[1], &args[2]) != 4) return -1;
  int fd = -1;
  bool polls = number == SYS_ppoll;
#ifdef SYS_poll
  polls = polls || number == SYS_poll;
#endif
  if (polls && args[1] == 1)
    std::memcpy(&fd, reinterpret_cast<const char*>(args[0]) + offsetof(pollfd, fd), sizeof fd);
  else if (number == SYS_recvfrom || number == SYS_sendto || number == SYS_recvmsg || number == SYS_sendmsg)
    fd = static_cast<int>(args[0]);
  struct stat st {};
  if (fd < 0 || SystemCall(tid) != call || ::fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode)) return -1;
  return fd;
}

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
  pid_t thread = 0;                     // the owner's thread id
  Clock::rep cut_from = kNever;         // when the cut first fell due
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
  const pid_t id = static_cast<pid_t>(::syscall(SYS_gettid));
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
    slot.thread = mine.id;
    slot.cut_from = kNever;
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
    // The cut shuts the socket the request waits on down: the request fails at
    // once and every later one on the attachment too, and the descriptor stays
    // the attachment's until it is detached. The client library's own cut
    // (fb_cancel_abort) also closes it, and a thread of the request between
    // reading the descriptor and polling it then polls a closed (or reused)
    // number for good; it is the last resort, once the thread has not been
    // seen blocked on its socket for kCutWait.
    bool shut = false;
    if (slot.cancelled) {
      if (slot.cut_from == kNever) slot.cut_from = now;
      if (const int fd = SocketWaitedOn(slot.thread); fd >= 0) {
        shut = ::shutdown(fd, SHUT_RDWR) == 0;
      } else if (now - slot.cut_from < Clock::duration(kCutWait).count()) {
        const Clock::rep retry = now + Clock::duration(kCutRetry).count();
        slot.deadline.store(retry, std::memory_order_relaxed);
        slot.state.store(state, std::memory_order_release);
        slot.state.notify_all();
        return retry;
      }
    }
    auto* quiet = Quiet();
    if (!shut) slot.attachment->cancelOperation(quiet, slot.cancelled ? fb_cancel_abort : fb_cancel_raise);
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
