/*
 * Checks the parsing of the kernel's memory figures, first on fixed text and then on real files.
 * The text cases settle which lines are required, which may be missing and what counts as
 * malformed. The live cases write a 64 MiB block and compare readings of this process taken before
 * and after it, with margins wide enough for unrelated allocations.
 */
#include "platform/os/process_memory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "tests/platform/os/temp_dir.h"

namespace {

// /proc/<pid>/status as a 6.1 kernel writes it (tabs after the colon, blanks
// padding the numbers), trimmed to the lines around the memory figures.
constexpr std::string_view kStatusHead =
    "Name:\tTavenorServerSv\n"
    "Umask:\t0022\n"
    "State:\tS (sleeping)\n"
    "Pid:\t4242\n"
    "VmPeak:\t 1843260 kB\n"
    "VmSize:\t 1843260 kB\n"
    "VmHWM:\t  500000 kB\n"
    "VmRSS:\t  402116 kB\n"
    "RssAnon:\t  371200 kB\n"
    "RssFile:\t   30916 kB\n"
    "RssShmem:\t       0 kB\n"
    "VmData:\t  612452 kB\n";
// These lines follow the swap line, so the parser has to find VmSwap in the middle of the text and
// not just at its end.
constexpr std::string_view kStatusTail =
    "Threads:\t23\n"
    "SigQ:\t0/63379\n"
    "voluntary_ctxt_switches:\t120\n";

// A non-empty swapLine must bring its own newline, or "Threads:" would run on in the same line.
std::string Status(std::string_view swapLine) {
  return std::string(kStatusHead) + std::string(swapLine) + std::string(kStatusTail);
}

TEST(ProcessStatus, PrivateMemoryIsAnonymousResidentPlusSwap) {
  struct TCase {
    const char* name;
    std::string text;
    // An empty rssAnon means that the whole parse must fail; swap is read only when rssAnon is
    // set.
    std::optional<std::uint64_t> rssAnon, swap;
  };
  // A missing VmSwap line counts as 0, but a malformed one fails the whole parse although RssAnon
  // was fine.
  const TCase cases[] = {
      {"with swap", Status("VmSwap:\t   88800 kB\n"), 371200, 88800},
      {"without the VmSwap line", Status(""), 371200, 0},
      {"last line without newline", std::string(kStatusHead) + "VmSwap:\t12 kB", 371200, 12},
      {"CRLF", "RssAnon:\t 10 kB\r\nVmSwap:\t 5 kB\r\n", 10, 5},
      {"no RssAnon (old kernel)", "VmSize:\t 1843260 kB\nVmRSS:\t 402116 kB\n", std::nullopt, std::nullopt},
      {"malformed RssAnon", "RssAnon:\t lots kB\n", std::nullopt, std::nullopt},
      {"RssAnon in pages", "RssAnon:\t 371200\n", std::nullopt, std::nullopt},
      {"malformed VmSwap", Status("VmSwap:\t -1 kB\n"), std::nullopt, std::nullopt},
      {"key only as prefix", "RssAnonymous:\t 10 kB\n", std::nullopt, std::nullopt},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto memory = ParseProcessStatus(c.text);
    ASSERT_EQ(memory.has_value(), c.rssAnon.has_value());
    if (!memory) continue;
    EXPECT_EQ(memory->rssAnonKb, *c.rssAnon);
    EXPECT_EQ(memory->vmSwapKb, *c.swap);
    // In the first case this is 371200 + 88800 = 460000 kB.
    EXPECT_EQ(memory->PrivateKb(), *c.rssAnon + *c.swap);
  }
}

constexpr std::string_view kMeminfo =
    "MemTotal:       16303932 kB\n"
    "MemFree:          412908 kB\n"
    "MemAvailable:    9876543 kB\n"
    "Buffers:          501236 kB\n"
    "Cached:          8702248 kB\n"
    "SwapCached:         1184 kB\n"
    "HugePages_Total:       0\n"
    "Hugepagesize:       2048 kB\n";

// MemFree (412908) and MemAvailable (9876543) differ widely, so taking the wrong line shows. Both
// MemTotal and MemAvailable are required: either one alone gives no result.
TEST(Meminfo, TotalAndAvailableNotFree) {
  const auto memory = ParseMeminfo(kMeminfo);
  ASSERT_TRUE(memory);
  EXPECT_EQ(memory->totalKb, 16303932u);
  EXPECT_EQ(memory->availableKb, 9876543u);

  EXPECT_FALSE(ParseMeminfo("MemTotal:       16303932 kB\nMemFree:          412908 kB\n"));
  EXPECT_FALSE(ParseMeminfo("MemAvailable:    9876543 kB\n"));
  EXPECT_FALSE(ParseMeminfo(""));
}

TEST(MemoryFiles, ReadFromGivenFilesAndMissingOnes) {
  TTempDir dir;
  // The temporary stream closes at the end of the statement, so the text is on disk before it is
  // read.
  std::ofstream(dir.Path("status")) << Status("VmSwap:\t 7 kB\n");
  const auto memory = ReadProcessMemory(dir.Path("status"));
  ASSERT_TRUE(memory);
  // 371200 anonymous plus 7 swapped.
  EXPECT_EQ(memory->PrivateKb(), 371207u);
  // The resident peak less the files resident now, with the swap.
  EXPECT_EQ(memory->PeakPrivateKb(), 500000u - 30916u + 7u);
  EXPECT_FALSE(ReadProcessMemory(dir.Path("missing")));
  EXPECT_FALSE(ReadSystemMemory(dir.Path("missing")));
}

TEST(MemoryFiles, LiveFiguresOfThisProcess) {
  const auto before = ReadProcessMemory();
  ASSERT_TRUE(before);
  EXPECT_GT(before->rssAnonKb, 0u);

  const auto system = ReadSystemMemory();
  ASSERT_TRUE(system);
  EXPECT_GT(system->totalKb, 0u);
  EXPECT_LE(system->availableKb, system->totalKb);

  // 64 MiB written (not just reserved) shows up as private memory.
  constexpr std::size_t kBytes = 64u << 20;
  // new char[] leaves the block uninitialised; it is the memset that touches its pages and makes
  // them resident.
  const std::unique_ptr<char[]> block(new char[kBytes]);
  std::memset(block.get(), 0x5a, kBytes);
  const auto after = ReadProcessMemory();
  ASSERT_TRUE(after);
  // 64 MiB is 65536 kB; nine tenths of it, 58982 kB, must show, which leaves room for other memory
  // given back meanwhile.
  EXPECT_GE(after->PrivateKb(), before->PrivateKb() + (kBytes >> 10) * 9 / 10);
  // Reading the block after the measurement keeps it in use until then.
  EXPECT_EQ(block[kBytes - 1], 0x5a);
}

// A block written and freed again is gone from the private memory but not from
// its peak, until the peak is reset.
TEST(MemoryFiles, ThePeakKeepsWhatWasFreedUntilReset) {
  // Without this first reset, a peak left by an earlier test in the same process could satisfy the
  // check below by itself.
  ASSERT_TRUE(ResetPeakMemory());
  const auto before = ReadProcessMemory();
  ASSERT_TRUE(before);
  constexpr std::size_t kBytes = 64u << 20;
  {
    const std::unique_ptr<char[]> block(new char[kBytes]);
    std::memset(block.get(), 0x5a, kBytes);
    // The volatile read keeps the writes from being optimised away, since nothing else uses the
    // block before it is freed.
    EXPECT_EQ(static_cast<volatile char*>(block.get())[kBytes - 1], 0x5a);
  }
  const auto after = ReadProcessMemory();
  ASSERT_TRUE(after);
  // The growth must stay under 32768 kB, half the block, so the block has to be gone again.
  EXPECT_LT(after->PrivateKb(), before->PrivateKb() + (kBytes >> 10) / 2);
  EXPECT_GE(after->PeakPrivateKb(), before->PrivateKb() + (kBytes >> 10) * 9 / 10);
  ASSERT_TRUE(ResetPeakMemory());
  const auto reset = ReadProcessMemory();
  ASSERT_TRUE(reset);
  // The same limit as for the current figure: the reset peak no longer contains the 64 MiB block.
  EXPECT_LT(reset->PeakPrivateKb(), before->PrivateKb() + (kBytes >> 10) / 2);
}

}  // namespace
