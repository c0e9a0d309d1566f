// The threads that run remote calls. Only complete requests come here (reading
// them is the event loop's job), in the order they arrived: a connection with one
// request after another waits its turn like a new one.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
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
  // Shared with the threads, so that one left running a job after Stop still
  // has it.
  struct State {
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable idle;
    std::deque<std::function<void()>> jobs;
    std::size_t running = 0;
    bool stopping = false;
  };
  static void Run(const std::shared_ptr<State>& state);

  std::shared_ptr<State> state_ = std::make_shared<State>();
  std::vector<std::thread> threads_;
};
