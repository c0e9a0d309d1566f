// The login of a client into one of the ERP's company databases, shared by the
// login method and the restore of an expired session: the company is looked up by
// its description in the system database's list (only that lookup uses the system
// database), opened on the session's connection, its version checked when asked,
// and the user verified; on success the five login keys go into the client's
// remote session.
#pragma once

#include <memory>
#include <string>

class RemoteSession;
class TConexionBD;
class TTavenorServerData;
class TTavenorSessionData;

struct TCredenciales {
  std::string bd;        // the company's description
  std::string login;
  std::string password;  // in the clear
};

enum class TResultadoLogin {
  Correcto,
  SinSistema,    // the system database did not open
  NoEncontrada,  // the description is not in the list
  NoAbierta,     // listed, but the company database did not open
  Antigua,       // older than the service accepts
  Rechazado,     // wrong login or password, or a seller who has left
};

// The list entry whose description is exactly `descripcion` (the kept list of
// TListaEmpresas: any text, quotes or lengths, simply finds nothing): Correcto with
// the entry, NoEncontrada, or SinSistema when the system database does not open. A
// database error of the lookup is logged and counts as not found.
TResultadoLogin BuscarEmpresa(TTavenorServerData& datos, const std::string& descripcion,
                              std::unique_ptr<TConexionBD>& entrada);

// Runs the login on `sesion`: AbrirEmpresaDeLogin, then VerificarLogin.
// SinSistema, NoEncontrada, NoAbierta and Antigua put their refusal text in
// `error`; Rechazado leaves it. Errors of the version check and of the user's
// verification raise; a failed opening of the company database is logged ("Error
// abriendo BD <descripcion> : <message>").
TResultadoLogin EntrarEnEmpresa(TTavenorSessionData& sesion, RemoteSession& remota, const TCredenciales& credenciales,
                                bool comprobarVersion, std::string& error);

// The login's two halves, for a caller that runs the second in a transaction of
// its own. The first looks the company up and opens it on the session's
// connection (Correcto with `entrada`, or a refusal with its text); the second,
// on the open company, sets the user, checks the version when asked, verifies
// the user and writes the login keys (Correcto, Antigua or Rechazado).
TResultadoLogin AbrirEmpresaDeLogin(TTavenorSessionData& sesion, const TCredenciales& credenciales,
                                    std::unique_ptr<TConexionBD>& entrada, std::string& error);
TResultadoLogin VerificarLogin(TTavenorSessionData& sesion, RemoteSession& remota, const TCredenciales& credenciales,
                               const TConexionBD& entrada, bool comprobarVersion, std::string& error);
