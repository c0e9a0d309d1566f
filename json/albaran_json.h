// A sales delivery note as the clients read and send it.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include "json/registro_json.h"

class TAlbaranVenta;
class TIBQuery;
class TIBSQL;

// The note's object: its header keys, "tiene_ficheros", "lineas_documento",
// "anticipos" (settlement movements of its own advances, then of those it refers
// to; only when there are some), "subcuenta_" (a number), the signature keys,
// "id_terminal", and for an invoiced note whose invoice (GetFactura) holds a
// signature the invoice's keys, with a second "tipo_firma" pair. `query` loads
// the advances' movements.
nlohmann::ordered_json AlbaranToJSON(TAlbaranVenta& albaran, TIBQuery& query);
// The same with the line objects written to their text (a day's answer).
nlohmann::ordered_json AlbaranToJSON(TAlbaranVenta& albaran, TIBQuery& query, TFormaJSON lineas);
// The same keys written into `objeto`, an object being written where its text
// stays (a day's answer).
void EscribirAlbaran(TAlbaranVenta& albaran, TIBQuery& query, JsonObjectWriter& objeto);

// Fills the new `albaran` from the client's object: customer, seller and
// delivery person loaded at once on `query`, the header, "cobrado" (settled only
// for exactly "S"), "anticipo" (rounded to cents), lines (breakdowns registered
// through `registro`), advances, sub-account and signature; ends with the totals
// computed. Raises with the reason when it refuses.
// `liberar`: as documento_venta_json::LeerLineas frees the lines of `json`.
void JSONToAlbaran(const nlohmann::ordered_json& json, TAlbaranVenta& albaran, TIBQuery& query, TIBSQL& registro,
                   nlohmann::ordered_json* liberar = nullptr);
