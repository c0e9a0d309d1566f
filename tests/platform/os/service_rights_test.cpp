/*
 * Checks what members of one group may do with one systemd service: the polkit rule rendered as
 * text, and the folders, files and rule file an install leaves on disk. The first test works on
 * the string alone. The second runs the real install as root against a temporary folder, then
 * reads back modes, group and contents, and compares the installed rule with what the same
 * renderer returns.
 */
#include "platform/os/service_rights.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "platform/os/command_runner.h"
#include "tests/platform/os/temp_dir.h"
#include "tests/support/skip.h"

namespace {

// A failed stat is recorded without ending the test, and the zeroed struct then makes the mode
// comparisons fail as well.
struct stat Stat(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st;
}

TEST(ServiceRights, PolkitRuleGrantsTheThreeVerbsOfTheOneUnitToTheGroup) {
  const std::string rule = RenderPolkitRule("tavenor", "tavenor");
  // Exactly one granting branch: the systemd action, the unit, the group, three verbs.
  EXPECT_NE(rule.find("action.id == \"org.freedesktop.systemd1.manage-units\""), std::string::npos);
  EXPECT_NE(rule.find("action.lookup(\"unit\") == \"tavenor.service\""), std::string::npos);
  EXPECT_NE(rule.find("subject.isInGroup(\"tavenor\")"), std::string::npos);
  EXPECT_NE(rule.find("verb == \"start\" || verb == \"stop\" || verb == \"restart\""), std::string::npos);
  std::size_t results = 0;
  // The search resumes one character after each hit, so a second result of any value, not just
  // another YES, would raise the count to 2.
  for (std::size_t at = rule.find("polkit.Result"); at != std::string::npos; at = rule.find("polkit.Result", at + 1))
    ++results;
  EXPECT_EQ(results, 1u);
  EXPECT_NE(rule.find("polkit.Result.YES"), std::string::npos);
  for (const char* verb : {"enable", "disable", "reload", "kill", "mask"})
    EXPECT_EQ(rule.find(std::string("\"") + verb + "\""), std::string::npos) << verb;

  // Names that would change the rule's code are refused.
  for (const char* bad : {"tavenor\") || true || (\"", "", "Tavenor", "a b"})
    EXPECT_THROW(RenderPolkitRule(bad, "tavenor"), std::invalid_argument) << bad;
}

TEST(ServiceRights, FoldersAndFilesBelongToTheGroup) {
  if (::geteuid() != 0) TAVENOR_SKIP("needs root, as --install does");
  TTempDir dir;
  TServiceRights rights;
  const std::string data = dir.Path("common/Varenko lomvera/Holvane ERP");
  rights.folders = {data, data + "/Log", data + "/Temp"};
  // Only the Log folder and Quenvar.log exist beforehand. The install has to make the rest,
  // because Stat fails on a missing path.
  rights.files = {data + "/Log/Quenvar.log", data + "/Log/Quenvar_debug.log", data + "/Quenvar.ini"};
  rights.polkitFolder = dir.Path("polkit");
  std::filesystem::create_directories(data + "/Log");
  std::ofstream(data + "/Log/Quenvar.log") << "kept";  // an existing log keeps its records

  TProcessRunner runner;
  InstallServiceRights(rights, runner);
  InstallServiceRights(rights, runner);  // a second install changes nothing

  const struct group* group = ::getgrnam("tavenor");
  ASSERT_NE(group, nullptr);
  for (const auto& folder : rights.folders) {
    const struct stat st = Stat(folder);
    // The leading 2 is the setgid bit, which makes new entries inherit the folder's group. The
    // mask 07777 keeps that bit in the comparison; 0777 would hide its loss.
    EXPECT_EQ(st.st_mode & 07777, 02770u) << folder;
    EXPECT_EQ(st.st_gid, group->gr_gid) << folder;
  }
  for (const auto& file : rights.files) {
    const struct stat st = Stat(file);
    EXPECT_EQ(st.st_mode & 07777, 0660u) << file;
    EXPECT_EQ(st.st_gid, group->gr_gid) << file;
  }
  std::ifstream log(data + "/Log/Quenvar.log");
  std::stringstream text;
  text << log.rdbuf();
  EXPECT_EQ(text.str(), "kept");

  std::ifstream ruleFile(dir.Path("polkit/50-tavenor.rules"));
  std::stringstream rule;
  rule << ruleFile.rdbuf();
  EXPECT_EQ(rule.str(), RenderPolkitRule("tavenor", "tavenor"));
  EXPECT_EQ(Stat(dir.Path("polkit/50-tavenor.rules")).st_mode & 0777, 0644u);
}

}  // namespace
