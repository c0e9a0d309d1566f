/*
 * Runs timers and posted tasks through a loop and checks when, where and how often they fire. The
 * first test drives time with a manual clock and uses a posted task as a barrier; the others use
 * short intervals and end when a timer handler, or an early call, stops the loop. Results in plain
 * variables are read only after Run has returned or its thread was joined.
 */
#include "platform/rtl/event_loop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/manual_clock.h"

using namespace std::chrono_literals;

TEST(EventLoop, TimersFollowTheLoopsClock) {
  TManualClock clock;
  TEventLoop loop(clock);
  std::atomic<int> fired{0};
  std::promise<void> first;
  TTimer timer(loop, 10min, [&] {
    // set_value throws on a second call, so only the first firing may use the promise.
    if (++fired == 1) first.set_value();
  });
  timer.SetEnabled(true);
  std::thread runner([&] { loop.Run(); });
  // A task posted after the clock moved runs after the loop looked at the new time.
  auto settle = [&] {
    std::promise<void> done;
    loop.Post([&] { done.set_value(); });
    done.get_future().wait();
  };
  clock.Advance(9min);
  settle();
  EXPECT_EQ(fired, 0);
  clock.Advance(1min);
  first.get_future().wait();
  settle();
  EXPECT_EQ(fired, 1);
  loop.Stop();
  runner.join();
}

TEST(EventLoop, TimersAndTasksRunOnTheLoopThreadOnly) {
  TEventLoop loop;
  std::thread::id loopThread;
  std::vector<std::thread::id> seen;
  int ticks = 0;
  TTimer timer(loop, 1ms, [&] {
    seen.push_back(std::this_thread::get_id());
    if (++ticks == 5) loop.Stop();
  });
  timer.SetEnabled(true);
  // Posted from another thread before the loop runs, so the fifth tick cannot
  // stop the loop ahead of it.
  std::thread poster([&] { loop.Post([&] { seen.push_back(std::this_thread::get_id()); }); });
  poster.join();
  std::thread runner([&] {
    loopThread = std::this_thread::get_id();
    loop.Run();
  });
  runner.join();
  EXPECT_EQ(ticks, 5);
  // Five ticks and the one posted task.
  ASSERT_EQ(seen.size(), 6u);
  for (auto id : seen) EXPECT_EQ(id, loopThread);
}

TEST(EventLoop, DisabledAndZeroIntervalTimersNeverFire) {
  TEventLoop loop;
  std::atomic<int> disabled{0}, zero{0}, stopper{0};
  TTimer a(loop, 1ms, [&] { ++disabled; });
  TTimer b(loop, 0ms, [&] { ++zero; });
  b.SetEnabled(true);
  // Ten ticks at 2 ms keep the loop running long enough for a wrongly armed 1 ms or 0 ms timer to
  // show.
  TTimer c(loop, 2ms, [&] {
    if (++stopper == 10) loop.Stop();
  });
  c.SetEnabled(true);
  loop.Run();
  EXPECT_EQ(disabled, 0);
  EXPECT_EQ(zero, 0);
}

TEST(EventLoop, AHandlerCanReconfigureTimersAndErrorsDoNotStopTheLoop) {
  TEventLoop loop;
  std::vector<std::string> errors;
  loop.SetErrorHandler([&](const std::exception& e) { errors.push_back(e.what()); });
  int fired = 0;
  // Set before the timer is enabled, so the handler never finds it null.
  TTimer* self = nullptr;
  TTimer retry(loop, 1ms, [&] {
    ++fired;
    if (fired == 3) self->SetEnabled(false);  // as a retry timer that gives up
    throw std::runtime_error("fallo " + std::to_string(fired));
  });
  self = &retry;
  retry.SetEnabled(true);
  int after = 0;
  // Three ticks of 20 ms outlast the retries, so a fourth firing of the disabled timer would be
  // counted.
  TTimer end(loop, 20ms, [&] {
    if (++after == 3) loop.Stop();
  });
  end.SetEnabled(true);
  loop.Run();
  EXPECT_EQ(fired, 3);
  EXPECT_EQ(errors, (std::vector<std::string>{"fallo 1", "fallo 2", "fallo 3"}));
}

TEST(EventLoop, AStopBeforeRunEndsItAtOnce) {
  TEventLoop loop;
  loop.Stop();
  loop.Run();  // returns
  SUCCEED();
}
