// The business objects' log seam. An operation that goes on after swallowing a
// failure (a load that still answers with what it read) reports the failure
// here, so that nothing fails in silence.
//
// The caller gives the sink for the scope of its work, on its own thread: a
// remote call installs one that logs with its user and database. Without one the
// records go to the process log (service/log.h) with no user or database.
//
//   TAmbitoAvisos avisos([&](TNivelLog nivel, const std::string& m) { c.Log(nivel, m); });
//   articulo.ConsultarCompleto(query, false);
#pragma once

#include <functional>
#include <string>

#include "platform/rtl/log.h"

using TSumideroAvisos = std::function<void(TNivelLog nivel, const std::string& mensaje)>;

// Installs `sumidero` for the calling thread while it lives; the sink it replaced
// comes back at its end. Scopes nest.
class TAmbitoAvisos {
 public:
  explicit TAmbitoAvisos(TSumideroAvisos sumidero);
  ~TAmbitoAvisos();
  TAmbitoAvisos(const TAmbitoAvisos&) = delete;
  TAmbitoAvisos& operator=(const TAmbitoAvisos&) = delete;

 private:
  TSumideroAvisos FSumidero;
  const TSumideroAvisos* FAnterior;
};

// Sends one record to the thread's sink, else to the process log. Never raises:
// a failing sink loses the record.
void Avisar(TNivelLog nivel, const std::string& mensaje) noexcept;
