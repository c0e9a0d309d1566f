// Production reports and formulas as the clients read them: the header, the
// steps in "partes_proceso" with their four line arrays, the finished products
// in "lineas_producto_terminado", the signature and the update times. Values
// are texts but "tipo_firma" and a report's cost lines' "num_linea_", numbers.
// The document comes loaded in full (header, steps with their lines, products).
#pragma once

#include <nlohmann/json_fwd.hpp>

#include "json/registro_json.h"

class JsonObjectWriter;
class TFormulaFabricacion;
class TLineaFormula;
class TLineaProductoTerminado;
class TParteFabricacion;

nlohmann::ordered_json ParteFabricacionToJSON(const TParteFabricacion& parte);
// Without kind, customer, seller, warehouses, validation or delivery note.
nlohmann::ordered_json FormulaFabricacionToJSON(const TFormulaFabricacion& formula);
// The same keys written into `objeto` where its text stays (an answer's list
// element), byte for byte as the tree is written, no tree built.
void EscribirParteFabricacion(const TParteFabricacion& parte, JsonObjectWriter& objeto);
void EscribirFormulaFabricacion(const TFormulaFabricacion& formula, JsonObjectWriter& objeto);

nlohmann::ordered_json LineaProductoTerminadoToJSON(const TLineaProductoTerminado& linea);
nlohmann::ordered_json LineaFormulaProductoToJSON(const TLineaFormula& linea);
