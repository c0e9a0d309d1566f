/*
 * Keeps arriving bodies in fixed-size chunks cut from large anonymous mappings, and controls when
 * the pages of used chunks return to the system. BodyBuffer takes chunks from a BodyChunks pool as
 * bytes arrive and gives them back through Drain, saying how much of each was written. The pool
 * files a chunk as warm or free only once the pages it must drop are gone; with deferral on, such
 * chunks first wait in waiting_, charged to a budget. One mutex guards the lists and is released
 * before the system calls that drop pages.
 */
#include "platform/remote/body_buffer.h"

#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <new>
#include <utility>

#include "platform/remote/heap.h"
#include "platform/remote/request_budget.h"

namespace {

constexpr std::size_t kSlab = BodyChunks::kChunk * BodyChunks::kChunksPerSlab;

std::size_t WholePages(std::size_t bytes) { return (bytes + heap::kPage - 1) / heap::kPage * heap::kPage; }

// The most ranges that wait to be returned together (what one call takes).
constexpr std::size_t kMostWaiting = IOV_MAX;

std::int64_t SteadyNow() { return std::chrono::steady_clock::now().time_since_epoch().count(); }

// This process as a pidfd, for advice on many ranges in one call (-1: none).
int SelfPidfd() {
  static const pid_t pid = ::getpid();
  static const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  // After a fork the descriptor saved earlier still names the parent, so the child gets -1 and
  // falls back to plain madvise.
  return ::getpid() == pid ? pidfd : -1;
}

// Hands the pages of `ranges` back to the system: in one call where the system
// takes advice on many ranges at once (one drop from the other CPUs for all),
// else a call each.
void ReturnPages(const std::vector<iovec>& ranges) {
  for (std::size_t at = 0; at < ranges.size(); at += kMostWaiting) {
    const std::size_t count = std::min(kMostWaiting, ranges.size() - at);
    std::size_t bytes = 0;
    for (std::size_t i = at; i < at + count; ++i) bytes += ranges[i].iov_len;
    const int pidfd = SelfPidfd();
    if (pidfd >= 0 && ::syscall(SYS_process_madvise, pidfd, ranges.data() + at, count, MADV_DONTNEED, 0) ==
                          static_cast<long>(bytes))
      continue;
    // Reached on failure or on a partial count. Repeating the advice on ranges already dropped
    // does no harm, since their chunks are not on a list yet.
    for (std::size_t i = at; i < at + count; ++i) ::madvise(ranges[i].iov_base, ranges[i].iov_len, MADV_DONTNEED);
  }
}

}  // namespace

BodyChunks::~BodyChunks() {
  ReturnDeferred();
  for (char* slab : slabs_) ::munmap(slab, kSlab);
}

BodyChunks& BodyChunks::Shared() {
  // Never destroyed: a connection may outlive the end of main on a loop's thread.
  static BodyChunks* const shared = new BodyChunks();
  return *shared;
}

char* BodyChunks::Take() {
  std::lock_guard lock(mutex_);
  std::vector<char*>& from = warm_.empty() ? free_ : warm_;
  if (from.empty()) {
    // `from` is free_ here, since warm_ was empty, so the chunks pushed below are what from.back()
    // finds.
    free_.reserve(free_.size() + kChunksPerSlab);
    void* slab = ::mmap(nullptr, kSlab, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (slab == MAP_FAILED) throw std::bad_alloc();
    // A chunk's first byte must not make a huge page resident.
    ::madvise(slab, kSlab, MADV_NOHUGEPAGE);
    slabs_.push_back(static_cast<char*>(slab));
    // Taken from the back: the slab's chunks in address order.
    for (std::size_t i = kChunksPerSlab; i-- > 0;) free_.push_back(static_cast<char*>(slab) + i * kChunk);
  }
  char* chunk = from.back();
  from.pop_back();
  ++in_use_;
  return chunk;
}

void BodyChunks::Give(char* chunk, std::size_t written) {
  const std::size_t pages = WholePages(std::min(written, kChunk));
  std::unique_lock lock(mutex_);
  --in_use_;
  const bool warm = pages > 0 && warm_.size() + warm_coming_ < kWarmChunks;
  // With 4096-byte pages, 10000 written bytes cover 12288: a warm chunk keeps the first 4096 and
  // returns 8192, another returns all 12288.
  const std::size_t from = warm ? heap::kPage : 0;
  // Nothing to drop: an unwritten chunk is free, and one whose single page may stay is warm at
  // once.
  if (pages <= from) {
    (pages == 0 ? free_ : warm_).push_back(chunk);
    return;
  }
  // The place is reserved now because the chunk joins warm_ only in Return, and other threads may
  // give chunks in between.
  if (warm) ++warm_coming_;
  std::vector<Waiting> now{{chunk, from, pages}};
  std::shared_ptr<RequestBudget> budget;
  if (defer_bytes_ > 0) {
    if (waiting_.empty()) oldest_.store(SteadyNow(), std::memory_order_relaxed);
    waiting_.push_back(now.front());
    // Defer sets defer_bytes_ above zero only together with a budget, so budget_ is not null here.
    budget_->Keep(pages - from);
    const std::size_t deferred = deferred_.fetch_add(pages - from, std::memory_order_relaxed) + pages - from;
    if (deferred < defer_bytes_ && waiting_.size() < kMostWaiting) return;
    now = std::move(waiting_);
    waiting_.clear();
    budget = budget_;
    oldest_.store(0, std::memory_order_relaxed);
  }
  lock.unlock();
  Return(now, budget);
}

void BodyChunks::Return(std::vector<Waiting>& ranges, const std::shared_ptr<RequestBudget>& budget) {
  if (ranges.empty()) return;
  std::vector<iovec> pages;
  pages.reserve(ranges.size());
  std::size_t bytes = 0;
  for (const Waiting& range : ranges) {
    pages.push_back({range.chunk + range.from, range.to - range.from});
    bytes += range.to - range.from;
  }
  // Must come before the chunks are filed: a chunk on a list can be taken at once, and dropping
  // its pages then would wipe a new body's bytes.
  ReturnPages(pages);
  {
    std::lock_guard lock(mutex_);
    for (const Waiting& range : ranges) {
      if (range.from > 0) {
        warm_.push_back(range.chunk);
        --warm_coming_;
      } else {
        free_.push_back(range.chunk);
      }
    }
  }
  // A null budget means the ranges never waited, so deferred_ was not raised for them.
  if (budget) {
    deferred_.fetch_sub(bytes, std::memory_order_relaxed);
    budget->Give(bytes);
  }
}

void BodyChunks::Defer(std::shared_ptr<RequestBudget> budget, std::size_t bytes, std::chrono::milliseconds hold) {
  // What waits goes back charged to the budget it was charged to.
  std::vector<Waiting> ranges;
  std::shared_ptr<RequestBudget> charged;
  {
    std::lock_guard lock(mutex_);
    ranges = std::move(waiting_);
    waiting_.clear();
    oldest_.store(0, std::memory_order_relaxed);
    charged = std::exchange(budget_, std::move(budget));
    defer_bytes_ = budget_ ? bytes : 0;
    defer_hold_ = hold;
  }
  Return(ranges, charged);
}

void BodyChunks::ReturnDeferred() {
  // deferred_ can still be above zero while another thread is returning the pages; the list may
  // then be empty, and Return does nothing.
  if (!Deferring()) return;
  std::vector<Waiting> ranges;
  std::shared_ptr<RequestBudget> budget;
  {
    std::lock_guard lock(mutex_);
    ranges.swap(waiting_);
    budget = budget_;
    oldest_.store(0, std::memory_order_relaxed);
  }
  Return(ranges, budget);
}

void BodyChunks::ReturnDue() {
  const std::int64_t oldest = oldest_.load(std::memory_order_relaxed);
  // Zero means nothing waits, so the call leaves without taking the lock.
  if (oldest == 0) return;
  {
    std::lock_guard lock(mutex_);
    if (SteadyNow() - oldest < defer_hold_.count()) return;
  }
  ReturnDeferred();
}

std::size_t BodyChunks::InUse() const {
  std::lock_guard lock(mutex_);
  return in_use_;
}

std::size_t BodyChunks::Warm() const {
  std::lock_guard lock(mutex_);
  return warm_.size();
}

std::size_t BodyChunks::Resident() const {
  std::lock_guard lock(mutex_);
  std::vector<unsigned char> pages(kSlab / heap::kPage);
  std::size_t resident = 0;
  for (char* slab : slabs_) {
    if (::mincore(slab, kSlab, pages.data()) != 0) continue;
    for (const unsigned char page : pages) resident += (page & 1) ? heap::kPage : 0;
  }
  return resident;
}

BodyBuffer::BodyBuffer(BodyBuffer&& other) noexcept
    : pool_(other.pool_), chunks_(std::move(other.chunks_)), size_(std::exchange(other.size_, 0)) {
  other.chunks_.clear();
}

BodyBuffer& BodyBuffer::operator=(BodyBuffer&& other) noexcept {
  if (this != &other) {
    Clear();
    pool_ = other.pool_;
    chunks_ = std::move(other.chunks_);
    other.chunks_.clear();
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

void BodyBuffer::Append(std::string_view bytes) {
  while (!bytes.empty()) {
    // Every chunk but the last is full, so a new one is needed exactly when size_ fills them all:
    // 100000 bytes put 65536 in the first and 34464 in the second.
    if (size_ == chunks_.size() * BodyChunks::kChunk) chunks_.push_back(pool_->Take());
    const std::size_t at = size_ % BodyChunks::kChunk;
    const std::size_t take = std::min(bytes.size(), BodyChunks::kChunk - at);
    std::copy_n(bytes.data(), take, chunks_.back() + at);
    bytes.remove_prefix(take);
    size_ += take;
  }
}

std::size_t BodyBuffer::Held() const {
  return WholePages(size_) + (chunks_.capacity() > 0 ? heap::BlockBytes(chunks_.capacity() * sizeof(char*)) : 0);
}

void BodyBuffer::MoveTo(std::string& out) {
  // Frees the old block first, so that it does not exist beside the new one.
  std::string().swap(out);
  out.reserve(size_);
  // A block mapped on its own: its pages made resident at once, not by a
  // fault each.
  if (size_ + 1 >= heap::kMapThreshold) heap::Populate(out.data(), size_);
  Drain(&out);
}

void BodyBuffer::Clear() { Drain(nullptr); }

void BodyBuffer::Drain(std::string* out) {
  std::size_t left = size_;
  for (char* chunk : chunks_) {
    const std::size_t take = std::min(left, BodyChunks::kChunk);
    if (out) out->append(chunk, take);
    pool_->Give(chunk, take);
    left -= take;
  }
  // Swapped rather than cleared, to free the list's capacity too; Held is then 0.
  std::vector<char*>().swap(chunks_);
  size_ = 0;
}
