// The cost lines of production processes and repair jobs as the clients read and
// send them (labour, machine and other items, "tipo_linea_" 2, 3 and 4): the
// keys of the line's owner, then the line's own. Every outgoing value is a
// string; incoming values are read as their text.
#pragma once

#include <nlohmann/json_fwd.hpp>

class TIBQuery;
class TLineaCoste;
class TLineaManoObra;
class TLineaMaquinaria;
class TLineaOtros;
class TProceso;
class TTrabajoReparacion;

// The owner's keys of any production or workshop line: a repair job's "tipo_"
// 24, "serie_", "documento_", "trabajo_"; else a report's or a formula's process
// ("tipo_" 22 or 26, "serie_", "documento_", "proceso_"); none without owner.
void EscribirPropietario(const TTrabajoReparacion* trabajo, const TProceso* proceso, nlohmann::ordered_json& json);
// A cost line's: a repair job's "tipo_" 24, "serie_", "documento_",
// "trabajo_" (and "iva_", the line's VAT type, when `conIva`); else a report's
// or a formula's process ("tipo_" 22 or 26, "serie_", "documento_", "proceso_");
// none for a line without owner.
void EscribirPropietario(const TLineaCoste& linea, bool conIva, nlohmann::ordered_json& json);

nlohmann::ordered_json LineaManoObraToJSON(const TLineaManoObra& linea);
nlohmann::ordered_json LineaMaquinariaToJSON(const TLineaMaquinaria& linea);
nlohmann::ordered_json LineaOtrosToJSON(const TLineaOtros& linea);

// Fill the line from the client's object, its operator, machine or item looked
// up through `query` ("El operario|La máquina|El item <id> no existe en la BBDD.
// No se puede guardar el documento" when absent). A missing required key raises
// EClaveJSON "Falta la clave <k> en el JSON", a value that does not parse
// EClaveJSON "Valor no válido para la clave <k>: '<texto>'", with the keys
// before it applied. The caller computes the amounts.
void JSONToLineaManoObra(const nlohmann::ordered_json& json, TLineaManoObra& linea, TIBQuery& query);
void JSONToLineaMaquinaria(const nlohmann::ordered_json& json, TLineaMaquinaria& linea, TIBQuery& query);
void JSONToLineaOtros(const nlohmann::ordered_json& json, TLineaOtros& linea, TIBQuery& query);
