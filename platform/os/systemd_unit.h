// The systemd unit that installs the service: its text, and writing it.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

inline constexpr const char* kSystemdUnitFolder = "/etc/systemd/system";

struct TSystemdUnit {
  std::string name = "tavenor";  // the unit is <name>.service
  std::string displayName;       // shown first in Description=
  std::string description;       // follows the display name in Description=
  std::string executable;        // absolute path of the program, for ExecStart=
  std::vector<std::string> after;  // further units to start after (e.g. the database's)

  // Least privilege, when `user` is set: the service runs as that user and group,
  // cannot gain privileges, sees the file system read-only except
  // `writablePaths`, no home folders, a /tmp of its own, a run folder
  // /run/<name> and a state folder /var/lib/<name> of its own.
  std::string user;
  std::string group;
  std::vector<std::string> writablePaths;  // absolute
  std::vector<std::pair<std::string, std::string>> environment;
  // LimitNOFILE=: the open files the service may hold (0: the system's default).
  unsigned openFiles = 0;
};

// The unit file's text: a Type=simple service restarted on failure (10 s later),
// started in the multi-user target after the network is up. Description= is
// "<displayName> - <description>", or whichever of the two is not empty. Texts
// are UTF-8; "%" and, in paths and values, "\" and '"' are escaped as systemd
// reads them.
// Raises std::invalid_argument for a program or writable path that is not
// absolute, a unit, user or group name with characters systemd does not allow,
// or any text with a control character (a line break would add directives).
std::string RenderSystemdUnit(const TSystemdUnit& unit);

// Writes RenderSystemdUnit(unit) to <folder>/<name>.service (mode 0644), replacing
// an existing one, and returns that path. Does not reload or enable anything.
// Raises std::invalid_argument as RenderSystemdUnit, std::system_error when the
// file cannot be written.
std::filesystem::path WriteSystemdUnit(const TSystemdUnit& unit,
                                       const std::filesystem::path& folder = kSystemdUnitFolder);
