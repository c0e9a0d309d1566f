#include "platform/os/opener.h"

#include "platform/os/command_runner.h"

bool TXdgOpener::Abrir(const std::string& target) {
  // A target that starts with "-" would read as an option of xdg-open.
  if (target.empty() || target.front() == '-') return false;
  return runner_.Launch({"xdg-open", target});
}
