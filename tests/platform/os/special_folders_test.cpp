/*
 * Checks how the roots for user and shared data are resolved from environment variables, how
 * sub-folders are joined onto them and how those folders are made on disk. Resolution reads a map
 * instead of the real environment, joining starts from roots given directly, and the fixture's
 * tests create real folders inside a temporary one. The last test sets real variables and has to
 * be the first user of VistaPaths in the process, since that instance keeps what it read when it
 * was made.
 */
#include "platform/os/special_folders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <vector>

#include "tests/platform/os/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// The map is moved into the lambda, so the returned reader owns its data and stays valid after
// this call. A name not in the map gives nullopt, while one listed with "" gives an empty string,
// so the cases can tell unset from empty.
TLeerEntorno Entorno(std::map<std::string, std::string> vars) {
  return [vars = std::move(vars)](std::string_view name) -> std::optional<std::string> {
    auto it = vars.find(std::string(name));
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

// The expected paths are positional: user data, shared data, user documents, shared documents.
struct RootsCase {
  const char* name;
  std::map<std::string, std::string> env;
  TCarpetasEspeciales expected;
};

TEST(CarpetasDelEntorno, ResolvesEachRootFromItsVariableOrDefault) {
  // The shared roots fall back to fixed folders and so resolve without HOME. The user roots fall
  // back to paths below HOME and come out empty when it is missing or relative. In the third case
  // "var/lib/tavenor" has no leading slash, so the result is the default /var/lib and not a path
  // below the working folder.
  const std::vector<RootsCase> cases = {
      {"defaults below HOME",
       {{"HOME", "/home/ana"}},
       {"/home/ana/.local/share", "/var/lib", "/home/ana/Documents", "/srv"}},
      {"every variable set, trailing slashes dropped",
       {{"HOME", "/home/ana"},
        {"XDG_DATA_HOME", "/data/ana/"},
        {"TAVENOR_COMMON_APPDATA", "/opt/comun//"},
        {"XDG_DOCUMENTS_DIR", "/docs/ana"},
        {"TAVENOR_COMMON_DOCUMENTS", "/docs/comun"}},
       {"/data/ana", "/opt/comun", "/docs/ana", "/docs/comun"}},
      {"empty and relative values count as unset",
       {{"HOME", "/home/ana/"},
        {"XDG_DATA_HOME", ""},
        {"TAVENOR_COMMON_APPDATA", "var/lib/tavenor"},
        {"XDG_DOCUMENTS_DIR", "Documentos"},
        {"TAVENOR_COMMON_DOCUMENTS", ""}},
       {"/home/ana/.local/share", "/var/lib", "/home/ana/Documents", "/srv"}},
      {"no HOME leaves the user folders unresolved", {}, {"", "/var/lib", "", "/srv"}},
      {"relative HOME is no HOME", {{"HOME", "ana"}}, {"", "/var/lib", "", "/srv"}},
  };
  for (const RootsCase& c : cases) {
    SCOPED_TRACE(c.name);
    TCarpetasEspeciales got = CarpetasDelEntorno(Entorno(c.env));
    EXPECT_EQ(got.appData, c.expected.appData);
    EXPECT_EQ(got.commonAppData, c.expected.commonAppData);
    EXPECT_EQ(got.documents, c.expected.documents);
    EXPECT_EQ(got.commonDocuments, c.expected.commonDocuments);
  }
}

TEST(TVistaPaths, BuildsSubFolderPathsInEitherSeparatorForm) {
  // The first root ends in a slash on purpose: neither the getter nor the joined paths may show it
  // or double it.
  TVistaPaths paths({"/home/ana/.local/share/", "/var/lib", "/home/ana/Documents", "/srv"});
  EXPECT_EQ(paths.GetAppDataPath(), "/home/ana/.local/share");
  const std::string expected = "/var/lib/Varenko lomvera/Holvane ERP";
  // Both separators split the name and empty parts are dropped. The last spelling has two leading
  // separators, two in the middle and one at the end, yet still comes down to the same two folder
  // names.
  for (const char* sub : {"\\Varenko lomvera\\Holvane ERP", "/Varenko lomvera/Holvane ERP",
                          "Varenko lomvera/Holvane ERP", "\\\\Varenko lomvera//Holvane ERP\\"}) {
    SCOPED_TRACE(sub);
    EXPECT_EQ(paths.CommonAppFolder(sub), expected);
    EXPECT_EQ(paths.AppFolder(sub), "/home/ana/.local/share/Varenko lomvera/Holvane ERP");
  }
  EXPECT_EQ(paths.CommonAppFolder("Varenko lomvera/Holvane ERP") + "/Log",
            "/var/lib/Varenko lomvera/Holvane ERP/Log");
  // With no parts left the result is the root itself, without a trailing separator.
  EXPECT_EQ(paths.CommonAppFolder(""), "/var/lib");
  EXPECT_EQ(paths.CommonAppFolder("\\"), "/var/lib");
}

TEST(TVistaPaths, JoinsOntoTheFilesystemRootAndOntoUnresolvedRoots) {
  // Joining onto "/" must not give "//Varenko lomvera", so the separator is added only where the
  // root does not already end in one.
  TVistaPaths paths({"", "/", "", ""});
  EXPECT_EQ(paths.CommonAppFolder("\\Varenko lomvera\\Holvane ERP"),
            "/Varenko lomvera/Holvane ERP");
  // An unresolved root leaves a path relative to the working folder.
  EXPECT_EQ(paths.AppFolder("\\Varenko lomvera\\Holvane ERP"), "Varenko lomvera/Holvane ERP");
}

TEST(TVistaPaths, RejectsSubFoldersThatLeaveTheRoot) {
  TVistaPaths paths({"/a", "/b", "/c", "/d"});
  // A part that is exactly "." or ".." is refused even where the path would stay inside, as in
  // "a/./b". The second name goes one folder down and two up, which from /b would end in /etc.
  // Dots within a longer name are ordinary characters, as the last check shows.
  for (const char* sub : {"..", "\\Varenko lomvera\\..\\..\\etc", "./Holvane ERP", "a/./b"}) {
    SCOPED_TRACE(sub);
    EXPECT_THROW(paths.CommonAppFolder(sub), std::invalid_argument);
    EXPECT_THROW(paths.AsegurarSubcarpeta(sub), std::invalid_argument);
  }
  EXPECT_EQ(paths.CommonAppFolder("a..b/...c"), "/b/a..b/...c");
}

// Members are initialised in the order they are declared, so tmp_ has to come first: the other
// members take their paths from it. The fixture makes none of the roots, which lets each test see
// what the call created.
class AsegurarSubcarpetaTest : public ::testing::Test {
 protected:
  TTempDir tmp_;
  std::string user_ = tmp_.Path("user/share");
  std::string common_ = tmp_.Path("common");
  TVistaPaths paths_{{user_, common_, tmp_.Path("docs"), tmp_.Path("shared-docs")}};

  // Every entry below the temporary folder with its kind and, unless it is a link,
  // its modification time.
  std::map<std::string, std::pair<fs::file_type, fs::file_time_type>> Snapshot() const {
    std::map<std::string, std::pair<fs::file_type, fs::file_time_type>> result;
    for (const auto& entry : fs::recursive_directory_iterator(tmp_.Path(""))) {
      // symlink_status looks at the link itself, so a link replaced by a real folder shows up as a
      // change of type. last_write_time would follow the link and report its target, hence the
      // fixed time for links.
      const fs::file_type type = entry.symlink_status().type();
      result[entry.path().string()] = {
          type, type == fs::file_type::symlink ? fs::file_time_type{}
                                               : fs::last_write_time(entry.path())};
    }
    return result;
  }
};

TEST_F(AsegurarSubcarpetaTest, CreatesTheWholeChainUnderBothRoots) {
  // The user root lies two levels below the temporary folder, so its parent is missing too and
  // must be created along with it.
  ASSERT_FALSE(fs::exists(user_));
  paths_.AsegurarSubcarpeta("\\Varenko lomvera\\Holvane ERP");
  EXPECT_TRUE(fs::is_directory(user_ + "/Varenko lomvera/Holvane ERP"));
  EXPECT_TRUE(fs::is_directory(common_ + "/Varenko lomvera/Holvane ERP"));
  // Only the two data roots are served; the documents roots must stay untouched.
  EXPECT_FALSE(fs::exists(tmp_.Path("docs")));
  EXPECT_FALSE(fs::exists(tmp_.Path("shared-docs")));
}

TEST_F(AsegurarSubcarpetaTest, LeavesExistingFoldersAsTheyAre) {
  fs::create_directories(user_ + "/Varenko lomvera/Holvane ERP");
  fs::create_directories(common_ + "/Varenko lomvera/Holvane ERP");
  std::ofstream(common_ + "/Varenko lomvera/Holvane ERP/Quenvar.ini") << "[Debug]\r\nDebug=1\r\n";
  // A folder's modification time moves when an entry is added or removed, so the comparison covers
  // more than the list of names.
  const auto before = Snapshot();
  paths_.AsegurarSubcarpeta("\\Varenko lomvera\\Holvane ERP");
  EXPECT_EQ(Snapshot(), before);
}

TEST_F(AsegurarSubcarpetaTest, FollowsLinksToExistingFolders) {
  const std::string target = tmp_.Path("elsewhere");
  fs::create_directories(target + "/Holvane ERP");
  fs::create_directories(common_);
  fs::create_directory_symlink(target, common_ + "/Varenko lomvera");
  const auto before = Snapshot();
  // Both data roots point to the same folder here, because paths_ would also create folders below
  // user_ and so change the snapshot.
  TVistaPaths commonOnly({common_, common_, "", ""});
  commonOnly.AsegurarSubcarpeta("Varenko lomvera/Holvane ERP");
  EXPECT_EQ(Snapshot(), before);
  EXPECT_TRUE(fs::is_symlink(common_ + "/Varenko lomvera"));

  commonOnly.AsegurarSubcarpeta("Varenko lomvera/Holvane ERP/Log");
  EXPECT_TRUE(fs::is_directory(target + "/Holvane ERP/Log"));
}

TEST_F(AsegurarSubcarpetaTest, ReportsNothingWhenAFolderCannotBeMade) {
  // The parent must exist or the stream could not create the file. With a regular file in the
  // root's place, no folder can be made below it.
  fs::create_directories(fs::path(user_).parent_path());
  std::ofstream(user_) << "not a folder";
  EXPECT_NO_THROW(paths_.AsegurarSubcarpeta("\\Varenko lomvera\\Holvane ERP"));
  EXPECT_TRUE(fs::is_regular_file(user_));
  // The other root is still served.
  EXPECT_TRUE(fs::is_directory(common_ + "/Varenko lomvera/Holvane ERP"));
}

TEST(VistaPaths, IsOneInstanceBuiltFromTheProcessEnvironment) {
  // The instance is made on the first call, which is this one in this program.
  ASSERT_EQ(::setenv("TAVENOR_COMMON_APPDATA", "/srv/tavenor-datos/", 1), 0);
  ASSERT_EQ(::setenv("TAVENOR_COMMON_DOCUMENTS", "relativo", 1), 0);
  const TVistaPaths& first = VistaPaths();
  ::unsetenv("TAVENOR_COMMON_APPDATA");
  ::unsetenv("TAVENOR_COMMON_DOCUMENTS");
  // With the variables gone, a fresh reading would give /var/lib. The unchanged path shows that
  // the values were stored on the first call.
  EXPECT_EQ(&VistaPaths(), &first);
  EXPECT_EQ(first.GetCommonAppDataPath(), "/srv/tavenor-datos");
  EXPECT_EQ(first.GetCommonDocumentsPath(), "/srv");
  EXPECT_EQ(VistaPaths().GetCommonAppDataPath(), "/srv/tavenor-datos");
  // HOME, or the password database without it, gives an absolute user folder.
  EXPECT_TRUE(fs::path(first.GetAppDataPath()).is_absolute());
}

}  // namespace
