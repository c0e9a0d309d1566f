// A clock that moves only when the test says so. Advance wakes every wait on it
// (TClockCondition, watches) so the waiting code looks at the new time at once.
#pragma once

#include <mutex>
#include <set>

#include "platform/rtl/clock.h"

class TManualClock final : public TClock {
 public:
  // Starts at an arbitrary steady point and at `wall` (local wall time).
  explicit TManualClock(TDateTime wall = EncodeDateTime({2026, 12, 13, 9, 5, 7, 0}));

  SteadyPoint Steady() const override;
  TDateTime Now() const override;
  std::optional<SteadyPoint> RealDeadline(SteadyPoint) const override { return std::nullopt; }
  TClockWatch Watch(std::function<void()> wake) const override;

  // Moves both readings on and wakes the waiters.
  void Advance(std::chrono::milliseconds step);
  // Sets the wall reading only (a new day, a clock set back); wakes the waiters.
  void SetNow(TDateTime wall);

 private:
  struct Watcher;
  void WakeAll();

  mutable std::mutex mutex_;
  SteadyPoint steady_;
  TDateTime wall_;
  mutable std::set<Watcher*> watchers_;
};
