/*
 * Reads whole files and replaces them through raw descriptors held by TUniqueFd, where the
 * replacing write runs in a fixed order: temporary file, mode, content, fsync, close, rename.
 */
#include "platform/os/small_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/os/unique_fd.h"

namespace {

[[noreturn]] void Raise(int error, const std::filesystem::path& path) {
  throw std::system_error(error, std::generic_category(), path.string());
}

}  // namespace

std::optional<std::string> ReadSmallFile(const std::filesystem::path& path, int* error) {
  TUniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) {
    if (error != nullptr) *error = errno;
    return std::nullopt;
  }
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n == 0) return text;
    if (n < 0) {
      // A signal arrived before any byte was read; the text so far is kept and the read repeated.
      if (errno == EINTR) continue;
      if (error != nullptr) *error = errno;
      return std::nullopt;
    }
    text.append(buffer, static_cast<std::size_t>(n));
  }
}

void ReplaceSmallFile(const std::filesystem::path& path, std::string_view text, unsigned mode) {
  std::string temp = path.string() + ".XXXXXX";
  TUniqueFd fd(::mkostemp(temp.data(), O_CLOEXEC));
  if (fd.get() < 0) Raise(errno, path);
  // `error` is a copy of errno, so the unlink cannot change the code that is raised.
  const auto fail = [&](int error) {
    ::unlink(temp.c_str());
    Raise(error, path);
  };
  if (::fchmod(fd.get(), static_cast<mode_t>(mode)) != 0) fail(errno);
  for (std::size_t done = 0; done < text.size();) {
    const ssize_t n = ::write(fd.get(), text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail(errno);
    }
    // write may take fewer bytes than asked; the next pass sends the rest.
    done += static_cast<std::size_t>(n);
  }
  // The content must reach the disk before the rename gives it the final name.
  if (::fsync(fd.get()) != 0) fail(errno);
  // release() comes first so that the destructor does not close the same number again.
  if (::close(fd.release()) != 0) fail(errno);
  if (::rename(temp.c_str(), path.c_str()) != 0) fail(errno);
}
