/*
 * Walks a PE image from its DOS header down to the bytes of its version resource. Both entry
 * points wrap their input, memory or a file, in a TSource and hand it to Find, which must call
 * Load before VersionResource, because the latter relies on the resource address and section table
 * that Load stores. Resource structures are located by RVA, which Offset turns into a file offset
 * before the source is read. A failed read comes back as false or an empty optional.
 */
#include "platform/os/pe_version_resource.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

constexpr std::uint16_t kDosMagic = 0x5A4D;       // "MZ"
constexpr std::uint32_t kPeSignature = 0x00004550;  // "PE\0\0"
constexpr std::uint16_t kMagicPe32 = 0x10B;
constexpr std::uint16_t kMagicPe32Plus = 0x20B;
constexpr std::uint32_t kResourceDirectoryIndex = 2;
constexpr std::uint32_t kRtVersion = 16;
constexpr std::uint32_t kHighBit = 0x80000000;
constexpr std::size_t kMaxVersionResource = 0xFFFF;

// Builds the value byte by byte, so neither the host's byte order nor the alignment of p matters;
// p must point to four readable bytes.
std::uint32_t Le32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24);
}

// Random access to the image; Read fails (false) for any range outside it.
class TSource {
 public:
  virtual ~TSource() = default;
  virtual bool Read(std::uint64_t offset, void* dst, std::size_t size) const = 0;

  std::optional<std::uint16_t> U16(std::uint64_t offset) const {
    std::uint8_t b[2];
    if (!Read(offset, b, 2)) return std::nullopt;
    return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
  }
  std::optional<std::uint32_t> U32(std::uint64_t offset) const {
    std::uint8_t b[4];
    if (!Read(offset, b, 4)) return std::nullopt;
    return Le32(b);
  }
};

class TSpanSource : public TSource {
 public:
  explicit TSpanSource(std::span<const std::uint8_t> image) : image_(image) {}
  bool Read(std::uint64_t offset, void* dst, std::size_t size) const override {
    // Testing offset first keeps the subtraction from wrapping. An offset equal to the image size
    // passes only with size 0.
    if (offset > image_.size() || size > image_.size() - offset) return false;
    if (size > 0) std::memcpy(dst, image_.data() + offset, size);
    return true;
  }

 private:
  std::span<const std::uint8_t> image_;
};

// Only regular files are read; the open does not block, so a FIFO named as the
// file cannot stall the caller.
class TFileSource : public TSource {
 public:
  explicit TFileSource(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)) {
    struct stat st {};
    // When the open, the fstat or the regular-file test fails, size_ stays 0 and a read of one
    // byte or more is refused.
    if (fd_ >= 0 && ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode)) size_ = static_cast<std::uint64_t>(st.st_size);
  }
  ~TFileSource() override {
    if (fd_ >= 0) ::close(fd_);
  }
  // The destructor closes fd_, so a copy would close the same descriptor twice.
  TFileSource(const TFileSource&) = delete;
  TFileSource& operator=(const TFileSource&) = delete;

  bool Read(std::uint64_t offset, void* dst, std::size_t size) const override {
    if (fd_ < 0 || offset > size_ || size > size_ - offset) return false;
    auto* out = static_cast<char*>(dst);
    // pread may deliver less than asked, so the loop goes on until the range is full. After a
    // failure dst may be partly written.
    while (size > 0) {
      const ssize_t n = ::pread(fd_, out, size, static_cast<off_t>(offset));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;  // error, or the file shrank
      out += n;
      offset += static_cast<std::uint64_t>(n);
      size -= static_cast<std::size_t>(n);
    }
    return true;
  }

 private:
  int fd_;
  std::uint64_t size_ = 0;
};

// Load fills this by position, and the order differs from the file's, where the virtual size (byte
// 8) comes before the virtual address (byte 12).
struct TSection {
  std::uint32_t virtualAddress, virtualSize, rawSize, rawPointer;
};

class TPeImage {
 public:
  explicit TPeImage(const TSource& src) : src_(src) {}

  // Reads the headers and the section table; false when this is not a PE image.
  bool Load() {
    // An optional left empty by a failed read is unequal to the constant, so an image too short
    // for the field is rejected by the same test as a wrong value.
    if (src_.U16(0) != kDosMagic) return false;
    const auto peOffset = src_.U32(0x3C);
    if (!peOffset || src_.U32(*peOffset) != kPeSignature) return false;
    const std::uint64_t coff = std::uint64_t{*peOffset} + 4;
    const auto sectionCount = src_.U16(coff + 2);
    const auto optionalSize = src_.U16(coff + 16);
    if (!sectionCount || !optionalSize) return false;
    const std::uint64_t optional = coff + 20;
    const auto magic = src_.U16(optional);
    std::uint64_t directoryCountAt = 0;
    if (magic == kMagicPe32)
      directoryCountAt = 92;
    else if (magic == kMagicPe32Plus)
      directoryCountAt = 108;
    else
      return false;
    // The resource entry must lie inside both the declared directories and the
    // declared optional header.
    const auto directoryCount = src_.U32(optional + directoryCountAt);
    // For PE32 this is 92 + 4 + 16 = 112, so the optional header must declare at least 120 bytes;
    // for PE32+ it is 128, and 136 bytes. If the entry is not covered, resourceRva_ stays 0: Load
    // can still succeed, and VersionResource then returns nullopt.
    const std::uint64_t entryAt = directoryCountAt + 4 + 8 * kResourceDirectoryIndex;
    if (directoryCount && *directoryCount > kResourceDirectoryIndex && entryAt + 8 <= *optionalSize) {
      const auto rva = src_.U32(optional + entryAt);
      const auto size = src_.U32(optional + entryAt + 4);
      if (!rva || !size) return false;
      resourceRva_ = *rva;
      resourceSize_ = *size;
    }
    // The section table starts where the declared optional header ends, whatever its real length.
    // The count has 16 bits, so this buffer stays below 3 MB even for a false count.
    std::vector<std::uint8_t> table(40 * std::size_t{*sectionCount});
    if (!src_.Read(optional + *optionalSize, table.data(), table.size())) return false;
    for (std::size_t at = 0; at < table.size(); at += 40)
      sections_.push_back({Le32(&table[at + 12]), Le32(&table[at + 8]), Le32(&table[at + 16]), Le32(&table[at + 20])});
    return true;
  }

  // The file offset of `size` bytes at `rva`, when they lie in one section's raw data.
  std::optional<std::uint64_t> Offset(std::uint64_t rva, std::uint64_t size) const {
    // With a section at RVA 0x1000, virtual size 0x250, raw size 0x400 and raw pointer 0x200, four
    // bytes at RVA 0x1048 give delta 0x48 and file offset 0x248. The extent is the smaller size,
    // 0x250, because bytes past either limit are not both mapped and stored; a virtual size of 0
    // means the raw size counts alone.
    for (const auto& s : sections_) {
      if (rva < s.virtualAddress) continue;
      const std::uint64_t delta = rva - s.virtualAddress;
      const std::uint64_t extent = s.virtualSize == 0 ? s.rawSize : std::min(s.virtualSize, s.rawSize);
      if (delta < extent && size <= extent - delta) return std::uint64_t{s.rawPointer} + delta;
    }
    return std::nullopt;
  }

  std::optional<std::uint32_t> U32At(std::uint64_t rva) const {
    const auto offset = Offset(rva, 4);
    return offset ? src_.U32(*offset) : std::nullopt;
  }

  // The first entry of the resource directory at `offset` (relative to the
  // resource section) that passes `accept`; the entry's OffsetToData.
  template <typename Accept>
  std::optional<std::uint32_t> FindEntry(std::uint32_t offset, Accept accept) const {
    const std::uint64_t dir = std::uint64_t{resourceRva_} + offset;
    const auto named = U16At(dir + 12), ids = U16At(dir + 14);
    if (!named || !ids) return std::nullopt;
    // Named entries come first and ID entries follow directly, so both kinds are read as one array
    // of 8-byte entries. Offset must accept the whole array before the buffer is allocated.
    const std::size_t count = std::size_t{*named} + *ids;
    const auto entries = Offset(dir + 16, 8 * count);
    if (!entries) return std::nullopt;
    std::vector<std::uint8_t> raw(8 * count);
    if (!src_.Read(*entries, raw.data(), raw.size())) return std::nullopt;
    for (std::size_t at = 0; at < raw.size(); at += 8) {
      const std::uint32_t name = Le32(&raw[at]), data = Le32(&raw[at + 4]);
      if (accept(name, data)) return data;
    }
    return std::nullopt;
  }

  std::optional<std::vector<std::uint8_t>> VersionResource() const {
    if (resourceRva_ == 0 || resourceSize_ == 0) return std::nullopt;
    const auto isDirectory = [](std::uint32_t data) { return (data & kHighBit) != 0; };
    const auto type = FindEntry(0, [&](std::uint32_t name, std::uint32_t data) {
      return name == kRtVersion && isDirectory(data);
    });
    if (!type) return std::nullopt;
    // The high bit only marks a subdirectory and is cleared to get its offset: 0x80000018 leads to
    // the directory 0x18 bytes into the resource section.
    const auto name = FindEntry(*type & ~kHighBit, [&](std::uint32_t, std::uint32_t data) { return isDirectory(data); });
    if (!name) return std::nullopt;
    const auto language =
        FindEntry(*name & ~kHighBit, [&](std::uint32_t, std::uint32_t data) { return !isDirectory(data); });
    if (!language) return std::nullopt;

    // The language entry was accepted with its high bit clear, so it serves as an offset
    // unchanged. The data entry it leads to holds a full RVA, which is why resourceRva_ is not
    // added to dataRva below.
    const std::uint64_t dataEntry = std::uint64_t{resourceRva_} + *language;
    const auto dataRva = U32At(dataEntry), dataSize = U32At(dataEntry + 4);
    if (!dataRva || !dataSize) return std::nullopt;
    // A larger declared size is cut, not refused: the caller then gets the first 65535 bytes.
    const std::size_t size = std::min<std::size_t>(*dataSize, kMaxVersionResource);
    const auto offset = Offset(*dataRva, size);
    if (!offset) return std::nullopt;
    std::vector<std::uint8_t> bytes(size);
    if (!src_.Read(*offset, bytes.data(), size)) return std::nullopt;
    return bytes;
  }

 private:
  std::optional<std::uint16_t> U16At(std::uint64_t rva) const {
    const auto offset = Offset(rva, 2);
    return offset ? src_.U16(*offset) : std::nullopt;
  }

  // Not owned: the source must outlive the image object.
  const TSource& src_;
  std::uint32_t resourceRva_ = 0;
  std::uint32_t resourceSize_ = 0;
  std::vector<TSection> sections_;
};

std::optional<std::vector<std::uint8_t>> Find(const TSource& src) {
  TPeImage image(src);
  if (!image.Load()) return std::nullopt;
  return image.VersionResource();
}

}  // namespace

std::optional<std::vector<std::uint8_t>> FindPeVersionResource(std::span<const std::uint8_t> image) {
  // The temporary source lives until the full expression ends, so it outlasts the TPeImage inside
  // Find; the returned bytes are a copy and do not refer to it.
  return Find(TSpanSource(image));
}

std::optional<std::vector<std::uint8_t>> ReadPeVersionResource(const std::string& path) {
  return Find(TFileSource(path));
}
