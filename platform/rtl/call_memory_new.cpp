// The counting allocator of call_memory.h: the global operator new and delete,
// over malloc, count on each thread the bytes the allocator holds for its
// blocks (their usable size, read from the allocator's size word: block_size.h).
// Linked into a program, not a library, so that only the programs that want the
// count replace the standard ones.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "platform/rtl/block_size.h"
#include "platform/rtl/call_memory.h"

namespace {

// The constructor of the global object runs during static initialization, so linking this code in
// is enough to make Counting() true. Blocks allocated earlier are counted all the same: Allocated
// does not look at the flag.
struct Announce {
  Announce() { call_memory::detail::SetCounting(); }
} g_announce;

// Null passes through uncounted, which leaves each caller to choose between throwing and returning
// it.
void* Counted(void* block) {
  if (block != nullptr) call_memory::detail::Allocated(call_memory::detail::UsableSize(block));
  return block;
}

void* Allocate(std::size_t size) {
  // malloc(0) may return null, which would pass for a lack of memory, while operator new must give
  // a real pointer even for size 0; hence at least 1 byte.
  void* block = Counted(std::malloc(size == 0 ? 1 : size));
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

void* AllocateAligned(std::size_t size, std::align_val_t align) {
  const std::size_t a = static_cast<std::size_t>(align);
  // Rounds the size up to a multiple of the alignment, as C11 asked of aligned_alloc: 100 bytes
  // aligned to 64 become 128, and 0 bytes become 64.
  void* block = Counted(std::aligned_alloc(a, (std::max<std::size_t>(size, 1) + a - 1) / a * a));
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

void Free(void* block) noexcept {
  if (block == nullptr) return;
  // The size has to be read before the block is released, as its size word is the allocator's to
  // change afterwards. The bytes come off the count of the thread that frees, which need not be
  // the one that allocated.
  call_memory::detail::Freed(call_memory::detail::UsableSize(block));
  std::free(block);
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
// No try block is needed here, unlike in the aligned nothrow forms: Counted returns null on
// failure and does not throw.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Counted(std::malloc(size == 0 ? 1 : size)); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return Counted(std::malloc(size == 0 ? 1 : size));
}
void* operator new(std::size_t size, std::align_val_t align) { return AllocateAligned(size, align); }
void* operator new[](std::size_t size, std::align_val_t align) { return AllocateAligned(size, align); }
// AllocateAligned reports failure by throwing, and an exception leaving a noexcept function would
// end the program, so it becomes the null that nothrow callers test for.
void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
  try {
    return AllocateAligned(size, align);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
  try {
    return AllocateAligned(size, align);
  } catch (...) {
    return nullptr;
  }
}
// Every form of delete ends in Free, since blocks from malloc and from aligned_alloc are both
// released with free. The size and alignment arguments are ignored: the count uses the usable size
// read from the block, the same figure that was added when it was allocated.
void operator delete(void* block) noexcept { Free(block); }
void operator delete[](void* block) noexcept { Free(block); }
void operator delete(void* block, std::size_t) noexcept { Free(block); }
void operator delete[](void* block, std::size_t) noexcept { Free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { Free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { Free(block); }
void operator delete(void* block, std::align_val_t) noexcept { Free(block); }
void operator delete[](void* block, std::align_val_t) noexcept { Free(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { Free(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { Free(block); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept { Free(block); }
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept { Free(block); }
