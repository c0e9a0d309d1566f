/*
 * Turns /proc text into memory figures. The two Read functions load a file through ReadSmallFile
 * and pass its text to a parser that touches no file, so parsing can be tried on a plain string.
 * In the parsers, Field finds a line by its key and Kb converts what follows; FieldKb joins both
 * where a missing and a malformed line mean the same.
 */
#include "platform/os/process_memory.h"

#include <charconv>
#include <fstream>
#include <utility>

#include "platform/os/small_file.h"

namespace {

// What follows "<key>:" on the first line that starts so; nullopt when no line does.
std::optional<std::string_view> Field(std::string_view text, std::string_view key) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    // For a last line without a newline this sets start to text.size() + 1, which ends the loop.
    start = end + 1;
    // The colon must follow the key at once, so a key does not match a longer one that begins with
    // it. The size test comes first to keep line[key.size()] in range.
    if (line.size() > key.size() && line.starts_with(key) && line[key.size()] == ':')
      return line.substr(key.size() + 1);
  }
  return std::nullopt;
}

// "<blanks><digits> kB" as a number; nullopt for any other shape.
std::optional<std::uint64_t> Kb(std::string_view value) {
  const std::size_t digits = value.find_first_not_of(" \t");
  if (digits == std::string_view::npos) return std::nullopt;
  value.remove_prefix(digits);
  std::uint64_t kb = 0;
  const char* const last = value.data() + value.size();
  const auto [rest, ec] = std::from_chars(value.data(), last, kb);
  if (ec != std::errc()) return std::nullopt;
  // What from_chars left unread must be the unit: "  1234 kB" gives 1234 and " kB". A bare "1234"
  // or "1234 MB" is refused.
  std::string_view unit(rest, static_cast<std::size_t>(last - rest));
  while (!unit.empty() && (unit.back() == ' ' || unit.back() == '\t' || unit.back() == '\r'))
    unit.remove_suffix(1);
  if (unit != " kB") return std::nullopt;
  return kb;
}

std::optional<std::uint64_t> FieldKb(std::string_view text, std::string_view key) {
  const auto value = Field(text, key);
  return value ? Kb(*value) : std::nullopt;
}

}  // namespace

std::optional<TProcessMemory> ParseProcessStatus(std::string_view text) {
  const auto rssAnon = FieldKb(text, "RssAnon");
  if (!rssAnon) return std::nullopt;
  TProcessMemory memory;
  memory.rssAnonKb = *rssAnon;
  for (const auto& [key, figure] : {std::pair<std::string_view, std::uint64_t*>{"VmSwap", &memory.vmSwapKb},
                                    {"VmHWM", &memory.peakRssKb},
                                    {"RssFile", &memory.rssFileKb},
                                    {"RssShmem", &memory.rssShmemKb}}) {
    // Field and Kb are called apart here, since FieldKb would hide the difference: a missing line
    // keeps the default 0, a malformed one fails the whole parse.
    const auto field = Field(text, key);
    if (!field) continue;
    const auto kb = Kb(*field);
    if (!kb) return std::nullopt;
    *figure = *kb;
  }
  return memory;
}

std::optional<TSystemMemory> ParseMeminfo(std::string_view text) {
  const auto total = FieldKb(text, "MemTotal");
  const auto available = FieldKb(text, "MemAvailable");
  if (!total || !available) return std::nullopt;
  return TSystemMemory{*total, *available};
}

std::optional<TProcessMemory> ReadProcessMemory(const std::filesystem::path& statusFile) {
  const auto text = ReadSmallFile(statusFile);
  if (!text) return std::nullopt;
  return ParseProcessStatus(*text);
}

std::optional<TSystemMemory> ReadSystemMemory(const std::filesystem::path& meminfoFile) {
  const auto text = ReadSmallFile(meminfoFile);
  if (!text) return std::nullopt;
  return ParseMeminfo(*text);
}

bool ResetPeakMemory(const std::filesystem::path& clearRefsFile) {
  std::ofstream file(clearRefsFile);
  file << "5";  // resets VmHWM
  // The flush hands the buffered text to the kernel now, so that a refused write shows in the
  // stream state returned below. A failed open shows there too.
  file.flush();
  return static_cast<bool>(file);
}
