/*
 * Keeps a running count of the bytes each thread holds and charges a call for the growth since its
 * Scope began. The allocator's hooks feed thread-local counters, and a Scope notes their values at
 * its start, so taking the count needs no lock. Check and Reserve find the current scope through a
 * thread-local pointer, compare its growth with what is already covered and ask the Limits
 * callbacks for more. Scopes form a stack on their thread, so they must end in the reverse order
 * of their start.
 */
#include "platform/rtl/call_memory.h"

#include <algorithm>
#include <atomic>

namespace call_memory {

namespace {

// The growth is charged in steps, so that most checkpoints only compare.
constexpr std::size_t kStep = 1 << 20;

// This thread's blocks: of the heaps (and the most they held since the
// current scope began) and mapped on their own.
thread_local std::int64_t t_heap = 0;
// The high-water marks belong to the innermost scope while it lives; its destructor merges them
// back into those of the enclosing one.
thread_local std::int64_t t_heap_top = 0;
thread_local std::int64_t t_mapped = 0;
thread_local std::int64_t t_mapped_top = 0;
thread_local Scope* t_scope = nullptr;
std::atomic<bool> g_counting{false};

// The size alone picks the counter, so a block must be reported with the same usable size when
// freed as when allocated. Freeing lowers the count but never the high-water mark.
void Account(std::size_t usable, std::int64_t sign) {
  const std::int64_t bytes = sign * static_cast<std::int64_t>(usable);
  if (usable >= kMapThreshold) {
    t_mapped += bytes;
    t_mapped_top = std::max(t_mapped_top, t_mapped);
  } else {
    t_heap += bytes;
    t_heap_top = std::max(t_heap_top, t_heap);
  }
}

}  // namespace

namespace detail {
void Allocated(std::size_t usable) { Account(usable, 1); }
void Freed(std::size_t usable) { Account(usable, -1); }
void SetCounting() { g_counting.store(true, std::memory_order_relaxed); }
}  // namespace detail

// May go below zero on a thread that frees blocks allocated by another.
std::int64_t ThreadBytes() { return t_heap + t_mapped; }
bool Counting() { return g_counting.load(std::memory_order_relaxed); }

// A block set aside is mapped on its own (heap::SetTextAside keeps no other).
void SetAside(std::size_t bytes) {
  if (Counting()) t_mapped -= static_cast<std::int64_t>(bytes);
}

void TakeUp(std::size_t bytes) {
  if (!Counting()) return;
  t_mapped += static_cast<std::int64_t>(bytes);
  t_mapped_top = std::max(t_mapped_top, t_mapped);
}

Scope::Scope(Limits limits)
    : limits_(std::move(limits)),
      outer_(t_scope),
      start_heap_(t_heap),
      start_mapped_(t_mapped),
      outer_top_(t_heap_top),
      outer_mapped_top_(t_mapped_top) {
  // The marks restart at the present count, so the new scope begins with no growth whatever was
  // held before it.
  t_heap_top = t_heap;
  t_mapped_top = t_mapped;
  t_scope = this;
}

// The enclosing scope keeps the higher mark: if it had reached 100 and the inner one reached 150,
// it goes on from 150.
Scope::~Scope() {
  t_heap_top = std::max(outer_top_, t_heap_top);
  t_mapped_top = std::max(outer_mapped_top_, t_mapped_top);
  t_scope = outer_;
}

std::size_t Scope::Growth() const {
  // The heaps count at their highest, mapped blocks as they are now. With 3 MB of small blocks and
  // a 2 MB mapped one, all freed, Growth is 3 MB while Peak stays 5 MB.
  const std::int64_t growth = (t_heap_top - start_heap_) + (t_mapped - start_mapped_);
  return growth > 0 ? static_cast<std::size_t>(growth) : 0;
}

std::size_t Scope::Peak() const {
  const std::int64_t peak = (t_heap_top - start_heap_) + (t_mapped_top - start_mapped_);
  return peak > 0 ? static_cast<std::size_t>(peak) : 0;
}

Enforcement::Enforcement(std::string too_large, std::string busy, Share share) : scope_(t_scope) {
  if (scope_ == nullptr) return;
  // Throws before the scope is marked; the destructor does not run for a constructor that throws,
  // so nothing is left to undo.
  if (scope_->limits_.refused) throw ECallMemory(too_large);
  scope_->enforced_ = true;
  scope_->whole_ = share == Share::Whole && scope_->limits_.whole_cover;
  scope_->too_large_ = std::move(too_large);
  scope_->busy_ = std::move(busy);
}

Enforcement::~Enforcement() {
  if (scope_ != nullptr) scope_->enforced_ = scope_->whole_ = false;
}

const std::function<bool(std::size_t)>& Scope::CoverFn() const { return whole_ ? limits_.whole_cover : limits_.cover; }
const std::function<bool(std::size_t)>& Scope::WaitFn() const { return whole_ ? limits_.whole_wait : limits_.wait; }
std::size_t Scope::Most() const {
  const std::function<std::size_t()>& now = whole_ ? limits_.whole_most_now : limits_.most_now;
  return now ? now() : whole_ ? limits_.whole_most : limits_.most;
}

// The covered amount never shrinks here: a smaller request is answered without a callback. With no
// cover function, every amount fits.
bool Scope::Cover(std::size_t bytes) {
  if (bytes <= covered_) return true;
  if (CoverFn() && !CoverFn()(bytes)) return false;
  covered_ = bytes;
  return true;
}

bool Scope::Await(std::size_t bytes) {
  if (!WaitFn() || !WaitFn()(bytes)) return false;
  covered_ = bytes;
  return true;
}

void Check() {
  Scope* scope = t_scope;
  if (scope == nullptr || !scope->enforced_) return;
  const std::size_t growth = scope->Growth();
  if (growth <= scope->covered_) return;
  // Rounds up to the next step, always past the growth: both 1 MiB and 1.5 MiB ask for 2 MiB.
  const std::size_t wanted = (growth / kStep + 1) * kStep;
  // The bare growth may still fit where the rounded step does not.
  if (scope->Cover(wanted) || scope->Cover(growth)) return;
  const std::size_t most = scope->Most();
  // Tested before waiting, since no memory given back by others would let this call through.
  if (most > 0 && growth > most) throw ECallMemory(scope->too_large_);
  // The step may round past the limit, so it is cut to it; growth is within the limit by now, so
  // the wait still covers it.
  if (scope->Await(most > 0 ? std::min(wanted, most) : wanted)) return;
  throw ECallMemory(scope->busy_);
}

// Works in any scope, enforced or not, and answers false instead of raising. A total beyond the
// limit does not wait.
bool Reserve(std::size_t bytes) {
  Scope* scope = t_scope;
  if (scope == nullptr) return true;
  const std::size_t total = scope->Growth() + bytes;
  if (scope->Cover(total)) return true;
  return (scope->Most() == 0 || total <= scope->Most()) && scope->Await(total);
}

}  // namespace call_memory
