// The records of CRM actions and service contracts as the clients read them, and
// the action as they send it. Outgoing values are JSON strings except the
// customer of a contract and the sub-account of an action (JSON numbers); dates
// are "dd/mm/yyyy hh:nn:ss", an unset one the zero date.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include <nlohmann/json_fwd.hpp>

class TAccion;
struct TDocumentoAccion;
class TContrato;
class TLineaContrato;

nlohmann::ordered_json ContratoToJSON(const TContrato& contrato);
nlohmann::ordered_json LineaContratoToJSON(const TLineaContrato& linea);
// The action with its linked documents (LeerDocumentosAcciones).
nlohmann::ordered_json AccionToJSON(const TAccion& accion, std::span<const TDocumentoAccion> documentos);
// The same object already written (PrewrittenJson): an element of a list.
nlohmann::ordered_json AccionEscritaJSON(const TAccion& accion, std::span<const TDocumentoAccion> documentos);
// The same object's text appended to `texto`, byte for byte as the answer's
// writer writes it (an element of a list written where its answer goes out,
// TListaJSON::EscribirTextos), its dates and numbers formatted in place.
void EscribirAccionTexto(std::string& texto, const TAccion& accion, std::span<const TDocumentoAccion> documentos);
// Fills the action from a client's record. A required key that is missing, an
// integer or a date that does not read raises, leaving the keys before it applied.
// Related objects the record does not name stay; the five CRM dates of 1900 are
// cleared ("timeupdate" is taken as it reads).
void JSONToAccion(const nlohmann::ordered_json& json, TAccion& accion);
