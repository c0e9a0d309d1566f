// Receivables as the clients keep them: the advance record (the receipt movement
// of a customer advance) and a customer advance filled from a client's record.
// Every outgoing value is a string; incoming values are read as their text.
#pragma once

#include <nlohmann/json_fwd.hpp>

class TIBQuery;
class TMovimientoCartera;
class TMvtoCarteraCobro;
class TVtoAnticipoCobro;

// The advance record of a receipt movement (SUBTIPO 'A', number above 1; its due
// date set): "tipo" "A", "saldado" "false", "fecha" "dd/mm/yyyy", "vencimiento_",
// "numero_", "vendedor_", "concepto_", "descripcion", "cobrado" "S", "debe",
// "haber". Any other movement gives the empty object.
nlohmann::ordered_json VencimientoToJSON(const TMovimientoCartera& movimiento);

// Sets, in this order, the advance's date ("fecha", with or without a time), its
// ledger concept ("concepto_", an integer), text ("descripcion"), amount
// ("haber", "." as decimal separator) and seller ("vendedor_"); all required. A
// record that also carries "debe" (a receipt read back) gives the amount of the
// side its concept names, looked up with `query` (credit without a stored
// concept), or of the other side when that one is 0. A failing key raises with
// what came before it already set.
void JSONToVtoAnticipoCobro(const nlohmann::ordered_json& json, TVtoAnticipoCobro& anticipo, TIBQuery& query);

// Sets, in this order, the collection's date ("fecha"), seller ("vendedor_"),
// ledger concept code ("concepto_", an integer), text ("descripcion") and credit
// ("haber"); all required. DEBE, NUMERO, the due date and the counterpart stay.
// A failing key raises with what came before it already set.
void JSONToMvtoCarteraCobro(const nlohmann::ordered_json& json, TMvtoCarteraCobro& movimiento);
