/*
 * Gives callers the system clock, a clock chosen per thread, and condition waits that follow
 * either a real or a manually moved clock.
 */
#include "platform/rtl/clock.h"

namespace {

class TSystemClock final : public TClock {
 public:
  SteadyPoint Steady() const override { return std::chrono::steady_clock::now(); }
  TDateTime Now() const override { return ::Now(); }
  std::optional<SteadyPoint> RealDeadline(SteadyPoint deadline) const override { return deadline; }
  TClockWatch Watch(std::function<void()>) const override { return {}; }
};

// Null means that no scope is active on this thread, so RelojActual falls back to SystemClock. A
// new thread starts at null and does not inherit its creator's clock.
thread_local const TClock* tRelojActual = nullptr;

}  // namespace

const TClock& SystemClock() {
  static const TSystemClock clock;
  return clock;
}

const TClock& RelojActual() { return tRelojActual ? *tRelojActual : SystemClock(); }

TAmbitoReloj::TAmbitoReloj(const TClock& reloj) : FAnterior(tRelojActual) { tRelojActual = &reloj; }

// Scopes must end on their own thread in reverse order of creation, or a stale pointer would be
// put back.
TAmbitoReloj::~TAmbitoReloj() { tRelojActual = FAnterior; }

TClockCondition::TClockCondition(const TClock& clock, std::mutex& mutex)
    : clock_(clock),
      // Taking the waiters' mutex before notifying closes the gap between a
      // waiter's look at the clock and its wait.
      watch_(clock.Watch([this, &mutex] {
        { std::lock_guard lock(mutex); }
        cv_.notify_all();
      })) {}

void TClockCondition::WaitUntil(std::unique_lock<std::mutex>& lock, TClock::SteadyPoint deadline) {
  if (clock_.Steady() >= deadline) return;
  if (const auto real = clock_.RealDeadline(deadline))
    cv_.wait_until(lock, *real);
  else
    cv_.wait(lock);
}
