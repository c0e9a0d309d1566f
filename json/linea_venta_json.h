// One line of a sales document (order, quote, delivery note) as the clients send
// and read it in the document's "lineas_documento": every value a string but
// "desglose_seleccionado", an object.
#pragma once

#include <string>

#include <nlohmann/json_fwd.hpp>

class TArticulo;
class TDocumentoAlmacen;
class TIBQuery;
class TIBSQL;
class TLineaAlmacen;

// Loads the article of a line a client sent completely by `codigo` (its
// breakdowns without generating missing combinations); refuses (std::runtime_error
// with the client's text) one that does not exist or whose subfamily has a stock
// formula.
void ConsultarArticuloLinea(TArticulo& articulo, const std::string& codigo, TIBQuery& query);

// The line's object; "oferta_" only with an offer, "desglose_seleccionado" only
// with a selected breakdown.
nlohmann::ordered_json LineaVentaToJSON(const TLineaAlmacen& linea);

// Fills the new `linea` of `documento` (a sales document whose customer, seller,
// series and warehouse are set) from the client's object, on `query` for the
// look-ups. Refuses (std::runtime_error with the client's text) an empty or
// unknown article, one of a subfamily with a stock formula, and a delivery
// note's breakdown its warehouse lacks; an order's or quote's such breakdown is
// registered in the warehouse through `registro` (a statement whose transaction
// holds none of the document's writes), committed there at once. A property
// look-up that fails is reported (Avisar, level 4) and the line still mapped.
void JSONToLineaVenta(const nlohmann::ordered_json& json, TLineaAlmacen& linea, TDocumentoAlmacen& documento,
                      TIBQuery& query, TIBSQL& registro);
