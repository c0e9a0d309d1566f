#include "methods/marco.h"

#include <memory>
#include <optional>

#include "platform/db/ambito_transaccion.h"
#include "platform/db/ib_error.h"
#include "service/session_data.h"

std::string TextoError(const std::exception& e) {
  // A row another transaction holds: one text for every method, not the engine's.
  const auto* base = dynamic_cast<const EIBError*>(&e);
  return base != nullptr && EsConflictoDeBloqueo(*base) ? kTextoConflictoDeBloqueo : e.what();
}

void EjecutarEnMarco(const TMarco& marco, TTavenorServerData& datos, RemoteCall& call, std::string* error,
                     const std::function<void(TLlamada&)>& cuerpo) {
  if (error != nullptr) error->clear();
  std::unique_ptr<TTavenorSessionData> sesion;
  if (marco.acceso != TAcceso::Libre) {
    const nlohmann::ordered_json* login = marco.acceso == TAcceso::Lectura ? &call.Json(0) : nullptr;
    sesion = std::make_unique<TTavenorSessionData>(datos, &call.Session(), marco.configAlmacen, marco.configFile,
                                                   login);
    if (sesion->Sesion == nullptr) {
      if (error != nullptr) *error = "Usuario no válido";
      EscribirLog(TNivelLog::Error, "", "", "Usuario no válido. Sesión expirada.");
      return;
    }
  }
  // The auxiliary transaction stays read-write: a read method may write there.
  if (marco.acceso == TAcceso::Lectura) sesion->SoloLectura();
  TLlamada llamada(datos, &call.Session(), sesion.get(), error);
  llamada.SetDireccion(call.Peer());
  const auto ejecutar = [&] {
    std::optional<TAmbitoTransaccion> auxiliar;
    if (marco.transaccionAux && sesion != nullptr) auxiliar.emplace(sesion->IBTransactionAux);
    if (marco.acceso != TAcceso::Escritura) {
      cuerpo(llamada);
    } else {
      TAmbitoTransaccion transaccion(sesion->IBTransaction);
      cuerpo(llamada);
      transaccion.Confirmar();
    }
    if (auxiliar) auxiliar->Confirmar();
  };
  if (marco.errorLog == nullptr) return ejecutar();
  try {
    ejecutar();
  } catch (const std::exception& e) {
    if (error != nullptr) *error = TextoError(e);
    const bool conSesion = sesion != nullptr;
    const std::string& prefijo = llamada.PrefijoError();
    EscribirLog(marco.nivelError, conSesion ? llamada.Usuario() : marco.usuarioLog,
                conSesion ? llamada.BD() : marco.bdLog,
                (prefijo.empty() ? std::string(marco.errorLog) : prefijo) + e.what());
  }
}

void TRegistroMetodos::Agregar(std::string nombre, std::vector<RemoteParam> parametros, ResultKind resultado,
                               bool inmediato, std::function<nlohmann::ordered_json(RemoteCall&)> handler) {
  FTabla.Add({std::move(nombre), std::move(parametros), resultado, true, std::move(handler), inmediato});
}
