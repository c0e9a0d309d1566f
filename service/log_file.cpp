#include "service/log_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <filesystem>
#include <utility>

#include "platform/rtl/datetime_text.h"
#include "platform/rtl/win1252.h"
#include "service/log.h"
#include "platform/rtl/text_helpers.h"

namespace {

constexpr std::size_t kTextSize = kLogRecordSize - 2;
constexpr std::string_view kAvisoCopia = "Se ha realizado una copia del fichero de log";

// Control characters (C0, DEL and the C1 range U+0080..U+009F) become blanks so
// that one event stays one line; then blanks at both ends go.
std::string Campo(std::string_view texto) {
  std::string out;
  out.reserve(texto.size());
  for (std::size_t i = 0; i < texto.size(); ++i) {
    const auto c = static_cast<unsigned char>(texto[i]);
    if (c < 0x20 || c == 0x7F) {
      out += ' ';
    } else if (c == 0xC2 && i + 1 < texto.size() &&
               static_cast<unsigned char>(texto[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(texto[i + 1]) <= 0x9F) {
      out += ' ';
      ++i;
    } else {
      out += texto[i];
    }
  }
  const auto first = out.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return out.substr(first, out.find_last_not_of(' ') - first + 1);
}

std::string Join(const std::string& carpeta, const std::string& fichero) {
  return (std::filesystem::path(carpeta) / fichero).string();
}

int WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return -1;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return 0;
}

}  // namespace

std::string BuildLogRecord(TDateTime momento, std::uint8_t nivel, std::string_view usuario,
                           std::string_view bd, std::string_view mensaje) {
  char digits[4];
  const auto level_end = std::to_chars(digits, digits + sizeof digits, unsigned{nivel}).ptr;
  std::string text = DateTimeToStr(momento);
  text += ", ";
  text.append(digits, level_end);
  text += ", ";
  text += Campo(usuario);
  text += ", ";
  text += Campo(bd);
  text += ", ";
  text += Campo(mensaje);
  // Padded and cut in bytes of the converted text: the record is fixed in bytes.
  std::string record = Utf8ToWin1252(text);
  record.resize(kTextSize, ' ');
  record += "\r\n";
  return record;
}

TLogFile::TLogFile(std::string carpeta, std::string nombre, TLogClock reloj,
                   std::uint64_t tamano_maximo)
    : carpeta_(std::move(carpeta)),
      nombre_(std::move(nombre)),
      fichero_(Join(carpeta_, nombre_ + ".log")),
      reloj_(std::move(reloj)),
      tamano_maximo_(tamano_maximo) {
  handle_ = ::open(fichero_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
}

TLogFile::~TLogFile() {
  if (handle_ >= 0) ::close(handle_);
}

void TLogFile::Escribir(std::uint8_t nivel, std::string_view usuario, std::string_view bd,
                        std::string_view mensaje) noexcept {
  try {
    const std::string registro = BuildLogRecord(reloj_(), nivel, usuario, bd, mensaje);
    std::lock_guard lock(bloqueo_);
    // A size that cannot be read counts as too large: the rotation then reopens
    // the file, which is how a log whose folder was missing starts by itself.
    struct stat st {};
    if (tamano_maximo_ != kLogSinRotacion &&
        (handle_ < 0 || ::fstat(handle_, &st) != 0 || static_cast<std::uint64_t>(st.st_size) > tamano_maximo_))
      Rotar();
    Grabar(registro);
  } catch (...) {
  }
}

void TLogFile::Rotar() {
  const TDateTime hoy = reloj_();
  if (handle_ >= 0) ::close(handle_);
  handle_ = -1;

  const auto parts = DecodeDateTime(hoy);
  const std::string copia_base =
      Join(carpeta_, nombre_ + "_" + PadLeft(std::to_string(parts.day), "0", 2) +
                         PadLeft(std::to_string(parts.month), "0", 2) +
                         PadLeft(std::to_string(parts.year), "0", 4));
  std::string copia;
  if (Copiar(copia_base, copia)) {
    handle_ = ::open(fichero_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (handle_ >= 0) {
      Grabar(BuildLogRecord(hoy, 2, "Sistema", kAvisoCopia, kAvisoCopia));
      return;
    }
    // Not recreated: drop the copy so the retry at the next write does not leave
    // one more copy of the same records each time.
    ::unlink(copia.c_str());
  }
  handle_ = ::open(fichero_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
}

// Copies the log to <copia_base>.log, or the first free <copia_base>_N.log
// (N from 2): O_EXCL makes sure an earlier copy is never replaced. The copy is
// on disk before the log is truncated.
bool TLogFile::Copiar(const std::string& copia_base, std::string& copia) {
  const int origen = ::open(fichero_.c_str(), O_RDONLY | O_CLOEXEC);
  if (origen < 0) return false;
  int destino = -1;
  for (int n = 1; destino < 0; ++n) {
    copia = n == 1 ? copia_base + ".log" : copia_base + "_" + std::to_string(n) + ".log";
    destino = ::open(copia.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (destino < 0 && errno != EEXIST) {
      ::close(origen);
      return false;
    }
  }
  bool ok = true;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(origen, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) break;
    if (n < 0 || WriteAll(destino, buffer, static_cast<std::size_t>(n)) != 0) {
      ok = false;
      break;
    }
  }
  ok = ok && ::fdatasync(destino) == 0;
  ok = ::close(destino) == 0 && ok;
  ::close(origen);
  if (!ok) ::unlink(copia.c_str());
  return ok;
}

// One write per record: with O_APPEND it lands whole at the end, also between
// the appends of another process sharing the file.
void TLogFile::Grabar(const std::string& registro) {
  if (handle_ < 0) return;
  ssize_t n;
  do {
    n = ::write(handle_, registro.data(), registro.size());
  } while (n < 0 && errno == EINTR);
  ::fdatasync(handle_);
}

struct TServerLogs::Files {
  Files(const std::string& carpeta, const std::string& codigo, const TLogClock& reloj,
        std::uint64_t tamano_maximo)
      : log(carpeta, codigo, reloj, tamano_maximo),
        debug(carpeta, codigo + "_debug", reloj, tamano_maximo) {}
  TLogFile log;
  TLogFile debug;
};

TServerLogs::TServerLogs(const std::string& carpeta_log, const std::string& codigo_producto,
                         bool modo_debug, TLogClock reloj, std::uint64_t tamano_maximo)
    : files_(std::make_shared<Files>(carpeta_log, codigo_producto, reloj, tamano_maximo)),
      modo_debug_(modo_debug) {
  SetLogSink([files = files_, modo_debug](TLogKind kind, int nivel, const std::string& usuario,
                                          const std::string& bd, const std::string& mensaje) {
    // The level is a byte: values outside 0..255 wrap as they would in one.
    const auto byte = static_cast<std::uint8_t>(nivel);
    if (kind == TLogKind::Main)
      files->log.Escribir(byte, usuario, bd, mensaje);
    else if (modo_debug)
      files->debug.Escribir(byte, usuario, bd, mensaje);
  });
}

TServerLogs::~TServerLogs() { SetLogSink(nullptr); }

const std::string& TServerLogs::FicheroLog() const { return files_->log.Fichero(); }

const std::string& TServerLogs::FicheroLogDebug() const { return files_->debug.Fichero(); }
