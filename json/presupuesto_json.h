// A sales quote as the clients read and send it.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include "json/registro_json.h"

class TIBQuery;
class TIBSQL;
class TPresupuesto;

// The quote's object: its header keys, the validity and delivery dates, "estado"
// ("1", the quote state, the lines' ordered state), "tiene_ficheros",
// "lineas_documento", "subcuenta_" (text), the signature keys and
// "id_terminal". `query` loads the attached files when the quote has not.
nlohmann::ordered_json PresupuestoToJSON(TPresupuesto& presupuesto, TIBQuery& query);
// The same with the line objects written to their text (a day's answer).
nlohmann::ordered_json PresupuestoToJSON(TPresupuesto& presupuesto, TIBQuery& query, TFormaJSON lineas);
// The same keys written into `objeto`, an object being written where its text
// stays (a day's answer).
void EscribirPresupuesto(TPresupuesto& presupuesto, TIBQuery& query, JsonObjectWriter& objeto);

// Fills the new `presupuesto` from the client's object (never changed but as
// `liberar` asks: documento_venta_json::LeerLineas frees its lines): customer
// and seller loaded at once on `query`, the header, the dates (a year of 1900 or
// earlier is no date), the ordered state from "estado" (its third character; a
// quote without "estado" takes the one it has, so 0), the lines (breakdowns
// registered through `registro`), sub-account and signature; ends with the
// totals computed. Raises with the reason when it refuses.
void JSONToPresupuesto(const nlohmann::ordered_json& json, TPresupuesto& presupuesto, TIBQuery& query,
                       TIBSQL& registro, nlohmann::ordered_json* liberar = nullptr);
