/*
 * Decides whether a client's change may replace the stored record. The times are read and cut to
 * the second, then compared as the mode asks; a refusal is logged before it is thrown, and
 * otherwise the caller gets the client's edit time back.
 */
#include "methods/sincronizacion.h"

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "json/claves_json.h"
#include "json/json_valores.h"
#include "methods/llamada.h"
#include "platform/rtl/datetime_text.h"

namespace {

// The time as its text reads back: fractions of a second dropped.
TDateTime AlSegundo(TDateTime t) { return StrToDateTime(DateTimeToStr(t)); }

TDateTime Leida(const nlohmann::ordered_json& json, const char* clave) {
  std::optional<std::string> texto = TextoClaveJSON(json, clave);
  if (!texto) throw EClaveJSON("Falta la clave " + std::string(clave) + " en el JSON");
  return AlSegundo(claves_json::FechaHora(*texto));
}

}  // namespace

TDateTime ComprobarSincronizacion(const TLlamada& c, std::int32_t modo, TDateTime terp,
                                  const nlohmann::ordered_json& json, const TSujetoSincronizacion& sujeto) {
  // A stamp further ahead than the server's clock allows is refused before it is compared.
  const TDateTime tmob = AlSegundo(claves_json::MarcaTiempoDe(json, "timeupdate"));
  // The stored time is cut like the client's. Otherwise a record saved at 10:00:00.400 would count
  // as later than an edit sent as 10:00:00.
  terp = AlSegundo(terp);
  // With no import time, Terp stands in for it, so the mode 3 comparison below cannot refuse.
  const TDateTime timp = TextoClaveJSON(json, "timeupdate_erp") ? Leida(json, "timeupdate_erp") : terp;
  // This exit comes after the readings, so a bad date fails in the other modes too.
  if (modo != 1 && modo != 3) return tmob;
  const char* modoTexto = modo == 1 ? "Modo sincronización FECHA ULTIMA MODIFICACION"
                                    : "Modo sincronización PREVALECER DATOS HOLVANE ERP";
  const std::string enErp = std::string(sujeto.refusal) + " en Holvane ERP (" + DateTimeToStr(terp) + ") ";
  if (terp > tmob) {
    c.Log(TNivelLog::Sincronizacion, modoTexto);
    throw ESincronizacion(enErp + "con posterioridad a su edición en Tavenor (" + DateTimeToStr(tmob) + ").");
  }
  // With Terp 9:30, Tmob 10:05 and Timp 9:00, mode 1 accepts the change and mode 3 refuses it
  // here. Equal times pass both tests.
  if (modo == 3 && terp > timp) {
    c.Log(TNivelLog::Sincronizacion, modoTexto);
    throw ESincronizacion(enErp + "después de su importación en Tavenor (" + DateTimeToStr(timp) + ").");
  }
  return tmob;
}
