/*
 * Checks the code that finds the version resource inside a PE image, for both the 32-bit and the
 * 64-bit header format. Images come from the project's own writer, and offsets computed separately
 * from the PE format check that writer, then serve to damage chosen fields. Damaged images must
 * give no resource where the damage hides it. The truncation and corruption tests also pass each
 * image through finding, parsing and querying, on a copy placed so that a read past its end
 * faults.
 */
#include "platform/os/pe_version_resource.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>

#include "platform/os/pe_version_writer.h"
#include "platform/os/version_block.h"
#include "platform/os/version_block_writer.h"
#include "tests/platform/os/temp_dir.h"

namespace {

using Image = std::vector<std::uint8_t>;

// PE fields are little-endian, so the low byte comes first. None of these four helpers checks its
// range: the caller must make sure that the bytes exist.
std::uint16_t U16(const Image& b, std::size_t at) { return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8)); }
std::uint32_t U32(const Image& b, std::size_t at) { return U16(b, at) | (std::uint32_t{U16(b, at + 2)} << 16); }
void Put16(Image& b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(Image& b, std::size_t at, std::uint32_t v) {
  Put16(b, at, static_cast<std::uint16_t>(v));
  Put16(b, at + 2, static_cast<std::uint16_t>(v >> 16));
}

// Where the published PE format puts things, computed from the image itself.
struct TLayout {
  // File offsets of the fields that the tests read or damage. They are worked out from an intact
  // image, since the constructor follows its header values unchecked.
  std::size_t pe, optional, resourceDirectoryEntry, directoryCount, section, typeDirectory;
  explicit TLayout(const Image& b) {
    pe = U32(b, 0x3C);
    // Skips the 4 bytes of the signature and the 20 of the file header.
    optional = pe + 24;
    const bool plus = U16(b, optional) == 0x20B;
    directoryCount = optional + (plus ? 108 : 92);
    // The directory starts right after its 4-byte count, and resources are its third entry, so two
    // entries of 8 bytes are skipped: offset 112 in the optional header for PE32, 128 for PE32+.
    resourceDirectoryEntry = optional + (plus ? 112 : 96) + 2 * 8;
    section = optional + U16(b, pe + 20);
    // Turns the directory's memory address into a file offset: its distance from the section's
    // address, added to the position of the section's data in the file.
    typeDirectory = U32(b, section + 20) + (U32(b, resourceDirectoryEntry) - U32(b, section + 12));
  }
};

TVersionRecord ErpRecord() {
  return MakeVersionRecord({12, 3, 4, 5}, {12, 3, 4, 0}, {{0x0C0A, 1252}, {0x0409, 1200}},
                           {{"CompanyName", "Varenko Software"},
                            {"FileDescription", "Holvane ERP"},
                            {"ProductName", "Holvane ERP"},
                            {"InternalName", "QERN"},
                            {"LegalCopyright", "© Varenko"}});
}

const TPeFormat kFormats[] = {TPeFormat::Pe32, TPeFormat::Pe32Plus};

// A copy of the bytes that ends right before an inaccessible page, so that any
// read past the end faults even without a sanitizer.
class TGuardedCopy {
 public:
  explicit TGuardedCopy(const Image& bytes) {
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    // Rounds up to whole pages and adds one as the guard. With 4096-byte pages, 5000 bytes take
    // 8192 + 4096 = 12288, and the data starts at 3192 so that it ends exactly at 8192. An empty
    // image gets only the guard page, so even reading its first byte faults.
    size_ = (bytes.size() + page - 1) / page * page + page;
    void* map = ::mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (map == MAP_FAILED) throw std::bad_alloc();
    base_ = static_cast<std::uint8_t*>(map);
    ::mprotect(base_ + size_ - page, page, PROT_NONE);
    data_ = base_ + size_ - page - bytes.size();
    std::copy(bytes.begin(), bytes.end(), data_);
    bytesSize_ = bytes.size();
  }
  ~TGuardedCopy() { ::munmap(base_, size_); }
  // The object owns the mapping; a copy would unmap the same pages a second time.
  TGuardedCopy(const TGuardedCopy&) = delete;
  TGuardedCopy& operator=(const TGuardedCopy&) = delete;
  // The span points into the mapping and must not be used after this object is gone.
  std::span<const std::uint8_t> Span() const { return {data_, bytesSize_}; }

 private:
  std::uint8_t* base_ = nullptr;
  std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0, bytesSize_ = 0;
};

// What the component does with an image: find, parse, query. Must never crash.
void Exercise(const Image& image) {
  const TGuardedCopy guarded(image);
  const auto resource = FindPeVersionResource(guarded.Span());
  // Finding nothing is a valid outcome for a damaged image; only a crash or a fault counts as
  // failure here.
  if (!resource) return;
  const auto block = TVersionBlock::Parse(*resource);
  if (!block) return;
  for (const auto& t : block->Translations()) {
    for (const char* name : {"ProductName", "CompanyName", "LegalCopyright", "Missing"})
      (void)block->QueryText("\\StringFileInfo\\" + t.Text() + "\\" + name);
  }
  (void)block->Query("\\");
  (void)block->QueryText("\\StringFileInfo\\000004B0\\ProductName");
}

}  // namespace

TEST(PeVersionResource, FindsTheResourceInBothFormats) {
  const TVersionRecord record = ErpRecord();
  for (const auto format : kFormats) {
    const Image image = BuildVersionExe(record, format);
    // The result must equal the encoded block byte for byte, without any of the padding that
    // follows it in the section.
    EXPECT_EQ(FindPeVersionResource(image), EncodeVersionBlock(record)) << static_cast<int>(format);
  }
}

// Offsets from the published format, not from our writer, so that a mistake made
// alike in writer and reader still shows.
TEST(PeVersionResource, WriterFollowsThePublishedLayout) {
  for (const auto format : kFormats) {
    const bool plus = format == TPeFormat::Pe32Plus;
    const Image b = BuildVersionExe(ErpRecord(), format);
    const TLayout at(b);
    EXPECT_EQ(U16(b, 0), 0x5A4D);
    EXPECT_EQ(U32(b, at.pe), 0x00004550u);
    EXPECT_EQ(U16(b, at.pe + 4), plus ? 0x8664 : 0x014C);
    EXPECT_EQ(U16(b, at.pe + 6), 1);                  // one section
    // The 16 directory entries of 8 bytes take 128 bytes, on top of 96 fixed bytes in PE32 and 112
    // in PE32+.
    EXPECT_EQ(U16(b, at.pe + 20), plus ? 240 : 224);  // optional header size
    EXPECT_TRUE(U16(b, at.pe + 22) & 0x0002);         // executable image
    EXPECT_EQ(U16(b, at.optional), plus ? 0x20B : 0x10B);
    EXPECT_EQ(U32(b, at.directoryCount), 16u);
    const std::uint32_t fileAlignment = U32(b, at.optional + 36);
    const std::uint32_t sectionAlignment = U32(b, at.optional + 32);
    EXPECT_EQ(U32(b, at.optional + 60) % fileAlignment, 0u);      // SizeOfHeaders
    EXPECT_EQ(U32(b, at.optional + 56) % sectionAlignment, 0u);   // SizeOfImage
    EXPECT_EQ(b.size() % fileAlignment, 0u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[at.section]), 5), ".rsrc");
    EXPECT_EQ(U32(b, at.section + 12), U32(b, at.resourceDirectoryEntry));  // section holds the directory
    // The two counts are the entries with a name and those with a number; together they must be
    // one, the version type.
    EXPECT_EQ(U16(b, at.typeDirectory + 12) + U16(b, at.typeDirectory + 14), 1);
    EXPECT_EQ(U32(b, at.typeDirectory + 16), 16u);               // RT_VERSION
    EXPECT_TRUE(U32(b, at.typeDirectory + 20) & 0x80000000u);    // a subdirectory
  }
}

TEST(PeVersionResource, NoResourceForImagesWithoutOne) {
  const Image good = BuildVersionExe(ErpRecord());
  const TLayout at(good);
  std::ifstream self("/proc/self/exe", std::ios::binary);
  const Image elf((std::istreambuf_iterator<char>(self)), std::istreambuf_iterator<char>());
  // If the program could not be read, the ELF case would only repeat the empty one.
  ASSERT_GT(elf.size(), 4u);

  // Each change removes one link in the chain from the file header to the version data. A
  // directory count of 2 covers entries 0 and 1 but not the resources at 2; an optional header of
  // 96 bytes has no room for the directory. Clearing the top bit of byte 23 removes the mark that
  // the type entry leads to a subdirectory.
  struct Case {
    const char* what;
    std::function<void(Image&)> make;
  } cases[] = {
      {"empty", [](Image& b) { b.clear(); }},
      {"DOS header only", [](Image& b) { b.resize(0x40); }},
      {"text file", [](Image& b) { b.assign({'h', 'o', 'l', 'a', '\n'}); }},
      {"ELF executable", [&](Image& b) { b = elf; }},
      {"PE header beyond the end", [](Image& b) { Put32(b, 0x3C, 0xFFFFFFF0); }},
      {"no PE signature", [&](Image& b) { b[at.pe + 1] = 'X'; }},
      {"unknown optional header", [&](Image& b) { Put16(b, at.optional, 0x107); }},
      {"no resource directory", [&](Image& b) { Put32(b, at.resourceDirectoryEntry, 0); Put32(b, at.resourceDirectoryEntry + 4, 0); }},
      {"directory table too short", [&](Image& b) { Put32(b, at.directoryCount, 2); }},
      {"optional header too short", [&](Image& b) { Put16(b, at.pe + 20, 96); }},
      {"resource directory outside every section", [&](Image& b) { Put32(b, at.resourceDirectoryEntry, 0x9000); }},
      {"icons but no version", [&](Image& b) { Put32(b, at.typeDirectory + 16, 3); }},
      {"version type not a directory", [&](Image& b) { b[at.typeDirectory + 23] &= 0x7F; }},
      {"no sections", [&](Image& b) { Put16(b, at.pe + 6, 0); }},
  };
  for (const auto& c : cases) {
    // Each case starts from a new copy, so changes do not add up and the offsets taken from the
    // intact image still hold.
    Image image = good;
    c.make(image);
    EXPECT_FALSE(FindPeVersionResource(image)) << c.what;
  }
}

TEST(PeVersionResource, ReadsFilesLikeImages) {
  TTempDir dir;
  for (const auto format : kFormats) {
    const std::string path = dir.Path("Holvane_ERP.exe");
    WriteVersionExe(path, ErpRecord(), format);
    EXPECT_EQ(ReadPeVersionResource(path), EncodeVersionBlock(ErpRecord()));
  }
  EXPECT_FALSE(ReadPeVersionResource(dir.Path("missing.exe")));
  EXPECT_FALSE(ReadPeVersionResource(dir.Path("")));  // the folder itself
  // The running test program is an ELF file, so the PE reader finds nothing in it.
  EXPECT_FALSE(ReadPeVersionResource("/proc/self/exe"));
}

TEST(PeVersionResource, TruncatedImagesNeverOverRead) {
  for (const auto format : kFormats) {
    const Image full = BuildVersionExe(ErpRecord(), format);
    const Image resource = EncodeVersionBlock(ErpRecord());
    // Locates the block inside the file to learn the shortest length that contains all of it.
    // Below that length nothing may be found; from there on the full resource must be.
    const auto found = std::search(full.begin(), full.end(), resource.begin(), resource.end());
    const auto resourceEnd = static_cast<std::size_t>(found - full.begin()) + resource.size();
    for (std::size_t n = 0; n <= full.size(); ++n) {
      const Image cut(full.begin(), full.begin() + static_cast<long>(n));
      const auto result = FindPeVersionResource(cut);
      if (n < resourceEnd)
        EXPECT_FALSE(result) << n;
      else
        EXPECT_EQ(result, resource) << n;  // only section padding is missing
      Exercise(cut);
    }
  }
}

TEST(PeVersionResource, CorruptedImagesNeverCrash) {
  for (const auto format : kFormats) {
    const Image good = BuildVersionExe(ErpRecord(), format);
    for (std::size_t i = 0; i < good.size(); ++i) {
      // Flips a low, a middle and the top bit, then all bits, of each byte in turn: small errors
      // in sizes and offsets as well as very large ones.
      for (const std::uint8_t mask : {0x01, 0x10, 0x80, 0xFF}) {
        Image image = good;
        image[i] ^= mask;
        Exercise(image);
      }
    }
    // The fixed seed gives the same number sequence on each run, so a failure can be repeated.
    std::mt19937 random(20240611);
    std::uniform_int_distribution<std::size_t> position(0, good.size() - 1);
    std::uniform_int_distribution<int> value(0, 255), count(2, 16);
    // Changes 2 to 16 bytes at once, to reach combinations of bad fields that the single-byte loop
    // cannot. A position may be drawn twice, so fewer bytes may differ.
    for (int round = 0; round < 5000; ++round) {
      Image image = good;
      for (int k = count(random); k > 0; --k) image[position(random)] = static_cast<std::uint8_t>(value(random));
      Exercise(image);
    }
  }
}
