// TEventLoop and TTimer: the program's main thread as a message loop. Every timer
// handler and every posted task runs on the thread that calls Run(), one at a time
// and in due order, so the handlers share state without locks (as the timers of a
// desktop program's main thread do). Timers follow the loop's clock.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/rtl/clock.h"

class TTimer;

class TEventLoop {
 public:
  explicit TEventLoop(const TClock& clock = SystemClock());
  ~TEventLoop();
  TEventLoop(const TEventLoop&) = delete;
  TEventLoop& operator=(const TEventLoop&) = delete;

  // Runs timers and posted tasks on the calling thread until Stop (a Stop that
  // comes first makes Run return at once). An exception
  // escaping a handler is given to the error handler (default: dropped) and the
  // loop goes on.
  void Run();
  // Ends Run after the handler that is running; safe from any thread and from
  // signal-handling threads (not from a signal handler itself).
  void Stop();
  // Runs `task` on the loop's thread as soon as possible; safe from any thread.
  void Post(std::function<void()> task);
  void SetErrorHandler(std::function<void(const std::exception&)> handler);

  const TClock& Clock() const { return clock_; }

 private:
  friend class TTimer;

  void Register(TTimer* timer);
  void Unregister(TTimer* timer);
  void Wake();

  const TClock& clock_;
  std::mutex mutex_;
  TClockCondition wake_;
  std::vector<TTimer*> timers_;
  std::vector<std::function<void()>> tasks_;
  std::function<void(const std::exception&)> onError_;
  bool stop_ = false;
  bool running_ = false;
};

// A periodic timer of a loop. Disabled at construction. An interval of 0 never
// fires. Enabling (or changing the interval of an enabled timer) starts a new
// period from now. Setters are safe from any thread; the handler runs on the loop.
class TTimer {
 public:
  TTimer(TEventLoop& loop, std::chrono::milliseconds interval, std::function<void()> onTimer);
  ~TTimer();
  TTimer(const TTimer&) = delete;
  TTimer& operator=(const TTimer&) = delete;

  void SetEnabled(bool enabled);
  bool Enabled() const;
  void SetInterval(std::chrono::milliseconds interval);
  std::chrono::milliseconds Interval() const;

 private:
  friend class TEventLoop;

  TEventLoop& loop_;
  std::function<void()> onTimer_;
  // Guarded by loop_.mutex_.
  std::chrono::milliseconds interval_;
  bool enabled_ = false;
  TClock::SteadyPoint due_{};
};
