// The machine's processes as /proc shows them. The root folder is a parameter so
// that tests read a fixture tree instead of the live one.
//
// A process is known by its executable's path (the target of <root>/<pid>/exe),
// never by its "comm" name, which the kernel cuts to 15 characters.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TProcessTable {
 public:
  explicit TProcessTable(std::filesystem::path root = "/proc");

  const std::filesystem::path& Root() const { return root_; }

  // The target of an exe link, without the " (deleted)" that the kernel appends
  // once the file was replaced or removed (the process still runs that program).
  // `error` is the errno of a failed read: ENOENT for a process that is gone or
  // a zombie, EACCES for another user's process.
  struct TExecutable {
    std::string path;
    int error = 0;
  };
  TExecutable Executable(pid_t pid) const;
  TExecutable OwnExecutable() const;  // <root>/self/exe

  // The process's arguments (<root>/self/cmdline); empty when unreadable.
  std::vector<std::string> OwnArguments() const;

  // The pids listed under the root, ascending.
  std::vector<pid_t> Pids() const;

  // The lowest pid whose executable is `program`: a path containing "/" is
  // compared with the whole executable path, a bare file name with its last
  // component; exact and case-sensitive. Processes whose executable cannot be
  // read are skipped. nullopt when none matches.
  std::optional<pid_t> FindByExecutable(std::string_view program) const;

  // <root>/<pid>/status, <root>/self/status, <root>/meminfo.
  std::filesystem::path StatusFile(pid_t pid) const;
  std::filesystem::path OwnStatusFile() const;
  std::filesystem::path MeminfoFile() const;

 private:
  TExecutable ReadExe(const std::filesystem::path& link) const;

  std::filesystem::path root_;
};

// Parses a decimal pid (no sign, no blanks, above 0); nullopt otherwise.
std::optional<pid_t> ParsePid(std::string_view text);
