#include "platform/remote/heap.h"

#include <malloc.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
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

namespace {

// Resident bytes of the process (second field of /proc/self/statm), 0 if unread.
std::size_t ResidentNow() {
  const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char text[128];
  const ssize_t n = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  if (n <= 0) return 0;
  text[n] = '\0';
  std::size_t pages = 0;
  const char* c = text;
  while (*c != ' ' && *c != '\0') ++c;
  if (*c == '\0') return 0;
  for (++c; *c >= '0' && *c <= '9'; ++c) pages = pages * 10 + static_cast<std::size_t>(*c - '0');
  return pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

// Where the last return left the process; lowered whenever it is seen lower.
std::atomic<std::size_t> returned_at{0};

}  // namespace

void Populate(void* data, std::size_t size) {
#ifdef MADV_POPULATE_WRITE
  const auto first = (reinterpret_cast<std::uintptr_t>(data) + kPage - 1) / kPage * kPage;
  const auto last = (reinterpret_cast<std::uintptr_t>(data) + size) / kPage * kPage;
  if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
#else
  (void)data;
  (void)size;
#endif
}

void ReturnFreeMemory() {
  ::malloc_trim(0);
  returned_at.store(ResidentNow(), std::memory_order_relaxed);
}

void ReturnGrowth() {
  const std::size_t now = ResidentNow();
  const std::size_t mark = returned_at.load(std::memory_order_relaxed);
  if (now == 0 || now > mark + kKeptGrowth) {
    ReturnFreeMemory();
    return;
  }
  if (now < mark) returned_at.store(now, std::memory_order_relaxed);
}

}  // namespace heap
