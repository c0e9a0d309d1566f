// TLectorLog: the service's log file read as the control panel's log viewer needs
// it. The file is a sequence of 500-byte records (service/log_file.h), so record
// i lies at byte i x 500 and nothing is ever loaded: the count comes from the
// file's size and each record is one positioned read.
#pragma once

#include <cstdint>
#include <string>

#include "platform/os/unique_fd.h"

// One record as the list shows it (UTF-8).
struct TFilaLog {
  std::string hora;     // first field, as written
  int nivel = -1;       // the level field as a number; -1 when it is not one
  std::string usuario;  // third field, as written (with the blank after the comma)
  std::string bd;       // fourth field trimmed; "-" for empty, "(null)" and "0"
  std::string mensaje;  // everything after the fourth comma, trimmed
};

// Splits one record's text (already decoded) as above. A record with fewer
// fields fills what it has.
TFilaLog PartirRegistroLog(const std::string& texto);

class TLectorLog {
 public:
  // Opens `fichero` read-only for the object's life. Raises std::system_error
  // with the reason when it cannot be opened or is not a regular file.
  explicit TLectorLog(const std::string& fichero);

  // Whole records only: a record still being written is not counted.
  std::int64_t Registros() const;

  // One pread of record `fila`, decoded from Windows-1252. A read that fails or
  // comes short leaves the row blank or partly filled; never raises.
  TFilaLog Leer(std::int64_t fila) const;

  int Descriptor() const { return fd_.get(); }

 private:
  TUniqueFd fd_;
};
