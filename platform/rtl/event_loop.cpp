/*
 * Runs posted tasks and periodic timers on the thread inside Run, with mutex_ guarding the timer
 * list, the task queue and the timers' changing fields. Other threads change that state under the
 * mutex and then call Wake, so a sleeping Run looks again at what is due. Timers join the list by
 * raw pointer in their constructor and leave it in their destructor, so the loop must outlive
 * them. stop_ is never cleared: a stopped loop cannot be run again.
 */
#include "platform/rtl/event_loop.h"

#include <algorithm>
#include <exception>

TEventLoop::TEventLoop(const TClock& clock) : clock_(clock), wake_(clock, mutex_) {}

TEventLoop::~TEventLoop() { Stop(); }

void TEventLoop::Register(TTimer* timer) {
  std::lock_guard lock(mutex_);
  timers_.push_back(timer);
}

void TEventLoop::Unregister(TTimer* timer) {
  std::lock_guard lock(mutex_);
  timers_.erase(std::remove(timers_.begin(), timers_.end(), timer), timers_.end());
}

void TEventLoop::Wake() { wake_.NotifyAll(); }

void TEventLoop::Stop() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  Wake();
}

void TEventLoop::Post(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  Wake();
}

void TEventLoop::SetErrorHandler(std::function<void(const std::exception&)> handler) {
  std::lock_guard lock(mutex_);
  onError_ = std::move(handler);
}

void TEventLoop::Run() {
  std::unique_lock lock(mutex_);
  running_ = true;
  while (!stop_) {
    std::vector<std::function<void()>> ready;
    // Takes the whole queue at once, so a task posted by a running task waits for the next pass.
    ready.swap(tasks_);
    // The earliest due timer, if it is due now.
    const auto now = clock_.Steady();
    TTimer* due = nullptr;
    auto next = TClock::SteadyPoint::max();
    for (TTimer* t : timers_) {
      if (!t->enabled_ || t->interval_.count() <= 0) continue;
      if (t->due_ <= now && (due == nullptr || t->due_ < due->due_)) due = t;
      next = std::min(next, t->due_);
    }
    if (ready.empty() && due == nullptr) {
      if (next == TClock::SteadyPoint::max())
        wake_.Wait(lock);
      else
        wake_.WaitUntil(lock, next);
      continue;
    }
    std::function<void()> handler;
    if (due != nullptr) {
      // The next period counts from this pass and missed ones are not made up: with 100 ms, due at
      // 1000 and seen at 1250, the handler runs once and is next due at 1350.
      due->due_ = now + due->interval_;
      handler = due->onTimer_;
    }
    auto onError = onError_;
    // Handlers run unlocked because they may call Post or SetEnabled, which take this
    // non-recursive mutex.
    lock.unlock();
    auto guarded = [&onError](const std::function<void()>& f) {
      try {
        f();
      } catch (const std::exception& e) {
        if (onError) onError(e);
      } catch (...) {
      }
    };
    for (auto& task : ready) guarded(task);
    if (handler) guarded(handler);
    lock.lock();
  }
  running_ = false;
}

TTimer::TTimer(TEventLoop& loop, std::chrono::milliseconds interval, std::function<void()> onTimer)
    : loop_(loop), onTimer_(std::move(onTimer)), interval_(interval) {
  loop_.Register(this);
}

TTimer::~TTimer() { loop_.Unregister(this); }

void TTimer::SetEnabled(bool enabled) {
  {
    std::lock_guard lock(loop_.mutex_);
    // Enabling a timer that is already enabled keeps its due time.
    if (enabled && !enabled_) due_ = loop_.clock_.Steady() + interval_;
    enabled_ = enabled;
  }
  loop_.Wake();
}

bool TTimer::Enabled() const {
  std::lock_guard lock(loop_.mutex_);
  return enabled_;
}

void TTimer::SetInterval(std::chrono::milliseconds interval) {
  {
    std::lock_guard lock(loop_.mutex_);
    interval_ = interval;
    due_ = loop_.clock_.Steady() + interval_;
  }
  loop_.Wake();
}

std::chrono::milliseconds TTimer::Interval() const {
  std::lock_guard lock(loop_.mutex_);
  return interval_;
}
