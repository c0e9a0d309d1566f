// The rights that let an ordinary desktop user run the control panel beside the
// service: membership of one system group gives read and write access to the
// shared data folder (settings, logs, notice mail) and the right to start, stop
// and restart the service's systemd unit through polkit, and nothing else.
// `TavenorServerSvc --install` sets them up; it runs as root.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

class TCommandRunner;

inline constexpr const char* kPolkitRulesFolder = "/etc/polkit-1/rules.d";

struct TServiceRights {
  std::string group = "tavenor";
  std::string unit = "tavenor";  // the unit is <unit>.service
  // Made group `group`, setgid, mode 2770 (created when missing): the data
  // folder and its Log and Temp folders.
  std::vector<std::filesystem::path> folders;
  // Made group `group`, mode 0660 (created empty when missing): the files both
  // programs write (the two logs, Quenvar.ini). They keep that mode afterwards:
  // the service rotates its logs in place and the settings file is rewritten with
  // the mode it had.
  std::vector<std::filesystem::path> files;
  std::filesystem::path polkitFolder = kPolkitRulesFolder;
};

// The polkit rule (JavaScript): the subject in `group` may start, stop and
// restart <unit>.service; every other request falls through to polkit's defaults.
std::string RenderPolkitRule(const std::string& unit, const std::string& group);

// Creates the system group when missing (groupadd --system through `runner`),
// then the folders, the files and <polkitFolder>/50-<unit>.rules (mode 0644).
// Raises std::runtime_error or std::system_error naming what failed.
void InstallServiceRights(const TServiceRights& rights, TCommandRunner& runner);
