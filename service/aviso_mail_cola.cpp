/*
 * Keeps pending notice lines in two files. Anadir appends to fichero_, and Tomar moves what waits
 * there into the ".enviando" file and returns that file's text, which stays on disk until
 * Confirmar removes it. One send therefore runs Tomar, the mailing, then Confirmar; without the
 * last step the next Tomar returns the same lines again, ahead of newer ones.
 */
#include "service/aviso_mail_cola.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <fcntl.h>
#include <unistd.h>

#include "platform/rtl/win1252.h"

namespace fs = std::filesystem;

namespace {

// Appends `bytes` with O_APPEND and flushes them to disk.
bool AppendDurably(const std::string& path, std::string_view bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0640);
  if (fd < 0) return false;
  bool ok = true;
  while (ok && !bytes.empty()) {
    // A write may take fewer bytes than asked, so the loop drops the written part and goes on with
    // the rest. EINTR repeats the same bytes; a zero result counts as a failure, which keeps the
    // loop from spinning.
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    ok = written > 0;
    if (ok) bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  // The system call stands before "&& ok" here and in the close, so both run even after a failed
  // write and the earlier failure is still returned.
  ok = ::fdatasync(fd) == 0 && ok;
  return ::close(fd) == 0 && ok;
}

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("No se puede leer " + path);
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) throw std::runtime_error("No se puede leer " + path);
  return text.str();
}

std::uintmax_t SizeOrZero(const std::string& path) {
  std::error_code error;
  auto size = fs::file_size(path, error);
  return error ? 0 : size;
}

}  // namespace

TColaAvisos::TColaAvisos(std::string fichero)
    : fichero_(std::move(fichero)), ficheroEnvio_(fichero_.empty() ? std::string() : fichero_ + ".enviando") {}

bool TColaAvisos::Anadir(std::string_view texto) noexcept {
  if (fichero_.empty()) return false;
  try {
    std::string linea = Utf8ToWin1252(texto) + "\r\n";
    std::lock_guard lock(bloqueo_);
    return AppendDurably(fichero_, linea);
  } catch (...) {
    return false;
  }
}

bool TColaAvisos::Existe() const {
  if (fichero_.empty()) return false;
  std::error_code error;
  return fs::exists(fichero_, error) || fs::exists(ficheroEnvio_, error);
}

std::uintmax_t TColaAvisos::Tamano() const {
  if (fichero_.empty()) return 0;
  std::lock_guard lock(bloqueo_);
  return SizeOrZero(fichero_) + SizeOrZero(ficheroEnvio_);
}

std::string TColaAvisos::Tomar() {
  if (fichero_.empty()) return {};
  {
    std::lock_guard lock(bloqueo_);
    std::error_code error;
    if (fs::exists(fichero_, error)) {
      // With no unconfirmed take, a rename moves the whole queue at once, and the next Anadir
      // creates a new file through O_CREAT.
      if (!fs::exists(ficheroEnvio_, error)) {
        if (std::rename(fichero_.c_str(), ficheroEnvio_.c_str()) != 0)
          throw std::runtime_error("No se puede preparar el envío de " + fichero_ + ": " + std::strerror(errno));
      } else {
        // A rename here would replace the unconfirmed lines. Sending file "A", queue "B" becomes
        // "A", "B", and the queue is deleted only after the append succeeded.
        if (!AppendDurably(ficheroEnvio_, ReadWhole(fichero_)))
          throw std::runtime_error("No se puede escribir " + ficheroEnvio_);
        if (::unlink(fichero_.c_str()) != 0)
          throw std::runtime_error("No se puede borrar " + fichero_ + ": " + std::strerror(errno));
      }
    }
  }
  std::error_code error;
  if (!fs::exists(ficheroEnvio_, error)) return {};
  return Win1252ToUtf8(ReadWhole(ficheroEnvio_));
}

bool TColaAvisos::Confirmar() noexcept {
  if (ficheroEnvio_.empty()) return true;
  std::error_code error;
  // Removing a file that does not exist sets no error, so confirming an empty take returns true.
  fs::remove(ficheroEnvio_, error);
  return !error;
}
