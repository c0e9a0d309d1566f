// The raw-material lines of repair jobs and production processes, and a
// formula process's raw material, as the clients read and send them ("tipo_linea_"
// 1): the owner's keys, then the line's own, every value a string but
// "desglose_seleccionado", an object.
#pragma once

#include <string>

#include <nlohmann/json_fwd.hpp>

#include "json/registro_json.h"

class JsonObjectWriter;
class TArticulo;
class TIBQuery;
struct TDatosLineaVenta;
class TLineaFormula;
class TLineaMateriaPrima;
class TLineaVenta;
class TLecturasGuardado;

// "iva_" (the article's VAT type), "por_iva", "imp_iva", "por_rec", "imp_rec",
// "por_dto", "imp_dto" of a stock line, as the product lines of reports and
// formulas write them (the raw materials take them from their declaration).
void EscribirImpuestos(const TDatosLineaVenta& d, const TArticulo& articulo, nlohmann::ordered_json& j);
// "desglose_seleccionado" (DesgloseToJSON) only when the article has a selected breakdown.
void EscribirDesglose(const TArticulo& articulo, nlohmann::ordered_json& j);
// The same two into an object being written.
void EscribirImpuestos(const TDatosLineaVenta& d, const TArticulo& articulo, JsonObjectWriter& objeto);
void EscribirDesglose(const TArticulo& articulo, JsonObjectWriter& objeto);
// The article of a production or repair stock line a client sends, loaded whole
// (ConsultarArticuloLinea: refused when missing or with a stock formula), and the
// pack it is attached as the lines' loaders attach it (LeerPackLinea): the line
// books and unbooks the pack's components as a stored line does. With
// `nombrados` (the save's memo), both from what was read for the save's lines,
// the line sharing the save's one article object of its code.
void ArticuloLineaProduccion(TLineaVenta& linea, const std::string& codigo, TIBQuery& query,
                             TLecturasGuardado* nombrados = nullptr);

// The owner's keys, "tipo_linea_", the keys of the line's declaration and the
// line's costs and formula link; "desglose_seleccionado" only when the article
// has a selected breakdown.
// `forma` Escrita: its text, for an answer's list.
nlohmann::ordered_json LineaMateriaPrimaToJSON(const TLineaMateriaPrima& linea, TFormaJSON forma = TFormaJSON::Arbol);
// The owner's keys always from the line's process and its formula.
nlohmann::ordered_json LineaFormulaToJSON(const TLineaFormula& linea, TFormaJSON forma = TFormaJSON::Arbol);
// The same keys written into `objeto`, where its text stays (an answer's list).
void EscribirLineaMateriaPrima(const TLineaMateriaPrima& linea, JsonObjectWriter& objeto);
void EscribirLineaFormula(const TLineaFormula& linea, JsonObjectWriter& objeto);

// Fills the line from the client's object: its article and pack
// (ArticuloLineaProduccion); then the keys its
// declaration holds, each converted before any is set ("iva_" cut toward zero,
// "fecha_consumo" of 1900 or earlier none), texts cut to 99 characters; then
// "por_iva", "por_rec", the costs ("coste_ud" also the unit price of a job's or
// a report's line) and the formula link; and the breakdown the client chose
// selected in the article (the article's own when it holds that number, else the
// one sent, appended). Errors as the cost lines' (lineas_produccion_json.h), an
// object or array sent for a value refused with "Valor no válido en "<k>": <json>".
// The caller computes the amounts. With `nombrados`, its article and pack from
// what was read for the save's lines.
void JSONToLineaMateriaPrima(const nlohmann::ordered_json& json, TLineaMateriaPrima& linea, TIBQuery& query);
void JSONToLineaMateriaPrima(const nlohmann::ordered_json& json, TLineaMateriaPrima& linea, TIBQuery& query,
                             TLecturasGuardado* nombrados);
