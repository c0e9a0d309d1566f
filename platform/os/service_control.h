// TServiceControl: the state of the service and starting, stopping and restarting
// it, in place of the Windows service manager.
//
// Where the service runs under systemd, systemctl answers and acts; otherwise the
// service's pid file does. The running service publishes that file itself
// (PublishPidFile) in the run folder: "<unit>.pid" holds its pid, "<unit>.state"
// holds "running <pid>" or "paused <pid>" (a pause has no systemd equivalent, so
// this file says it in both cases; a line naming another pid is stale).
//
// EstadoServicio, in this order:
//   1. In the service's own process (SetOwnState was called): that state. A service
//      in the foreground thus sees itself running and never restarts itself.
//   2. systemctl knows the unit (LoadState=loaded) and its ActiveState is
//        active, reloading, refreshing  -> Running (4), or Paused (7) when the
//                                          state file says paused for MainPID
//        activating                     -> StartPending (2)
//        deactivating                   -> StopPending (3)
//        inactive, failed               -> go on with 3 (it may run outside systemd)
//        anything else                  -> Unreadable (0)
//      SubState does not change the code (activating/auto-restart is still 2).
//   3. The pid file: not a pid, or unreadable -> 0; our program (/proc/<pid>/exe,
//      " (deleted)" accepted) -> Running (4), or Paused (7) per the state file;
//      its executable not readable -> 0. Missing, no process with that pid, or one
//      running another program -> Stopped (1), but 0 (not installed) when neither
//      systemd knows the unit nor the service's program exists.
// systemctl is not there, fails, times out or does not know the unit: step 3.
// Every systemctl call carries --no-ask-password: a request that polkit would
// only grant after a password prompt is refused instead of hanging.
//
// The operations report whether the request was handed over; like the service
// manager's, they do not wait for the new state.
//
// Thread safety: EstadoServicio and SetOwnState may run on different threads.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/os/command_runner.h"
#include "platform/os/process_table.h"

enum class TServiceState : std::int32_t {
  Unreadable = 0,
  Stopped = 1,
  StartPending = 2,
  StopPending = 3,
  Running = 4,
  ContinuePending = 5,
  PausePending = 6,
  Paused = 7,
};

// What became of a start, stop or restart request.
enum class TServiceRequest {
  Done,    // handed over
  Denied,  // refused for lack of rights: polkit refused systemctl, or a signal gave EPERM
  Failed,  // anything else: nothing to act on, systemctl failed, the program did not run
};

inline constexpr const char* kServiceRunFolder = "/run/tavenor";

struct TServiceControlSettings {
  std::string unit = "tavenor";
  // The service's program, compared with /proc/<pid>/exe. Empty: this process's.
  std::string executable;
  std::filesystem::path runFolder = kServiceRunFolder;
  std::string systemctl = "systemctl";
  std::chrono::milliseconds timeout{10000};  // for each systemctl call
};

class TServiceControl {
 public:
  // `runner` must outlive this object. `processes` is where /proc is read.
  TServiceControl(TServiceControlSettings settings, TCommandRunner& runner,
                  TProcessTable processes = TProcessTable());
  ~TServiceControl();
  TServiceControl(const TServiceControl&) = delete;
  TServiceControl& operator=(const TServiceControl&) = delete;

  // The state as described above.
  TServiceState EstadoServicio() const;

  // The service's program: under systemd the program of the unit's ExecStart (its
  // first word, every double quote removed), otherwise the configured executable.
  std::string ProgramaServicio() const;

  // Under systemd: "systemctl --no-block start <unit>". Otherwise the program is
  // launched detached, without arguments, unless the pid file names a live
  // service (Failed then: two starts that meet leave one service).
  TServiceRequest IniciarServicio();

  // From the service's own process: systemctl stop when systemd runs this process
  // as the unit's main process, otherwise SIGTERM to itself (which stops the
  // service as a stop from outside does). From another process: systemctl stop
  // when systemd runs the service, otherwise SIGTERM to the pid of the pid file
  // when that is our program; Failed when nothing runs.
  TServiceRequest PararServicio();

  // From the service's own process: systemctl restart when systemd runs this
  // process, otherwise the program is executed again in this process with the
  // same arguments (returns only on failure). From another process: systemctl
  // restart when systemd knows the unit and the service does not run outside it;
  // Failed otherwise (only the service itself can restart outside systemd).
  TServiceRequest ReiniciarServicio();

  // --- For the service's own process ---

  // This process is the service, now in `state`: EstadoServicio answers it from
  // now on. Once the pid file is published, Running and Paused are written to the
  // state file; false when that write failed (the state is kept all the same).
  bool SetOwnState(TServiceState state);

  // Claims the service's single instance for this process until it ends or
  // executes another program: false when another live process holds it (that
  // instance's pid file is then left alone). The claim is an abstract socket
  // named after the run folder and the unit, so it vanishes with its holder and
  // needs no file. A claim that cannot be made for another reason counts as won.
  bool ClaimInstance();

  // The process that holds the claim (another start of the service on the same
  // run folder and unit), as it answers for itself; failing that, the live
  // service its pid file names; nullopt when neither tells.
  std::optional<pid_t> InstanceHolder() const;

  // Writes this process's pid file and state file, making the run folder when
  // missing. Raises std::system_error when they cannot be written.
  void PublishPidFile();

  // Removes the two files when they still name this process.
  void WithdrawPidFile();

  // Whether systemd started this process as a service's main process (it sets
  // INVOCATION_ID for every unit it runs).
  static bool StartedBySystemd();

 private:
  struct TUnitStatus;
  struct TInstanceAddress;
  static constexpr int kInstanceQueue = 4;
  TInstanceAddress InstanceAddress() const;
  struct TStateLine {
    bool paused = false;
    pid_t pid = 0;
  };
  enum class TPidFileState { Absent, Ours, Unreadable };

  std::optional<TUnitStatus> QueryUnit() const;
  TServiceRequest Systemctl(std::string_view verb);
  bool ProgramExists() const;
  TPidFileState ReadPidFile(pid_t& pid) const;
  std::optional<TStateLine> ReadStateFile() const;
  bool PausedFlag(pid_t pid) const;
  bool IsOurProgram(const std::string& exe) const;
  void WriteStateFile(TServiceState state, pid_t pid);
  bool IsOwnProcess() const { return ownState_.load() >= 0; }

  std::filesystem::path PidFile() const;
  std::filesystem::path StateFile() const;

  TServiceControlSettings settings_;
  std::string executable_;  // settings_.executable made canonical, or this process's
  TCommandRunner& runner_;
  TProcessTable processes_;
  std::atomic<std::int32_t> ownState_{-1};  // -1: not the service's process
  std::mutex publishing_;
  bool published_ = false;
  int instanceClaim_ = -1;  // the socket of ClaimInstance, kept open
};
