#include "platform/os/command_runner.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <system_error>

#include "platform/os/unique_fd.h"

#ifndef CLOSE_RANGE_CLOEXEC
#define CLOSE_RANGE_CLOEXEC (1U << 2)
#endif

extern char** environ;

namespace {

using TClock = std::chrono::steady_clock;

// argv as the exec calls want it; the strings stay owned by `args`.
std::vector<char*> Argv(const std::vector<std::string>& args) {
  if (args.empty() || args.front().empty()) throw std::invalid_argument("empty command");
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  return argv;
}

class TPipe {
 public:
  TUniqueFd read, write;

  TPipe() : TPipe(Make()) {}

 private:
  struct TEnds {
    int read, write;
  };
  explicit TPipe(TEnds ends) : read(ends.read), write(ends.write) {}
  static TEnds Make() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "pipe2");
    return {fds[0], fds[1]};
  }
};

class TSpawnSetup {
 public:
  TSpawnSetup(int stdoutFd, int stderrFd) {
    ::posix_spawn_file_actions_init(&actions_);
    ::posix_spawnattr_init(&attr_);
    ::posix_spawn_file_actions_addopen(&actions_, 0, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_adddup2(&actions_, stdoutFd, 1);
    ::posix_spawn_file_actions_adddup2(&actions_, stderrFd, 2);
    // A group of its own, so that a time-out kills whatever the command started;
    // signals as a fresh program expects them, whatever this process blocks or ignores.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    ::posix_spawnattr_setpgroup(&attr_, 0);
    ::posix_spawnattr_setsigmask(&attr_, &none);
    ::posix_spawnattr_setsigdefault(&attr_, &all);
    ::posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  }
  ~TSpawnSetup() {
    ::posix_spawnattr_destroy(&attr_);
    ::posix_spawn_file_actions_destroy(&actions_);
  }
  TSpawnSetup(const TSpawnSetup&) = delete;
  TSpawnSetup& operator=(const TSpawnSetup&) = delete;

  const posix_spawn_file_actions_t* actions() const { return &actions_; }
  const posix_spawnattr_t* attr() const { return &attr_; }

 private:
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attr_;
};

void Record(int status, TCommandResult& result) {
  if (WIFEXITED(status)) {
    result.end = TCommandResult::TEnd::Exited;
    result.exitCode = WEXITSTATUS(status);
  } else {
    result.end = TCommandResult::TEnd::Signaled;
  }
}

// Reaps `pid` if it has ended; true then.
bool Reaped(pid_t pid, TCommandResult& result) {
  int status = 0;
  pid_t done;
  do done = ::waitpid(pid, &status, WNOHANG);
  while (done < 0 && errno == EINTR);
  if (done != pid) return false;
  Record(status, result);
  return true;
}

void ReapBlocking(pid_t pid, TCommandResult* result) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (result != nullptr) Record(status, *result);
}

// Every descriptor above the standard streams is closed by the next exec.
void MarkDescriptorsCloseOnExec() {
  if (::syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC) == 0) return;
  DIR* dir = ::opendir("/proc/self/fd");
  if (dir == nullptr) return;
  const int own = ::dirfd(dir);
  while (const dirent* entry = ::readdir(dir)) {
    const int fd = std::atoi(entry->d_name);
    if (fd > 2 && fd != own) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  ::closedir(dir);
}

}  // namespace

TCommandResult TProcessRunner::Run(const std::vector<std::string>& args, std::chrono::milliseconds timeout) {
  const std::vector<char*> argv = Argv(args);
  TCommandResult result;
  TPipe out, err;
  pid_t pid = 0;
  {
    const TSpawnSetup setup(out.write.get(), err.write.get());
    if (::posix_spawnp(&pid, argv[0], setup.actions(), setup.attr(), argv.data(), environ) != 0)
      return result;
  }
  out.write.Close();
  err.write.Close();

  // Wait for the end of both outputs and of the process together; a pidfd tells
  // the latter, and without one (old kernels) the process is polled every 10 ms.
  const TUniqueFd exitFd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
  const TClock::time_point deadline = TClock::now() + timeout;
  bool reaped = false;
  struct TReader {
    TUniqueFd& fd;
    std::string& text;
  };
  TReader readers[] = {{out.read, result.output}, {err.read, result.errors}};
  for (;;) {
    if (!reaped) reaped = Reaped(pid, result);
    if (reaped && out.read.get() < 0 && err.read.get() < 0) return result;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - TClock::now());
    if (left.count() <= 0) break;
    pollfd fds[3];
    TReader* polled[3] = {};
    nfds_t count = 0;
    for (TReader& reader : readers) {
      if (reader.fd.get() < 0) continue;
      polled[count] = &reader;
      fds[count++] = {reader.fd.get(), POLLIN, 0};
    }
    const bool watchExit = !reaped && exitFd.get() >= 0;
    if (watchExit) fds[count++] = {exitFd.get(), POLLIN, 0};
    int wait = static_cast<int>(std::min<long long>(left.count(), 1 << 30));
    if (!reaped && !watchExit) wait = std::min(wait, 10);
    if (::poll(fds, count, wait) < 0 && errno != EINTR) break;
    for (nfds_t i = 0; i < count; ++i) {
      if (polled[i] == nullptr || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = ::read(polled[i]->fd.get(), buffer, sizeof buffer);
      if (n > 0)
        polled[i]->text.append(buffer, static_cast<std::size_t>(n));
      else if (n == 0 || errno != EINTR)
        polled[i]->fd.Close();
    }
  }

  // Time-out: the command, or what it left holding its output, is killed.
  ::kill(-pid, SIGKILL);
  if (!reaped) {
    ReapBlocking(pid, nullptr);
    result.end = TCommandResult::TEnd::TimedOut;
    result.exitCode = -1;
  }
  return result;
}

bool TProcessRunner::Launch(const std::vector<std::string>& args) {
  const std::vector<char*> argv = Argv(args);
  const bool search = args.front().find('/') == std::string::npos;
  TPipe failure;  // carries the errno of a failed exec; end of file means it worked

  const pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    // Only async-signal-safe calls from here on. The intermediate child ends at
    // once, so the program is adopted by init and never becomes our zombie.
    ::setsid();
    const pid_t grandchild = ::fork();
    if (grandchild != 0) ::_exit(grandchild < 0 ? 1 : 0);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction deflt = {};
    deflt.sa_handler = SIG_DFL;
    for (int sig = 1; sig < NSIG; ++sig) ::sigaction(sig, &deflt, nullptr);
    const int null = ::open("/dev/null", O_RDWR);
    if (null >= 0) {
      ::dup2(null, 0);
      ::dup2(null, 1);
      ::dup2(null, 2);
      if (null > 2) ::close(null);
    }
    if (search)
      ::execvp(argv[0], argv.data());
    else
      ::execv(argv[0], argv.data());
    const int error = errno;
    [[maybe_unused]] const ssize_t ignored = ::write(failure.write.get(), &error, sizeof error);
    ::_exit(127);
  }

  failure.write.Close();
  TCommandResult intermediate;
  ReapBlocking(child, &intermediate);
  if (!intermediate.Succeeded()) return false;
  int error = 0;
  ssize_t n;
  do n = ::read(failure.read.get(), &error, sizeof error);
  while (n < 0 && errno == EINTR);
  return n == 0;
}

bool TProcessRunner::ReplaceProcess(const std::vector<std::string>& args) {
  const std::vector<char*> argv = Argv(args);
  MarkDescriptorsCloseOnExec();
  // The new program starts with no signal blocked, whatever this thread blocks.
  sigset_t none, previous;
  sigemptyset(&none);
  ::pthread_sigmask(SIG_SETMASK, &none, &previous);
  ::execv(argv[0], argv.data());
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return false;
}
