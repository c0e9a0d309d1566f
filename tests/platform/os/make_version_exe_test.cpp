// The generator's command line, run as the demo and the tests run it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>

#include "platform/os/app_version_info.h"
#include "tests/platform/os/temp_dir.h"

namespace {

// The line goes through the shell, so callers must quote values with blanks themselves. Returns
// the tool's exit code, or -1 if it did not exit normally; error messages are discarded.
int RunTool(const std::string& arguments) {
  const int status = std::system((std::string(MAKE_VERSION_EXE) + " " + arguments + " 2>/dev/null").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(MakeVersionExe, WritesAnExecutableOurReaderReads) {
  TTempDir dir;
  const std::string out = dir.Path("Holvane_ERP.exe");
  // Options take their value either as the next argument or after "=". A string is split at its
  // first "=", so the one inside the description stays part of the text.
  ASSERT_EQ(RunTool("--out '" + out + "' --file-version 12.3.4.5 --product-version=12.3.4.0"
                " --string ProductName='Holvane ERP' --string InternalName=QERN"
                " --string 'FileDescription=Holvane ERP = gestión' --translation 0C0A04E4 --translation 040904B0"),
            0);
  TAppVersionInfo info;
  info.SetFileName(out);
  info.SetEnabled(true);
  ASSERT_TRUE(info.HasVersionInfo());
  EXPECT_EQ(info.GetFileVersionMajor(), 12u);
  EXPECT_EQ(info.GetFileVersionBuild(), 5u);
  EXPECT_EQ(info.GetProductVersionRelease(), 4u);
  EXPECT_EQ(info.GetProductVersionBuild(), 0u);
  ASSERT_EQ(info.Translations().size(), 2u);
  EXPECT_EQ(info.Translations()[1].text, "040904B0");
  EXPECT_EQ(info.GetProductName(), "Holvane ERP");
  EXPECT_EQ(info.GetInternalName(), "QERN");
  EXPECT_EQ(info.GetFileDescription(), "Holvane ERP = gestión");
  // The strings are written for each translation given, so the second table has the same product
  // name.
  info.SetLanguageCharsetIndex(1);
  EXPECT_EQ(info.GetProductName(), "Holvane ERP");
}

TEST(MakeVersionExe, WithoutTranslationTheStringsAreNeutral) {
  TTempDir dir;
  const std::string out = dir.Path("erp.exe");
  ASSERT_EQ(RunTool("--out " + out + " --string ProductName=X"), 0);
  TAppVersionInfo info;
  info.SetFileName(out);
  info.SetEnabled(true);
  ASSERT_EQ(info.Translations().size(), 1u);
  EXPECT_EQ(info.Translations()[0].text, "000004B0");
  EXPECT_EQ(info.GetProductName(), "X");
  // Without version options the numbers are zero.
  EXPECT_EQ(info.GetProductVersionMajor(), 0u);
}

TEST(MakeVersionExe, RejectsBadArgumentsWithoutWriting) {
  TTempDir dir;
  const std::string out = "--out " + dir.Path("erp.exe");
  // Covers a missing output name, a fifth version part, 70000, which does not fit in 16 bits, half
  // a translation, strings without "=" or without a key, an unknown option and a missing value.
  const std::string cases[] = {
      "",
      "--file-version 1.2.3.4",
      out + " --file-version 1.2.3.4.5",
      out + " --product-version 70000",
      out + " --translation 0C0A",
      out + " --string NoEquals",
      out + " --string =value",
      out + " --colour blue",
      out + " --string",
  };
  for (const auto& arguments : cases) {
    EXPECT_EQ(RunTool(arguments), 2) << arguments;
    EXPECT_FALSE(std::filesystem::exists(dir.Path("erp.exe"))) << arguments;
  }
  // The arguments are valid here and only the writing fails, which has its own exit code: 1
  // instead of 2.
  EXPECT_EQ(RunTool("--out " + dir.Path("no/such/folder/erp.exe")), 1);
}
