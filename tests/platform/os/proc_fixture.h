// A fake /proc tree in a temporary folder, for TProcessTable(root).
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tests/platform/os/temp_dir.h"

class TProcFixture {
 public:
  TProcFixture();

  std::filesystem::path Root() const { return root_; }

  // <root>/<pid>/ with an exe link to `exe` (none when empty) and a comm file
  // holding what the kernel would: the file name cut to 15 characters.
  void AddProcess(pid_t pid, std::string_view exe);
  // <root>/self/: exe link and cmdline (arguments separated by NUL).
  void SetSelf(std::string_view exe, const std::vector<std::string>& args);
  // Any file below the root.
  void Write(std::string_view relative, std::string_view text);

 private:
  TTempDir temp_;
  std::filesystem::path root_;
};
