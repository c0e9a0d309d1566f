// CRM actions sent by a client: a new action and the update of a stored one under
// the synchronisation rule; both rewrite the action's linked documents and push
// it to its destination employee's Google calendar before the commit.
#include <mutex>
#include <optional>
#include <set>
#include <tuple>

#include <nlohmann/json.hpp>

#include "business/parties/accion.h"
#include "business/parties/cliente.h"
#include "business/parties/posible_cliente.h"
#include "business/parties/proveedor.h"
#include "business/users/vendedor.h"
#include "json/claves_json.h"
#include "json/crm_json.h"
#include "json/json_valores.h"
#include "methods/marco.h"
#include "methods/partes_comun.h"
#include "methods/server_methods.h"
#include "methods/sincronizacion.h"
#include "platform/db/ibx.h"
#include "platform/rtl/number_text.h"
#include "service/calendario_acciones.h"
#include "service/google_link.h"
#include "service/session_data.h"
#include "service/tavenor_server_data.h"

namespace {

using Json = nlohmann::ordered_json;

// The integer of a linked document's key: a JSON number or a numeric text.
std::optional<std::int32_t> EnteroDocumento(const Json& elemento, const char* clave) {
  std::optional<std::string> texto = TextoClaveJSON(elemento, clave);
  std::int32_t valor = 0;
  if (!texto || !TryStrToInt(*texto, valor)) return std::nullopt;
  return valor;
}

// Replaces the action's linked documents with those of "documentos_asociados"
// (required). An element without a key, with a value that is not an integer, or
// repeating one before it is skipped with a level-2 line.
void GuardarDocumentos(TLlamada& c, std::int32_t accion, const Json& json) {
  if (!json.is_object() || !json.contains("documentos_asociados") || !json.at("documentos_asociados").is_array())
    throw EClaveJSON("Falta la clave documentos_asociados en el JSON");
  TIBSQL& sql = c.Sentencia();
  sql.Close();
  sql.SQL().SetText("DELETE FROM CERM_ACC_SAL_ALM WHERE ACCION_=:ACCION_");
  sql.ParamByName("ACCION_").SetAsInteger(accion);
  sql.ExecQuery();
  std::set<std::tuple<std::int32_t, std::int32_t, std::int32_t>> guardados;
  for (const Json& elemento : json.at("documentos_asociados")) {
    const auto tipo = EnteroDocumento(elemento, "tipo_");
    const auto serie = EnteroDocumento(elemento, "serie_");
    const auto numero = EnteroDocumento(elemento, "documento_");
    const auto omitir = [&](const char* motivo) {
      c.Log(TNivelLog::Informacion, "Acción " + std::to_string(accion) + ": documento asociado " + motivo +
                                        ", no se guarda: " + elemento.dump());
    };
    if (!tipo || !serie || !numero) {
      omitir("no válido");
      continue;
    }
    if (!guardados.insert({*tipo, *serie, *numero}).second) {
      omitir("repetido");
      continue;
    }
    sql.Close();
    sql.SQL().SetText(
        "INSERT INTO CERM_ACC_SAL_ALM (ACCION_, TIPO_, SERIE_, NUMERO_) VALUES (:ACCION_, :TIPO_, :SERIE_, :NUMERO_)");
    sql.ParamByName("ACCION_").SetAsInteger(accion);
    sql.ParamByName("TIPO_").SetAsInteger(*tipo);
    sql.ParamByName("SERIE_").SetAsInteger(*serie);
    sql.ParamByName("NUMERO_").SetAsInteger(*numero);
    sql.ExecQuery();
  }
}

// The push to the destination employee's calendar, under the Google lock from
// the login to the end of the push. `evento`: the stored event an update puts
// back when the client's record has none. Never fails the call once the employee
// is loaded: every failure is swallowed after its level-4 line naming the action.
void EnviarAccion(TLlamada& c, TAccion& accion, const TEventoAccion* evento) {
  TTavenorSessionData& s = c.Sesion();
  TVendedor& empleado = accion.GetEmpleadoDestino();
  if (empleado.Consultar(c.Consulta()) == 0 || empleado.Datos().GoogleCalendarId.empty()) return;
  TGoogleLink& google = c.Datos().Google();
  const TContextoCalendario contexto{c.Usuario(), s.BD, google.Ajustes().UrlCRM, google.Ajustes().ZonaHoraria};
  const auto fallo = [&](const std::string& causa) { FalloCalendario(contexto, accion, "enviando al calendario", causa); };
  try {
    if (accion.GetCliente().Datos().Cliente > 0)
      accion.GetCliente().Consultar(c.ConsultaAux());
    else if (accion.GetPosibleCliente().Datos().PosibleCliente > 0)
      accion.GetPosibleCliente().Consultar(c.ConsultaAux());
    else if (accion.GetProveedor().Datos().Proveedor > "0")
      accion.GetProveedor().Consultar(c.ConsultaAux());
    std::lock_guard bloqueo(google.Bloqueo());
    if (google.Ajustes().ClientId.empty() || google.Ajustes().ClientSecret.empty())
      return fallo("Google no está configurado ([Google] ClientId y ClientSecret)");
    if (!google.LoginGoogle()) return fallo("no se ha podido iniciar sesión en Google");
    if (evento != nullptr && accion.Evento().EventId.empty()) {
      const TDateTime hora = accion.Evento().TimeUpdate;
      accion.Evento() = *evento;
      accion.Evento().TimeUpdate = hora;
    }
    EnviarACalendario(accion, c.Sentencia(), google.Calendario(), contexto);
  } catch (const std::exception& e) {
    fallo(e.what());
  }
}

void UpdateAccionJSON(TLlamada& c, TNumeroGuardado& resultado, std::int32_t numero, TObjetoEntrada json,
                      std::int32_t modoSync) {
  TAccion accion;
  accion.Datos().Accion = numero;
  if (accion.Consultar(c.Consulta()) == 0) return c.SetError("La acción no existe");
  const TEventoAccion guardado = accion.Evento();
  ComprobarSincronizacion(c, modoSync, guardado.TimeUpdate, *json, kSincronizacionAccion);
  JSONToAccion(*json, accion);
  accion.Modificar(c.Sentencia());
  GuardarDocumentos(c, numero, *json);
  EnviarAccion(c, accion, &guardado);
  resultado.valor = numero;
  TrasGuardar(c, "Actualizada correctamente la acción " + std::to_string(numero),
              "Actualizada la acción " + std::to_string(numero) + " - " + accion.Datos().Asunto);
}

void SaveAccionJSON(TLlamada& c, TNumeroGuardado& resultado, TObjetoEntrada json) {
  TAccion accion;
  accion.Limpiar();
  JSONToAccion(*json, accion);
  accion.Insertar(c.Sentencia());  // under the first free number, drawn again here
  const std::int32_t numero = accion.Datos().Accion;
  GuardarDocumentos(c, numero, *json);
  EnviarAccion(c, accion, nullptr);
  resultado.valor = numero;
  TrasGuardar(c, "Guardado nueva acción " + std::to_string(numero),
              "Guardada nueva acción " + std::to_string(numero) + " - " + accion.Datos().Asunto);
}

}  // namespace

void RegistrarMetodosCRMEscritura(TRegistroMetodos& r) {
  r.Registrar<UpdateAccionJSON>("UpdateAccionJSON", {"accion_", "JSONAccion", "modo_sync"},
                                {.acceso = TAcceso::Escritura, .errorLog = "Error actualizando acción: "});
  r.Registrar<SaveAccionJSON>("SaveAccionJSON", {"JSONAccion"},
                              {.acceso = TAcceso::Escritura, .errorLog = "Error guardando acción: "});
}
