#include "platform/remote/worker_pool.h"

#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// Jobs that stay running until the test lets them go.
class Gate {
 public:
  void Wait() {
    std::unique_lock lock(mutex_);
    ++waiting_;
    changed_.notify_all();
    changed_.wait(lock, [&] { return open_; });
  }
  bool WaitForWaiting(int count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 10s, [&] { return waiting_ >= count; });
  }
  int Waiting() {
    std::lock_guard lock(mutex_);
    return waiting_;
  }
  void Open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int waiting_ = 0;
  bool open_ = false;
};

void WaitIdle(const WorkerPool& pool) {
  for (int i = 0; i < 10'000 && pool.Pending() > 0; ++i) std::this_thread::sleep_for(1ms);
  ASSERT_EQ(pool.Pending(), 0u);
}

// One call after another is served by the thread that went idle last, not by
// each of the pool's threads in turn.
TEST(WorkerPool, OneJobAfterAnotherRunsOnTheThreadIdleLast) {
  WorkerPool pool(8);
  {
    // Every thread has started and gone idle once.
    Gate started;
    for (int i = 0; i < 8; ++i) pool.Submit([&] { started.Wait(); });
    ASSERT_TRUE(started.WaitForWaiting(8));
    started.Open();
    WaitIdle(pool);
  }
  std::mutex mutex;
  std::vector<std::thread::id> ran;
  for (int i = 0; i < 20; ++i) {
    pool.Submit([&] {
      std::lock_guard lock(mutex);
      ran.push_back(std::this_thread::get_id());
    });
    WaitIdle(pool);
  }
  ASSERT_EQ(ran.size(), 20u);
  EXPECT_EQ(std::set<std::thread::id>(ran.begin(), ran.end()).size(), 1u);

  // With two at once, the two threads idle last take the next two.
  std::set<std::thread::id> pair;
  for (int round = 0; round < 5; ++round) {
    Gate held;
    for (int i = 0; i < 2; ++i)
      pool.Submit([&] {
        {
          std::lock_guard lock(mutex);
          pair.insert(std::this_thread::get_id());
        }
        held.Wait();
      });
    ASSERT_TRUE(held.WaitForWaiting(2));
    held.Open();
    WaitIdle(pool);
  }
  EXPECT_EQ(pair.size(), 2u);
}

// As many jobs run at once as the pool has threads; the others wait their turn,
// taken in the order they came.
TEST(WorkerPool, RunsAsManyAtOnceAsItsThreadsAndTheRestInOrder) {
  for (const int threads : {1, 3}) {
    WorkerPool pool(threads);
    Gate gate;
    std::mutex mutex;
    std::vector<int> order;
    for (int i = 0; i < threads; ++i) pool.Submit([&] { gate.Wait(); });
    ASSERT_TRUE(gate.WaitForWaiting(threads));
    for (int i = 0; i < 6; ++i)
      pool.Submit([&, i] {
        std::lock_guard lock(mutex);
        order.push_back(i);
      });
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(gate.Waiting(), threads);
    EXPECT_EQ(pool.Pending(), static_cast<std::size_t>(threads + 6));
    {
      std::lock_guard lock(mutex);
      EXPECT_TRUE(order.empty());
    }
    gate.Open();
    EXPECT_EQ(pool.Stop(10s), 0);
    ASSERT_EQ(order.size(), 6u);
    if (threads == 1) {
      EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    }
  }
}

TEST(WorkerPool, StopLeavesTheJobsStillRunningAfterItsWait) {
  auto gate = std::make_shared<Gate>();
  auto pool = std::make_unique<WorkerPool>(2);
  pool->Submit([gate] { gate->Wait(); });
  pool->Submit([] {});
  ASSERT_TRUE(gate->WaitForWaiting(1));
  EXPECT_EQ(pool->Stop(20ms), 1);
  pool.reset();  // the running job keeps what it shares with its thread
  gate->Open();
}

}  // namespace
