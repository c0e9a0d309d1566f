/*
 * Checks how processes are found by the program they run. Most cases use a fake tree whose entries
 * are chosen to mislead a search by comm, by partial name or by folder name; the last one reads
 * the live /proc and looks for this test program itself.
 */
#include "platform/os/process_table.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "tests/platform/os/proc_fixture.h"

namespace {

// The whole text must be digits, with no sign, blank or newline, and the value must be above zero.
// 99999999999 does not fit in a 32-bit pid_t.
TEST(ParsePid, OnlyPlainPositiveDecimals) {
  EXPECT_EQ(ParsePid("4242"), 4242);
  for (const char* bad : {"", "0", "-5", "+5", " 5", "5 ", "5\n", "12x", "self", "99999999999"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(ParsePid(bad));
  }
}

// Two programs whose names share their first 15 characters have the same comm.
class FindByExecutable : public ::testing::Test {
 protected:
  // Pid 101 has the longer name and the lower number, so a search by the cut name would stop there
  // before reaching 202. The "sys" and "self" folders must not be listed as processes.
  void SetUp() override {
    proc.AddProcess(101, "/opt/tavenor/TavenorServerSvcOld");
    proc.AddProcess(202, "/opt/tavenor/TavenorServerSvc");
    proc.AddProcess(303, "/usr/local/bin/TavenorServerSvc");
    proc.AddProcess(404, "");  // a kernel thread: no exe link
    proc.AddProcess(505, "/srv/new/TavenorServerGUI (deleted)");
    proc.Write("sys/kernel/pid_max", "4194304\n");
    proc.SetSelf("/usr/bin/bash", {"bash"});
  }
  TProcFixture proc;
  // Declared after proc because it is built from its root. It exists before SetUp adds the
  // processes, so the table has to read the tree when it is asked.
  TProcessTable table{proc.Root()};
};

TEST_F(FindByExecutable, MatchesThePathNotTheCutName) {
  std::ifstream comm(proc.Root() / "101" / "comm");
  std::string name;
  std::getline(comm, name);
  ASSERT_EQ(name, "TavenorServerSv");

  EXPECT_EQ(table.Pids(), (std::vector<pid_t>{101, 202, 303, 404, 505}));
  EXPECT_EQ(table.FindByExecutable("/opt/tavenor/TavenorServerSvc"), 202);
  EXPECT_EQ(table.FindByExecutable("/usr/local/bin/TavenorServerSvc"), 303);
  EXPECT_EQ(table.FindByExecutable("/opt/tavenor/TavenorServerSvcOld"), 101);
  EXPECT_FALSE(table.FindByExecutable("TavenorServerSv"));
  EXPECT_FALSE(table.FindByExecutable("/opt/tavenor/TavenorServerSv"));
  EXPECT_FALSE(table.FindByExecutable("/opt/tavenor/tavenorserversvc"));
}

// Both 202 and 303 run a file of this name; the lower pid wins.
TEST_F(FindByExecutable, BareNameMatchesTheWholeFileNameLowestPidFirst) {
  EXPECT_EQ(table.FindByExecutable("TavenorServerSvc"), 202);
  EXPECT_EQ(table.FindByExecutable("TavenorServerSvcOld"), 101);
  EXPECT_FALSE(table.FindByExecutable("ServerSvc"));
}

// The kernel appends " (deleted)" to the link once the file is gone or replaced; the path is
// reported without it.
TEST_F(FindByExecutable, ReplacedProgramStillCounts) {
  EXPECT_EQ(table.Executable(505).path, "/srv/new/TavenorServerGUI");
  EXPECT_EQ(table.FindByExecutable("/srv/new/TavenorServerGUI"), 505);
}

// A process without an exe link (404) and one that does not exist (9999) give the same error.
TEST_F(FindByExecutable, ErrorsOfUnreadableLinks) {
  EXPECT_EQ(table.Executable(404).error, ENOENT);
  EXPECT_EQ(table.Executable(9999).error, ENOENT);
  EXPECT_TRUE(table.Executable(404).path.empty());
}

TEST(OwnProcess, ArgumentsAndExecutable) {
  TProcFixture proc;
  proc.SetSelf("/opt/tavenor/TavenorServerSvc", {"TavenorServerSvc", "--foreground", "", "a b"});
  const TProcessTable table(proc.Root());
  EXPECT_EQ(table.OwnExecutable().path, "/opt/tavenor/TavenorServerSvc");
  EXPECT_EQ(table.OwnArguments(), (std::vector<std::string>{"TavenorServerSvc", "--foreground", "", "a b"}));

  // This tree has no self folder, so there is no cmdline to read: the list is empty and nothing is
  // thrown.
  TProcFixture empty;
  EXPECT_TRUE(TProcessTable(empty.Root()).OwnArguments().empty());
}

TEST(OwnProcess, LiveTableFindsThisTestProgram) {
  const TProcessTable live;
  const auto own = live.OwnExecutable();
  ASSERT_EQ(own.error, 0);
  EXPECT_TRUE(own.path.starts_with('/'));
  EXPECT_EQ(live.Executable(::getpid()).path, own.path);
  const auto found = live.FindByExecutable(own.path);
  ASSERT_TRUE(found);
  EXPECT_LE(*found, ::getpid());  // the lowest pid running it: this one, or an earlier copy
}

}  // namespace
