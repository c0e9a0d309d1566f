// The parts every sales document's object shares (orders, quotes, delivery
// notes): its lines, advances and signature, both ways, and the texts of its
// dates. Each document mapper adds its own header keys around them.
#pragma once

#include <string>

#include <nlohmann/json_fwd.hpp>

#include "platform/rtl/datetime.h"

class TAlbaranVenta;
class TIBQuery;
class TIBSQL;

namespace documento_venta_json {

std::string Fecha(TDateTime fecha);  // "dd/mm/yyyy hh:nn:ss"

// "lineas_documento": each line's object with "tipo_", "serie_", "documento_" and
// "cantidad_aux" (the served quantity).
nlohmann::ordered_json Lineas(const TAlbaranVenta& documento);
// Replaces the lines by those of "lineas_documento" (required), each mapped,
// bound to the document and its amounts computed.
void LeerLineas(const nlohmann::ordered_json& json, TAlbaranVenta& documento, TIBQuery& query, TIBSQL& registro);

// The advance records of every receipt movement of the document's advances
// (loaded through `query`), each with "cliente_", "subtipo" `subtipo`,
// "tipo_doc", "serie_", "documento_" and "factura"; an empty array for none.
nlohmann::ordered_json Anticipos(TAlbaranVenta& documento, TIBQuery& query, const char* subtipo);
// Replaces the advances by those of "anticipos" (required), each the document's.
void LeerAnticipos(const nlohmann::ordered_json& json, TAlbaranVenta& documento);

// "firma" (PNG in Base64), "fecha_firma", "contacto_firma" and "tipo_firma" 1 when
// the document holds a signature; a picture that cannot become a PNG leaves
// "firma" out with a level-0 line.
void EscribirFirma(const TAlbaranVenta& documento, nlohmann::ordered_json& json);
// "firma" when present: a picture that cannot be read leaves the document
// without one (level-3 line); then "contacto_firma", which must be 0 or one of
// the customer's contacts (`texto` names the document in the refusal), and
// "fecha_firma".
void LeerFirma(const nlohmann::ordered_json& json, TAlbaranVenta& documento, const char* texto);

}  // namespace documento_venta_json
