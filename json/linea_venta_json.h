// One line of a sales document (order, quote, delivery note) as the clients send
// and read it in the document's "lineas_documento": every value a string but
// "desglose_seleccionado", an object.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "json/registro_json.h"

class TArticulo;
class TLecturasGuardado;
class TDocumentoAlmacen;
class TIBQuery;
class TIBSQL;
class TLineaAlmacen;
class TLineaVenta;

// Loads the article of a line a client sent completely by `codigo` (its
// breakdowns without generating missing combinations); refuses (std::runtime_error
// with the client's text) one that does not exist or whose subfamily has a stock
// formula.
void ConsultarArticuloLinea(TArticulo& articulo, const std::string& codigo, TIBQuery& query);
// The refusal of an article loaded for a line whose subfamily has a stock formula.
void ExigirSinFormulaStock(const TArticulo& articulo);

// The keys of a line's object in the clients' order, each a key of the line's
// declaration (TLineaAlmacen) or one written here: "tasa_ud", "magnitud_cajas",
// "articulo_factorventa", "texto_ampliado" (its lines joined by "\n"), "oferta_"
// and "desglose_seleccionado".
const std::vector<std::string_view>& ClavesLineaVenta();
// The line's object through `formato`, a key table over the line's declaration
// holding ClavesLineaVenta's keys; "oferta_" only with an offer,
// "desglose_seleccionado" only with a selected breakdown; another open key of
// the table is written by `propias`. `forma` Escrita gives its text already
// written (an element of a long answer), byte for byte as the tree.
nlohmann::ordered_json LineaVentaToJSON(const TFormatoJSON& formato, const TLineaAlmacen& linea,
                                        const TFormatoJSON::TEscribirEnSitio& propias = {},
                                        TFormaJSON forma = TFormaJSON::Arbol);
// The same keys written into `objeto`, an object being written where its text
// stays (a day's answer), byte for byte as the tree.
void EscribirLineaVenta(const TFormatoJSON& formato, const TLineaAlmacen& linea, JsonObjectWriter& objeto,
                        const TFormatoJSON::TEscribirEnSitio& propias = {});
// The same through the table of ClavesLineaVenta's keys alone.
nlohmann::ordered_json LineaVentaToJSON(const TLineaAlmacen& linea);

// Fills the new `linea` of `documento` (a sales document whose customer, seller,
// series and warehouse are set) from the client's object, on `query` for the
// look-ups: the article first (with its pack as the line's kit, as a loaded line
// carries it), then the declared keys (each value read as its text, "iva_" cut
// toward zero, texts cut to 99 characters), then the keys no column reads.
// A breakdown of fixed values is known by its values, not by the number sent:
// the article's stored breakdown with those values, else a new combination. A
// delivery note refuses one its warehouse lacks (a new combination always); an
// order or quote registers it in the warehouse through `registro` (a statement
// whose transaction holds none of the document's writes), committed there at
// once, a new combination first stored under the next free number (never 0).
// Free values, and a number sent without values, keep the number sent.
// Refuses (std::runtime_error with the client's text) an empty or unknown
// article and one of a subfamily with a stock formula. A property look-up that
// fails is reported (Avisar, level 4) and the line still mapped. With
// `articulos` (the save's memo), what the document's lines read of their
// articles, packs, commissions and series come from there, read once for all
// its lines, and the line shares the save's one article object of its code.
void JSONToLineaVenta(const nlohmann::ordered_json& json, TLineaAlmacen& linea, TDocumentoAlmacen& documento,
                      TIBQuery& query, TIBSQL& registro, TLecturasGuardado* articulos = nullptr);

// The code "articulo_" names; refuses an empty one ("El artículo es NULL. No se
// puede guardar el documento").
std::string CodigoArticuloDe(const nlohmann::ordered_json& json);
// The article of `codigo` given to a document line, loaded whole (no breakdown
// combinations generated); refuses an unknown code ("El artículo X no existe en
// la BBDD. No se puede guardar el documento"). With `articulos`, the line shares
// the save's one object of that code, read there; it takes a copy of its own
// only to change it (TLineaVenta::GetArticulo).
void ArticuloDeCodigo(const std::string& codigo, TLineaVenta& linea, TIBQuery& query,
                      TLecturasGuardado* articulos);
// Both for "articulo_": returns the code.
std::string ArticuloDeLinea(const nlohmann::ordered_json& json, TLineaVenta& linea, TIBQuery& query,
                            TLecturasGuardado* articulos = nullptr);
