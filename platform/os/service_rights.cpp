/*
 * Gives the members of a group the right to control one systemd unit and to write the service's
 * folders and files. InstallServiceRights renders the polkit rule, finds or creates the group,
 * sets group and mode on each folder and file, and writes the rule last. A failing step throws,
 * leaving earlier changes in place; running it again repeats the same settings.
 */
#include "platform/os/service_rights.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <system_error>

#include "platform/os/command_runner.h"
#include "platform/os/small_file.h"
#include "platform/os/unique_fd.h"

namespace {

// A group name as groupadd accepts it, so the rule's text can hold it plainly.
bool ValidName(const std::string& name) {
  // Quotes, backslashes and newlines fail the check below, so a name cannot break out of the
  // JavaScript string or the comment line it is pasted into. A leading '-' would be read as an
  // option by groupadd.
  if (name.empty() || name.size() > 32 || name.front() == '-') return false;
  for (const char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

gid_t GroupId(const std::string& name, TCommandRunner& runner) {
  if (const struct group* entry = ::getgrnam(name.c_str())) return entry->gr_gid;
  // The command's exit status is not tested; the second lookup decides, and the error text is used
  // only if the group is still missing.
  const TCommandResult result = runner.Run({"groupadd", "--system", name}, std::chrono::seconds(30));
  // A group made meanwhile by another installer is as good.
  if (const struct group* entry = ::getgrnam(name.c_str())) return entry->gr_gid;
  throw std::runtime_error("no se ha podido crear el grupo " + name + ": " + result.errors);
}

void Check(int rc, const std::filesystem::path& path, const char* what) {
  if (rc != 0) throw std::system_error(errno, std::generic_category(), std::string(what) + " " + path.string());
}

}  // namespace

std::string RenderPolkitRule(const std::string& unit, const std::string& group) {
  if (!ValidName(unit) || !ValidName(group)) throw std::invalid_argument("invalid unit or group name");
  return "// Members of the group " + group + " may start, stop and restart " + unit +
         ".service, and nothing else.\n"
         "polkit.addRule(function(action, subject) {\n"
         "    if (action.id == \"org.freedesktop.systemd1.manage-units\" &&\n"
         "        action.lookup(\"unit\") == \"" + unit + ".service\" &&\n"
         "        subject.isInGroup(\"" + group + "\")) {\n"
         "        var verb = action.lookup(\"verb\");\n"
         "        if (verb == \"start\" || verb == \"stop\" || verb == \"restart\") {\n"
         "            return polkit.Result.YES;\n"
         "        }\n"
         "    }\n"
         "});\n";
}

void InstallServiceRights(const TServiceRights& rights, TCommandRunner& runner) {
  // Rendered before anything is changed, so an invalid name throws with no group or folder
  // touched.
  const std::string rule = RenderPolkitRule(rights.unit, rights.group);
  const gid_t gid = GroupId(rights.group, runner);
  for (const auto& folder : rights.folders) {
    std::filesystem::create_directories(folder);
    // A uid of -1 leaves the owner as it is.
    Check(::chown(folder.c_str(), static_cast<uid_t>(-1), gid), folder, "chown");
    // Mode 2770: the setgid bit makes new entries in the folder take its group, whoever creates
    // them. Setting the mode explicitly also undoes what the umask removed at creation.
    Check(::chmod(folder.c_str(), S_ISGID | S_IRWXU | S_IRWXG), folder, "chmod");
  }
  for (const auto& file : rights.files) {
    // Creates a missing file but keeps the content of an existing one, as nothing truncates it.
    // O_NOFOLLOW makes a symbolic link in the last position fail, and the later calls use the
    // descriptor, so they act on the very file opened.
    const TUniqueFd fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0660));
    Check(fd.get() >= 0 ? 0 : -1, file, "open");
    Check(::fchown(fd.get(), static_cast<uid_t>(-1), gid), file, "chown");
    // Needed although open was given 0660: that mode is cut by the umask and ignored for a file
    // that already exists.
    Check(::fchmod(fd.get(), S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP), file, "chmod");
  }
  std::filesystem::create_directories(rights.polkitFolder);
  ReplaceSmallFile(rights.polkitFolder / ("50-" + rights.unit + ".rules"), rule, 0644);
}
