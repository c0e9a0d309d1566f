// Stock counts and warehouse transfers as the clients send them: the header keys
// in order, then "lineas_documento", each line made the document's and filled by
// its line mapper. Every key is required unless said; a missing key, a text that
// does not convert or a refused line raises, and the document keeps what was read.
#pragma once

#include <nlohmann/json_fwd.hpp>

class TLecturasGuardado;
class TIBQuery;
class TLineaTransferencia;
class TParteInventario;
class TParteTransferencia;

// "serie_", "fecha", "referencia", "almacen_origen_", "vendedor_", "coste",
// "valor", "observaciones", "recalcular_stock" (a Boolean text) and the lines, each
// with the count's warehouse as origin and destination and its amounts computed.
// `liberar`, when given, is `json` itself as the caller may change it: each
// line's object there is freed (made null) once its line is mapped.
void JSONToParteInventario(const nlohmann::ordered_json& json, TParteInventario& parte, TIBQuery& query,
                           nlohmann::ordered_json* liberar = nullptr);
// The same with "almacen_destino_" after the origin; the lines move from the
// origin to the destination.
void JSONToParteTransferencia(const nlohmann::ordered_json& json, TParteTransferencia& parte, TIBQuery& query,
                              nlohmann::ordered_json* liberar = nullptr);

// One line of the document it is linked to: "articulo_" (empty: "El artículo es
// NULL. No se puede guardar el documento"; unknown: "El artículo X no existe en la
// BBDD. No se puede guardar el documento"), "concepto", "stock_final" (the
// quantity), "precio", "coste", the optional "desglose_seleccionado" ("0", "-1" or
// absent: none), the initial stock ("stock_inicial" unless `recalcular`, else the
// stored stock of the breakdown or article in the document's warehouse, 0 without
// a row) and "observaciones". With `articulos` (the document's lines read
// together), the line shares the save's one article object of its code; a line
// with a breakdown or a stock to read takes its own copy.
void JSONToLineaInventario(const nlohmann::ordered_json& json, TLineaTransferencia& linea, bool recalcular,
                           TIBQuery& query, TLecturasGuardado* articulos = nullptr);
void JSONToLineaTransferencia(const nlohmann::ordered_json& json, TLineaTransferencia& linea, bool recalcular,
                              TIBQuery& query, TLecturasGuardado* articulos = nullptr);
