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

  // The process's private memory in use: what it has committed and touched,
  // wherever it lives now. Mapped files and reserved address space do not count.
  std::uint64_t PrivateKb() const { return rssAnonKb + vmSwapKb; }
};

struct TSystemMemory {
  std::uint64_t totalKb = 0;      // MemTotal
  std::uint64_t availableKb = 0;  // MemAvailable: what can be used without swapping
};

// The figures of a /proc/<pid>/status text. nullopt when RssAnon is missing or a
// needed line is malformed; a missing VmSwap (kernel threads, kernels without swap
// accounting) counts as 0.
std::optional<TProcessMemory> ParseProcessStatus(std::string_view text);

// The figures of a /proc/meminfo text; nullopt when MemTotal or MemAvailable is
// missing or malformed.
std::optional<TSystemMemory> ParseMeminfo(std::string_view text);

// Read and parse the files; nullopt when a file cannot be read or parsed.
std::optional<TProcessMemory> ReadProcessMemory(
    const std::filesystem::path& statusFile = "/proc/self/status");
std::optional<TSystemMemory> ReadSystemMemory(
    const std::filesystem::path& meminfoFile = "/proc/meminfo");
