// Opening an address or a folder with the desktop's default program (a web
// address in the browser, a folder in the file manager), in place of the Windows
// shell's "open". The seam: the control panel takes an IOpener, tests record.
#pragma once

#include <string>

class TCommandRunner;

class IOpener {
 public:
  virtual ~IOpener() = default;
  // Hands `target` over and returns at once; false when that failed.
  virtual bool Abrir(const std::string& target) = 0;
};

// Runs "xdg-open <target>" detached, `target` as the one argument (never through
// a shell). `runner` must outlive the object.
class TXdgOpener final : public IOpener {
 public:
  explicit TXdgOpener(TCommandRunner& runner) : runner_(runner) {}
  bool Abrir(const std::string& target) override;

 private:
  TCommandRunner& runner_;
};
