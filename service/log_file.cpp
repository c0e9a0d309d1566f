#include "service/log_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <filesystem>
#include <tuple>
#include <utility>

#include "platform/rtl/datetime_text.h"
#include "platform/rtl/log.h"
#include "platform/rtl/text_helpers.h"
#include "platform/rtl/win1252.h"
#include "service/log_mask.h"

namespace {

constexpr std::size_t kTextSize = kLogRecordSize - 2;
constexpr std::string_view kAvisoCopia = "Se ha realizado una copia del fichero de log";
constexpr mode_t kModo = 0640;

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

// A user or database field: no commas (a reader splits the record at them), and
// cut to its width in Windows-1252 bytes.
std::string CampoFijo(std::string_view texto, std::size_t ancho) {
  std::string campo = Utf8ToWin1252(Campo(texto));
  std::replace(campo.begin(), campo.end(), ',', ' ');
  if (campo.size() > ancho) campo.resize(ancho);
  return campo;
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
  std::string record = Utf8ToWin1252(DateTimeToStr(momento));
  record += ", ";
  record.append(digits, level_end);
  record += ", ";
  record += CampoFijo(usuario, kLogUserWidth);
  record += ", ";
  record += CampoFijo(bd, kLogDatabaseWidth);
  record += ", ";
  record += Utf8ToWin1252(Campo(mensaje));
  // Padded and cut in bytes of the converted text: the record is fixed in bytes.
  record.resize(kTextSize, ' ');
  record += "\r\n";
  return record;
}

TLogFile::TLogFile(std::string carpeta, std::string nombre, const TClock& reloj, std::uint64_t tamano_maximo,
                   std::uint64_t limite_copias, std::vector<std::string> familia)
    : carpeta_(std::move(carpeta)),
      nombre_(std::move(nombre)),
      fichero_(Join(carpeta_, nombre_ + ".log")),
      reloj_(reloj),
      tamano_maximo_(tamano_maximo),
      limite_copias_(limite_copias),
      familia_(familia.empty() ? std::vector<std::string>{nombre_} : std::move(familia)) {
  Abrir(false);
  sincronizador_ = std::thread([this] { BucleSincronizacion(); });
}

// Opens (or creates) the file, readable by its owner and group only, and cuts a
// partial record left at its end.
void TLogFile::Abrir(bool vaciar) {
  handle_ = ::open(fichero_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | (vaciar ? O_TRUNC : 0), kModo);
  if (handle_ < 0) return;
  ::fchmod(handle_, kModo);  // a file made before with wider rights; fails quietly when not ours
  struct stat st {};
  if (::fstat(handle_, &st) == 0 && st.st_size % kLogRecordSize != 0)
    if (::ftruncate(handle_, st.st_size - st.st_size % kLogRecordSize) != 0) {
      // Left as it is: the next record's check cuts it again.
    }
}

TLogFile::~TLogFile() {
  {
    std::lock_guard lock(espera_);
    parar_ = true;
  }
  despertar_.notify_one();
  sincronizador_.join();
  Sincronizar();
  if (handle_ >= 0) ::close(handle_);
}

void TLogFile::BucleSincronizacion() {
  std::unique_lock lock(espera_);
  while (!parar_) {
    despertar_.wait_for(lock, kLogIntervaloSincronizacion, [this] { return parar_; });
    lock.unlock();
    Sincronizar();
    lock.lock();
  }
}

// A duplicate of the handle, so that a rotation may close and reopen the file
// meanwhile; the flush covers the file the records went to.
void TLogFile::Sincronizar() {
  int fd;
  {
    std::lock_guard lock(bloqueo_);
    if (!pendiente_ || handle_ < 0) return;
    pendiente_ = false;
    fd = ::fcntl(handle_, F_DUPFD_CLOEXEC, 0);
  }
  if (fd < 0) return;
  ::fdatasync(fd);
  ::close(fd);
}

void TLogFile::Escribir(std::uint8_t nivel, std::string_view usuario, std::string_view bd,
                        std::string_view mensaje) noexcept {
  try {
    const TDateTime momento = reloj_.Now();
    const std::string registro = BuildLogRecord(momento, nivel, usuario, bd, mensaje);
    std::lock_guard lock(bloqueo_);
    // A size that cannot be read counts as too large: the rotation then reopens
    // the file, which is how a log whose folder was missing starts by itself.
    struct stat st {};
    if (tamano_maximo_ != kLogSinRotacion &&
        (handle_ < 0 || ::fstat(handle_, &st) != 0 || static_cast<std::uint64_t>(st.st_size) > tamano_maximo_))
      Rotar();
    if (perdidos_ > 0) {
      const std::string aviso = BuildLogRecord(momento, 0, "Sistema", "-",
                                               "No se han podido escribir " + std::to_string(perdidos_) +
                                                   " registros del log");
      if (!Grabar(aviso)) {
        ++perdidos_;  // the record at hand would not fit either
        return;
      }
      perdidos_ = 0;
    }
    if (!Grabar(registro)) ++perdidos_;
  } catch (...) {
  }
}

void TLogFile::Rotar() {
  const TDateTime hoy = reloj_.Now();
  if (handle_ >= 0) ::close(handle_);
  handle_ = -1;

  const auto parts = DecodeDateTime(hoy);
  const std::string copia_base =
      Join(carpeta_, nombre_ + "_" + PadLeft(std::to_string(parts.day), "0", 2) +
                         PadLeft(std::to_string(parts.month), "0", 2) +
                         PadLeft(std::to_string(parts.year), "0", 4));
  std::string copia;
  if (Copiar(copia_base, copia)) {
    Abrir(true);
    if (handle_ >= 0) {
      Grabar(BuildLogRecord(hoy, 2, "Sistema", kAvisoCopia, kAvisoCopia));
      PodarCopias();
      return;
    }
    // Not recreated: drop the copy so the retry at the next write does not leave
    // one more copy of the same records each time.
    ::unlink(copia.c_str());
  }
  Abrir(false);
}

// The dated copies of the family's logs, oldest first (by the date in the name,
// then the copy number).
void TLogFile::PodarCopias() {
  if (limite_copias_ == 0) return;
  struct Copia {
    int anio, mes, dia, numero;
    std::string nombre;
    std::uint64_t bytes;
  };
  std::vector<Copia> copias;
  std::uint64_t total = 0;
  std::error_code ec;
  for (const auto& entrada : std::filesystem::directory_iterator(carpeta_, ec)) {
    const std::string nombre = entrada.path().filename().string();
    for (const std::string& log : familia_) {
      // <log>_DDMMYYYY.log or <log>_DDMMYYYY_N.log
      if (nombre.size() < log.size() + 13 || nombre.compare(0, log.size() + 1, log + "_") != 0 ||
          !nombre.ends_with(".log"))
        continue;
      const std::string_view resto = std::string_view(nombre).substr(log.size() + 1, nombre.size() - log.size() - 5);
      int d = 0, m = 0, a = 0, n = 1;
      const auto leer = [&](std::size_t desde, std::size_t cuantos, int& valor) {
        const char* inicio = resto.data() + desde;
        const auto r = std::from_chars(inicio, inicio + cuantos, valor);
        return r.ec == std::errc() && r.ptr == inicio + cuantos;
      };
      if (resto.size() < 8 || !leer(0, 2, d) || !leer(2, 2, m) || !leer(4, 4, a)) continue;
      if (resto.size() > 8 && (resto[8] != '_' || !leer(9, resto.size() - 9, n))) continue;
      const std::uint64_t bytes = entrada.file_size(ec);
      copias.push_back({a, m, d, n, nombre, ec ? 0 : bytes});
      total += copias.back().bytes;
      break;
    }
  }
  std::sort(copias.begin(), copias.end(), [](const Copia& x, const Copia& y) {
    return std::tie(x.anio, x.mes, x.dia, x.numero, x.nombre) < std::tie(y.anio, y.mes, y.dia, y.numero, y.nombre);
  });
  for (const Copia& copia : copias) {
    if (total <= limite_copias_) break;
    if (::unlink(Join(carpeta_, copia.nombre).c_str()) != 0) continue;
    total -= copia.bytes;
    Grabar(BuildLogRecord(reloj_.Now(), 2, "Sistema", "-",
                          "Copia de log borrada por el límite de espacio: " + copia.nombre));
  }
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
    destino = ::open(copia.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kModo);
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
// the appends of another process sharing the file. A write cut short (a full
// disk) is taken back to the last whole record.
bool TLogFile::Grabar(const std::string& registro) {
  if (handle_ < 0) return false;
  ssize_t n;
  do {
    n = ::write(handle_, registro.data(), registro.size());
  } while (n < 0 && errno == EINTR);
  if (n == static_cast<ssize_t>(registro.size())) {
    pendiente_ = true;
    return true;
  }
  struct stat st {};
  if (::fstat(handle_, &st) == 0 && st.st_size % kLogRecordSize != 0)
    if (::ftruncate(handle_, st.st_size - st.st_size % kLogRecordSize) != 0) {
      // The next open or write cuts it again.
    }
  return n == static_cast<ssize_t>(registro.size());
}

struct TServerLogs::Files {
  Files(const std::string& carpeta, const std::string& codigo, const TClock& reloj, std::uint64_t tamano_maximo,
        std::uint64_t limite_copias)
      : log(carpeta, codigo, reloj, tamano_maximo, limite_copias, {codigo, codigo + "_debug"}),
        debug(carpeta, codigo + "_debug", reloj, tamano_maximo, limite_copias, {codigo, codigo + "_debug"}) {}
  TLogFile log;
  TLogFile debug;
};

TServerLogs::TServerLogs(const std::string& carpeta_log, const std::string& codigo_producto, bool modo_debug,
                         const TClock& reloj, std::uint64_t tamano_maximo, std::uint64_t limite_copias)
    : files_(std::make_shared<Files>(carpeta_log, codigo_producto, reloj, tamano_maximo, limite_copias)),
      modo_debug_(modo_debug) {
  SetLogSink([files = files_, modo_debug](TLogKind kind, int nivel, const std::string& usuario,
                                          const std::string& bd, const std::string& mensaje) {
    // The level is a byte: values outside 0..255 wrap as they would in one.
    const auto byte = static_cast<std::uint8_t>(nivel);
    if (kind == TLogKind::Main)
      files->log.Escribir(byte, usuario, bd, mensaje);
    else if (modo_debug)
      files->debug.Escribir(byte, EnmascararSecretos(usuario), EnmascararSecretos(bd), EnmascararSecretos(mensaje));
  });
}

TServerLogs::~TServerLogs() { SetLogSink(nullptr); }

const std::string& TServerLogs::FicheroLog() const { return files_->log.Fichero(); }

const std::string& TServerLogs::FicheroLogDebug() const { return files_->debug.Fichero(); }
