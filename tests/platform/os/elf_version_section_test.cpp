#include "platform/os/elf_version_section.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/os/app_version_info.h"
#include "tests/platform/os/temp_dir.h"

namespace {

std::string OwnProgram() { return TAppVersionInfo::GetCurrentModuleFileName(); }

TEST(ElfVersionSection, ProgramsReadTheirOwnSectionAndOthersReadItFromTheFile) {
  // The running program: its own entries, not only the compiled-in record's.
  TAppVersionInfo own;
  own.SetEnabled(true);
  EXPECT_EQ(own.GetInternalName(), "platform_os_tests");
  EXPECT_EQ(own.QueryStringValue("Telefono"), "+34 900 000 000");
  EXPECT_EQ(own.GetProductVersion(), PROJECT_VERSION_TEXT);

  // Another process reading the file, which is no PE image.
  TTempDir dir;
  const std::string copy = dir.Path("program");
  std::filesystem::copy_file(OwnProgram(), copy);
  TAppVersionInfo other;
  other.SetFileName(copy);
  other.SetEnabled(true);
  ASSERT_TRUE(other.HasVersionInfo());
  EXPECT_EQ(other.GetInternalName(), "platform_os_tests");
  EXPECT_EQ(other.GetFileVersionMajor(), own.GetFileVersionMajor());
  EXPECT_EQ(other.GetFileVersionBuild(), own.GetFileVersionBuild());
}

TEST(ElfVersionSection, DamagedOrForeignFilesGiveNothing) {
  TTempDir dir;
  std::ifstream in(OwnProgram(), std::ios::binary);
  const std::string image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_TRUE(ReadElfVersionSection(OwnProgram()));

  // Cut before its section headers: never an over-read, never a block.
  for (const std::size_t size : {std::size_t{0}, std::size_t{16}, std::size_t{64}, image.size() / 2}) {
    SCOPED_TRACE(size);
    const std::string cut = dir.Path("cut");
    std::ofstream(cut, std::ios::binary | std::ios::trunc).write(image.data(), static_cast<std::streamsize>(size));
    EXPECT_FALSE(ReadElfVersionSection(cut));
  }
  EXPECT_FALSE(ReadElfVersionSection("/usr/bin/true"));  // an ELF program without the section
  EXPECT_FALSE(ReadElfVersionSection(dir.Path("missing")));
  EXPECT_FALSE(ReadElfVersionSection("/proc/self"));  // not a regular file
}

}  // namespace
