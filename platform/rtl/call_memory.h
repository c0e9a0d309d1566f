// The memory a remote call takes while it runs, held to what the call may take
// of the server's request memory. The body's bytes and its parsed form are
// charged as they arrive; what the call then builds from them (the objects of a
// document of thousands of lines, a picture being read) is charged here.
//
// A program that links the counting allocator (call_memory_new.cpp: the
// service does) counts, for each thread, the bytes its operator new holds; a
// call's Scope takes the count at its start, and the growth since is the call's.
// The growth is what the process holds for the call: a block mapped on its own
// (kMapThreshold bytes or more) while it lives, a block of the heaps from when
// it is taken until the scope ends, freed or not: the heaps keep freed memory
// resident (until it is handed back), so that freeing many small blocks makes
// no room for a large one.
// At a checkpoint (Check: where business objects are built and statements run)
// a call whose scope is enforced gets the growth charged, or raises
// ECallMemory before the service is at risk. Without the counting allocator the
// count stays 0 and nothing is refused.
//
//   call_memory::Scope scope({.cover = [&](std::size_t n) { return charge.Cover(n); },
//                             .most = budget.Share()});  // .wait: see Limits
//   call_memory::Enforcement save("too large", "busy");  // while a save runs
//   ... call_memory::Check(); ...        // in the code the call runs
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

namespace call_memory {

// Raised at a checkpoint of an enforced scope; its text is the scope's.
class ECallMemory : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The size from which the allocator maps a block on its own (heap.h fixes the
// allocator's threshold there): such a block goes back to the system when freed.
inline constexpr std::size_t kMapThreshold = 128 << 10;

// Bytes this thread's operator new holds now, net of what it freed (0 without
// the counting allocator).
std::int64_t ThreadBytes();
// Whether the program counts (links call_memory_new.cpp).
bool Counting();

struct Limits {
  // Makes the call's charge cover `bytes` in all (the growth, beside what the
  // call was charged before its scope); false when they do not fit now.
  std::function<bool(std::size_t)> cover;
  // The most one call may ever be charged (its address's share); 0: no bound.
  std::size_t most = 0;
  // When given, the most as it is now (the share follows the request memory,
  // which follows what the service holds at rest), in place of `most`.
  std::function<std::size_t()> most_now = {};
  // Like `cover`, but waits for others to give memory back; false when the wait
  // ends without it. Empty: a call that does not fit now is refused at once.
  std::function<bool(std::size_t)> wait = {};
  // The same three for a call held to the whole request memory instead of its
  // address's share (Share::Whole); empty `whole_cover`: the share holds for it too.
  std::function<bool(std::size_t)> whole_cover = {};
  std::size_t whole_most = 0;
  std::function<std::size_t()> whole_most_now = {};
  std::function<bool(std::size_t)> whole_wait = {};
  // The call's body was refused as needing more than the call may ever take:
  // an Enforcement raises its too-large text as it begins, so that the call
  // answers as one that outgrew its memory, its inputs never read.
  bool refused = false;
};

// What an enforced call may take: its address's share of the request memory (a
// save, whose body the address sent), or the whole of it (a read, which sends
// the service little and may build much: the gate still holds it with the others).
enum class Share { Address, Whole };

// One call on the calling thread, from construction to destruction; scopes nest
// (the inner one counts while it lives).
class Scope {
 public:
  explicit Scope(Limits limits);
  ~Scope();
  Scope(const Scope&) = delete;
  Scope& operator=(const Scope&) = delete;

  // The growth charged so far (in steps: see Check).
  std::size_t Covered() const { return covered_; }
  // The most the process has held for the call so far: the heaps' high-water
  // mark beside the blocks mapped on their own at their most.
  std::size_t Peak() const;

 private:
  friend class Enforcement;
  friend void Check();
  friend bool Reserve(std::size_t);
  bool Cover(std::size_t bytes);
  bool Await(std::size_t bytes);

  // What the process holds for the call now (see the top of this file).
  std::size_t Growth() const;

  Limits limits_;
  Scope* outer_;
  std::int64_t start_heap_, start_mapped_;
  std::int64_t outer_top_;         // the enclosing scope's high-water mark of the heaps
  std::int64_t outer_mapped_top_;  // and of the blocks mapped on their own
  std::size_t covered_ = 0;
  // The limits of the enforcing kind (Share).
  const std::function<bool(std::size_t)>& CoverFn() const;
  const std::function<bool(std::size_t)>& WaitFn() const;
  std::size_t Most() const;

  bool enforced_ = false;
  bool whole_ = false;
  std::string too_large_, busy_;
};

// While it lives, Check refuses the current scope's growth that cannot be
// charged: with `too_large` when it is beyond what one call may ever take,
// `busy` when the request memory is taken by others (after waiting for it, when
// the scope waits). Nothing outside a scope. In a refused scope
// (Limits::refused) the constructor raises ECallMemory with `too_large`.
class Enforcement {
 public:
  Enforcement(std::string too_large, std::string busy, Share share = Share::Address);
  ~Enforcement();
  Enforcement(const Enforcement&) = delete;
  Enforcement& operator=(const Enforcement&) = delete;

 private:
  Scope* scope_;
};
// A checkpoint: in an enforced scope, charges the growth or raises ECallMemory.
// Cheap when the growth is already covered.
void Check();
// Makes room for `bytes` more before they are allocated (a picture to read):
// false when they do not fit (now, or after waiting when the scope waits). True
// outside a scope.
bool Reserve(std::size_t bytes);

// A block kept between calls (heap::SetTextAside) leaves the count of the
// thread that sets it aside as if freed, and joins the count of the thread
// that takes it up as if allocated: a call that writes into it is charged as
// for a new block. `bytes`: what the counting allocator counted for it.
void SetAside(std::size_t bytes);
void TakeUp(std::size_t bytes);

namespace detail {
// The counting allocator's account of one block of `usable` bytes (this thread's).
void Allocated(std::size_t usable);
void Freed(std::size_t usable);
void SetCounting();
}  // namespace detail

}  // namespace call_memory
