/*
 * Answers for and acts on one service through two sources: systemctl when it knows the unit, and
 * the pid and state files in the run folder. QueryUnit and ReadPidFile supply the facts, and the
 * state query and the start, stop and restart requests choose between them, treating the service's
 * own process apart once SetOwnState has stored a state. That process normally claims the
 * instance, publishes its files, reports its states and withdraws the files at the end. The mutex
 * publishing_ orders the file writes, the published_ flag and the claim, while ownState_ is atomic
 * so that it can be read without the lock.
 */
#include "platform/os/service_control.h"

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <system_error>
#include <vector>

#include "platform/os/small_file.h"

struct TServiceControl::TUnitStatus {
  std::string activeState;
  pid_t mainPid = 0;  // 0 when no process runs
};

namespace {

constexpr std::string_view kPausedWord = "paused";
constexpr std::string_view kRunningWord = "running";

std::string_view TrimEnd(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
    text.remove_suffix(1);
  return text;
}

TServiceState FromActiveState(std::string_view active) {
  if (active == "active" || active == "reloading" || active == "refreshing") return TServiceState::Running;
  if (active == "activating") return TServiceState::StartPending;
  if (active == "deactivating") return TServiceState::StopPending;
  if (active == "inactive" || active == "failed") return TServiceState::Stopped;
  return TServiceState::Unreadable;
}

// Started by systemd and not yet over: systemd is the one to act on it.
bool UnderSystemd(TServiceState state) {
  return state != TServiceState::Stopped && state != TServiceState::Unreadable;
}

bool Contains(std::string_view text, std::string_view word) {
  return std::search(text.begin(), text.end(), word.begin(), word.end(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
         }) != text.end();
}

// systemctl's answers when polkit refuses: exit status 4 for "Access denied", and
// "Interactive authentication required." when only a password prompt would do.
TServiceRequest FromSystemctl(const TCommandResult& result) {
  // Success is tested first, so warnings in the error text of a command that succeeded do not
  // count. The text is searched without regard to case, and a command that did not exit by itself
  // is Failed whatever it printed.
  if (result.Succeeded()) return TServiceRequest::Done;
  if (result.end == TCommandResult::TEnd::Exited &&
      (result.exitCode == 4 || Contains(result.errors, "access denied") ||
       Contains(result.errors, "authentication required")))
    return TServiceRequest::Denied;
  return TServiceRequest::Failed;
}

TServiceRequest FromSignal(pid_t pid) {
  if (::kill(pid, SIGTERM) == 0) return TServiceRequest::Done;
  return errno == EPERM ? TServiceRequest::Denied : TServiceRequest::Failed;
}

// The program of an ExecStart= value: its first word (prefixes such as "-" or
// "@" dropped, a quoted word read up to its closing quote, "\" escapes undone,
// "%%" made "%"), then every double quote removed.
std::string ProgramOfExecStart(std::string_view value) {
  while (!value.empty() && std::string_view("-@:+! \t").find(value.front()) != std::string_view::npos)
    value.remove_prefix(1);
  std::string word;
  const bool quoted = !value.empty() && value.front() == '"';
  if (quoted) value.remove_prefix(1);
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    if (quoted ? c == '"' : (c == ' ' || c == '\t')) break;
    if (c == '\\' && i + 1 < value.size()) {
      word += value[++i];
    } else if (c == '%' && i + 1 < value.size() && value[i + 1] == '%') {
      word += '%';
      ++i;
    } else {
      word += c;
    }
  }
  // Quotes can still be here from the middle of an unquoted word or from an escape.
  std::erase(word, '"');
  return word;
}

std::string Canonical(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path canonical = std::filesystem::weakly_canonical(path, ec);
  // weakly_canonical accepts a path whose last parts do not exist, so a program not yet installed
  // still gets a comparable name; on an error the text is used as given.
  return ec ? path : canonical.string();
}

}  // namespace

TServiceControl::TServiceControl(TServiceControlSettings settings, TCommandRunner& runner,
                                 TProcessTable processes)
    : settings_(std::move(settings)), runner_(runner), processes_(std::move(processes)) {
  executable_ = settings_.executable.empty() ? processes_.OwnExecutable().path
                                             : Canonical(settings_.executable);
}

std::filesystem::path TServiceControl::PidFile() const {
  return settings_.runFolder / (settings_.unit + ".pid");
}

std::filesystem::path TServiceControl::StateFile() const {
  return settings_.runFolder / (settings_.unit + ".state");
}

std::optional<TServiceControl::TUnitStatus> TServiceControl::QueryUnit() const {
  const TCommandResult result = runner_.Run(
      {settings_.systemctl, "--no-ask-password", "show", "--property=LoadState,ActiveState,MainPID", settings_.unit},
      settings_.timeout);
  if (!result.Succeeded()) return std::nullopt;
  TUnitStatus status;
  bool loaded = false;
  std::string_view rest = result.output;
  while (!rest.empty()) {
    std::size_t end = rest.find('\n');
    if (end == std::string_view::npos) end = rest.size();
    const std::string_view line = TrimEnd(rest.substr(0, end));
    // Drops the line together with its newline; a last line without one has end == rest.size(),
    // and skipping one more character would run past the end.
    rest.remove_prefix(end == rest.size() ? end : end + 1);
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string_view key = line.substr(0, equals);
    const std::string_view value = line.substr(equals + 1);
    // The properties are recognised by key, so the order in which systemctl prints them does not
    // matter.
    if (key == "LoadState")
      loaded = value == "loaded";
    else if (key == "ActiveState")
      status.activeState = value;
    else if (key == "MainPID")
      status.mainPid = ParsePid(value).value_or(0);
  }
  // systemctl show also succeeds for a unit it does not know, so the exit status is not enough:
  // LoadState must be "loaded" for the unit to count.
  if (!loaded || status.activeState.empty()) return std::nullopt;
  return status;
}

TServiceRequest TServiceControl::Systemctl(std::string_view verb) {
  return FromSystemctl(runner_.Run(
      {settings_.systemctl, "--no-ask-password", "--no-block", std::string(verb), settings_.unit}, settings_.timeout));
}

bool TServiceControl::ProgramExists() const {
  std::error_code ec;
  return !executable_.empty() && std::filesystem::is_regular_file(executable_, ec);
}

std::string TServiceControl::ProgramaServicio() const {
  // With a known unit the answer comes from its unit file alone: when that file cannot be read or
  // has no ExecStart line the result is empty, not the configured executable.
  if (QueryUnit()) {
    const TCommandResult result = runner_.Run(
        {settings_.systemctl, "--no-ask-password", "show", "--property=FragmentPath", "--value", settings_.unit},
        settings_.timeout);
    if (!result.Succeeded()) return {};
    const auto text = ReadSmallFile(std::string(TrimEnd(result.output)));
    if (!text) return {};
    std::string_view rest = *text;
    while (!rest.empty()) {
      std::size_t end = rest.find('\n');
      if (end == std::string_view::npos) end = rest.size();
      std::string_view line = TrimEnd(rest.substr(0, end));
      rest.remove_prefix(end == rest.size() ? end : end + 1);
      // The first ExecStart line decides; 10 is the length of "ExecStart=".
      if (line.starts_with("ExecStart=")) return ProgramOfExecStart(line.substr(10));
    }
    return {};
  }
  return executable_;
}

bool TServiceControl::IsOurProgram(const std::string& exe) const {
  // An empty executable_ matches nothing; otherwise a failed lookup of our own path could equal
  // another empty path.
  return !executable_.empty() && exe == executable_;
}

// pid may be filled in even when the result is not Ours, so callers must use it only for Ours.
// Comparing the executable guards against a reused pid: when the number now belongs to another
// program the file counts as Absent, and PararServicio does not signal that program.
TServiceControl::TPidFileState TServiceControl::ReadPidFile(pid_t& pid) const {
  int error = 0;
  const auto text = ReadSmallFile(PidFile(), &error);
  if (!text) return error == ENOENT || error == ENOTDIR ? TPidFileState::Absent : TPidFileState::Unreadable;
  const auto parsed = ParsePid(TrimEnd(*text));
  if (!parsed) return TPidFileState::Unreadable;
  pid = *parsed;
  const TProcessTable::TExecutable exe = processes_.Executable(pid);
  if (exe.error == ENOENT) return TPidFileState::Absent;  // gone, or a zombie
  if (exe.error != 0) return TPidFileState::Unreadable;
  return IsOurProgram(exe.path) ? TPidFileState::Ours : TPidFileState::Absent;
}

std::optional<TServiceControl::TStateLine> TServiceControl::ReadStateFile() const {
  const auto text = ReadSmallFile(StateFile());
  if (!text) return std::nullopt;
  const std::string_view line = TrimEnd(*text);
  const std::size_t blank = line.find(' ');
  if (blank == std::string_view::npos) return std::nullopt;
  const auto pid = ParsePid(line.substr(blank + 1));
  if (!pid) return std::nullopt;
  // Any first word other than "paused" reads as not paused.
  return TStateLine{line.substr(0, blank) == kPausedWord, *pid};
}

bool TServiceControl::PausedFlag(pid_t pid) const {
  const auto line = ReadStateFile();
  // The pid must match as well, so a "paused" line left behind by a process that died does not
  // make its successor look paused.
  return line && line->paused && line->pid == pid;
}

TServiceState TServiceControl::EstadoServicio() const {
  const std::int32_t own = ownState_.load();
  if (own >= 0) return static_cast<TServiceState>(own);

  const auto unit = QueryUnit();
  if (unit) {
    const TServiceState state = FromActiveState(unit->activeState);
    if (state == TServiceState::Running)
      return PausedFlag(unit->mainPid) ? TServiceState::Paused : TServiceState::Running;
    // Stopped does not end the search, because the service may be running outside systemd; a
    // pending or unknown state is answered at once.
    if (state != TServiceState::Stopped) return state;
  }
  pid_t pid = 0;
  switch (ReadPidFile(pid)) {
    case TPidFileState::Absent:
      // Without a unit, Stopped requires that the program exists on disk; otherwise the service
      // counts as not installed.
      return unit || ProgramExists() ? TServiceState::Stopped : TServiceState::Unreadable;
    case TPidFileState::Unreadable:
      return TServiceState::Unreadable;
    case TPidFileState::Ours:
      break;
  }
  return PausedFlag(pid) ? TServiceState::Paused : TServiceState::Running;
}

TServiceRequest TServiceControl::IniciarServicio() {
  if (QueryUnit()) return Systemctl("start");
  pid_t pid = 0;
  // Ours means a live service already runs, so launching would add a second one. An Unreadable pid
  // file does not prevent the launch.
  if (ReadPidFile(pid) == TPidFileState::Ours) return TServiceRequest::Failed;
  return runner_.Launch({executable_}) ? TServiceRequest::Done : TServiceRequest::Failed;
}

TServiceRequest TServiceControl::PararServicio() {
  const auto unit = QueryUnit();
  if (IsOwnProcess()) {
    // The unit's main pid must be this process. A copy started by hand while the unit is also
    // loaded would otherwise stop systemd's instance instead of itself.
    if (unit && unit->mainPid == ::getpid()) return Systemctl("stop");
    return FromSignal(::getpid());
  }
  // An inactive or failed unit falls through to the pid file, since systemctl stop would not reach
  // a service started outside systemd.
  if (unit && UnderSystemd(FromActiveState(unit->activeState))) return Systemctl("stop");
  pid_t pid = 0;
  if (ReadPidFile(pid) == TPidFileState::Ours) return FromSignal(pid);
  return TServiceRequest::Failed;
}

TServiceRequest TServiceControl::ReiniciarServicio() {
  const auto unit = QueryUnit();
  if (IsOwnProcess()) {
    if (unit && unit->mainPid == ::getpid()) return Systemctl("restart");
    const TProcessTable::TExecutable exe = processes_.OwnExecutable();
    if (exe.error != 0) return TServiceRequest::Failed;
    std::vector<std::string> argv{exe.path};
    const std::vector<std::string> args = processes_.OwnArguments();
    // The first argument is replaced by the resolved program path and the rest are kept: {"./svc",
    // "-x"} becomes {"/opt/svc", "-x"}. The size test keeps begin() + 1 valid when the argument
    // list is empty.
    if (args.size() > 1) argv.insert(argv.end(), args.begin() + 1, args.end());
    return runner_.ReplaceProcess(argv) ? TServiceRequest::Done : TServiceRequest::Failed;
  }
  if (!unit) return TServiceRequest::Failed;
  pid_t pid = 0;
  // Here systemd sees the unit as stopped while the service runs outside it; a restart through
  // systemctl would start a second copy beside the first.
  if (!UnderSystemd(FromActiveState(unit->activeState)) && ReadPidFile(pid) == TPidFileState::Ours)
    return TServiceRequest::Failed;
  return Systemctl("restart");
}

void TServiceControl::WriteStateFile(TServiceState state, pid_t pid) {
  const std::string_view word = state == TServiceState::Paused ? kPausedWord : kRunningWord;
  // The form "paused 812" plus a newline is what ReadStateFile splits at the blank, so both must
  // change together.
  ReplaceSmallFile(StateFile(), std::string(word) + ' ' + std::to_string(pid) + '\n');
}

bool TServiceControl::SetOwnState(TServiceState state) {
  // Stored before the lock is taken, so EstadoServicio sees the state even while a file write is
  // in progress or fails. A PublishPidFile running meanwhile either reads this value itself or has
  // set published_ by the time the lock is free, so the state is not missed.
  ownState_.store(static_cast<std::int32_t>(state));
  const std::lock_guard lock(publishing_);
  // Pending states are not written; the file keeps its last word, and that still counts as
  // success.
  if (!published_ || (state != TServiceState::Running && state != TServiceState::Paused)) return true;
  try {
    WriteStateFile(state, ::getpid());
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

TServiceControl::~TServiceControl() {
  // Closing the socket frees the abstract name for the next start.
  if (instanceClaim_ >= 0) ::close(instanceClaim_);
}

// The instance's claim: an abstract name, which lives in the network namespace
// and not on disk (a leading zero byte, then a name unique to the run folder
// and unit).
struct TServiceControl::TInstanceAddress {
  sockaddr_un address{};
  socklen_t length = 0;
};

TServiceControl::TInstanceAddress TServiceControl::InstanceAddress() const {
  // The folder is made canonical so that two spellings of the same folder give the same claim.
  const std::string name = "tavenor-instance-" +
                           std::to_string(std::hash<std::string>{}(Canonical(settings_.runFolder.string()))) + "-" +
                           settings_.unit;
  TInstanceAddress a;
  a.address.sun_family = AF_UNIX;
  // One byte of sun_path is reserved for the leading zero that marks an abstract name; a longer
  // name is cut to fit.
  const std::size_t length = std::min(name.size(), sizeof a.address.sun_path - 1);
  std::memcpy(a.address.sun_path + 1, name.data(), length);
  // In an abstract address every byte within the length is part of the name, so the length must
  // stop at the last character. ClaimInstance and InstanceHolder both take the address from here
  // and therefore agree.
  a.length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + length);
  return a;
}

bool TServiceControl::ClaimInstance() {
  const std::lock_guard lock(publishing_);
  // A second call in the process that holds the claim succeeds without binding again, which would
  // fail on its own name.
  if (instanceClaim_ >= 0) return true;
  const TInstanceAddress a = InstanceAddress();
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return true;
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&a.address), a.length) != 0) {
    // errno is saved first because close may overwrite it.
    const int error = errno;
    ::close(fd);
    // Only a name already in use means that another instance holds the claim.
    return error != EADDRINUSE;
  }
  // Listening lets a later start learn who holds the claim (InstanceHolder);
  // nothing accepts, and the short queue bounds what such starts leave in it.
  ::listen(fd, kInstanceQueue);
  // The open descriptor is the claim itself. It is close-on-exec, so a program executed in this
  // process starts without it and has to claim again.
  instanceClaim_ = fd;
  return true;
}

std::optional<pid_t> TServiceControl::InstanceHolder() const {
  const TInstanceAddress a = InstanceAddress();
  // Non-blocking, so that connecting to a holder whose queue is full fails at once instead of
  // waiting for an accept that does not come.
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::nullopt;
  std::optional<pid_t> holder;
  ucred credentials{};
  socklen_t size = sizeof credentials;
  // The credentials of a listening peer are those it had when it began to listen.
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&a.address), a.length) == 0 &&
      ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 && credentials.pid > 0)
    holder = credentials.pid;
  ::close(fd);
  if (holder) return holder;
  // Its queue full: the process its pid file names.
  pid_t pid = 0;
  if (ReadPidFile(pid) == TPidFileState::Ours) return pid;
  return std::nullopt;
}

void TServiceControl::PublishPidFile() {
  const std::lock_guard lock(publishing_);
  std::filesystem::create_directories(settings_.runFolder);
  const pid_t pid = ::getpid();
  ReplaceSmallFile(PidFile(), std::to_string(pid) + '\n');
  // A state never set (-1) or a pending one is published as running, because the file knows two
  // words.
  WriteStateFile(ownState_.load() == static_cast<std::int32_t>(TServiceState::Paused) ? TServiceState::Paused
                                                                                      : TServiceState::Running,
                 pid);
  // Set last: if a write above throws, SetOwnState goes on without touching the state file.
  published_ = true;
}

bool TServiceControl::StartedBySystemd() {
  const char* invocation = std::getenv("INVOCATION_ID");
  return invocation != nullptr && *invocation != '\0';
}

void TServiceControl::WithdrawPidFile() {
  const std::lock_guard lock(publishing_);
  // Cleared under the lock before the files go, so a later SetOwnState does not create the state
  // file again.
  published_ = false;
  const pid_t pid = ::getpid();
  // Each file is checked on its own, so one already rewritten by another instance stays in place.
  if (const auto text = ReadSmallFile(PidFile()); text && ParsePid(TrimEnd(*text)) == pid)
    ::unlink(PidFile().c_str());
  if (const auto line = ReadStateFile(); line && line->pid == pid) ::unlink(StateFile().c_str());
}
