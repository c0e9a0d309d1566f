// The cost lines of production processes and repair jobs as the clients read and
// send them (labour, machine and other items, "tipo_linea_" 2, 3 and 4): the
// keys of the line's owner, then the line's own, through its declaration. Every
// outgoing value is a string but "num_linea_"; incoming values are read as
// their text.
#pragma once

#include <optional>

#include <nlohmann/json_fwd.hpp>

#include "business/core/tipo_json.h"

class JsonObjectWriter;
class TIBQuery;
class TLineaCoste;
class TLineaManoObra;
class TLineaMaquinaria;
class TLineaOtros;
class TLecturasGuardado;
class TProceso;
class TTrabajoReparacion;

// The owner's keys of any production or workshop line: a repair job's "tipo_"
// 24, "serie_", "documento_", "trabajo_"; else a report's or a formula's process
// ("tipo_" 22 or 26, "serie_", "documento_", "proceso_"); none without owner.
void EscribirPropietario(const TTrabajoReparacion* trabajo, const TProceso* proceso, nlohmann::ordered_json& json);
// The same into an object being written; true when it wrote a job's keys.
bool EscribirPropietario(const TTrabajoReparacion* trabajo, const TProceso* proceso, JsonObjectWriter& objeto);
// A cost line's: a repair job's "tipo_" 24, "serie_", "documento_",
// "trabajo_" (and "iva_", the line's VAT type, when `conIva`); else a report's
// or a formula's process ("tipo_" 22 or 26, "serie_", "documento_", "proceso_");
// none for a line without owner.
void EscribirPropietario(const TLineaCoste& linea, bool conIva, nlohmann::ordered_json& json);

// A cost line's position in its owner's list as "num_linea_": a JSON number,
// or its text where the owner sends it so (a formula's).
struct TNumLineaJSON {
  int valor;
  TTipoValorJSON tipo = TTipoValorJSON::Entero;
};
// The keys of the line's declaration, after the owner's and the kind's, and
// last "num_linea_" where the owner gives the line's position.
nlohmann::ordered_json LineaManoObraToJSON(const TLineaManoObra& linea,
                                           std::optional<TNumLineaJSON> numLinea = std::nullopt);
nlohmann::ordered_json LineaMaquinariaToJSON(const TLineaMaquinaria& linea,
                                             std::optional<TNumLineaJSON> numLinea = std::nullopt);
nlohmann::ordered_json LineaOtrosToJSON(const TLineaOtros& linea, std::optional<TNumLineaJSON> numLinea = std::nullopt);
// The same written straight to its text (TFormaJSON::Escrita), for an answer's list.
nlohmann::ordered_json LineaCosteEscrita(const TLineaManoObra& linea, TNumLineaJSON numLinea);
nlohmann::ordered_json LineaCosteEscrita(const TLineaMaquinaria& linea, TNumLineaJSON numLinea);
nlohmann::ordered_json LineaCosteEscrita(const TLineaOtros& linea, TNumLineaJSON numLinea);
// The same keys written into `objeto`, where its text stays (an answer's list).
void EscribirLineaCoste(const TLineaManoObra& linea, TNumLineaJSON numLinea, JsonObjectWriter& objeto);
void EscribirLineaCoste(const TLineaMaquinaria& linea, TNumLineaJSON numLinea, JsonObjectWriter& objeto);
void EscribirLineaCoste(const TLineaOtros& linea, TNumLineaJSON numLinea, JsonObjectWriter& objeto);

// Fill the line from the client's object, its operator, machine or item looked
// up through `query` ("El operario|La máquina|El item <id> no existe en la BBDD.
// No se puede guardar el documento" when absent). A missing required key raises
// EClaveJSON "Falta la clave <k> en el JSON", a value that does not parse
// EClaveJSON "Valor no válido para la clave <k>: '<texto>'", an object or array
// where a value belongs EClaveJSON `Valor no válido en "<k>": <json>`; all
// before any key after "id_" is set. The caller computes the amounts.
void JSONToLineaManoObra(const nlohmann::ordered_json& json, TLineaManoObra& linea, TIBQuery& query);
void JSONToLineaMaquinaria(const nlohmann::ordered_json& json, TLineaMaquinaria& linea, TIBQuery& query);
void JSONToLineaOtros(const nlohmann::ordered_json& json, TLineaOtros& linea, TIBQuery& query);
// The same, the operator, machine or item taken from what was read for the
// save's lines (`nombrados`; null: looked up alone).
void JSONToLineaManoObra(const nlohmann::ordered_json& json, TLineaManoObra& linea, TIBQuery& query,
                         TLecturasGuardado* nombrados);
void JSONToLineaMaquinaria(const nlohmann::ordered_json& json, TLineaMaquinaria& linea, TIBQuery& query,
                           TLecturasGuardado* nombrados);
void JSONToLineaOtros(const nlohmann::ordered_json& json, TLineaOtros& linea, TIBQuery& query,
                      TLecturasGuardado* nombrados);
