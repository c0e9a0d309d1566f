// TLlamada: what the body of a remote method sees of its call — the data module,
// the client's remote session and, for the methods that work on a company
// database, the call's session object (bound by the frame, never null inside the
// body). Its log lines carry the session's user and database.
#pragma once

#include <string>

#include "service/log.h"

class RemoteSession;
class TTavenorServerData;
class TTavenorSessionData;

class TLlamada {
 public:
  TLlamada(TTavenorServerData& datos, RemoteSession* remota, TTavenorSessionData* sesion, std::string* error)
      : FDatos(datos), FRemota(remota), FSesion(sesion), FError(error) {}

  TTavenorServerData& Datos() const { return FDatos; }
  // The client's remote session; std::logic_error for a method registered without.
  RemoteSession& SesionRemota() const;
  // The call's session object; std::logic_error for a method without one.
  TTavenorSessionData& Sesion() const;

  // The user and database of the log lines: the session's, empty without one.
  const std::string& Usuario() const;
  const std::string& BD() const;
  // One record of the main log with the session's user and database.
  void Log(TNivelLog nivel, const std::string& mensaje) const;
  // Sets the output text "error" (for the refusals a method answers without an
  // exception); nothing for a method without it.
  void SetError(std::string texto) const {
    if (FError != nullptr) *FError = std::move(texto);
  }

 private:
  TTavenorServerData& FDatos;
  RemoteSession* FRemota;
  TTavenorSessionData* FSesion;
  std::string* FError;
};
