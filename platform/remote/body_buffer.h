// Where a request's body is kept while it arrives: in chunks of a pool mapped
// apart from the allocator's heaps. Thousands of bodies arriving slowly then
// leave the heaps as they were (nothing of theirs for a return of the heaps'
// free memory to walk, no freed blocks of theirs kept resident), a chunk costs
// only the pages written, and a chunk given back hands those pages to the
// system at once. A complete body is copied into one block of its own size.
#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

// Chunks of kChunk bytes carved from slabs of address space mapped once and
// kept; thread-safe. A chunk given back keeps its first page resident, up to
// kWarmChunks such chunks, for the next body to write into: the many short
// bodies of connections that come and go (cut, refused, small requests) then
// cost no system call and no page fault each.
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
