/*
 * Finds one named section of an ELF file by reading only the pieces it needs: the file header, the
 * section header of the name table, then the section headers in turn until a name matches. TFile
 * checks each read against the size it took on opening, and a failed check or read on the header,
 * the name table or the matching section ends the search with nullopt.
 */
#include "platform/os/elf_version_section.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string_view>

#include "platform/os/unique_fd.h"

namespace {

constexpr std::size_t kMaxVersionBlock = 0xFFFF;
constexpr std::size_t kMaxSections = 4096;

// A path that cannot be opened or is not a regular file leaves size_ at 0, so the header read
// fails and no separate error state is needed.
class TFile {
 public:
  explicit TFile(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)) {
    struct stat st {};
    if (fd_.get() >= 0 && ::fstat(fd_.get(), &st) == 0 && S_ISREG(st.st_mode)) size_ = static_cast<std::uint64_t>(st.st_size);
  }
  bool Read(std::uint64_t offset, void* dst, std::size_t size) const {
    // The subtraction cannot wrap once offset is known to be within the file; offset + size could.
    if (offset > size_ || size > size_ - offset) return false;
    auto* out = static_cast<char*>(dst);
    while (size > 0) {
      const ssize_t n = ::pread(fd_.get(), out, size, static_cast<off_t>(offset));
      if (n <= 0) return false;
      out += n;
      offset += static_cast<std::uint64_t>(n);
      size -= static_cast<std::size_t>(n);
    }
    return true;
  }

 private:
  TUniqueFd fd_;
  std::uint64_t size_ = 0;
};

}  // namespace

std::optional<std::vector<std::uint8_t>> ReadElfVersionSection(const std::string& path) {
  const TFile file(path);
  Elf64_Ehdr header{};
  if (!file.Read(0, &header, sizeof header)) return std::nullopt;
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
      header.e_ident[EI_DATA] != ELFDATA2LSB || header.e_shentsize != sizeof(Elf64_Shdr) ||
      header.e_shnum == 0 || header.e_shnum > kMaxSections || header.e_shstrndx >= header.e_shnum)
    return std::nullopt;

  auto section = [&](std::size_t index) -> std::optional<Elf64_Shdr> {
    Elf64_Shdr s{};
    if (!file.Read(header.e_shoff + index * sizeof(Elf64_Shdr), &s, sizeof s)) return std::nullopt;
    return s;
  };
  const auto names = section(header.e_shstrndx);
  if (!names) return std::nullopt;
  const std::string_view wanted = kVersionSectionName;

  for (std::size_t i = 0; i < header.e_shnum; ++i) {
    const auto s = section(i);
    if (!s || s->sh_type == SHT_NOBITS || s->sh_name >= names->sh_size ||
        names->sh_size - s->sh_name < wanted.size() + 1)
      continue;
    char name[32] = {};
    if (!file.Read(names->sh_offset + s->sh_name, name, wanted.size() + 1)) continue;
    // The terminating NUL is compared too, so a longer name that merely begins with the wanted one
    // does not match.
    if (std::string_view(name, wanted.size() + 1) != std::string_view(kVersionSectionName, wanted.size() + 1))
      continue;
    // The first section with the right name decides: when its size is unusable, later ones are not
    // tried.
    if (s->sh_size == 0 || s->sh_size > kMaxVersionBlock) return std::nullopt;
    std::vector<std::uint8_t> bytes(s->sh_size);
    if (!file.Read(s->sh_offset, bytes.data(), bytes.size())) return std::nullopt;
    return bytes;
  }
  return std::nullopt;
}
