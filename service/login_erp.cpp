/*
 * Finds a company by its description, opens it on the session's connection and verifies the user
 * there. EntrarEnEmpresa chains the two halves and stops at the first refusal; the entry found by
 * the first half is handed to the second, which takes its values for the remote session's keys.
 * Nothing is written to the remote session until the user has been accepted.
 */
#include "service/login_erp.h"

#include <memory>

#include "business/config/conexion_bd.h"
#include "platform/db/ibx.h"
#include "platform/rtl/log.h"
#include "service/session_data.h"
#include "service/lista_empresas.h"
#include "service/tavenor_server_data.h"

namespace {

constexpr const char* kSinSistema = "No se ha podido conectar con la base de datos de sistema.";

}  // namespace

TResultadoLogin BuscarEmpresa(TTavenorServerData& datos, const std::string& descripcion,
                              std::unique_ptr<TConexionBD>& entrada) {
  // Cleared first, so the caller never sees an entry left from an earlier lookup.
  entrada.reset();
  bool sinSistema = false;
  try {
    if (const auto e = datos.Empresas().Buscar(datos, descripcion, sinSistema)) {
      entrada = std::make_unique<TConexionBD>();
      entrada->Datos() = *e;
      return TResultadoLogin::Correcto;
    }
  } catch (const EIBError& e) {
    EscribirLog(TNivelLog::Error, "Sistema", "-", "Error abriendo BD " + descripcion + " : " + e.what());
  }
  // Reached with no match or after a caught error; the flag tells the two refusals apart.
  return sinSistema ? TResultadoLogin::SinSistema : TResultadoLogin::NoEncontrada;
}

TResultadoLogin AbrirEmpresaDeLogin(TTavenorSessionData& sesion, const TCredenciales& c,
                                    std::unique_ptr<TConexionBD>& entrada, std::string& error) {
  switch (BuscarEmpresa(sesion.Datos(), c.bd, entrada)) {
    case TResultadoLogin::SinSistema:
      error = kSinSistema;
      return TResultadoLogin::SinSistema;
    case TResultadoLogin::NoEncontrada:
      error = "No se ha encontrado la base de datos '" + c.bd + "'.";
      return TResultadoLogin::NoEncontrada;
    default:
      break;
  }
  if (!sesion.AbrirEmpresa(*entrada)) {
    error = "No se ha podido abrir la base de datos '" + c.bd + "'.";
    return TResultadoLogin::NoAbierta;
  }
  return TResultadoLogin::Correcto;
}

TResultadoLogin VerificarLogin(TTavenorSessionData& sesion, RemoteSession& remota, const TCredenciales& c,
                               const TConexionBD& entrada, bool comprobarVersion, std::string& error) {
  // ComprobarUsuario takes no credentials: it works on the Usuario filled in here.
  sesion.Usuario.DatosUsuario().Login = c.login;
  sesion.Usuario.DatosUsuario().Pass = c.password;
  if (comprobarVersion) {
    // The version query runs through IBQuery, which belongs to this transaction.
    sesion.IniciarTransaccion();
    if (!sesion.CheckVersionBD(error)) return TResultadoLogin::Antigua;
  }
  if (!sesion.ComprobarUsuario()) return TResultadoLogin::Rechazado;
  sesion.EscribirClaves(remota, c.login, entrada);
  return TResultadoLogin::Correcto;
}

TResultadoLogin EntrarEnEmpresa(TTavenorSessionData& sesion, RemoteSession& remota, const TCredenciales& c,
                                bool comprobarVersion, std::string& error) {
  std::unique_ptr<TConexionBD> entrada;
  const TResultadoLogin abierta = AbrirEmpresaDeLogin(sesion, c, entrada, error);
  if (abierta != TResultadoLogin::Correcto) return abierta;
  // Correcto comes only with `entrada` filled, so the dereference holds.
  return VerificarLogin(sesion, remota, c, *entrada, comprobarVersion, error);
}
