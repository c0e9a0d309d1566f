#include "platform/remote/body_buffer.h"

#include <sys/mman.h>

#include <algorithm>
#include <new>
#include <utility>

#include "platform/remote/heap.h"

namespace {

constexpr std::size_t kSlab = BodyChunks::kChunk * BodyChunks::kChunksPerSlab;

std::size_t WholePages(std::size_t bytes) { return (bytes + heap::kPage - 1) / heap::kPage * heap::kPage; }

}  // namespace

BodyChunks::~BodyChunks() {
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
  if (pages > heap::kPage) ::madvise(chunk + heap::kPage, pages - heap::kPage, MADV_DONTNEED);
  {
    std::lock_guard lock(mutex_);
    --in_use_;
    if (pages == 0 || warm_.size() < kWarmChunks) {
      (pages == 0 ? free_ : warm_).push_back(chunk);
      return;
    }
  }
  ::madvise(chunk, heap::kPage, MADV_DONTNEED);
  std::lock_guard lock(mutex_);
  free_.push_back(chunk);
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
  std::vector<char*>().swap(chunks_);
  size_ = 0;
}
