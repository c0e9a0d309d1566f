/*
 * Runs jobs on a fixed number of threads. Submit gives a job directly to a sleeping thread and
 * wakes only that one; when none sleeps, the job is queued, and threads take from the queue before
 * they sleep. The threads share ownership of the state, so those that Stop detaches can still use
 * it once the pool is gone.
 */
#include "platform/remote/worker_pool.h"

#include <algorithm>

WorkerPool::WorkerPool(int threads) {
  const int count = std::max(1, threads);
  threads_.reserve(static_cast<std::size_t>(count));
  state_->sleeping.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    Sleeper& sleeper = state_->sleepers.emplace_back();
    // The thread keeps this reference for life, so adding more sleepers must not move the earlier
    // ones.
    threads_.emplace_back([state = state_, &sleeper] { Run(state, sleeper); });
  }
}

WorkerPool::~WorkerPool() { Stop(std::chrono::milliseconds::max()); }

void WorkerPool::Submit(std::function<void()> job) {
  Sleeper* sleeper = nullptr;
  {
    std::lock_guard lock(state_->mutex);
    if (state_->sleeping.empty()) {
      state_->jobs.push_back(std::move(job));
      return;
    }
    sleeper = state_->sleeping.back();
    state_->sleeping.pop_back();
    sleeper->job = std::move(job);
    // Counted here and not by the woken thread, so that Pending and Stop see the job during the
    // handover.
    ++state_->running;
  }
  // Outside the lock, or the thread would wake only to wait for it.
  sleeper->wake.release();
}

std::size_t WorkerPool::Pending() const {
  std::lock_guard lock(state_->mutex);
  return state_->jobs.size() + state_->running;
}

void WorkerPool::Run(const std::shared_ptr<State>& state, Sleeper& sleeper) {
  std::function<void()> job;
  bool ran = false;
  for (;;) {
    {
      std::lock_guard lock(state->mutex);
      // One lock both counts off the finished job and takes the next.
      if (ran) --state->running;
      if (!state->jobs.empty()) {
        job = std::move(state->jobs.front());
        state->jobs.pop_front();
        ++state->running;
      } else {
        if (state->running == 0) state->idle.notify_all();
        if (state->stopping) return;
        state->sleeping.push_back(&sleeper);
      }
    }
    if (!job) {
      sleeper.wake.acquire();
      job = std::move(sleeper.job);  // empty: the pool stops
      if (!job) return;
    }
    job();
    job = nullptr;  // what it holds goes before the lock
    ran = true;
  }
}

int WorkerPool::Stop(std::chrono::milliseconds timeout) {
  std::unique_lock lock(state_->mutex);
  if (threads_.empty()) return 0;
  const auto done = [&] { return state_->jobs.empty() && state_->running == 0; };
  // Handled apart because wait_for adds the timeout to the current time, which would overflow.
  if (timeout == std::chrono::milliseconds::max())
    state_->idle.wait(lock, done);
  else
    state_->idle.wait_for(lock, timeout, done);
  // On a timeout with two jobs queued and one running this is 3: the queued two are dropped, and
  // all threads are detached so the running one can finish.
  const int left = static_cast<int>(state_->jobs.size() + state_->running);
  state_->jobs.clear();
  state_->stopping = true;
  std::vector<Sleeper*> sleeping;
  sleeping.swap(state_->sleeping);
  lock.unlock();
  // Their job slots are empty, which tells Run to return.
  for (Sleeper* sleeper : sleeping) sleeper->wake.release();
  for (std::thread& thread : threads_) {
    if (left > 0)
      thread.detach();
    else
      thread.join();
  }
  threads_.clear();
  return left;
}
