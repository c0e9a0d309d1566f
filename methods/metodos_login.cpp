// The company-database list and the login.
#include <memory>
#include <mutex>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "business/config/conexion_bd.h"
#include "business/config/conjunto_conexiones.h"
#include "json/json_valores.h"
#include "methods/registro_metodos.h"
#include "methods/server_methods.h"
#include "platform/remote/session_store.h"
#include "platform/rtl/number_text.h"
#include "service/log.h"
#include "service/session_data.h"
#include "service/tavenor_server_data.h"

namespace {

std::string SinCircunflejos(std::string texto) {
  std::erase(texto, '^');
  return texto;
}

// A key the login object must hold; its absence is the framework's error reply.
std::string TextoRequerido(const nlohmann::ordered_json& datos, const char* clave) {
  std::optional<std::string> texto = TextoClaveJSON(datos, clave);
  if (!texto) throw std::runtime_error(std::string("Falta ") + clave + " en el objeto de login");
  return std::move(*texto);
}

// Records the device's notice registration once per company database. A failure
// rolls the main transaction back and leaves the login as it is.
void RegistrarDispositivo(TTavenorSessionData& sesion, const std::string& regid, const std::string& bd) {
  try {
    if (!sesion.IBTransaction.InTransaction()) sesion.IBTransaction.StartTransaction();
    TIBQuery& q = sesion.IBQuery;
    q.Close();
    q.SQL().Clear();
    q.SQL().Add("SELECT * FROM CONFIG ");
    q.SQL().Add("WHERE SECTION = 'Tavenor' AND OPTIONNAME = 'REGID' AND OPTIONVALUE = :REGID ");
    q.ParamByName("REGID").SetAsString(regid);
    q.Open();
    const bool registrado = !q.IsEmpty();
    q.Close();
    if (registrado) return;
    TIBSQL& sql = sesion.IBSQL;
    sql.Close();
    sql.SQL().Clear();
    sql.SQL().Add("INSERT INTO CONFIG (SECTION, OPTIONNAME, OPTIONVALUE) ");
    sql.SQL().Add("VALUES ('Tavenor', 'REGID', :REGID)");
    sql.ParamByName("REGID").SetAsString(regid);
    sql.ExecQuery();
    sql.Close();
    EscribirLog(2, "Tavenor Cloud", bd, "Se ha registrado un dispositivo movil para el envío de avisos en segundo plano.");
  } catch (const std::exception&) {
    if (sesion.IBTransaction.InTransaction()) sesion.IBTransaction.Rollback();
  }
}

}  // namespace

nlohmann::ordered_json THolvaneTavenorServerMethods::GetListaBDJSON() const {
  nlohmann::ordered_json lista = nlohmann::ordered_json::array();
  std::lock_guard bloqueo(FDatos.BloqueoBDSistema());
  try {
    FDatos.AbrirBDSistema();
    if (TIBQuery* sistema = FDatos.QSistema()) {
      TConjuntoConexiones conexiones;
      conexiones.Cargar(*sistema);
      for (int i = 0; i < conexiones.GetCount(); ++i) {
        const TConexionBD& c = conexiones.GetItem(i);
        lista.push_back({{"id", IntToStr(c.GetID())}, {"descripcion", c.GetDescripcion()}});
      }
    }
  } catch (const std::exception& e) {
    EscribirLog(0, "Sistema", "Sistema", std::string("Error obteniendo bbdds: ") + e.what());
  }
  FDatos.CerrarBDSistema();
  return lista;
}

bool THolvaneTavenorServerMethods::LoginBDJSON(const nlohmann::ordered_json& datos, RemoteSession& sesionRemota,
                                               std::string& error) const {
  const std::string bd = SinCircunflejos(TextoRequerido(datos, kClaveBD));
  const std::string login = SinCircunflejos(TextoRequerido(datos, kClaveLogin));
  const std::optional<std::string> pass = TextoClaveJSON(datos, kClavePass);
  const std::string password = pass ? FDatos.Desencriptar(*pass, FDatos.Semilla()) : std::string();
  std::string regid = TextoClaveJSON(datos, "FIELD_REGID").value_or("");
  if (regid.size() > 1) regid = SinCircunflejos(std::move(regid));

  bool correcto = false;
  try {
    TTavenorSessionData sesion(FDatos, &sesionRemota, false, false, nullptr);
    // The lock encloses the whole login: logins and list requests are served one
    // after the other.
    std::lock_guard bloqueo(FDatos.BloqueoBDSistema());
    FDatos.AbrirBDSistema();
    try {
      const std::unique_ptr<TConexionBD> entrada = sesion.AbrirBDPorDescripcion(bd);
      if (!entrada) {
        error = "No se ha encontrado la base de datos '" + bd + "'.";
        EscribirLog(0, login, bd, error);
      } else {
        try {
          sesion.Usuario.SetLogin(login);
          sesion.Usuario.SetPass(password);
          sesion.IBTransaction.StartTransaction();
          if (!sesion.CheckVersionBD(error)) {
            EscribirLog(0, login, bd, error);
          } else if (sesion.Usuario.LoginUsuario(sesion.IBQuery, false, {}) > 0) {
            sesion.EscribirClaves(sesionRemota, login, *entrada);
            EscribirLog(3, login, bd, "Login correcto");
            correcto = true;
            if (!regid.empty()) RegistrarDispositivo(sesion, regid, bd);
          } else {
            sesion.Usuario.SetLogin("");
            sesion.Usuario.SetPass("");
            sesionRemota.Remove(kClaveIdBD);
            EscribirLog(0, login, bd, "Error haciendo login");
          }
          if (sesion.IBTransaction.InTransaction()) sesion.IBTransaction.Commit();
        } catch (const std::exception& e) {
          error = e.what();
          EscribirLog(0, login, bd, std::string("Error haciendo login: ") + e.what());
          correcto = false;
        }
      }
    } catch (...) {
      FDatos.CerrarBDSistema();
      throw;
    }
    FDatos.CerrarBDSistema();
  } catch (const std::exception& e) {
    error = e.what();
    EscribirLog(0, login, bd, std::string("Error en LoginBDJSON - ") + e.what());
    correcto = false;
  }
  return correcto;
}

void RegistrarMetodosLogin(TRegistroMetodos& r) {
  using M = THolvaneTavenorServerMethods;
  r.Metodo("GetListaBDJSON", {}, ResultKind::JsonArray, TSesion::NoNecesaria,
           [](M& m, RemoteCall&) { return m.GetListaBDJSON(); });
  // The login writes its keys into the call's session.
  r.Metodo("LoginBDJSON", {Objeto("JSONDatos"), Salida("error")}, ResultKind::Boolean, TSesion::Necesaria,
           [](M& m, RemoteCall& c) {
             return ConError(c, 1, [&](std::string& e) {
               return nlohmann::ordered_json(m.LoginBDJSON(c.Json(0), c.Session(), e));
             });
           });
}
