// TLlamada: what the body of a remote method sees of its call — the data module,
// the client's remote session and, for the methods that work on a company
// database, the call's session object (bound by the frame, never null inside the
// body). Its log lines carry the session's user and database.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/rtl/log.h"

class RemoteSession;
class TIBDatabase;
class TIBQuery;
class TIBSQL;
class TIBTransaction;
class TTavenorServerData;
class TTavenorSessionData;

// A page size of the exports: an integer key of the settings file's section
// "Exportacion datos" and its default.
struct TPaginado {
  const char* clave;
  std::int32_t defecto;
};

class TLlamada {
 public:
  TLlamada(TTavenorServerData& datos, RemoteSession* remota, TTavenorSessionData* sesion, std::string* error)
      : FDatos(datos), FRemota(remota), FSesion(sesion), FError(error) {}

  TTavenorServerData& Datos() const { return FDatos; }
  // The client's remote session; std::logic_error for a method registered without.
  RemoteSession& SesionRemota() const;
  // The call's session object; std::logic_error for a method without one.
  TTavenorSessionData& Sesion() const;

  // The database objects of the call's company database (the session's; the same
  // std::logic_error without one): the main transaction, a statement and a query
  // on it, and a statement and a query on the auxiliary transaction (a list open
  // on the main one while objects load on the other). A method reaches the
  // database through these only.
  TIBDatabase& BaseDatos() const;
  TIBTransaction& Transaccion() const;
  TIBSQL& Sentencia() const;
  TIBQuery& Consulta() const;
  TIBTransaction& TransaccionAux() const;
  TIBSQL& SentenciaAux() const;
  TIBQuery& ConsultaAux() const;

  // The user and database of the log lines: the session's, empty without one,
  // unless the method's registration names them (FijarIdentidadLog).
  const std::string& Usuario() const;
  const std::string& BD() const;
  void FijarIdentidadLog(std::string usuario, std::string bd) {
    FUsuarioLog = std::move(usuario);
    FBDLog = std::move(bd);
    FIdentidadFija = true;
  }
  // One record of the main log with the session's user and database.
  void Log(TNivelLog nivel, const std::string& mensaje) const;
  // Sets the output text "error" (for the refusals a method answers without an
  // exception); nothing for a method without it.
  void SetError(std::string texto) const {
    if (FError != nullptr) *FError = std::move(texto);
  }
  // The failure's log line begins with `prefijo` instead of the registration's
  // (for a prefix that names the call's own input).
  void SetPrefijoError(std::string prefijo) { FPrefijoError = std::move(prefijo); }
  const std::string& PrefijoError() const { return FPrefijoError; }

  // Hands the frame what must happen only once the call's writes are committed
  // (its success line, a notice mail). The frame runs the actions in order after
  // the commit of a write, or after the body of a read or free method returns;
  // none runs when the body raises or the commit fails. They run outside the
  // call's transaction: an action that reads or writes opens a scope of its own
  // (TAmbitoTransaccion on the session). An action that raises costs one log
  // line (level 4, the method's failure prefix) and the next action still runs;
  // the answer stays as the body set it.
  void TrasConfirmar(std::function<void()> accion) { FTrasConfirmar.push_back(std::move(accion)); }

  // The page size `p` as the settings file holds it now (read at each call, so a
  // change from the control panel applies to the next page); its default when
  // the key is missing or not an integer.
  std::int32_t TamanoPagina(const TPaginado& p) const;

  // The client's address as its connection sees it (empty when not known).
  const std::string& Direccion() const { return FDireccion; }
  void SetDireccion(std::string direccion) { FDireccion = std::move(direccion); }

 private:
  TTavenorServerData& FDatos;
  RemoteSession* FRemota;
  TTavenorSessionData* FSesion;
  std::string* FError;
  std::string FPrefijoError;
  std::string FDireccion;
  std::string FUsuarioLog, FBDLog;
  bool FIdentidadFija = false;
  std::vector<std::function<void()>> FTrasConfirmar;

  friend class TEjecucionMarco;
};
