// tavenor-make-version-exe: writes a minimal Windows PE file carrying a version
// resource, a stand-in for the ERP's executable in tests and demos; or, at build
// time, the version block that one of our programs carries in its ELF section.
#include <cstdio>
#include <exception>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/os/pe_version_writer.h"
#include "platform/os/program_version_record.h"
#include "platform/os/version_block_writer.h"
#include "platform/os/version_record.h"

namespace {

constexpr const char* kUsage =
    "usage: tavenor-make-version-exe --out PATH [--file-version A.B.C.D] [--product-version A.B.C.D]\n"
    "                                [--translation LLLLCCCC]... [--string NAME=VALUE]...\n"
    "Versions default to 0.0.0.0. The strings go into one table per translation (language and\n"
    "code page in hexadecimal, e.g. 0C0A04E4); without a translation, into table 000004B0 and\n"
    "the resource lists no translation.\n"
    "   or: tavenor-make-version-exe --program-block PATH --internal-name NAME [--string NAME=VALUE]...\n"
    "writes the raw version block of one of our programs: the compiled-in record with that\n"
    "internal and original file name, the strings added or replaced.\n";

// Sets `name` in every string table of the record, replacing an existing entry.
void SetString(TVersionRecord& record, const std::string& name, const std::string& value) {
  // A record without string tables is left unchanged. Names are compared with their case.
  for (TVersionStringTable& table : record.stringTables) {
    auto it = table.entries.begin();
    while (it != table.entries.end() && it->first != name) ++it;
    // A new entry goes to the end of its table, while a replaced one keeps its place.
    if (it == table.entries.end())
      table.entries.emplace_back(name, value);
    else
      it->second = value;
  }
}

// Starts from the compiled-in record, changes its strings and writes the encoded block with no PE
// file around it. Returns the exit code for main: 0 when written, 1 when the file cannot be
// written. Exceptions from building the block pass through to main, which also turns them into 1.
int WriteProgramBlock(const std::string& path, const std::string& internalName,
                      const std::vector<std::pair<std::string, std::string>>& strings) {
  TVersionRecord record = ProgramVersionRecord();
  SetString(record, "InternalName", internalName);
  SetString(record, "OriginalFileName", internalName);
  // The caller's strings come last, so --string InternalName=X overrides the name set above.
  for (const auto& [name, value] : strings) SetString(record, name, value);
  // Encoding comes before the file is opened with trunc, so an exception here leaves an existing
  // file untouched.
  const std::vector<std::uint8_t> block = EncodeVersionBlock(record);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size()));
  out.close();
  // The stream does not throw by default; its error state stays set, so this one test after close
  // covers opening, writing and the final flush.
  if (!out) {
    std::fprintf(stderr, "tavenor-make-version-exe: cannot write %s\n", path.c_str());
    return 1;
  }
  return 0;
}

// Exit code 2 marks a wrong command line and comes with the usage text; 1 is kept for failures
// while the output is made.
int Fail(const std::string& message) {
  std::fprintf(stderr, "tavenor-make-version-exe: %s\n%s", message.c_str(), kUsage);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // An empty text means "not given", so "--out=" is treated like leaving --out away.
  std::string out, programBlock, internalName;
  TVersionNumber fileVersion, productVersion;
  std::vector<TVersionTranslation> translations;
  std::vector<std::pair<std::string, std::string>> strings;

  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    // Tested before a value is looked for, because help takes none.
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    std::string_view value;
    // Both "--out=PATH" and "--out PATH" are accepted. The split is at the first "=", so
    // "--string=A=b" gives the option "--string" and the value "A=b".
    if (const auto eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
      value = arg.substr(eq + 1);
      arg = arg.substr(0, eq);
    } else if (i + 1 < argc) {
      // The next argument is taken whatever it looks like: in "--out --string", the path is
      // "--string". The increment keeps the loop from reading it again as an option.
      value = argv[++i];
    } else {
      // This comes before the option name is checked, so an unknown option at the very end is
      // reported as missing its value.
      return Fail("missing value for " + std::string(arg));
    }

    if (arg == "--out") {
      out = value;
    } else if (arg == "--program-block") {
      programBlock = value;
    } else if (arg == "--internal-name") {
      internalName = value;
    } else if (arg == "--file-version" || arg == "--product-version") {
      const auto number = TVersionNumber::Parse(value);
      if (!number) return Fail("bad version " + std::string(value));
      (arg == "--file-version" ? fileVersion : productVersion) = *number;
    } else if (arg == "--translation") {
      const auto translation = TVersionTranslation::Parse(value);
      if (!translation) return Fail("bad translation " + std::string(value));
      // Translations pile up in the order given, whereas a repeated version or path option keeps
      // its last value.
      translations.push_back(*translation);
    } else if (arg == "--string") {
      const auto eq = value.find('=');
      // The name must not be empty but the value may be: "A=" passes and "=b" fails. Later "="
      // signs belong to the value, so "A=b=c" stores "b=c" under "A".
      if (eq == std::string_view::npos || eq == 0) return Fail("bad string entry " + std::string(value));
      strings.emplace_back(value.substr(0, eq), value.substr(eq + 1));
    } else {
      return Fail("unknown option " + std::string(arg));
    }
  }
  // Program-block mode takes precedence: --out, the versions and the translations are parsed and
  // checked but not used in it.
  if (!programBlock.empty()) {
    if (internalName.empty()) return Fail("--internal-name is required with --program-block");
    try {
      return WriteProgramBlock(programBlock, internalName, strings);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "tavenor-make-version-exe: %s\n", e.what());
      return 1;
    }
  }
  if (out.empty()) return Fail("--out is required");

  // Versions that were not given keep the state TVersionNumber starts with.
  const TVersionRecord record = MakeVersionRecord(fileVersion, productVersion, std::move(translations), strings);
  try {
    WriteVersionExe(out, record);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tavenor-make-version-exe: %s\n", e.what());
    return 1;
  }
  return 0;
}
