#include "methods/marco.h"

#include <memory>
#include <optional>
#include <stdexcept>
#include <typeinfo>

#include "platform/db/ambito_transaccion.h"
#include "platform/db/ib_error.h"
#include "platform/remote/after_answer.h"
#include "platform/rtl/call_memory.h"
#include "platform/rtl/clock.h"
#include "service/session_data.h"
#include "service/tavenor_server_data.h"

namespace {

// A read refused because what it builds does not fit the request memory by itself.
constexpr const char* kTextoConsultaDemasiadoGrande =
    "La consulta es demasiado grande: necesita más memoria de la que el servidor da a una petición.";

// An internal fault of the program (a broken invariant): its text is the
// developers', for the log; the client reads the method's failure text, its
// log prefix without the colon.
bool FalloInterno(const std::exception& e) { return typeid(e) == typeid(std::logic_error); }

std::string TextoFalloMetodo(std::string prefijo) {
  while (!prefijo.empty() && (prefijo.back() == ' ' || prefijo.back() == ':')) prefijo.pop_back();
  return prefijo;
}

}  // namespace

std::string TextoError(const std::exception& e) {
  // A row another transaction holds: one text for every method, not the engine's.
  const auto* base = dynamic_cast<const EIBError*>(&e);
  return base != nullptr && EsConflictoDeBloqueo(*base) ? kTextoConflictoDeBloqueo : e.what();
}

// Runs what the body handed over for after its commit (TLlamada::TrasConfirmar).
class TEjecucionMarco {
 public:
  static void TrasConfirmar(TLlamada& llamada, const TMarco& marco, TTavenorSessionData* sesion) {
    if (llamada.FTrasConfirmar.empty()) return;
    // An action that raises is one line; the next still runs.
    const auto protegido = [&](const std::function<void()>& accion) {
      try {
        accion();
      } catch (const std::exception& e) {
        const std::string& prefijo = llamada.PrefijoError();
        const bool deSesion = sesion != nullptr && marco.identidadLog == TMarco::TIdentidadLog::Sesion;
        EscribirLog(TNivelLog::Excepcion, deSesion ? llamada.Usuario() : marco.usuarioLog,
                    deSesion ? llamada.BD() : marco.bdLog,
                    (prefijo.empty() ? std::string(marco.errorLog ? marco.errorLog : "") : prefijo) + e.what());
      }
    };
    // A read's transaction ends first: the actions open their own, read-write.
    if (sesion != nullptr)
      protegido([sesion] {
        sesion->SoloLectura(false);
        if (sesion->IBTransaction.InTransaction()) sesion->IBTransaction.Commit();
      });
    for (const std::function<void()>& accion : llamada.FTrasConfirmar) protegido(accion);
  }
};

bool EjecutarEnMarco(const TMarco& marco, TTavenorServerData& datos, RemoteCall& call, std::string* error,
                     const std::function<void(TLlamada&)>& cuerpo) {
  // The call's moments (registration dates, notices, stamps) are the server's.
  const TAmbitoReloj reloj(datos.Reloj());
  if (error != nullptr) error->clear();
  std::unique_ptr<TTavenorSessionData> sesion;
  // A read's session data ends after the answer has left: the rollback of its
  // read-only transaction (a round trip) and its attachment's return are
  // nothing the answer holds. Declared after `sesion`, ended before it.
  struct TFinLectura {
    std::unique_ptr<TTavenorSessionData>& sesion;
    const bool lectura;
    ~TFinLectura() {
      if (!lectura || sesion == nullptr) return;
      after_answer::Defer([resto = std::shared_ptr<TTavenorSessionData>(std::move(sesion))]() mutable { resto.reset(); });
    }
  } finLectura{sesion, marco.acceso == TAcceso::Lectura};
  if (marco.acceso != TAcceso::Libre) {
    const nlohmann::ordered_json* login = marco.acceso == TAcceso::Lectura ? &call.Json(0) : nullptr;
    sesion = std::make_unique<TTavenorSessionData>(datos, &call.Session(), marco.configAlmacen, marco.configFile,
                                                   login);
    if (sesion->Sesion == nullptr) {
      if (error != nullptr) *error = "Usuario no válido";
      EscribirLog(TNivelLog::Error, "", "", "Usuario no válido. Sesión expirada.");
      return true;
    }
  }
  // The auxiliary transaction stays read-write: a read method may write there.
  if (marco.acceso == TAcceso::Lectura) sesion->SoloLectura();
  TLlamada llamada(datos, &call.Session(), sesion.get(), error);
  llamada.SetDireccion(call.Peer());
  if (marco.identidadLog == TMarco::TIdentidadLog::Registro) llamada.FijarIdentidadLog(marco.usuarioLog, marco.bdLog);
  bool cuerpoTerminado = false;  // what fails after it is the commit
  const auto ejecutar = [&] {
    std::optional<TAmbitoTransaccion> auxiliar;
    if (marco.transaccionAux && sesion != nullptr) auxiliar.emplace(llamada.TransaccionAux());
    if (marco.acceso != TAcceso::Escritura) {
      {
        // What a read builds is held to the request memory as a save's is, to the
        // whole of it rather than its address's share.
        const call_memory::Enforcement memoria(kTextoConsultaDemasiadoGrande, kTextoSinMemoriaLibre,
                                               call_memory::Share::Whole);
        cuerpo(llamada);
      }
      cuerpoTerminado = true;
    } else {
      TAmbitoTransaccion transaccion(llamada.Transaccion());
      {
        // What the save builds is held to the request memory (a document of
        // thousands of lines is refused before the service is at risk).
        const call_memory::Enforcement memoria(kTextoDocumentoDemasiadoGrande, kTextoSinMemoriaLibre);
        cuerpo(llamada);
      }
      cuerpoTerminado = true;
      transaccion.Confirmar();
    }
    if (auxiliar) auxiliar->Confirmar();
    TEjecucionMarco::TrasConfirmar(llamada, marco, sesion.get());  // raises nothing
    return true;
  };
  if (marco.errorLog == nullptr) return ejecutar();
  try {
    return ejecutar();
  } catch (const std::exception& e) {
    const bool sinMensaje = marco.errorSinMensaje != nullptr && *e.what() == '\0';
    const std::string& prefijo = llamada.PrefijoError();
    if (error != nullptr)
      *error = sinMensaje        ? std::string(marco.errorSinMensaje)
               : FalloInterno(e) ? TextoFalloMetodo(prefijo.empty() ? marco.errorLog : prefijo)
                                 : TextoError(e);
    const bool deSesion = sesion != nullptr && marco.identidadLog == TMarco::TIdentidadLog::Sesion;
    EscribirLog(marco.nivelError, deSesion ? llamada.Usuario() : marco.usuarioLog,
                deSesion ? llamada.BD() : marco.bdLog,
                sinMensaje ? std::string(marco.errorSinMensaje)
                           : (prefijo.empty() ? std::string(marco.errorLog) : prefijo) + e.what());
  }
  return !cuerpoTerminado;
}

void TRegistroMetodos::Agregar(std::string nombre, std::vector<RemoteParam> parametros, ResultKind resultado,
                               const TMarco& marco, std::function<nlohmann::ordered_json(RemoteCall&)> handler) {
  RemoteMethod metodo{std::move(nombre), std::move(parametros), resultado, true, std::move(handler), marco.inmediato, {}};
  if (marco.claveBase64) metodo.base64_keys.emplace_back(marco.claveBase64);
  // A save's body too large ever to parse answers as a save that outgrew its memory.
  metodo.refuses_in_handler = marco.acceso == TAcceso::Escritura;
  FTabla.Add(std::move(metodo));
}
