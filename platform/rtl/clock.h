// TClock: the program's one source of time, handed to everything that waits or
// stamps (the remote server, the event loop, the logs, the background jobs), so
// that tests drive time with a manual clock instead of sleeping.
//
// Two readings: Steady() for intervals and deadlines, Now() for the local wall
// time. A wait for a deadline of the clock goes through TClockCondition (or, for
// waits outside a condition variable such as epoll, RealDeadline plus Watch), so
// that it also ends when a manual clock is moved on.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/rtl/datetime.h"

// Ends a watch when destroyed; waits for a wake call that is running.
class TClockWatch {
 public:
  struct Handle {
    virtual ~Handle() = default;
  };
  TClockWatch() = default;
  explicit TClockWatch(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}

 private:
  std::unique_ptr<Handle> handle_;
};

class TClock {
 public:
  using SteadyPoint = std::chrono::steady_clock::time_point;

  virtual ~TClock() = default;

  virtual SteadyPoint Steady() const = 0;
  virtual TDateTime Now() const = 0;

  // The point of the real steady clock at which a wait for `deadline` of this
  // clock should give up: `deadline` itself for a clock that runs with real time;
  // none (wait until woken) for a clock that moves only when it is told to.
  virtual std::optional<SteadyPoint> RealDeadline(SteadyPoint deadline) const = 0;

  // Calls `wake` (on the thread that moves the clock) every time the clock jumps
  // by other means than real time passing; never for the system clock. `wake`
  // must not move the clock.
  virtual TClockWatch Watch(std::function<void()> wake) const = 0;
};

// The real clocks (std::chrono::steady_clock and the local wall time).
const TClock& SystemClock();

// The clock of the work running on the calling thread: the one the innermost
// TAmbitoReloj installed, SystemClock() without one. Business code stamps its
// dates and moments through it; the remote-method frame installs the server's
// clock for every call, and tests pin one with a TManualClock.
const TClock& RelojActual();

// Installs `reloj` as the calling thread's clock while it lives; the clock it
// replaced comes back at its end. Scopes nest; `reloj` must outlive the scope.
class TAmbitoReloj {
 public:
  explicit TAmbitoReloj(const TClock& reloj);
  ~TAmbitoReloj();
  TAmbitoReloj(const TAmbitoReloj&) = delete;
  TAmbitoReloj& operator=(const TAmbitoReloj&) = delete;

 private:
  const TClock* FAnterior;
};

// A condition variable whose timed waits follow a TClock.
class TClockCondition {
 public:
  // `mutex` is the one the waiters hold; both must outlive this object.
  TClockCondition(const TClock& clock, std::mutex& mutex);
  TClockCondition(const TClockCondition&) = delete;
  TClockCondition& operator=(const TClockCondition&) = delete;

  void NotifyAll() { cv_.notify_all(); }
  void Wait(std::unique_lock<std::mutex>& lock) { cv_.wait(lock); }
  // Returns when notified, when the clock reaches `deadline` or spuriously: the
  // caller checks its condition and the clock again.
  void WaitUntil(std::unique_lock<std::mutex>& lock, TClock::SteadyPoint deadline);

  const TClock& Clock() const { return clock_; }

 private:
  const TClock& clock_;
  std::condition_variable cv_;
  TClockWatch watch_;  // last: ends before the condition variable goes
};
