// Memory figures of a process and of the machine, read from /proc. All figures are
// in KB (1024 bytes), as the kernel writes them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

struct TProcessMemory {
  std::uint64_t rssAnonKb = 0;  // anonymous memory resident in RAM
  std::uint64_t vmSwapKb = 0;   // anonymous memory swapped out

  std::uint64_t peakRssKb = 0;   // VmHWM: the most resident since the mark was reset
  std::uint64_t rssFileKb = 0;   // mapped files resident now
  std::uint64_t rssShmemKb = 0;  // shared memory resident now

  // The process's private memory in use: what it has committed and touched,
  // wherever it lives now. Mapped files and reserved address space do not count.
  std::uint64_t PrivateKb() const { return rssAnonKb + vmSwapKb; }
  // The most private memory the process has held since its peak was reset
  // (ResetPeakMemory): the resident peak less what is resident of files and
  // shared memory now; never below what it holds now.
  std::uint64_t PeakPrivateKb() const {
    const std::uint64_t shared = rssFileKb + rssShmemKb;
    const std::uint64_t peak = peakRssKb > shared ? peakRssKb - shared + vmSwapKb : 0;
    return peak > PrivateKb() ? peak : PrivateKb();
  }
};

struct TSystemMemory {
  std::uint64_t totalKb = 0;      // MemTotal
  std::uint64_t availableKb = 0;  // MemAvailable: what can be used without swapping
};

// The figures of a /proc/<pid>/status text. nullopt when RssAnon is missing or a
// needed line is malformed; a missing VmSwap (kernel threads, kernels without swap
// accounting), VmHWM, RssFile or RssShmem counts as 0.
std::optional<TProcessMemory> ParseProcessStatus(std::string_view text);

// The figures of a /proc/meminfo text; nullopt when MemTotal or MemAvailable is
// missing or malformed.
std::optional<TSystemMemory> ParseMeminfo(std::string_view text);

// Read and parse the files; nullopt when a file cannot be read or parsed.
std::optional<TProcessMemory> ReadProcessMemory(
    const std::filesystem::path& statusFile = "/proc/self/status");
std::optional<TSystemMemory> ReadSystemMemory(
    const std::filesystem::path& meminfoFile = "/proc/meminfo");

// Resets the process's resident peak to what is resident now; false when the
// kernel refuses.
bool ResetPeakMemory(const std::filesystem::path& clearRefsFile = "/proc/self/clear_refs");
