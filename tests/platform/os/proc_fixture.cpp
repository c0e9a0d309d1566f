#include "tests/platform/os/proc_fixture.h"

#include <fstream>

TProcFixture::TProcFixture() : root_(temp_.Path("proc")) { std::filesystem::create_directory(root_); }

void TProcFixture::Write(std::string_view relative, std::string_view text) {
  const std::filesystem::path path = root_ / relative;
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

void TProcFixture::AddProcess(pid_t pid, std::string_view exe) {
  const std::filesystem::path folder = root_ / std::to_string(pid);
  std::filesystem::create_directories(folder);
  if (exe.empty()) return;
  // The link may dangle: its target need not exist, since the tests read only the link's text.
  std::filesystem::create_symlink(std::string(exe), folder / "exe");
  const std::string name = std::filesystem::path(exe).filename().string();
  // "TavenorServerSvcOld" becomes "TavenorServerSv" here.
  Write(std::to_string(pid) + "/comm", name.substr(0, 15) + "\n");
}

void TProcFixture::SetSelf(std::string_view exe, const std::vector<std::string>& args) {
  std::filesystem::create_directories(root_ / "self");
  std::filesystem::create_symlink(std::string(exe), root_ / "self" / "exe");
  std::string cmdline;
  // The last argument gets its NUL too, so an empty argument survives as a lone NUL.
  for (const std::string& arg : args) cmdline += arg + '\0';
  Write("self/cmdline", cmdline);
}
