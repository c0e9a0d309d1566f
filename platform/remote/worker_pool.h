// The threads that run remote calls. Only complete requests come here (reading
// them is the event loop's job), in the order they arrived: a connection with one
// request after another waits its turn like a new one.
//
// A job wakes the thread that went idle last: its stack, its caches and its
// heap are still warm, and with few calls at a time the same few threads serve
// them all (the others sleep).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <semaphore>
#include <thread>
#include <vector>

class WorkerPool {
 public:
  explicit WorkerPool(int threads);
  // Stops after the queued jobs (see Stop).
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  void Submit(std::function<void()> job);
  // Jobs queued or running.
  std::size_t Pending() const;
  // Waits up to `timeout` for the jobs queued and running to finish, then ends the
  // threads; those still running a job are left to finish it on their own.
  // Returns how many were left.
  int Stop(std::chrono::milliseconds timeout);

 private:
  // A thread waiting for a job, woken on its own. A job for it is handed
  // over in `job` under the lock and the thread is woken after it, so it starts
  // the job without taking the lock again; woken with none, it ends. It lives
  // as long as the state, so a late wake-up never touches a thread gone.
  struct Sleeper {
    std::binary_semaphore wake{0};
    std::function<void()> job;
  };
  // Shared with the threads, so that one left running a job after Stop still
  // has it.
  struct State {
    std::mutex mutex;
    std::condition_variable idle;
    std::deque<std::function<void()>> jobs;  // only while no thread sleeps
    std::deque<Sleeper> sleepers;            // one per thread
    std::vector<Sleeper*> sleeping;          // the last to go idle at the back
    std::size_t running = 0;  // jobs handed to a thread and not done
    bool stopping = false;
  };
  static void Run(const std::shared_ptr<State>& state, Sleeper& sleeper);

  std::shared_ptr<State> state_ = std::make_shared<State>();
  std::vector<std::thread> threads_;
};
