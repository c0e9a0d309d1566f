// Running other programs without a shell: every command is an argument vector
// whose first element is the program, a path or a name looked up in PATH. Nothing
// is ever interpreted by a shell, so no argument needs quoting.
//
// TCommandRunner is the seam: the service control takes one, tests pass a fake.
#pragma once

#include <chrono>
#include <string>
#include <vector>

struct TCommandResult {
  enum class TEnd {
    NotStarted,  // the program could not be executed (missing, not executable)
    Exited,      // ended by itself; exitCode holds its status
    Signaled,    // ended by a signal it did not handle
    TimedOut,    // still running at the time-out; it was killed
  };
  TEnd end = TEnd::NotStarted;
  int exitCode = -1;   // the exit status when end is Exited, -1 otherwise
  std::string output;  // everything it wrote to its standard output
  std::string errors;  // everything it wrote to its standard error

  bool Succeeded() const { return end == TEnd::Exited && exitCode == 0; }
};

class TCommandRunner {
 public:
  virtual ~TCommandRunner() = default;

  // Runs `argv` and waits for it, at most `timeout`: then the command and anything
  // it started in its process group are killed. Standard input is /dev/null;
  // standard output and standard error are captured apart.
  virtual TCommandResult Run(const std::vector<std::string>& argv, std::chrono::milliseconds timeout) = 0;

  // Starts `argv` detached, in a session of its own with standard streams on
  // /dev/null, and does not wait for it; it is not this process's child, so it
  // outlives this process. True when the program was executed.
  virtual bool Launch(const std::vector<std::string>& argv) = 0;

  // Replaces this process's program with `argv` (argv[0] a path), keeping the pid;
  // descriptors other than the standard streams are closed. Returns false only
  // when the program could not be executed, and then this process goes on (its
  // descriptors stay open, marked close-on-exec).
  virtual bool ReplaceProcess(const std::vector<std::string>& argv) = 0;
};

// The real runner (posix_spawn, fork and exec). Stateless: one instance may be
// shared by any number of threads.
class TProcessRunner final : public TCommandRunner {
 public:
  TCommandResult Run(const std::vector<std::string>& argv, std::chrono::milliseconds timeout) override;
  bool Launch(const std::vector<std::string>& argv) override;
  bool ReplaceProcess(const std::vector<std::string>& argv) override;
};
