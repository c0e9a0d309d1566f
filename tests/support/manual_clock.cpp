#include "tests/support/manual_clock.h"

#include <vector>

// One watch. `busy` serialises a wake call with the end of the watch.
struct TManualClock::Watcher final : TClockWatch::Handle {
  Watcher(const TManualClock& clock, std::function<void()> wake) : clock(clock), wake(std::move(wake)) {}
  ~Watcher() override {
    {
      std::lock_guard lock(clock.mutex_);
      clock.watchers_.erase(this);
    }
    std::lock_guard running(busy);  // a wake call in progress finishes first
  }
  const TManualClock& clock;
  std::function<void()> wake;
  std::mutex busy;
};

TManualClock::TManualClock(TDateTime wall) : steady_(std::chrono::hours(1000)), wall_(wall) {}

TClock::SteadyPoint TManualClock::Steady() const {
  std::lock_guard lock(mutex_);
  return steady_;
}

TDateTime TManualClock::Now() const {
  std::lock_guard lock(mutex_);
  return wall_;
}

TClockWatch TManualClock::Watch(std::function<void()> wake) const {
  auto watcher = std::make_unique<Watcher>(*this, std::move(wake));
  std::lock_guard lock(mutex_);
  watchers_.insert(watcher.get());
  return TClockWatch(std::move(watcher));
}

void TManualClock::Advance(std::chrono::milliseconds step) {
  {
    std::lock_guard lock(mutex_);
    steady_ += step;
    wall_ += static_cast<double>(step.count()) / 86'400'000.0;
  }
  WakeAll();
}

void TManualClock::SetNow(TDateTime wall) {
  {
    std::lock_guard lock(mutex_);
    wall_ = wall;
  }
  WakeAll();
}

void TManualClock::WakeAll() {
  // Each watcher is called with its `busy` lock held, taken under the clock's
  // lock so that it cannot be destroyed in between.
  std::unique_lock lock(mutex_);
  const std::vector<Watcher*> watchers(watchers_.begin(), watchers_.end());
  for (Watcher* watcher : watchers) {
    if (!watchers_.count(watcher)) continue;
    std::unique_lock running(watcher->busy);
    lock.unlock();
    watcher->wake();
    running.unlock();
    lock.lock();
  }
}
