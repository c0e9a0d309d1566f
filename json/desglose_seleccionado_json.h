// The breakdown a client chose or created on a production line it sends, under
// the line's "desglose_seleccionado": read, checked against the database and
// selected in the line's article.
#pragma once

#include <memory>

#include <nlohmann/json_fwd.hpp>

class TIBQuery;
class TIBSQL;
class TLineaAlmacen;
class TValorPropiedad;

// The breakdown object of a line's object; nullptr when the key is absent, null,
// "0" or 0. Anything but an object besides raises EClaveJSON `Valor no válido en
// "desglose_seleccionado": <texto>`.
const nlohmann::ordered_json* ObjetoDesgloseSeleccionado(const nlohmann::ordered_json& linea);
// Its "valores", an array it must hold (EClaveJSON otherwise).
const nlohmann::ordered_json& ValoresDesgloseSeleccionado(const nlohmann::ordered_json& desglose);
// One element of "valores": a value whose code and description are "valor", of
// a new property of code "propiedad_" (both required).
std::unique_ptr<TValorPropiedad> ValorDesgloseSeleccionado(const nlohmann::ordered_json& valor);

// The number of the breakdown of the value's article (through its breakdown)
// that carries the value of its property, or -1; on the caller's statement.
int BuscarDesgloseDeValor(const TValorPropiedad& valor, TIBSQL& sql);

// Selects in the line's article (loaded whole, its warehouse set) the breakdown
// of the line's object, with only the first of its values. A negative number is
// a breakdown the client created: it is numbered after the article's highest,
// marked new and the line's Desglosada set to 1, unless the value already belongs
// to a breakdown of the article, which is taken instead (a level-1 line). A
// number sent must be the one the database holds the value under; otherwise the
// line is refused (std::runtime_error with the client's text). "contador" sets
// the property's counter (a failure is reported through Avisar, level 4, and
// ignored). A new value of the property and the article's row in the line's
// warehouse are written through `sql` in its transaction; nothing is committed.
// A new value another save stored first serves once that save committed; while
// it has not, ERegistroOcupado.
void JSONToDesgloseSeleccionado(const nlohmann::ordered_json& json, TLineaAlmacen& linea, TIBQuery& query,
                                TIBSQL& sql);
