/*
 * Runs real system programs through the process runner and checks the three ways it offers to
 * start one. Run waits for the command, collects its two output streams separately and reports how
 * it ended; Launch starts a detached program and returns; ReplaceProcess turns the calling process
 * into the program and returns only on failure. Some tests also ask the system whether a child
 * process was left behind, so they rely on the test process having no other children.
 */
#include "platform/os/command_runner.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "tests/platform/os/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using TEnd = TCommandResult::TEnd;

// printf repeats its format for each argument, so the brackets show where each one starts and
// ends. The empty argument must arrive as well, as "[]".
TEST(CommandRunner, ArgumentsReachTheProgramVerbatim) {
  TProcessRunner runner;
  // Each would mean something to a shell: blanks, variables, globs, separators.
  const TCommandResult result =
      runner.Run({"printf", "[%s]", "a b", "$HOME", "*", "x; echo y", "", "'q'"}, 10s);
  EXPECT_TRUE(result.Succeeded());
  EXPECT_EQ(result.output, "[a b][$HOME][*][x; echo y][]['q']");
}

TEST(CommandRunner, StandardErrorIsCapturedApart) {
  TProcessRunner runner;
  // More than a pipe holds on each stream, so neither may block the other.
  const TCommandResult result = runner.Run(
      {"sh", "-c", "i=0; while [ $i -lt 20000 ]; do echo out$i; echo err$i >&2; i=$((i+1)); done"}, 30s);
  EXPECT_TRUE(result.Succeeded());
  EXPECT_EQ(result.output.substr(0, 10), "out0\nout1\n");
  EXPECT_EQ(result.errors.substr(0, 10), "err0\nerr1\n");
  // The last line proves that the stream was read to its end. Each stream carries 168,890 bytes,
  // well above the 65,536 a Linux pipe holds by default.
  EXPECT_NE(result.errors.find("err19999\n"), std::string::npos);
  EXPECT_EQ(result.output.find("err"), std::string::npos);
}

TEST(CommandRunner, HowACommandEnds) {
  TProcessRunner runner;
  // The exit code means something only for a command that exited; for the other two ends it is -1.
  struct TCase {
    std::vector<std::string> argv;
    TEnd end;
    int exitCode;
  };
  const TCase cases[] = {
      {{"true"}, TEnd::Exited, 0},
      {{"false"}, TEnd::Exited, 1},
      {{"/usr/bin/test", "-e", "/nonexistent"}, TEnd::Exited, 1},
      {{"/nonexistent/program"}, TEnd::NotStarted, -1},
      {{"no-such-program-in-path"}, TEnd::NotStarted, -1},
      {{"sleep", "30"}, TEnd::TimedOut, -1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.argv.front());
    // Only the command meant to hang gets the short limit, so a slow machine does not turn the
    // others into time-outs.
    const TCommandResult result = runner.Run(c.argv, c.end == TEnd::TimedOut ? 200ms : 10s);
    EXPECT_EQ(result.end, c.end);
    EXPECT_EQ(result.exitCode, c.exitCode);
    EXPECT_EQ(result.Succeeded(), c.end == TEnd::Exited && c.exitCode == 0);
  }
  // The hung command was killed and reaped: this process has no child left.
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
  // waitpid would return 0 for a child still running and a process id for an unreaped one. Only -1
  // with ECHILD means there is no child at all.
  EXPECT_EQ(errno, ECHILD);
}

TEST(CommandRunner, OutputBeforeATimeOutIsKept) {
  TProcessRunner runner;
  // "tail -f" writes the file, then waits forever for more.
  TTempDir dir;
  const std::string file = dir.Path("log");
  std::ofstream(file) << "first line\n";
  const TCommandResult result = runner.Run({"tail", "-f", "-n", "+1", file}, 300ms);
  EXPECT_EQ(result.end, TEnd::TimedOut);
  EXPECT_EQ(result.output, "first line\n");
}

TEST(CommandRunner, EmptyCommandIsRejected) {
  TProcessRunner runner;
  // An empty command or program name is a caller's error and throws, whereas a program that cannot
  // be found is reported in the result.
  EXPECT_THROW(runner.Run({}, 1s), std::invalid_argument);
  EXPECT_THROW(runner.Launch({""}), std::invalid_argument);
}

TEST(CommandRunner, LaunchDetachesTheProgram) {
  TProcessRunner runner;
  TTempDir dir;
  const std::string marker = dir.Path("started");
  ASSERT_TRUE(runner.Launch({"touch", marker}));
  // Not our child: nothing to reap, nothing left as a zombie.
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
  // The detached program runs in its own time, so its marker file is polled for, up to 1000 times
  // 10 ms, about ten seconds.
  for (int i = 0; i < 1000 && !std::filesystem::exists(marker); ++i) std::this_thread::sleep_for(10ms);
  EXPECT_TRUE(std::filesystem::exists(marker));

  // Although the program is detached, a failure to start it still reaches the caller.
  EXPECT_FALSE(runner.Launch({"/nonexistent/program"}));
  EXPECT_FALSE(runner.Launch({"no-such-program-in-path"}));
}

using CommandRunnerDeathTest = ::testing::Test;

TEST_F(CommandRunnerDeathTest, ReplaceProcessRunsTheProgramInThisProcess) {
  // In this style GoogleTest runs the test binary afresh for the child instead of continuing from
  // a bare fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TProcessRunner runner;
  // The exit code is that of the program that took over; if the call returned instead, the death
  // test would fail.
  EXPECT_EXIT(runner.ReplaceProcess({"/usr/bin/false"}), ::testing::ExitedWithCode(1), "");
  EXPECT_EXIT(runner.ReplaceProcess({"/usr/bin/true"}), ::testing::ExitedWithCode(0), "");
}

TEST_F(CommandRunnerDeathTest, ReplaceProcessClosesInheritedDescriptors) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TProcessRunner runner;
  // A descriptor opened without O_CLOEXEC, as a library's socket may be.
  const int fd = ::open("/dev/null", O_RDONLY);
  // Descriptors 0 to 2 are the standard streams, which must stay open, as the second check below
  // shows for 2.
  ASSERT_GT(fd, 2);
  const std::string open = "/proc/self/fd/" + std::to_string(fd);
  // The program looks up its own descriptor: exit code 1 says the path does not exist, so the
  // descriptor was closed before the program started.
  EXPECT_EXIT(runner.ReplaceProcess({"/usr/bin/test", "-e", open}), ::testing::ExitedWithCode(1), "");
  EXPECT_EXIT(runner.ReplaceProcess({"/usr/bin/test", "-e", "/proc/self/fd/2"}), ::testing::ExitedWithCode(0), "");
  ::close(fd);
}

TEST(CommandRunner, ReplaceProcessFailureLeavesThisProcessRunning) {
  TProcessRunner runner;
  EXPECT_FALSE(runner.ReplaceProcess({"/nonexistent/program"}));
}

}  // namespace
