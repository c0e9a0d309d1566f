/*
 * Writes small Windows executables that carry a chosen version record and checks what the version
 * reader reports about them. Data runs one way: a record is built, a writer turns it into a file
 * in the fixture's temporary folder, Open points the shared reader at that file, and the getters
 * are compared with the record. Other tests feed the reader files that hold no version data, or
 * count its change notifications. The last test leaves the fixture's reader aside and reads the
 * record of the running test program itself.
 */
#include "platform/os/app_version_info.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/os/pe_version_writer.h"
#include "platform/rtl/exceptions.h"
#include "tests/platform/os/temp_dir.h"

namespace {

using TStrings = std::vector<std::pair<std::string, std::string>>;

// LegalTrademarks and Comments are left out on purpose of the lookups below: their getters must
// give an empty string for a key the file does not hold.
const TStrings kErpStrings = {
    {"CompanyName", "Varenko Software"},   {"FileDescription", "Holvane ERP"},
    {"FileVersion", "12.3.4.5"},           {"InternalName", "QERN"},
    {"LegalCopyright", "© Varenko Software"}, {"OriginalFileName", "Holvane_ERP.exe"},
    {"ProductName", "Holvane ERP"},        {"ProductVersion", "12.3.4.0"},
};

// GoogleTest builds a new fixture for each test, so each starts with its own folder and with a
// reader that is still disabled and has no file name.
class AppVersionInfoTest : public ::testing::Test {
 protected:
  // The name is fixed, so a second call in the same test replaces the file written by the first.
  // Tests that loop over records depend on this, and each must open the file again to see the new
  // content.
  std::string Write(const TVersionRecord& record, TPeFormat format = TPeFormat::Pe32) {
    const std::string path = dir_.Path("Holvane_ERP.exe");
    WriteVersionExe(path, record, format);
    return path;
  }
  std::string WriteErp() {
    return Write(MakeVersionRecord({12, 3, 4, 5}, {12, 3, 4, 0}, {{0x0C0A, 1252}}, kErpStrings));
  }
  // The stream is a temporary that is destroyed at the end of the statement, so the content is
  // flushed and the file closed before the path is returned.
  std::string WriteBytes(const std::string& name, const std::string& content) {
    const std::string path = dir_.Path(name);
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
  // Points `info` at `path` the way the server data module does.
  void Open(const std::string& path) {
    // Disabling comes first because enabling an already enabled reader does nothing. In this order
    // the new name is stored without a read, and the last call does the one read.
    info_.SetEnabled(false);
    info_.SetFileName(path);
    info_.SetEnabled(true);
  }
  // With nothing loaded the index is -1, yet the string getters return empty text. That differs
  // from a loaded reader set to index -1, where they throw std::out_of_range.
  void ExpectNoVersionInfo() {
    EXPECT_FALSE(info_.HasVersionInfo());
    EXPECT_EQ(info_.LanguageCharsetIndex(), -1);
    EXPECT_TRUE(info_.Translations().empty());
    EXPECT_EQ(info_.FixedFileInfo(), TFixedFileInfo{});
    EXPECT_EQ(info_.GetProductVersionMajor(), 0u);
    EXPECT_EQ(info_.GetFileVersionBuild(), 0u);
    EXPECT_FALSE(info_.GetIsDebugBuild());
    EXPECT_EQ(info_.GetProductName(), "");
    EXPECT_EQ(info_.QueryStringValue("DBMinVersion"), "");
    EXPECT_FALSE(info_.QueryValue("\\"));
    EXPECT_EQ(info_.GetAboutBoxString(), "");
  }

  TTempDir dir_;
  TAppVersionInfo info_;
};

}  // namespace

TEST_F(AppVersionInfoTest, ReadsTheErpExecutable) {
  for (const auto format : {TPeFormat::Pe32, TPeFormat::Pe32Plus}) {
    Open(Write(MakeVersionRecord({12, 3, 4, 5}, {12, 3, 4, 0}, {{0x0C0A, 1252}}, kErpStrings), format));
    ASSERT_TRUE(info_.HasVersionInfo());
    EXPECT_EQ(info_.GetFileVersionMajor(), 12u);
    EXPECT_EQ(info_.GetFileVersionMinor(), 3u);
    EXPECT_EQ(info_.GetFileVersionRelease(), 4u);
    EXPECT_EQ(info_.GetFileVersionBuild(), 5u);
    EXPECT_EQ(info_.GetProductVersionBuild(), 0u);
    EXPECT_EQ(info_.GetRawFileVersion(), 0x0004'0005'000C'0003ull);
    EXPECT_EQ(info_.GetRawProductVersion(), 0x0004'0000'000C'0003ull);
    ASSERT_EQ(info_.Translations().size(), 1u);
    // The text is the language followed by the charset, four hex digits each: 0x0C0A, then 1252,
    // which is 0x04E4. The numeric value has them the other way round, with the charset in the
    // high word.
    EXPECT_EQ(info_.Translations()[0].text, "0C0A04E4");
    EXPECT_EQ(info_.Translations()[0].value, 0x04E40C0Au);
    EXPECT_EQ(info_.LanguageCharsetIndex(), 0);
    EXPECT_EQ(info_.BuildStringFileInfo("CompanyName"), "\\StringFileInfo\\0C0A04E4\\CompanyName");

    // Pairs each string getter with its expected text through member function pointers, so one
    // loop checks them all. The last two have no entry in the file.
    const std::pair<std::string (TAppVersionInfo::*)() const, const char*> getters[] = {
        {&TAppVersionInfo::GetCompanyName, "Varenko Software"},
        {&TAppVersionInfo::GetFileDescription, "Holvane ERP"},
        {&TAppVersionInfo::GetFileVersion, "12.3.4.5"},
        {&TAppVersionInfo::GetInternalName, "QERN"},
        {&TAppVersionInfo::GetLegalCopyright, "© Varenko Software"},
        {&TAppVersionInfo::GetOriginalFileName, "Holvane_ERP.exe"},
        {&TAppVersionInfo::GetProductName, "Holvane ERP"},
        {&TAppVersionInfo::GetProductVersion, "12.3.4.0"},
        {&TAppVersionInfo::GetLegalTrademarks, ""},
        {&TAppVersionInfo::GetComments, ""},
    };
    for (const auto& [getter, expected] : getters) EXPECT_EQ((info_.*getter)(), expected);
    EXPECT_EQ(info_.QueryStringValue("OriginalFileName"), "Holvane_ERP.exe");
  }
}

// The record is made with an empty translation list, but the reader still reports one pair:
// language 0 with charset 1200, which is 04B0 in hex. That gives the string lookups a table to
// use.
TEST_F(AppVersionInfoTest, WithoutTranslationTableUsesTheNeutralUnicodeTable) {
  Open(Write(MakeVersionRecord({1}, {1}, {}, {{"ProductName", "Holvane ERP"}})));
  ASSERT_TRUE(info_.HasVersionInfo());
  ASSERT_EQ(info_.Translations().size(), 1u);
  EXPECT_EQ(info_.Translations()[0].text, "000004B0");
  EXPECT_EQ(info_.Translations()[0].value, 0x04B00000u);
  EXPECT_EQ(info_.LanguageCharsetIndex(), 0);
  EXPECT_EQ(info_.BuildStringFileInfo("ProductName"), "\\StringFileInfo\\000004B0\\ProductName");
  EXPECT_EQ(info_.GetProductName(), "Holvane ERP");
}

TEST_F(AppVersionInfoTest, LanguageCharsetIndexSelectsTheTable) {
  // The strings are left empty here and filled in per table below, so the same key gives a
  // different text for each index and shows which table was read.
  TVersionRecord record = MakeVersionRecord({1}, {1}, {{0x0C0A, 1252}, {0x0409, 1200}, {0x040C, 1252}}, {});
  record.stringTables[0].entries = {{"ProductName", "Holvane ERP"}};
  record.stringTables[1].entries = {{"ProductName", "Holvane ERP (en)"}};
  Open(Write(record));
  ASSERT_EQ(info_.Translations().size(), 3u);
  EXPECT_EQ(info_.Translations()[1].text, "040904B0");
  EXPECT_EQ(info_.Translations()[2].text, "040C04E4");
  EXPECT_EQ(info_.GetProductName(), "Holvane ERP");
  info_.SetLanguageCharsetIndex(1);
  EXPECT_EQ(info_.GetProductName(), "Holvane ERP (en)");
  info_.SetLanguageCharsetIndex(2);
  EXPECT_EQ(info_.GetProductName(), "");  // the pair is listed, its table is not there
  // With three pairs the valid indexes are 0 to 2, so 3 is the first one past the end. The setter
  // accepts both bad values without complaint; the exception comes only when a lookup uses the
  // index.
  for (const int bad : {3, -1}) {
    info_.SetLanguageCharsetIndex(bad);
    EXPECT_THROW(info_.GetProductName(), std::out_of_range) << bad;
    EXPECT_THROW(info_.BuildStringFileInfo("X"), std::out_of_range) << bad;
  }
}

TEST_F(AppVersionInfoTest, FileNameWhileDisabledReadsNothingButNotifies) {
  const std::string path = WriteErp();
  int changes = 0;
  info_.OnChange = [&](TAppVersionInfo& sender) {
    EXPECT_EQ(&sender, &info_);
    ++changes;
  };
  // Blanks, tabs and line ends around the name are trimmed before it is stored, so FileName
  // returns the bare path.
  info_.SetFileName(" \t" + path + " \r\n");
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(info_.FileName(), path);
  ExpectNoVersionInfo();

  // Enabling is what reads the file, and it notifies once more, which makes two changes so far.
  info_.SetEnabled(true);
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(info_.GetProductName(), "Holvane ERP");

  info_.SetFileName(path);  // enabled: read again
  EXPECT_EQ(changes, 3);
  EXPECT_TRUE(info_.HasVersionInfo());
}

TEST_F(AppVersionInfoTest, EnabledToItsCurrentValueDoesNothing) {
  const std::string path = WriteErp();
  int changes = 0;
  info_.OnChange = [&](TAppVersionInfo&) { ++changes; };
  // The reader is already disabled, so this is no change and the handler must stay silent.
  info_.SetEnabled(false);
  EXPECT_EQ(changes, 0);
  info_.SetFileName(path);
  info_.SetEnabled(true);
  // One notification came from the new name and one from enabling.
  EXPECT_EQ(changes, 2);

  // Changing the file behind it does not show: the same value reads nothing.
  Write(MakeVersionRecord({1}, {1}, {}, {{"ProductName", "Otro"}}));
  info_.SetEnabled(true);
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(info_.GetProductName(), "Holvane ERP");
}

TEST_F(AppVersionInfoTest, DisablingClearsEverything) {
  Open(WriteErp());
  ASSERT_TRUE(info_.HasVersionInfo());
  // The handler is attached after Open, so its three calls are not counted and the one change seen
  // is the disabling.
  int changes = 0;
  info_.OnChange = [&](TAppVersionInfo&) { ++changes; };
  info_.SetEnabled(false);
  EXPECT_EQ(changes, 1);
  ExpectNoVersionInfo();
}

TEST_F(AppVersionInfoTest, FilesWithoutVersionInfoGiveNothingAndNoError) {
  std::vector<std::uint8_t> image = BuildVersionExe(MakeVersionRecord({1}, {1}, {}, {}));
  // Finds the resource entry of the data directory. The two bytes at 0x3C give the PE header's
  // offset; 24 skips the signature and file header, 96 the PE32 fields before the directory, and
  // 16 the first two entries of 8 bytes. For PE32+ the 96 would have to be 112.
  const std::size_t resourceEntry = std::size_t{image[0x3C]} + (image[0x3D] << 8) + 24 + 96 + 16;
  // Zeroes the entry's address and size. The resource bytes stay in the file, but the headers no
  // longer lead to them.
  std::fill_n(image.begin() + static_cast<long>(resourceEntry), 8, 0);
  const std::string withoutResources = WriteBytes("plain.exe", std::string(image.begin(), image.end()));
  std::filesystem::copy_file("/usr/bin/true", dir_.Path("other.elf"));  // an ELF program not of ours
  // A blocking open of a FIFO waits until some process opens it for writing. None does here, so a
  // reader that opened it that way would hang the test.
  ASSERT_EQ(::mkfifo(dir_.Path("pipe.exe").c_str(), 0600), 0);

  const std::string cases[] = {
      dir_.Path("missing.exe"),
      WriteBytes("empty.exe", ""),
      WriteBytes("notes.txt", "Holvane ERP 12.3.4.5\n"),
      dir_.Path(""),
      dir_.Path("other.elf"),
      dir_.Path("pipe.exe"),
      withoutResources,
  };
  for (const auto& path : cases) {
    Open(WriteErp());  // a good read first: nothing of it may remain
    ASSERT_TRUE(info_.HasVersionInfo());
    ASSERT_NO_THROW(Open(path)) << path;
    ExpectNoVersionInfo();
  }
}

// Tries each prefix of the file, from no bytes up to the whole. Each one must give either no
// version information or the complete product name, nothing in between.
TEST_F(AppVersionInfoTest, EveryTruncationOfTheFileIsReadSafely) {
  const std::string path = WriteErp();
  std::ifstream in(path, std::ios::binary);
  const std::string full((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  bool sawNone = false, sawAll = false;
  for (std::size_t n = 0; n <= full.size(); ++n) {
    Open(WriteBytes("cut.exe", full.substr(0, n)));
    if (info_.HasVersionInfo()) {
      EXPECT_EQ(info_.GetProductName(), "Holvane ERP") << n;
      sawAll = true;
    } else {
      // Once some prefix holds the whole resource, each longer one holds it too, so a miss after a
      // hit is an error.
      EXPECT_FALSE(sawAll) << "a longer prefix lost the resource at " << n;
      sawNone = true;
    }
  }
  // Both outcomes must have occurred; otherwise the loop could pass without having tested one of
  // the two branches.
  EXPECT_TRUE(sawNone);
  EXPECT_TRUE(sawAll);
}

TEST_F(AppVersionInfoTest, NumbersComeFromTheFixedInformationNotTheStrings) {
  Open(Write(MakeVersionRecord({3, 2, 1, 0}, {7, 1, 0, 12}, {{0x0C0A, 1252}},
                               {{"ProductVersion", "9.9.9.9"}, {"FileVersion", "8.8"}})));
  EXPECT_EQ(info_.GetProductVersionMajor(), 7u);
  EXPECT_EQ(info_.GetProductVersionMinor(), 1u);
  EXPECT_EQ(info_.GetProductVersionRelease(), 0u);
  EXPECT_EQ(info_.GetProductVersionBuild(), 12u);
  EXPECT_EQ(info_.GetFileVersionMajor(), 3u);
  EXPECT_EQ(info_.GetProductVersion(), "9.9.9.9");
}

TEST_F(AppVersionInfoTest, FileDateIsAWindowsFileTime) {
  constexpr std::uint64_t kUnixEpoch = 116444736000000000;  // 1/1/1970 as a FILETIME
  // A FILETIME counts units of 100 ns, 10,000,000 to the second. The third row adds one day,
  // 1:01:01 and 1,239,999 units, which are 123.9999 ms: the expected 123 shows that the rest is
  // cut off, not rounded. The last row lies 19723 days after 1970 and one millisecond before
  // midnight.
  struct Case {
    std::uint64_t fileTime;
    TDateTimeParts expected;
  } cases[] = {
      {0, {1601, 1, 1, 0, 0, 0, 0}},
      {kUnixEpoch, {1970, 1, 1, 0, 0, 0, 0}},
      {kUnixEpoch + (86400 + 3661) * 10'000'000ull + 1'239'999, {1970, 1, 2, 1, 1, 1, 123}},
      {kUnixEpoch + 19723ull * 86400 * 10'000'000 + 86399'999ull * 10'000, {2024, 1, 1, 23, 59, 59, 999}},
  };
  for (const auto& c : cases) {
    TVersionRecord record = MakeVersionRecord({1}, {1}, {}, {});
    // The record stores the 64-bit time as two halves, the high one in fileDateMS. The cast below
    // keeps the low 32 bits.
    record.fixed.fileDateMS = static_cast<std::uint32_t>(c.fileTime >> 32);
    record.fixed.fileDateLS = static_cast<std::uint32_t>(c.fileTime);
    Open(Write(record));
    EXPECT_EQ(info_.GetRawFileDate(), c.fileTime);
    EXPECT_EQ(info_.GetFileDate(), EncodeDateTime(c.expected)) << c.fileTime;
  }
  // Dates are day numbers. 1970 is day 25569 and lies 134774 days after 1601, and 25569 - 134774 =
  // -109205.
  EXPECT_EQ(EncodeDateTime({1601, 1, 1, 0, 0, 0, 0}), -109205.0);

  TVersionRecord record = MakeVersionRecord({1}, {1}, {}, {});
  // Sets the top bit of the 64-bit time. This fails with a different exception type than a year
  // that is merely too large, so callers can meet both.
  record.fixed.fileDateMS = 0x80000000;
  Open(Write(record));
  EXPECT_THROW(info_.GetFileDate(), std::system_error);
  record.fixed.fileDateMS = 0x7FFFFFFF;  // year 30828
  Open(Write(record));
  EXPECT_THROW(info_.GetFileDate(), EConvertError);
}

TEST_F(AppVersionInfoTest, FlagsAndFileType) {
  using F = TFixedFileInfo;
  // Rows with a single flag show that each getter looks at its own bit. The inferred flag turns
  // none of these getters on, and the DLL result follows the file type rather than the flags.
  struct Case {
    std::uint32_t flags, type;
    bool debug, preRelease, patched, privateBuild, specialBuild, dll;
  } cases[] = {
      {0, F::kTypeApp, false, false, false, false, false, false},
      {F::kFlagDebug, F::kTypeApp, true, false, false, false, false, false},
      {F::kFlagPreRelease, F::kTypeApp, false, true, false, false, false, false},
      {F::kFlagPatched, F::kTypeApp, false, false, true, false, false, false},
      {F::kFlagPrivateBuild, F::kTypeApp, false, false, false, true, false, false},
      {F::kFlagInfoInferred, F::kTypeApp, false, false, false, false, false, false},
      {F::kFlagSpecialBuild, F::kTypeDll, false, false, false, false, true, true},
      {F::kFlagMaskAll, F::kTypeDll, true, true, true, true, true, true},
  };
  for (const auto& c : cases) {
    TVersionRecord record = MakeVersionRecord({1}, {1}, {}, {});
    record.fixed.fileFlags = c.flags;
    record.fixed.fileType = c.type;
    Open(Write(record));
    EXPECT_EQ(info_.GetIsDebugBuild(), c.debug) << c.flags;
    EXPECT_EQ(info_.GetIsPreRelease(), c.preRelease) << c.flags;
    EXPECT_EQ(info_.GetIsPatched(), c.patched) << c.flags;
    EXPECT_EQ(info_.GetIsPrivateBuild(), c.privateBuild) << c.flags;
    EXPECT_EQ(info_.GetIsSpecialBuild(), c.specialBuild) << c.flags;
    EXPECT_EQ(info_.GetIsDll(), c.dll) << c.flags;
  }
}

TEST_F(AppVersionInfoTest, AboutBoxStringSkipsEmptyPieces) {
  struct Case {
    TStrings strings;
    const char* expected;
  } cases[] = {
      {{{"ProductName", "Holvane ERP"}, {"CompanyName", "Varenko Software"}}, "Holvane ERP\n\nVarenko Software"},
      {{{"ProductName", "P"}, {"FileVersion", "1.2"}, {"LegalCopyright", "(c)"}, {"LegalTrademarks", "TM"},
        {"CompanyName", "C"}, {"FileDescription", "D"}, {"Comments", "N"}},
       "P\nVersion: 1.2\n\n(c), TM\n\nC\n\nD\nN"},
      {{{"LegalTrademarks", "TM"}, {"Comments", "N"}}, ", TM\nN"},
      {{}, ""},
  };
  for (const auto& c : cases) {
    Open(Write(MakeVersionRecord({1}, {1}, {{0x0C0A, 1252}}, c.strings)));
    EXPECT_EQ(info_.GetAboutBoxString(), c.expected);
  }
}

TEST_F(AppVersionInfoTest, RunningProgramReadsItsOwnRecord) {
  const auto version = TVersionNumber::Parse(PROJECT_VERSION_TEXT);
  ASSERT_TRUE(version);
  const std::string self = TAppVersionInfo::GetCurrentModuleFileName();
  ASSERT_TRUE(std::filesystem::is_regular_file(self)) << self;

  // An empty file name stands for the running program, so both rounds must give the same answers.
  for (const std::string& fileName : {std::string(), self}) {
    TAppVersionInfo info;
    info.SetFileName(fileName);
    info.SetEnabled(true);
    ASSERT_TRUE(info.HasVersionInfo()) << fileName;
    EXPECT_EQ(info.GetProductVersionMajor(), version->major);
    EXPECT_EQ(info.GetProductVersionMinor(), version->minor);
    EXPECT_EQ(info.GetProductVersionRelease(), version->release);
    EXPECT_EQ(info.GetProductVersionBuild(), version->build);
    EXPECT_EQ(info.GetRawFileVersion(), info.GetRawProductVersion());
    ASSERT_EQ(info.Translations().size(), 1u);
    EXPECT_EQ(info.Translations()[0].text, "0C0A04E4");
    // This key has no getter of its own; QueryStringValue reaches any string by its name.
    EXPECT_EQ(info.QueryStringValue("DBMinVersion"), "9.0.5.1");
    EXPECT_EQ(info.GetProductName(), "Quenvar");
    EXPECT_EQ(info.GetFileDescription(), "Tavenor Server");
    EXPECT_EQ(info.GetInternalName(), "platform_os_tests");  // its version section's
    EXPECT_EQ(info.GetFileVersion(), PROJECT_VERSION_TEXT);
    EXPECT_EQ(info.GetProductVersion(), PROJECT_VERSION_TEXT);
    EXPECT_NE(info.GetLegalCopyright().find("©"), std::string::npos);
    EXPECT_FALSE(info.GetIsDll());
  }
}
