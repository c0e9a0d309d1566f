// The company-database list and the login.
#include <memory>
#include <optional>
#include <stdexcept>

#include "business/config/conexion_bd.h"
#include "json/json_valores.h"
#include "methods/marco.h"
#include "methods/server_methods.h"
#include "platform/db/ambito_transaccion.h"
#include "platform/remote/after_answer.h"
#include "platform/remote/session_store.h"
#include "platform/rtl/number_text.h"
#include "service/login_erp.h"
#include "service/session_data.h"
#include "service/lista_empresas.h"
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

// Records the device's notice registration once per company database, in a
// transaction of its own after the login's. A failure rolls it back, is logged and
// leaves the login as it is.
void RegistrarDispositivo(const TLlamada& c, const std::string& regid, const std::string& login,
                          const std::string& bd) {
  try {
    TAmbitoTransaccion transaccion(c.Transaccion());
    TIBQuery& q = c.Consulta();
    q.Close();
    q.SQL().Clear();
    q.SQL().Add("SELECT * FROM CONFIG ");
    q.SQL().Add("WHERE SECTION = 'Tavenor' AND OPTIONNAME = 'REGID' AND OPTIONVALUE = :REGID ");
    q.ParamByName("REGID").SetAsString(regid);
    q.Open();
    const bool registrado = !q.IsEmpty();
    q.Close();
    if (registrado) return;
    TIBSQL& sql = c.Sentencia();
    sql.Close();
    sql.SQL().Clear();
    sql.SQL().Add("INSERT INTO CONFIG (SECTION, OPTIONNAME, OPTIONVALUE) ");
    sql.SQL().Add("VALUES ('Tavenor', 'REGID', :REGID)");
    sql.ParamByName("REGID").SetAsString(regid);
    sql.ExecQuery();
    sql.Close();
    transaccion.Confirmar();
    EscribirLog(TNivelLog::Informacion, "Tavenor Cloud", bd,
                "Se ha registrado un dispositivo movil para el envío de avisos en segundo plano.");
  } catch (const std::exception& e) {
    EscribirLog(TNivelLog::Excepcion, login, bd, std::string("Error registrando el dispositivo: ") + e.what());
  }
}

// The login's read-only transaction ends and its attachment goes back after the
// answer has left: nothing was written, and the answer does not wait for the
// round trip. A commit that fails is logged; a login that raised rolls back.
void FinalizarTrasRespuesta(TTavenorServerData& modulo, std::unique_ptr<TTavenorSessionData> datos, bool confirmar,
                            const std::string& login, const std::string& bd) {
  after_answer::Defer(
      [&modulo, sesion = std::shared_ptr<TTavenorSessionData>(std::move(datos)), confirmar, login, bd]() mutable {
        try {
          TIBTransaction& transaccion = TLlamada(modulo, nullptr, sesion.get(), nullptr).Transaccion();
          if (confirmar && transaccion.InTransaction()) transaccion.Commit();
        } catch (const std::exception& e) {
          EscribirLog(TNivelLog::Error, login, bd, std::string("Error haciendo login: ") + e.what());
        }
        sesion.reset();
      });
}

// Read now (and kept for the logins that follow).
void GetListaBDJSON(TLlamada& c, TListaJSON& lista) {
  if (const auto entradas = c.Datos().Empresas().Leer(c.Datos()))
    for (const TDatosConexionBD& d : *entradas) lista.push_back({{"id", IntToStr(d.ID)}, {"descripcion", d.Descripcion}});
}

// Logs the client of the call's remote session into a company database (see
// login_erp.h) and registers its device's "FIELD_REGID".
void LoginBDJSON(TLlamada& c, bool& correcto, TObjetoEntrada datos) {
  TTavenorServerData& modulo = c.Datos();
  RemoteSession& remota = c.SesionRemota();
  TCredenciales credenciales;
  credenciales.bd = SinCircunflejos(TextoRequerido(*datos, kClaveBD));
  credenciales.login = SinCircunflejos(TextoRequerido(*datos, kClaveLogin));
  const std::optional<std::string> pass = TextoClaveJSON(*datos, kClavePass);
  credenciales.password = pass ? modulo.Desencriptar(*pass, modulo.Semilla()) : std::string();
  std::string regid = TextoClaveJSON(*datos, "FIELD_REGID").value_or("");
  if (regid.size() > 1) regid = SinCircunflejos(std::move(regid));
  const std::string& bd = credenciales.bd;
  const std::string& login = credenciales.login;

  std::string error;
  try {
    auto sesion = std::make_unique<TTavenorSessionData>(modulo, &remota, false, false, nullptr);
    // The login only reads: its transaction costs Firebird no write of its
    // transaction inventory.
    sesion->SoloLectura();
    bool confirmar = true;  // what was read ends committed, unless it raised
    {
      const TLlamada llamada(modulo, &remota, sesion.get(), nullptr);
      try {
        std::unique_ptr<TConexionBD> entrada;
        TResultadoLogin resultado = AbrirEmpresaDeLogin(*sesion, credenciales, entrada, error);
        if (resultado == TResultadoLogin::Correcto) {
          if (!llamada.Transaccion().InTransaction()) llamada.Transaccion().StartTransaction();
          resultado = VerificarLogin(*sesion, remota, credenciales, *entrada, true, error);
        }
        switch (resultado) {
          case TResultadoLogin::Correcto:
            EscribirLog(TNivelLog::Correcto, login, bd, "Login correcto");
            correcto = true;
            break;
          case TResultadoLogin::Rechazado:
            sesion->Usuario.DatosUsuario().Login.clear();
            sesion->Usuario.DatosUsuario().Pass.clear();
            remota.Remove(kClaveIdBD);
            EscribirLog(TNivelLog::Error, login, bd, "Error haciendo login");
            break;
          default:
            EscribirLog(TNivelLog::Error, login, bd, error);
            c.SetError(error);
            break;
        }
        // The device's registration writes in a transaction of its own: the
        // login's ends first.
        if (!regid.empty() && llamada.Transaccion().InTransaction()) llamada.Transaccion().Commit();
      } catch (const std::exception& e) {
        c.SetError(TextoError(e));
        EscribirLog(TNivelLog::Error, login, bd, std::string("Error haciendo login: ") + e.what());
        correcto = false;
        confirmar = false;
      }
      if (correcto && !regid.empty()) {
        sesion->SoloLectura(false);
        RegistrarDispositivo(llamada, regid, login, bd);
      }
    }
    FinalizarTrasRespuesta(modulo, std::move(sesion), confirmar, login, bd);
  } catch (const std::exception& e) {
    c.SetError(TextoError(e));
    EscribirLog(TNivelLog::Error, login, bd, std::string("Error en LoginBDJSON - ") + e.what());
    correcto = false;
  }
}

}  // namespace

void RegistrarMetodosLogin(TRegistroMetodos& r) {
  r.Registrar<GetListaBDJSON>("GetListaBDJSON", {.salidaError = false,
                                                 .errorLog = "Error obteniendo bbdds: ",
                                                 .nivelError = TNivelLog::Error,
                                                 .usuarioLog = "Sistema",
                                                 .bdLog = "Sistema"});
  r.Registrar<LoginBDJSON>("LoginBDJSON", {"JSONDatos"}, {});
}
