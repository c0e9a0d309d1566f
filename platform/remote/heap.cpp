#include "platform/remote/heap.h"

#include <malloc.h>

#include <mutex>

namespace heap {

void UseServerPolicy() {
  static std::once_flag once;
  std::call_once(once, [] { ::mallopt(M_MMAP_THRESHOLD, static_cast<int>(kMapThreshold)); });
}

void ReturnFreeMemory() { ::malloc_trim(0); }

}  // namespace heap
