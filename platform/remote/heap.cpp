#include "platform/remote/heap.h"

#include <malloc.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <utility>

#include "platform/rtl/call_memory.h"

namespace heap {

void UseServerPolicy() {
  static std::once_flag once;
  std::call_once(once, [] {
    ::mallopt(M_MMAP_THRESHOLD, static_cast<int>(kMapThreshold));
    // Fixed as well: glibc raises it to twice each mapped block freed before
    // this policy (up to 64 MB), and malloc_trim never trims the top of a
    // worker thread's heap, so that what a call freed there would stay.
    ::mallopt(M_TRIM_THRESHOLD, static_cast<int>(kKeptTop));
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

// Held while free memory goes back: one return at a time (each holds every
// heap's lock in turn while it walks its free blocks).
std::mutex returning;
// When the last return ended, and how long it took (under `returning`).
std::chrono::steady_clock::time_point returned_when{};
std::chrono::steady_clock::duration return_took{};

void Return() {
  const auto start = std::chrono::steady_clock::now();
  FreeTextsAside();
  ::malloc_trim(0);
  returned_at.store(ResidentNow(), std::memory_order_relaxed);
  returned_when = std::chrono::steady_clock::now();
  return_took = returned_when - start;
}

// The answer texts set aside: each holds kMapThreshold bytes or more.
struct Aside {
  std::mutex mutex;
  std::array<std::string, kKeptTexts / kMapThreshold> texts;
  std::size_t count = 0;
  std::size_t bytes = 0;
};

Aside& TheAside() {
  static Aside aside;
  return aside;
}

bool Mapped(std::size_t capacity) { return capacity + 1 >= kMapThreshold; }

// What the counting allocator counted for a text's block (a std::string's
// data is the block it was given).
std::size_t Counted(const std::string& text) { return ::malloc_usable_size(const_cast<char*>(text.data())); }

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

bool ReserveText(std::string& text, std::size_t capacity, std::size_t filling) {
  if (capacity <= text.capacity()) return false;
  std::string kept;
  bool found = false;
  if (Mapped(capacity)) {
    Aside& aside = TheAside();
    std::lock_guard lock(aside.mutex);
    std::size_t best = aside.count;
    for (std::size_t i = 0; i < aside.count; ++i)
      if (aside.texts[i].capacity() >= capacity &&
          (best == aside.count || aside.texts[i].capacity() < aside.texts[best].capacity()))
        best = i;
    if (best < aside.count) {
      kept = std::move(aside.texts[best]);
      if (best != --aside.count) aside.texts[best] = std::move(aside.texts[aside.count]);
      aside.bytes -= kept.capacity();
      found = true;
    }
  }
  if (found) {
    call_memory::TakeUp(Counted(kept));
  } else if (Mapped(capacity)) {
    // Made from empty, so that it is the size asked; the doubling reserve does.
    kept.reserve(std::max(capacity, 2 * text.capacity()));
    Populate(kept.data(), std::min(text.size() + filling, kept.capacity()));
  } else {
    text.reserve(capacity);
    return false;
  }
  kept.assign(text);  // within its capacity: no new block
  text.swap(kept);
  return found;
}

void SetTextAside(std::string& text) {
  const std::size_t capacity = text.capacity();
  if (Mapped(capacity) && capacity <= kKeptTexts) {
    Aside& aside = TheAside();
    std::lock_guard lock(aside.mutex);
    if (aside.bytes + capacity <= kKeptTexts && aside.count < aside.texts.size()) {
      call_memory::SetAside(Counted(text));
      aside.bytes += capacity;
      aside.texts[aside.count++] = std::move(text);
      text = std::string();
      return;
    }
  }
  std::string().swap(text);
}

std::size_t TextsAside() {
  Aside& aside = TheAside();
  std::lock_guard lock(aside.mutex);
  return aside.bytes;
}

void FreeTextsAside() {
  std::array<std::string, kKeptTexts / kMapThreshold> freed;
  std::size_t count = 0;
  {
    Aside& aside = TheAside();
    std::lock_guard lock(aside.mutex);
    count = aside.count;
    for (std::size_t i = 0; i < count; ++i) freed[i] = std::move(aside.texts[i]);
    aside.count = aside.bytes = 0;
  }
  // Counted again as they are freed.
  for (std::size_t i = 0; i < count; ++i) call_memory::TakeUp(Counted(freed[i]));
}

void ReturnFreeMemory() {
  std::lock_guard lock(returning);
  Return();
}

bool ReturnFreeMemorySparingly() {
  std::unique_lock lock(returning, std::try_to_lock);
  if (!lock || std::chrono::steady_clock::now() - returned_when < return_took) return false;
  Return();
  return true;
}

void ReturnGrowth() {
  const std::size_t now = ResidentNow();
  const std::size_t mark = returned_at.load(std::memory_order_relaxed);
  if (now == 0 || now > mark + kKeptGrowth) {
    ReturnFreeMemorySparingly();
    return;
  }
  if (now < mark) returned_at.store(now, std::memory_order_relaxed);
}

}  // namespace heap
