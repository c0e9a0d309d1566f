// Stock counts and warehouse transfers as the clients send them: the header keys
// in order, then "lineas_documento", each line made the document's and filled
// from its keys. Every key is required unless said; a missing key, a text that
// does not convert or a refused line raises, and the document keeps what was read.
#pragma once

#include <nlohmann/json_fwd.hpp>

class TIBQuery;
class TParteInventario;
class TParteTransferencia;

// "serie_", "fecha", "referencia", "almacen_origen_", "vendedor_", "coste",
// "valor", "observaciones", "recalcular_stock" (a Boolean text) and the lines, each
// with the count's warehouse as origin and destination and its amounts computed.
// A line: "articulo_" (empty: "El artículo es NULL. No se puede guardar el
// documento"; unknown: "El artículo X no existe en la BBDD. No se puede guardar el
// documento"), "concepto", "stock_final" (the quantity), "precio", "coste", the
// optional "desglose_seleccionado" ("0", "-1" or absent: none), the initial stock
// ("stock_inicial" unless recalculated, else the stored stock of the breakdown or
// article in the document's warehouse, 0 without a row) and "observaciones".
// Every line's keys are checked before the lines' articles are read (once for
// all of them: a line shares the save's one object of its code, and takes its
// own copy for a breakdown or a stock to read), so an unknown article is refused
// only once every line's keys passed.
// `liberar`, when given, is `json` itself as the caller may change it: each
// line's object there is freed (made null) once its keys are read, and the list
// itself emptied once every line is read.
void JSONToParteInventario(const nlohmann::ordered_json& json, TParteInventario& parte, TIBQuery& query,
                           nlohmann::ordered_json* liberar = nullptr);
// The same with "almacen_destino_" after the origin; the lines move from the
// origin to the destination.
void JSONToParteTransferencia(const nlohmann::ordered_json& json, TParteTransferencia& parte, TIBQuery& query,
                              nlohmann::ordered_json* liberar = nullptr);
