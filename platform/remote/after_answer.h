// Work a remote call leaves for after its answer has left: what the client does
// not wait for (a read's transaction end, a round trip to the database, and its
// attachment given back). The thread that runs a call and then sends its answer
// holds a Later for the call; what the call runs hands work to it with Defer.
// Where no Later is held (a call run where nobody sends its answer after it),
// Defer runs the work at once.
#pragma once

#include <functional>
#include <vector>

namespace after_answer {

class Later {
 public:
  // The calls this thread runs from now on leave their work here.
  Later();
  // Runs what is left (a call that ended by raising) and stops taking work.
  ~Later();
  Later(const Later&) = delete;
  Later& operator=(const Later&) = delete;

  // Runs the work left so far, in the order it was left; work that raises is
  // dropped.
  void Run() noexcept;

 private:
  Later* previous_;
  std::vector<std::function<void()>> work_;
  friend void Defer(std::function<void()> work);
};

// Leaves `work` to this thread's Later, or runs it now when there is none.
void Defer(std::function<void()> work);

}  // namespace after_answer
