// The bytes glibc's malloc holds for a block it gave, read without calling it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
#include <malloc.h>
#endif

namespace call_memory::detail {

// The usable bytes of a block in use (what malloc_usable_size answers), read
// from the size word the allocator keeps just before the block: no call into
// the allocator, and no touch of the next block's header, which
// malloc_usable_size reads to see that the block is in use.
inline std::size_t UsableSize(const void* block) {
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizer's allocator keeps no such word (the bytes before a block are
  // its poisoned margin): it answers for its blocks itself.
  return ::malloc_usable_size(const_cast<void*>(block));
#else
  // The word lies outside the block the compiler knows of: its address is
  // taken as a number.
  std::uintptr_t at = reinterpret_cast<std::uintptr_t>(block) - sizeof(std::size_t);
  asm("" : "+r"(at));
  std::size_t word;
  std::memcpy(&word, reinterpret_cast<const void*>(at), sizeof word);
  constexpr std::size_t kFlags = 7;
  constexpr std::size_t kMapped = 2;  // the block is mapped on its own
  // The chunk's size less its header: two words for a mapped chunk, one for a
  // chunk of the heaps (whose last word is the next chunk's first).
  return (word & ~kFlags) - ((word & kMapped) != 0 ? 2 * sizeof word : sizeof word);
#endif
}

}  // namespace call_memory::detail
