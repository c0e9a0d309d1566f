// The service's log files: fixed-length records of 500 bytes of Windows-1252, so
// that a reader finds record i at byte offset i x 500. Before a write, a file
// above its size limit is copied to a dated file in the same folder and started
// afresh; the copies together may take a set amount of disk, the oldest going
// first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/clock.h"

inline constexpr std::size_t kLogRecordSize = 500;
inline constexpr std::uint64_t kLogMaxSize = 2000000;
// As the size limit: never rotate. The control panel's writers append to the
// handle opened at construction and leave rotating to the service, which
// truncates in place, so that handle keeps appending to the same file.
inline constexpr std::uint64_t kLogSinRotacion = 0;

// Widths of the user and database fields, so the message keeps its place.
inline constexpr std::size_t kLogUserWidth = 40;
inline constexpr std::size_t kLogDatabaseWidth = 60;

// One record: "dd/mm/yyyy hh:nn:ss, nivel, usuario, bd, mensaje" with the three
// texts (UTF-8) trimmed and every control character in them (CR, LF, tab...)
// made a blank, converted to Windows-1252 ("?" for what it lacks); the user and
// database without commas (made blanks, so a field never reads as two) and cut to
// kLogUserWidth and kLogDatabaseWidth bytes; the whole padded with blanks or cut
// to 498 bytes, then CR LF. Always kLogRecordSize bytes.
std::string BuildLogRecord(TDateTime momento, std::uint8_t nivel, std::string_view usuario,
                           std::string_view bd, std::string_view mensaje);

// One log file, <carpeta>/<nombre>.log, opened for appending and created when
// missing (mode 0640). Thread-safe: records never interleave, and every record is
// on disk when Escribir returns. A record is written whole or not at all: after
// a short write (a full disk) the file is cut back to its last whole record, the
// loss is counted and the next record that fits is preceded by one saying how
// many were lost. A file found with a partial record at its end when opened is
// cut back too. A file that cannot be opened (e.g. missing folder) is retried by
// the next write, so logging starts by itself once the folder exists.
//
// Rotation: when, before a write, the file is above `tamano_maximo` bytes (or
// not open), it is copied to <nombre>_DDMMYYYY.log (later copies of the same
// day: <nombre>_DDMMYYYY_2.log, _3...; an existing copy is never replaced) and
// recreated empty with a copy notice as its first record. If the copy cannot be
// made, the file is reopened and grows on; the next write tries again. After a
// copy, while the copies of the logs named in `familia` (default: this one) take
// more than `limite_copias` bytes (0: no limit), the oldest is removed and the
// new file says so.
class TLogFile {
 public:
  TLogFile(std::string carpeta, std::string nombre, const TClock& reloj = SystemClock(),
           std::uint64_t tamano_maximo = kLogMaxSize, std::uint64_t limite_copias = 0,
           std::vector<std::string> familia = {});
  ~TLogFile();
  TLogFile(const TLogFile&) = delete;
  TLogFile& operator=(const TLogFile&) = delete;

  // Never raises.
  void Escribir(std::uint8_t nivel, std::string_view usuario, std::string_view bd,
                std::string_view mensaje) noexcept;

  const std::string& Fichero() const { return fichero_; }

 private:
  void Abrir(bool vaciar);
  void Rotar();
  bool Copiar(const std::string& copia_base, std::string& copia);
  void PodarCopias();
  // Writes one record whole; false (the file cut back, the loss counted) if not.
  bool Grabar(const std::string& registro);

  const std::string carpeta_;
  const std::string nombre_;
  const std::string fichero_;
  const TClock& reloj_;
  const std::uint64_t tamano_maximo_;
  const std::uint64_t limite_copias_;
  const std::vector<std::string> familia_;
  std::mutex bloqueo_;  // held from the size check to the end of the write
  int handle_ = -1;
  std::uint64_t perdidos_ = 0;  // records lost since the last one written
};

// The service's two logs, <codigo_producto>.log and <codigo_producto>_debug.log
// in `carpeta_log`, both opened (and so created) at construction, main log
// first; their copies share `limite_copias`. While alive it is the sink of
// EscribirLog (main log) and EscribirLogDebug (debug log, written only when
// `modo_debug`, with secrets masked: EnmascararSecretos); the destructor removes
// the sink. Creating the folder is the caller's job. One per process.
class TServerLogs {
 public:
  TServerLogs(const std::string& carpeta_log, const std::string& codigo_producto, bool modo_debug,
              const TClock& reloj = SystemClock(), std::uint64_t tamano_maximo = kLogMaxSize,
              std::uint64_t limite_copias = 0);
  ~TServerLogs();
  TServerLogs(const TServerLogs&) = delete;
  TServerLogs& operator=(const TServerLogs&) = delete;

  const std::string& FicheroLog() const;
  const std::string& FicheroLogDebug() const;
  bool ModoDebug() const { return modo_debug_; }

 private:
  struct Files;
  // Shared with the installed sink, so a write still running when the sink is
  // removed finishes on open files.
  std::shared_ptr<Files> files_;
  const bool modo_debug_;
};
