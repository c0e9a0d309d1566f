/*
 * Turns a program's version record into dotted text: the service lookup passes its path to the
 * file reader, and an exception in either yields the empty text.
 */
#include "panel/version_servicio.h"

#include "platform/os/app_version_info.h"
#include "platform/os/service_control.h"

std::string VersionFichero(const std::string& programa) {
  // An empty name would read the running program's own record.
  if (programa.empty()) return {};
  try {
    TAppVersionInfo info;
    info.SetFileName(programa);
    info.SetEnabled(true);
    // The signature is checked too, so a malformed record's numbers are not shown.
    if (!info.HasVersionInfo() || info.FixedFileInfo().signature != TFixedFileInfo::kSignature) return {};
    return std::to_string(info.GetFileVersionMajor()) + "." + std::to_string(info.GetFileVersionMinor()) + "." +
           std::to_string(info.GetFileVersionRelease()) + "." + std::to_string(info.GetFileVersionBuild());
  } catch (...) {
    return {};
  }
}

std::string LeerVersionServicio(const TServiceControl& control) {
  try {
    // VersionFichero swallows its own failures; this try covers ProgramaServicio.
    return VersionFichero(control.ProgramaServicio());
  } catch (...) {
    return {};
  }
}
