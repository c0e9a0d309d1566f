/*
 * Turns a TSystemdUnit into the text of a unit file and writes that text to a folder. Rendering
 * first checks the fields, throwing on the first bad one, and then appends the sections in order.
 * Names are limited to a fixed character set and go in as they are, while paths, values and the
 * description are escaped. Writing renders first and then hands the text to ReplaceSmallFile.
 */
#include "platform/os/systemd_unit.h"

#include <stdexcept>
#include <string_view>

#include "platform/os/small_file.h"

namespace {

// The characters systemd allows in a unit name.
bool ValidUnitName(std::string_view name) {
  if (name.empty() || name.front() == '-' || name.front() == '.') return false;
  for (const char c : name) {
    const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    // Neither a space nor "/" passes, so a name stays one word in After= and one file name below
    // the unit folder.
    if (!alnum && std::string_view(":-_.\\@").find(c) == std::string_view::npos) return false;
  }
  return true;
}

void RequirePlain(std::string_view text, const char* what) {
  for (const char c : text) {
    // Without the cast, UTF-8 bytes from 0x80 up would be negative where char is signed and would
    // count as control characters.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
      throw std::invalid_argument(std::string(what) + " holds a control character");
  }
}

// systemd expands "%" specifiers everywhere in a unit file.
std::string EscapeSpecifiers(std::string_view text) {
  std::string out;
  for (const char c : text) {
    // A doubled "%" stands for a literal one: "50%" becomes "50%%".
    if (c == '%') out += '%';
    out += c;
  }
  return out;
}

// A path or value as one quoted word, as systemd reads it.
std::string QuotedPath(std::string_view path) {
  std::string out = "\"";
  // Specifiers are doubled first, then backslashes and quotes get their backslash; the two steps
  // touch different characters. The path /opt/a"b%c comes out as "/opt/a\"b%%c", with the outer
  // quotes included.
  for (const char c : EscapeSpecifiers(path)) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out + '"';
}

// User and group names as useradd takes them.
bool ValidAccountName(std::string_view name) {
  if (name.empty() || name.size() > 32 || name.front() == '-') return false;
  for (const char c : name) {
    const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!alnum && c != '_' && c != '-') return false;
  }
  return true;
}

}  // namespace

std::string RenderSystemdUnit(const TSystemdUnit& unit) {
  if (!ValidUnitName(unit.name)) throw std::invalid_argument("invalid unit name: " + unit.name);
  if (!unit.executable.starts_with('/'))
    throw std::invalid_argument("the service's program needs an absolute path: " + unit.executable);
  RequirePlain(unit.displayName, "the display name");
  RequirePlain(unit.description, "the description");
  RequirePlain(unit.executable, "the program's path");
  for (const std::string& after : unit.after)
    if (!ValidUnitName(after)) throw std::invalid_argument("invalid unit name: " + after);
  // A user without a group is refused, because an empty name fails the check. A group without a
  // user is neither checked nor written.
  if (!unit.user.empty() && (!ValidAccountName(unit.user) || !ValidAccountName(unit.group)))
    throw std::invalid_argument("invalid user or group: " + unit.user + ":" + unit.group);
  // These are checked even without a user, although they are written only when one is set.
  for (const std::string& path : unit.writablePaths) {
    RequirePlain(path, "a writable path");
    if (!path.starts_with('/')) throw std::invalid_argument("a writable path must be absolute: " + path);
  }
  for (const auto& [name, value] : unit.environment) {
    if (!ValidAccountName(name)) throw std::invalid_argument("invalid environment variable: " + name);
    RequirePlain(value, "an environment value");
  }

  std::string description = unit.displayName;
  if (!description.empty() && !unit.description.empty()) description += " - ";
  description += unit.description;

  std::string text;
  text += "[Unit]\n";
  text += "Description=" + EscapeSpecifiers(description) + "\n";
  text += "Wants=network-online.target\n";
  // The line is left open here; the loop adds the further units to it, and the line break comes
  // with the [Service] heading.
  text += "After=network-online.target";
  for (const std::string& after : unit.after) text += " " + after;
  text += "\n\n[Service]\n";
  text += "Type=simple\n";
  text += "ExecStart=" + QuotedPath(unit.executable) + "\n";
  text += "Restart=on-failure\n";
  text += "RestartSec=10\n";
  if (unit.openFiles > 0) text += "LimitNOFILE=" + std::to_string(unit.openFiles) + "\n";
  // The quotes enclose the name and the value together, so a value with spaces stays one
  // assignment: "A=x y".
  for (const auto& [name, value] : unit.environment) text += "Environment=" + QuotedPath(name + "=" + value) + "\n";
  if (!unit.user.empty()) {
    text += "User=" + unit.user + "\n";
    text += "Group=" + unit.group + "\n";
    text += "UMask=0027\n";
    text += "RuntimeDirectory=" + unit.name + "\n";
    text += "StateDirectory=" + unit.name + "\n";
    text += "NoNewPrivileges=yes\n";
    text += "ProtectSystem=strict\n";
    text += "ProtectHome=yes\n";
    text += "PrivateTmp=yes\n";
    // Repeated ReadWritePaths= lines add up, so each path gets its own line.
    for (const std::string& path : unit.writablePaths) text += "ReadWritePaths=" + QuotedPath(path) + "\n";
  }
  text += "\n[Install]\n";
  text += "WantedBy=multi-user.target\n";
  return text;
}

std::filesystem::path WriteSystemdUnit(const TSystemdUnit& unit, const std::filesystem::path& folder) {
  // Rendering comes before the file is touched, so an invalid unit leaves an existing file as it
  // was. It also checks the name that the path is built from.
  const std::string text = RenderSystemdUnit(unit);
  const std::filesystem::path path = folder / (unit.name + ".service");
  ReplaceSmallFile(path, text, 0644);
  return path;
}
