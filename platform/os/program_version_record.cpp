/*
 * Converts the program_version constants into a TVersionRecord, using one version number for both
 * file and product.
 */
#include "platform/os/program_version_record.h"

#include "platform/os/program_version.h"

namespace {

TVersionRecord MakeRecord() {
  using namespace program_version;
  const TVersionNumber version{kMajor, kMinor, kRelease, kBuild};
  std::vector<std::pair<std::string, std::string>> strings;
  for (const auto& [name, value] : kStrings) strings.emplace_back(name, value);
  TVersionRecord record = MakeVersionRecord(version, version, {{kLanguage, kCodePage}}, strings);
  record.fixed.fileOS = 0;  // VOS_UNKNOWN: not a Windows program
  return record;
}

}  // namespace

const TVersionRecord& ProgramVersionRecord() {
  // Built on the first call, once even with several threads; the reference stays valid until
  // static objects are destroyed.
  static const TVersionRecord record = MakeRecord();
  return record;
}
