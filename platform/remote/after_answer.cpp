/*
 * Keeps a per-thread stack of Later objects, linked through previous_, and queues deferred work on
 * the innermost one.
 */
#include "platform/remote/after_answer.h"

#include <utility>

namespace after_answer {

namespace {

thread_local Later* current = nullptr;

}  // namespace

Later::Later() : previous_(current) { current = this; }

Later::~Later() {
  Run();
  current = previous_;
}

void Later::Run() noexcept {
  // Work may leave more work: it runs too.
  while (!work_.empty()) {
    // Swapped out first, because work that calls Defer appends to work_ and would invalidate the
    // loop below.
    std::vector<std::function<void()>> work;
    work.swap(work_);
    for (std::function<void()>& w : work) {
      try {
        w();
      } catch (...) {
      }
      w = nullptr;
    }
  }
}

void Defer(std::function<void()> work) {
  if (current == nullptr) {
    work();
    return;
  }
  current->work_.push_back(std::move(work));
}

}  // namespace after_answer
