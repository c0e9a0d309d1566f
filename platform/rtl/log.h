// The log seam: every part of the service reports through EscribirLog and
// EscribirLogDebug, which forward to the one process-wide sink. The server data
// module installs the sink that writes the log files; until then, and after it
// is removed, records go nowhere.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

enum class TLogKind { Main, Debug };

// Receives one record: which log, the level (0 error, 1 synchronisation, 2
// information, 3 success, 4 caught exception), user, database and message, all
// UTF-8. Called on the writer's thread, possibly from many threads at once.
using TLogSink = std::function<void(TLogKind kind, int nivel, const std::string& usuario,
                                    const std::string& bd, const std::string& mensaje)>;

// Replaces the sink (an empty function removes it). Thread-safe; a call already
// inside the old sink finishes with it.
void SetLogSink(TLogSink sink);

// The levels of the log records.
enum class TNivelLog : std::uint8_t {
  Error = 0,           // an error or an expired session
  Sincronizacion = 1,  // a synchronisation decision; a failed dynamic-DNS update
  Informacion = 2,
  Correcto = 3,        // success, or a session restored
  Excepcion = 4,       // an exception caught in a remote method
};

// Neither raises: an exception from the sink is swallowed and the record lost.
void EscribirLog(int nivel, const std::string& usuario, const std::string& bd,
                 const std::string& mensaje) noexcept;
void EscribirLogDebug(int nivel, const std::string& usuario, const std::string& bd,
                      const std::string& mensaje) noexcept;
inline void EscribirLog(TNivelLog nivel, const std::string& usuario, const std::string& bd,
                        const std::string& mensaje) noexcept {
  EscribirLog(static_cast<int>(nivel), usuario, bd, mensaje);
}
inline void EscribirLogDebug(TNivelLog nivel, const std::string& usuario, const std::string& bd,
                             const std::string& mensaje) noexcept {
  EscribirLogDebug(static_cast<int>(nivel), usuario, bd, mensaje);
}
