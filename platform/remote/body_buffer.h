// Where a request's body is kept while it arrives: in chunks of a pool mapped
// apart from the allocator's heaps. Thousands of bodies arriving slowly then
// leave the heaps as they were (nothing of theirs for a return of the heaps'
// free memory to walk, no freed blocks of theirs kept resident), a chunk costs
// only the pages written, and a chunk given back hands those pages to the
// system (at once, or with others': see BodyChunks::Defer). A complete body is
// copied into one block of its own size.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

class RequestBudget;

// Chunks of kChunk bytes carved from slabs of address space mapped once and
// kept; thread-safe. A chunk given back keeps its first page resident, up to
// kWarmChunks such chunks, for the next body to write into: the many short
// bodies of connections that come and go (cut, refused, small requests) then
// cost no system call and no page fault each.
//
// Each return of pages makes the system drop them from every CPU the process
// runs on, and waits for them all: costly on a loaded machine, the same for one
// page or thousands of ranges. A pool told to Defer keeps the pages of chunks
// given back (charged to a budget meanwhile) and returns them together in one
// call, at most `hold` later or once they pass a bound.
class BodyChunks {
 public:
  static constexpr std::size_t kChunk = 64 << 10;
  static constexpr std::size_t kChunksPerSlab = 256;
  static constexpr std::size_t kWarmChunks = 1024;

  BodyChunks() = default;
  // Unmaps the slabs: every chunk must have been given back.
  ~BodyChunks();
  BodyChunks(const BodyChunks&) = delete;
  BodyChunks& operator=(const BodyChunks&) = delete;

  // The process's pool, which the server's connections use.
  static BodyChunks& Shared();

  // A chunk with at most its first page resident (which a body writes before
  // any other); throws std::bad_alloc when no address space can be mapped.
  char* Take();
  // Gives `chunk` back; the pages of its first `written` bytes go back to the
  // system, but the first one while fewer than kWarmChunks are kept so.
  void Give(char* chunk, std::size_t written);

  // From now on the pages of chunks given back are returned together: when the
  // oldest waited `hold`, when they pass `bytes`, or when asked (ReturnDeferred,
  // ReturnDue); meanwhile `budget` is charged for them. Returns what waits first.
  // A null budget or zero bytes returns at once again.
  void Defer(std::shared_ptr<RequestBudget> budget, std::size_t bytes, std::chrono::milliseconds hold);
  // Returns every page waiting to be returned, in one system call.
  void ReturnDeferred();
  // Returns them when the oldest has waited its time.
  void ReturnDue();
  // Whether pages wait to be returned.
  bool Deferring() const { return deferred_.load(std::memory_order_relaxed) > 0; }
  // Bytes waiting to be returned (resident, charged to the budget).
  std::size_t Deferred() const { return deferred_.load(std::memory_order_relaxed); }

  // Chunks taken and not given back.
  std::size_t InUse() const;
  // Chunks given back with their first page resident.
  std::size_t Warm() const;
  // Bytes of the pool resident now (as the system reports them).
  std::size_t Resident() const;

 private:
  mutable std::mutex mutex_;
  std::vector<char*> slabs_;
  std::vector<char*> free_;  // none of their pages resident
  std::vector<char*> warm_;  // their first page resident
  std::size_t in_use_ = 0;
  std::size_t warm_coming_ = 0;  // places in warm_ promised to chunks whose pages are being returned
  // Chunks whose pages from `from` to `to` wait to be returned.
  struct Waiting {
    char* chunk;
    std::size_t from;
    std::size_t to;
  };
  std::vector<Waiting> waiting_;
  std::shared_ptr<RequestBudget> budget_;
  std::size_t defer_bytes_ = 0;
  std::chrono::steady_clock::duration defer_hold_{};
  std::atomic<std::size_t> deferred_{0};
  std::atomic<std::chrono::steady_clock::rep> oldest_{0};  // when the first of waiting_ was given
  // Returns the pages of `ranges` and files their chunks; the lock not held.
  void Return(std::vector<Waiting>& ranges, const std::shared_ptr<RequestBudget>& budget);
};

// One body's bytes in order, in chunks of a pool.
class BodyBuffer {
 public:
  explicit BodyBuffer(BodyChunks& chunks = BodyChunks::Shared()) : pool_(&chunks) {}
  ~BodyBuffer() { Clear(); }
  BodyBuffer(BodyBuffer&& other) noexcept;
  BodyBuffer& operator=(BodyBuffer&& other) noexcept;
  BodyBuffer(const BodyBuffer&) = delete;
  BodyBuffer& operator=(const BodyBuffer&) = delete;

  void Append(std::string_view bytes);
  std::size_t Size() const { return size_; }
  // What the process holds for the bytes: the pages written, and the list of
  // chunks.
  std::size_t Held() const;
  // Replaces `out` with the bytes, in a block of their size; each chunk is given
  // back once copied (at most one chunk beside the copy at a time). Leaves the
  // buffer empty.
  void MoveTo(std::string& out);
  // Gives every chunk back.
  void Clear();

 private:
  // Gives the chunks back in order, each after its bytes went to `out` (if any).
  void Drain(std::string* out);

  BodyChunks* pool_;
  std::vector<char*> chunks_;
  std::size_t size_ = 0;
};
