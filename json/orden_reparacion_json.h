// The repair shop's records as the clients exchange them: the vehicle (repair
// object) and the repair order with its jobs, their four kinds of lines, the
// customer's advances and the signature. Values are strings but "kilometros",
// "serie_fac", "documento_fac", "tipo_firma" and the cost lines' "num_linea_",
// which are integers.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include "json/registro_json.h"

class JsonObjectWriter;
class TAutomovil;
class TIBQuery;
class TOrdenReparacion;

// "subcuenta_" only when the vehicle holds a sub-account; "cliente_" the
// vehicle's customer, which the caller sets.
nlohmann::ordered_json ObjetoReparacionToJSON(const TAutomovil& vehiculo);
// Fills the vehicle (its plate, and its sub-account when the JSON carries one,
// set by the caller): every key required, "subcuenta_" only when the vehicle
// holds a sub-account. Dates are taken as sent.
void JSONToObjetoReparacion(const nlohmann::ordered_json& json, TAutomovil& vehiculo);

// The order as loaded with its jobs, lines, advances and attachments; the
// advances' movements are loaded through `query`, and "fecha_fac" is the linked
// delivery note's date (one query; the zero date without a note). Arrays without
// elements are left out. A signature that cannot become a PNG leaves "firma" out
// and a level-0 line; so does an attachment count that fails ("N").
nlohmann::ordered_json OrdenReparacionToJSON(TOrdenReparacion& orden, TIBQuery& query);
// The same as `forma` asks: with TFormaJSON::Escrita the order, its jobs and
// their lines written straight to their text (an answer's list), byte for byte.
nlohmann::ordered_json OrdenReparacionToJSON(TOrdenReparacion& orden, TIBQuery& query, TFormaJSON forma);
// The same keys written into `objeto` where its text stays (an answer's list
// element), byte for byte as the tree is written, no tree built.
void EscribirOrdenReparacion(TOrdenReparacion& orden, TIBQuery& query, JsonObjectWriter& objeto);
// Fills a new order or one just loaded: the header (series, customer,
// sub-account, vehicle, seller and state loaded through `query`), the jobs and
// advances replaced by those sent (every job's four line arrays required, each
// line mapped and its amounts computed), the signature. A raw material sent in
// place of one the loaded order holds (same job, "num_linea_" and article)
// keeps that line's fee, its description, percentage and tax rates, which the
// clients do not send. A refused line or a
// signing contact the customer lacks raises its text; a missing key or a value
// that does not parse raises EClaveJSON. The header's declared keys are all
// converted before any is set; what was read before a later refusal (jobs,
// lines) stays in the order.
// With `leidos` (a new order's save), whether the loads of the series, customer,
// sub-account and vehicle named found their rows; the customer is then read as
// its row and contacts, the seller and the lines' articles without their
// attached files.
struct TLeidosOrden {
  bool serie = false, cliente = false, subcuenta = false, automovil = false;
};
void JSONToOrdenReparacion(const nlohmann::ordered_json& json, TOrdenReparacion& orden, TIBQuery& query,
                           TLeidosOrden* leidos = nullptr);
