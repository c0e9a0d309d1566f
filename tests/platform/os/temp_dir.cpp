/*
 * Creates the folder with mkdtemp, which fills in the pattern's X's in place, and removes it
 * without throwing from the destructor.
 */
#include "tests/platform/os/temp_dir.h"

#include <stdlib.h>

#include <cerrno>

#include <system_error>

TTempDir::TTempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tavenor-os-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr)
    throw std::system_error(errno, std::generic_category(), "mkdtemp");
  dir_ = pattern;
}

TTempDir::~TTempDir() {
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}
