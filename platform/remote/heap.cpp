#include "platform/remote/heap.h"

#include <malloc.h>

#include <cstdlib>

#include <mutex>

namespace heap {

void UseServerPolicy() {
  static std::once_flag once;
  std::call_once(once, [] {
    ::mallopt(M_MMAP_THRESHOLD, static_cast<int>(kMapThreshold));
    // MALLOC_ARENA_MAX, when set, is the administrator's choice.
    if (std::getenv("MALLOC_ARENA_MAX") == nullptr) ::mallopt(M_ARENA_MAX, static_cast<int>(kArenas));
  });
}

void ReturnFreeMemory() { ::malloc_trim(0); }

}  // namespace heap
