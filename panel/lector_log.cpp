/*
 * Reads the log by position: TLectorLog keeps one descriptor open, derives the record count from
 * the current file size and fetches single records. Leer decodes the bytes to UTF-8 before
 * PartirRegistroLog cuts them at the first four commas.
 */
#include "panel/lector_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <system_error>

#include "platform/rtl/win1252.h"
#include "service/log_file.h"

namespace {

// The cast matters where char is signed: UTF-8 bytes above 127 would be negative and be trimmed as
// blanks. NUL counts as blank too.
bool Blanco(char c) { return static_cast<unsigned char>(c) <= ' '; }

std::string Recortar(std::string_view texto) {
  while (!texto.empty() && Blanco(texto.front())) texto.remove_prefix(1);
  while (!texto.empty() && Blanco(texto.back())) texto.remove_suffix(1);
  return std::string(texto);
}

// The whole field must be a number after its leading spaces: " 2" gives 2, while "2x" and an empty
// field give -1.
int Nivel(std::string_view campo) {
  while (!campo.empty() && campo.front() == ' ') campo.remove_prefix(1);
  int nivel = -1;
  const auto [fin, error] = std::from_chars(campo.data(), campo.data() + campo.size(), nivel);
  return error == std::errc() && fin == campo.data() + campo.size() ? nivel : -1;
}

}  // namespace

// For example, "10:15, 2,ana,0, Hola, mundo" gives level 2, user "ana", database "-" and message
// "Hola, mundo", since commas after the fourth belong to the message.
TFilaLog PartirRegistroLog(const std::string& texto) {
  TFilaLog fila;
  std::string_view resto = texto;
  std::string_view campos[4];
  std::size_t n = 0;
  for (; n < 4; ++n) {
    const std::size_t coma = resto.find(',');
    if (coma == std::string_view::npos) break;
    campos[n] = resto.substr(0, coma);
    resto.remove_prefix(coma + 1);
  }
  // Without its four commas the record keeps what it has: the text up to the
  // first missing comma fills the next field.
  if (n < 4) campos[n] = resto;
  fila.hora = std::string(campos[0]);
  if (n >= 1) fila.nivel = Nivel(campos[1]);
  fila.usuario = std::string(campos[2]);
  const std::string bd = Recortar(campos[3]);
  if (n >= 3) fila.bd = bd.empty() || bd == "(null)" || bd == "0" ? "-" : bd;
  if (n == 4) fila.mensaje = Recortar(resto);
  return fila;
}

// O_NONBLOCK keeps the open from hanging on a FIFO without a writer, which the file-type check
// then refuses.
TLectorLog::TLectorLog(const std::string& fichero)
    : fd_(::open(fichero.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)) {
  if (fd_.get() < 0) throw std::system_error(errno, std::generic_category(), fichero);
  struct stat st {};
  if (::fstat(fd_.get(), &st) != 0) throw std::system_error(errno, std::generic_category(), fichero);
  if (!S_ISREG(st.st_mode))
    throw std::system_error(S_ISDIR(st.st_mode) ? EISDIR : EINVAL, std::generic_category(), fichero);
}

std::int64_t TLectorLog::Registros() const {
  struct stat st {};
  if (::fstat(fd_.get(), &st) != 0) return 0;
  // Integer division drops an unfinished tail: 1250 bytes count as 2 records.
  return static_cast<std::int64_t>(st.st_size) / static_cast<std::int64_t>(kLogRecordSize);
}

TFilaLog TLectorLog::Leer(std::int64_t fila) const {
  char registro[kLogRecordSize];
  const ssize_t n =
      ::pread(fd_.get(), registro, sizeof registro, static_cast<off_t>(fila) * static_cast<off_t>(kLogRecordSize));
  // Zero means the record starts at or past the end of the file.
  if (n <= 0) return {};
  return PartirRegistroLog(Win1252ToUtf8(std::string_view(registro, static_cast<std::size_t>(n))));
}
