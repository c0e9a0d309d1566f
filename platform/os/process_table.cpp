/*
 * Answers questions about processes by reading the folders and links under root_. Pids lists the
 * numeric folders, ReadExe resolves an exe link, and FindByExecutable combines them. Nothing is
 * kept between calls, so a process may end after it was listed; its failed read is then reported
 * or skipped, not thrown.
 */
#include "platform/os/process_table.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <limits>
#include <system_error>

#include "platform/os/small_file.h"

namespace {

constexpr std::string_view kDeleted = " (deleted)";

std::filesystem::path PidFolder(const std::filesystem::path& root, pid_t pid) {
  return root / std::to_string(pid);
}

}  // namespace

std::optional<pid_t> ParsePid(std::string_view text) {
  // The digit test refuses "-5", which from_chars would accept for a signed type.
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  long long value = 0;
  const char* const last = text.data() + text.size();
  const auto [rest, ec] = std::from_chars(text.data(), last, value);
  // The value is parsed as long long so that a number too large for pid_t is seen here, before the
  // cast could cut it. Requiring rest == last refuses "12a".
  if (ec != std::errc() || rest != last || value <= 0 || value > std::numeric_limits<pid_t>::max())
    return std::nullopt;
  return static_cast<pid_t>(value);
}

TProcessTable::TProcessTable(std::filesystem::path root) : root_(std::move(root)) {}

TProcessTable::TExecutable TProcessTable::ReadExe(const std::filesystem::path& link) const {
  TExecutable exe;
  std::string buffer(256, '\0');
  for (;;) {
    const ssize_t n = ::readlink(link.c_str(), buffer.data(), buffer.size());
    if (n < 0) {
      exe.error = errno;
      return exe;
    }
    // readlink cuts a long target without an error and adds no terminator. A result that fills the
    // buffer may therefore be cut, so the buffer doubles (256, 512, ...) until there is room to
    // spare.
    if (static_cast<std::size_t>(n) < buffer.size()) {
      buffer.resize(static_cast<std::size_t>(n));
      break;
    }
    buffer.resize(buffer.size() * 2);
  }
  if (buffer.ends_with(kDeleted)) buffer.resize(buffer.size() - kDeleted.size());
  exe.path = std::move(buffer);
  return exe;
}

TProcessTable::TExecutable TProcessTable::Executable(pid_t pid) const {
  return ReadExe(PidFolder(root_, pid) / "exe");
}

TProcessTable::TExecutable TProcessTable::OwnExecutable() const {
  return ReadExe(root_ / "self" / "exe");
}

std::vector<std::string> TProcessTable::OwnArguments() const {
  std::vector<std::string> args;
  const auto text = ReadSmallFile(root_ / "self" / "cmdline");
  if (!text) return args;
  std::string_view rest = *text;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\0');
    // Each argument ends in a NUL, so "a\0\0b\0" gives "a", "" and "b": an empty argument keeps
    // its place. Text after the last NUL becomes a final argument.
    args.emplace_back(rest.substr(0, end));
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return args;
}

std::vector<pid_t> TProcessTable::Pids() const {
  std::vector<pid_t> pids;
  std::error_code ec;
  // The error_code forms keep the walk from throwing; an error ends it, and the pids found so far
  // are returned.
  for (std::filesystem::directory_iterator it(root_, ec), end; !ec && it != end; it.increment(ec)) {
    if (const auto pid = ParsePid(it->path().filename().native())) pids.push_back(*pid);
  }
  std::sort(pids.begin(), pids.end());
  return pids;
}

std::optional<pid_t> TProcessTable::FindByExecutable(std::string_view program) const {
  const bool wholePath = program.find('/') != std::string_view::npos;
  for (const pid_t pid : Pids()) {
    const TExecutable exe = Executable(pid);
    if (exe.error != 0) continue;
    std::string_view candidate = exe.path;
    // For "/usr/bin/foo" rfind gives 8 and 9 characters go, leaving "foo". Without a "/" npos + 1
    // wraps to 0 and nothing is removed.
    if (!wholePath) candidate.remove_prefix(candidate.rfind('/') + 1);
    if (candidate == program) return pid;
  }
  return std::nullopt;
}

std::filesystem::path TProcessTable::StatusFile(pid_t pid) const {
  return PidFolder(root_, pid) / "status";
}

std::filesystem::path TProcessTable::OwnStatusFile() const { return root_ / "self" / "status"; }

std::filesystem::path TProcessTable::MeminfoFile() const { return root_ / "meminfo"; }
