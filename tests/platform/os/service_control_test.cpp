/*
 * Drives the service control through its three sources of truth: systemctl, the pid and state
 * files in the run folder, and the state a process has set for itself. A fake runner answers the
 * systemctl calls and records what would have been launched or executed, while a fake /proc
 * supplies the processes behind the pids. Tests set up answers and files first, then ask a freshly
 * made control object. A few use the real /proc and real signals, with a child process or a death
 * test taking the blow.
 */
#include "platform/os/service_control.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <optional>
#include <sstream>

#include "tests/platform/os/proc_fixture.h"
#include "tests/platform/os/temp_dir.h"

// POSIX leaves the declaration of environ to the program; posix_spawn below passes it on to the
// child.
extern char** environ;

namespace {

using TArgv = std::vector<std::string>;
using TEnd = TCommandResult::TEnd;

// The fake runner looks calls up by the complete argument list, so this must equal the state query
// word for word, properties in the same order. Otherwise the lookup misses and the tests run as if
// systemctl were absent.
const TArgv kShow{"systemctl", "--no-ask-password", "show", "--property=LoadState,ActiveState,MainPID", "tavenor"};
// The request that follows the state query when systemd is in charge. It too must match word for
// word.
TArgv Verb(const char* verb) { return {"systemctl", "--no-ask-password", "--no-block", verb, "tavenor"}; }

// The service's program; the fixture creates it (a missing program reads "not installed").
const std::string kExe = std::filesystem::temp_directory_path() / ("tavenor_sc_test_" + std::to_string(::getpid())) / "TavenorServerSvc";
// Must agree with the "4321" written into the pid and state files below.
constexpr pid_t kPid = 4321;

// Answers Run from a table (anything else: the program is not there) and records
// every call.
class TFakeRunner final : public TCommandRunner {
 public:
  // Keyed by the whole command line. Commands without an entry get a default result, which stands
  // for a program that could not be run.
  std::map<TArgv, TCommandResult> answers;
  bool launchResult = true;
  bool replaceResult = false;
  std::vector<TArgv> runs, launches, replacements;

  // The timeout is ignored, so no test waits: a hang is played by storing an answer that ends in
  // TimedOut.
  TCommandResult Run(const TArgv& argv, std::chrono::milliseconds) override {
    runs.push_back(argv);
    const auto it = answers.find(argv);
    return it == answers.end() ? TCommandResult{} : it->second;
  }
  bool Launch(const TArgv& argv) override {
    launches.push_back(argv);
    return launchResult;
  }
  // A real exec returns only when it fails, so the default of false is the one answer a caller can
  // ever see from it.
  bool ReplaceProcess(const TArgv& argv) override {
    replacements.push_back(argv);
    return replaceResult;
  }

  // Replaces an earlier answer to the same command, which lets loops change the outcome from case
  // to case. The error text stays empty; tests that need one fill the table directly.
  void Answer(const TArgv& argv, int exitCode, std::string output = "") {
    answers[argv] = {TEnd::Exited, exitCode, std::move(output), ""};
  }
  // systemctl show's answer; systemd prints properties in its own order.
  void SystemdSays(std::string_view active, pid_t mainPid = 0, std::string_view load = "loaded") {
    // MainPID comes first here although kShow asks for it last, so the reader has to go by
    // property name and not by position.
    std::ostringstream out;
    out << "MainPID=" << mainPid << "\nLoadState=" << load << "\nActiveState=" << active << "\n";
    Answer(kShow, 0, out.str());
  }
};

// Gives each test an empty run folder, an installed program, a fake /proc without processes and a
// runner that knows no answers. Left like that, the service reads as stopped and systemctl as
// absent.
class ServiceControl : public ::testing::Test {
 protected:
  // The members are already built when this body runs, so RunFolder() may use temp although it is
  // declared further down. The program is written anew for each test because the destructor
  // removes it.
  ServiceControl() {
    std::filesystem::create_directory(RunFolder());
    std::filesystem::create_directories(std::filesystem::path(kExe).parent_path());
    std::ofstream(kExe) << "program";
  }
  ~ServiceControl() override { std::filesystem::remove_all(std::filesystem::path(kExe).parent_path()); }

  std::filesystem::path RunFolder() const { return temp.Path("run"); }
  // Tests in which this process plays the service pass "" for the executable, because the program
  // behind its pid is the test binary and not kExe.
  TServiceControlSettings Settings(std::string executable = kExe) const {
    TServiceControlSettings settings;
    settings.executable = std::move(executable);
    settings.runFolder = RunFolder();
    return settings;
  }
  // A new object on each call, so no state set by SetOwnState carries over from one question to
  // the next; only the files, the fake /proc and the runner do.
  TServiceControl Control() { return TServiceControl(Settings(), runner, TProcessTable(proc.Root())); }
  // The stream closes at the end of the statement, so the text is complete before a control object
  // reads it.
  void Write(const char* name, std::string_view text) const { std::ofstream(RunFolder() / name) << text; }

  TProcFixture proc;
  TTempDir temp;
  TFakeRunner runner;
};

TEST_F(ServiceControl, StateFromSystemd) {
  struct TCase {
    const char* active;
    TServiceState state;
  };
  // "maintenance" stands for the states without a counterpart here: it must read as Unreadable and
  // not as Stopped.
  const TCase cases[] = {
      {"active", TServiceState::Running},       {"reloading", TServiceState::Running},
      {"activating", TServiceState::StartPending}, {"deactivating", TServiceState::StopPending},
      {"inactive", TServiceState::Stopped},     {"failed", TServiceState::Stopped},
      {"maintenance", TServiceState::Unreadable},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.active);
    runner.runs.clear();
    runner.SystemdSays(c.active, 777);
    EXPECT_EQ(Control().EstadoServicio(), c.state);
    // One query must be enough, and asking for the state must send no verb.
    EXPECT_EQ(runner.runs, std::vector<TArgv>{kShow});
  }
}

// systemd only says "active", so a pause has to come from the state file. The flag counts only if
// its pid is the MainPID, 777: "paused 778" and a bare "paused" both leave the service Running.
TEST_F(ServiceControl, PauseUnderSystemdComesFromTheStateFile) {
  runner.SystemdSays("active", 777);
  const std::pair<const char*, TServiceState> cases[] = {
      {"paused 777\n", TServiceState::Paused},
      {"paused 778\n", TServiceState::Running},  // left by an earlier process
      {"running 777\n", TServiceState::Running},
      {"paused\n", TServiceState::Running},
  };
  for (const auto& [text, state] : cases) {
    SCOPED_TRACE(text);
    Write("tavenor.state", text);
    EXPECT_EQ(Control().EstadoServicio(), state);
  }
}

// The runner has no answers here, so the pid file decides. A pid alone proves nothing: its process
// must exist and run the configured program, and the pid in the state file must be the same one.
TEST_F(ServiceControl, StateFromThePidFile) {
  struct TCase {
    const char* name;
    std::optional<std::string> pidFile;
    std::optional<std::string> exe;  // of process kPid; "" a zombie, nullopt none
    const char* stateFile;
    TServiceState state;
  };
  const TCase cases[] = {
      {"no pid file", std::nullopt, kExe, "", TServiceState::Stopped},
      {"not a pid", "TavenorServerSvc\n", kExe, "", TServiceState::Unreadable},
      {"stale pid", "4321\n", std::nullopt, "", TServiceState::Stopped},
      {"pid reused by another program", "4321\n", "/usr/bin/bash", "", TServiceState::Stopped},
      {"zombie", "4321\n", "", "", TServiceState::Stopped},
      {"our program", "4321\n", kExe, "", TServiceState::Running},
      {"our program, replaced on disk", "4321", std::string(kExe) + " (deleted)", "", TServiceState::Running},
      {"paused", "4321\n", kExe, "paused 4321\n", TServiceState::Paused},
      {"continued", "4321\n", kExe, "running 4321\n", TServiceState::Running},
      {"paused flag of another pid", "4321\n", kExe, "paused 99\n", TServiceState::Running},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh tree for each case, or process 4321 would survive into the cases that need it gone.
    TProcFixture procs;
    // An empty exe makes a process folder without a link, which is how the zombie case is played;
    // with nullopt there is no folder at all.
    if (c.exe) procs.AddProcess(kPid, *c.exe);
    std::filesystem::remove(RunFolder() / "tavenor.pid");
    if (c.pidFile) Write("tavenor.pid", *c.pidFile);
    Write("tavenor.state", c.stateFile);
    TServiceControl control(Settings(), runner, TProcessTable(procs.Root()));
    EXPECT_EQ(control.EstadoServicio(), c.state);
  }
}

// The pid file names a live process in all these cases, so the result must be Running whether
// systemctl fails or says that it does not run the service itself.
TEST_F(ServiceControl, PidFileAnswersWhenSystemdDoesNotRunTheService) {
  proc.AddProcess(kPid, kExe);
  Write("tavenor.pid", "4321\n");
  struct TCase {
    const char* name;
    void (*setUp)(TFakeRunner&);
  };
  const TCase cases[] = {
      {"no systemctl", [](TFakeRunner&) {}},
      {"systemd not running", [](TFakeRunner& r) { r.Answer(kShow, 1); }},
      {"systemctl hung", [](TFakeRunner& r) { r.answers[kShow] = {TEnd::TimedOut, -1, "", ""}; }},
      {"unit not installed", [](TFakeRunner& r) { r.SystemdSays("inactive", 0, "not-found"); }},
      {"started outside systemd", [](TFakeRunner& r) { r.SystemdSays("inactive"); }},
      {"failed under systemd, then started by hand", [](TFakeRunner& r) { r.SystemdSays("failed"); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Needed for the first case too, whose setUp adds nothing and relies on an empty table.
    runner.answers.clear();
    c.setUp(runner);
    EXPECT_EQ(Control().EstadoServicio(), TServiceState::Running);
  }
  std::filesystem::remove(RunFolder() / "tavenor.pid");
  EXPECT_EQ(Control().EstadoServicio(), TServiceState::Stopped);
  // filesystem::remove deletes a folder only when it is empty, so the pid file had to go first. A
  // missing run folder reads like a missing pid file.
  std::filesystem::remove(RunFolder());
  EXPECT_EQ(Control().EstadoServicio(), TServiceState::Stopped);
}

TEST_F(ServiceControl, OwnProcessReportsItsOwnState) {
  // Systemd would say stopped and there is no pid file: a service in the
  // foreground must still see itself as it is, without asking anyone.
  runner.SystemdSays("inactive");
  TServiceControl control = Control();
  for (const TServiceState state : {TServiceState::Running, TServiceState::Paused, TServiceState::StopPending}) {
    EXPECT_TRUE(control.SetOwnState(state));
    EXPECT_EQ(control.EstadoServicio(), state);
  }
  // Not even the state query may run once the process has set its own state.
  EXPECT_TRUE(runner.runs.empty());
}

TEST_F(ServiceControl, OperationsThroughSystemd) {
  struct TCase {
    const char* active;
    TServiceRequest (TServiceControl::*operation)();
    const char* verb;
  };
  const TCase cases[] = {
      {"inactive", &TServiceControl::IniciarServicio, "start"},
      {"failed", &TServiceControl::IniciarServicio, "start"},
      {"active", &TServiceControl::PararServicio, "stop"},
      {"activating", &TServiceControl::PararServicio, "stop"},
      {"active", &TServiceControl::ReiniciarServicio, "restart"},
      {"inactive", &TServiceControl::ReiniciarServicio, "restart"},
  };
  for (const TCase& c : cases) {
    // Exit code 5 plays a verb that systemctl refuses; with no error text it must come back as
    // Failed, not Denied.
    for (const int exitCode : {0, 5}) {
      SCOPED_TRACE(std::string(c.verb) + " when " + c.active + ", systemctl exits " + std::to_string(exitCode));
      runner.runs.clear();
      runner.SystemdSays(c.active, 777);
      runner.Answer(Verb(c.verb), exitCode);
      TServiceControl control = Control();
      EXPECT_EQ((control.*c.operation)(), exitCode == 0 ? TServiceRequest::Done : TServiceRequest::Failed);
      // The state is asked first and the verb sent once. A failed verb is not retried and does not
      // fall back to launching or signalling, as the checks after the loop confirm.
      EXPECT_EQ(runner.runs, (std::vector<TArgv>{kShow, Verb(c.verb)}));
    }
  }
  EXPECT_TRUE(runner.launches.empty());
  EXPECT_TRUE(runner.replacements.empty());
}

TEST_F(ServiceControl, OperationsWithoutSystemdFromAnotherProcess) {
  // Start launches the program.
  EXPECT_EQ(Control().IniciarServicio(), TServiceRequest::Done);
  // The argument list holds the program path and nothing else.
  EXPECT_EQ(runner.launches, std::vector<TArgv>{{kExe}});
  runner.launchResult = false;
  EXPECT_EQ(Control().IniciarServicio(), TServiceRequest::Failed);

  // Nothing runs: nothing to stop or restart.
  EXPECT_EQ(Control().PararServicio(), TServiceRequest::Failed);
  EXPECT_EQ(Control().ReiniciarServicio(), TServiceRequest::Failed);

  // A live service named by the pid file is not launched a second time.
  proc.AddProcess(kPid, kExe);
  Write("tavenor.pid", "4321\n");
  // Two launches were recorded above, the one that worked and the one that failed; they would hide
  // whether a third is attempted.
  runner.launches.clear();
  runner.launchResult = true;
  // Failed rather than Done: a start that finds the service already running is not reported as a
  // success.
  EXPECT_EQ(Control().IniciarServicio(), TServiceRequest::Failed);
  EXPECT_TRUE(runner.launches.empty());

  // Running by hand while the unit is installed: systemctl would start a second one.
  runner.SystemdSays("inactive");
  runner.runs.clear();
  EXPECT_EQ(Control().ReiniciarServicio(), TServiceRequest::Failed);
  // State queries are allowed, but no start, stop or restart may reach systemctl.
  for (const TArgv& run : runner.runs) EXPECT_EQ(run, kShow);
  EXPECT_TRUE(runner.replacements.empty());
}

// Uses a real child because the signal is real. The runner knows no systemctl, so the control goes
// by the pid file, and the live /proc must show /usr/bin/sleep behind that pid before it is
// signalled.
TEST_F(ServiceControl, StopWithoutSystemdSignalsTheServiceProcess) {
  pid_t child = 0;
  const char* argv[] = {"sleep", "60", nullptr};
  ASSERT_EQ(::posix_spawn(&child, "/usr/bin/sleep", nullptr, nullptr, const_cast<char**>(argv), environ), 0);
  Write("tavenor.pid", std::to_string(child) + "\n");

  TServiceControl control(Settings("/usr/bin/sleep"), runner, TProcessTable());
  EXPECT_EQ(control.EstadoServicio(), TServiceState::Running);
  // Kept in a variable so that a failed stop can be cleaned up first; waitpid would otherwise
  // block until the 60 seconds of sleep are over.
  const bool stopped = control.PararServicio() == TServiceRequest::Done;
  EXPECT_TRUE(stopped);
  if (!stopped) ::kill(child, SIGKILL);  // do not leave it behind
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  // The exact signal matters: SIGTERM lets a service shut down in order, and it also tells this
  // stop from the SIGKILL used for cleaning up.
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
}

// MainPID is this very process, so a restart must go through systemctl and not through exec. Each
// operation asks for the state again before it sends its verb.
TEST_F(ServiceControl, OwnProcessUnderSystemdAsksSystemd) {
  runner.SystemdSays("active", ::getpid());
  runner.Answer(Verb("restart"), 0);
  runner.Answer(Verb("stop"), 0);
  TServiceControl control = Control();
  control.SetOwnState(TServiceState::Running);
  EXPECT_EQ(control.ReiniciarServicio(), TServiceRequest::Done);
  EXPECT_EQ(control.PararServicio(), TServiceRequest::Done);
  EXPECT_EQ(runner.runs, (std::vector<TArgv>{kShow, Verb("restart"), kShow, Verb("stop")}));
  EXPECT_TRUE(runner.replacements.empty());
}

TEST_F(ServiceControl, OwnProcessOutsideSystemdRestartsByExecutingItselfAgain) {
  // The new command line takes its program from the exe link without " (deleted)", replacing the
  // bare argv[0], and keeps the other arguments as they were, blanks included.
  proc.SetSelf(std::string(kExe) + " (deleted)", {"TavenorServerSvc", "--foreground", "a b"});
  for (const bool otherInstanceUnderSystemd : {false, true}) {
    SCOPED_TRACE(otherInstanceUnderSystemd);
    runner.answers.clear();
    runner.replacements.clear();
    // systemd answers "active", but for another pid. The unit is then not this process, and a
    // restart through systemctl would hit the wrong instance.
    if (otherInstanceUnderSystemd) runner.SystemdSays("active", ::getpid() + 1);
    TServiceControl control = Control();
    control.SetOwnState(TServiceState::Running);
    EXPECT_EQ(control.ReiniciarServicio(), TServiceRequest::Failed);  // the fake runner's exec "fails"
    EXPECT_EQ(runner.replacements, (std::vector<TArgv>{{kExe, "--foreground", "a b"}}));
  }
}

using ServiceControlDeathTest = ServiceControl;

// The signal would end the test program, so the stop runs in a child. The pause after it keeps the
// child alive until the signal arrives, rather than letting it run off the end first.
TEST_F(ServiceControlDeathTest, OwnProcessOutsideSystemdStopsOnSigterm) {
  // In this style the child starts the test binary again and runs only this test, so the fixture
  // is built a second time there, with a kExe that carries the child's pid.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        TServiceControl control = Control();
        control.SetOwnState(TServiceState::Running);
        control.PararServicio();
        ::pause();
      },
      ::testing::KilledBySignal(SIGTERM), "");
}

TEST_F(ServiceControl, PublishedFilesTellOtherProcessesTheState) {
  // This process plays the service and, through a second object, the observer.
  TServiceControl service(Settings(""), runner, TProcessTable());
  // The state set on the first object is not visible to this one, so whatever it reports must have
  // come through the files.
  TServiceControl observer(Settings(""), runner, TProcessTable());
  EXPECT_EQ(observer.EstadoServicio(), TServiceState::Stopped);

  // Set before publishing, so the observer can see Paused below only if publishing writes the
  // state along with the pid.
  service.SetOwnState(TServiceState::Paused);
  service.PublishPidFile();
  std::ifstream pidFile(RunFolder() / "tavenor.pid");
  // Starts at 0 so that a missing or unreadable file cannot pass for this process's pid.
  pid_t written = 0;
  pidFile >> written;
  EXPECT_EQ(written, ::getpid());
  EXPECT_EQ(observer.EstadoServicio(), TServiceState::Paused);

  // From here on the pid file stays as it is, and a change of state alone must reach the observer.
  EXPECT_TRUE(service.SetOwnState(TServiceState::Running));
  EXPECT_EQ(observer.EstadoServicio(), TServiceState::Running);
  EXPECT_TRUE(service.SetOwnState(TServiceState::Paused));
  EXPECT_EQ(observer.EstadoServicio(), TServiceState::Paused);

  // Withdrawing removes both files but leaves the folder itself.
  service.WithdrawPidFile();
  EXPECT_EQ(observer.EstadoServicio(), TServiceState::Stopped);
  EXPECT_TRUE(std::filesystem::is_empty(RunFolder()));
}

TEST_F(ServiceControl, PublishingMakesTheRunFolderAndWithdrawingSparesOtherProcesses) {
  TServiceControlSettings settings = Settings("");
  // Neither "nested" nor "tavenor" exists yet, so publishing has to create more than one level.
  settings.runFolder = temp.Path("run/nested/tavenor");
  TServiceControl service(settings, runner, TProcessTable());
  service.PublishPidFile();
  EXPECT_TRUE(std::filesystem::exists(settings.runFolder / "tavenor.pid"));

  // A newer instance took the files over.
  std::ofstream(settings.runFolder / "tavenor.pid") << "99\n";
  // Both files now name pid 99. Withdrawing has to compare the pid in them with its own, or a slow
  // shutdown would delete the files of its successor.
  std::ofstream(settings.runFolder / "tavenor.state") << "running 99\n";
  service.WithdrawPidFile();
  EXPECT_TRUE(std::filesystem::exists(settings.runFolder / "tavenor.pid"));
  EXPECT_TRUE(std::filesystem::exists(settings.runFolder / "tavenor.state"));
}

TEST_F(ServiceControl, StateWriteFailureIsReportedAndTheStateKept) {
  TServiceControl service(Settings(""), runner, TProcessTable());
  service.PublishPidFile();
  // With the folder gone the state file can no longer be written. The result reports that, yet the
  // object goes on answering with the new state.
  std::filesystem::remove_all(RunFolder());
  EXPECT_FALSE(service.SetOwnState(TServiceState::Paused));
  EXPECT_EQ(service.EstadoServicio(), TServiceState::Paused);

  TServiceControlSettings unwritable = Settings("");
  // No folder can be created below /proc, not even by root, so this fails whatever rights the
  // tests run with.
  unwritable.runFolder = "/proc/self/tavenor";
  TServiceControl nowhere(unwritable, runner, TProcessTable());
  EXPECT_THROW(nowhere.PublishPidFile(), std::system_error);
}

TEST_F(ServiceControl, RefusalsOfRightsAreToldApart) {
  struct TCase {
    const char* name;
    TCommandResult answer;
    TServiceRequest request;
  };
  // Exit code 1 appears with both outcomes: there the error text decides between Denied and
  // Failed.
  const TCase cases[] = {
      {"polkit says no", {TEnd::Exited, 4, "", "Failed to start tavenor.service: Access denied\n"}, TServiceRequest::Denied},
      {"a password would be needed",
       {TEnd::Exited, 1, "", "Failed to start tavenor.service: Interactive authentication required.\n"},
       TServiceRequest::Denied},
      {"unit failed to load", {TEnd::Exited, 1, "", "Failed to start tavenor.service: Unit not found.\n"},
       TServiceRequest::Failed},
      {"systemctl hung", {TEnd::TimedOut, -1, "", ""}, TServiceRequest::Failed},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    runner.SystemdSays("inactive");
    // Stored directly because Answer() always leaves the error text empty.
    runner.answers[Verb("start")] = c.answer;
    EXPECT_EQ(Control().IniciarServicio(), c.request);
  }
}

// Without systemd a missing program gives Unreadable. Once systemd reports the unit as loaded, its
// "inactive" counts and the file is not needed.
TEST_F(ServiceControl, MissingProgramReadsNotInstalledUnlessSystemdKnowsTheUnit) {
  std::filesystem::remove(kExe);
  EXPECT_EQ(Control().EstadoServicio(), TServiceState::Unreadable);
  runner.SystemdSays("inactive");
  EXPECT_EQ(Control().EstadoServicio(), TServiceState::Stopped);
}

TEST_F(ServiceControl, ProgramOfTheServiceComesFromTheUnitsExecStart) {
  // Without systemd: the configured program.
  EXPECT_EQ(Control().ProgramaServicio(), kExe);

  // A second query, for the path of the unit file; the program is then read from that file's
  // ExecStart line.
  const TArgv fragment{"systemctl", "--no-ask-password", "show", "--property=FragmentPath", "--value", "tavenor"};
  // The first case holds two backslashes in the file and yields one, with the quotes removed and
  // the blank kept. A leading "-" is dropped and "%%" becomes "%". A unit without ExecStart gives
  // an empty name, not the configured program.
  const std::pair<const char*, const char*> cases[] = {
      {"ExecStart=\"/opt/my progs/Tavenor\\\\Svc\" --flag\n", "/opt/my progs/Tavenor\\Svc"},
      {"ExecStart=-/opt/tavenor/TavenorServerSvc --x\n", "/opt/tavenor/TavenorServerSvc"},
      {"ExecStart=/opt/100%%/Svc\n", "/opt/100%/Svc"},
      {"Description=no program here\n", ""},
  };
  for (const auto& [line, program] : cases) {
    SCOPED_TRACE(line);
    const std::string unitFile = temp.Path("tavenor.service");
    std::ofstream(unitFile) << "[Unit]\nDescription=x\n[Service]\nType=simple\n" << line;
    runner.SystemdSays("active", 777);
    runner.Answer(fragment, 0, unitFile + "\n");
    EXPECT_EQ(Control().ProgramaServicio(), program);
  }
}

TEST_F(ServiceControl, OneProcessHoldsTheInstancePerRunFolder) {
  TServiceControl first(Settings(""), runner, TProcessTable());
  TServiceControl second(Settings(""), runner, TProcessTable());
  EXPECT_TRUE(first.ClaimInstance());
  // Claiming again through the object that already holds the instance succeeds; a second object is
  // refused even within the same process.
  EXPECT_TRUE(first.ClaimInstance());
  EXPECT_FALSE(second.ClaimInstance());
  // The start that lost learns who holds the claim: as the holder answers, then,
  // past the holder's queue, from the pid file it published.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(second.InstanceHolder(), ::getpid()) << i;
  // The later rounds of the loop rely on this file; the first three had to learn the holder
  // without it.
  first.PublishPidFile();
  for (int i = 3; i < 10; ++i) EXPECT_EQ(second.InstanceHolder(), ::getpid()) << i;

  // Another run folder is another instance, so the claim held by the first object does not stand
  // in the way.
  TServiceControlSettings elsewhere = Settings("");
  elsewhere.runFolder = temp.Path("other-run");
  TServiceControl third(elsewhere, runner, TProcessTable());
  EXPECT_EQ(third.InstanceHolder(), std::nullopt) << "nobody holds it, and no pid file names anyone";
  EXPECT_TRUE(third.ClaimInstance());
}

}  // namespace
