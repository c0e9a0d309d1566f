// A production report as the clients send it to be stored: the keys that
// ParteFabricacionToJSON writes, less the ones only the ERP sets ("tipo_",
// "validado", "doc_tipo_", the signature, "timeupdate_erp"), with every array
// required (an empty one when empty). Values are read as their JSON text.
#pragma once

#include <nlohmann/json_fwd.hpp>

class TIBQuery;
class TIBSQL;
class TLineaProductoTerminado;
class TParteFabricacion;

// Fills a new report or one just loaded: series (loaded), number, customer and
// seller (loaded, kept when "cliente_" is not above 0 or "vendedor_" empty), the
// warehouse codes, the header's values, the delivery-note link (replaced only
// when "doc_serie_" and "doc_numero_" are both 0 or more), then the processes and
// the finished products replaced by those sent, each line mapped and its amounts
// computed, and the reload mark set when a product created a breakdown. The
// stock-booked mark is left as the report holds it. A refused line raises its
// text; a missing key or a value that does not parse raises EClaveJSON. What was
// read stays in the report. The breakdown step writes through `sql`, in its
// transaction; nothing is committed. With `leidos` (a new report's save), whether
// the customer named was found, so that the save's checks read it no more.
struct TLeidosParte {
  bool cliente = false;
};
void JSONToParteFabricacion(const nlohmann::ordered_json& json, TParteFabricacion& parte, TIBQuery& query,
                            TIBSQL& sql, TLeidosParte* leidos = nullptr);

// One finished product of `linea`'s report (set, with its destination warehouse
// code): the article loaded whole (refused when missing or with a stock formula),
// the destination warehouse, the keys present, then the breakdown chosen or
// created.
void JSONToLineaProductoTerminado(const nlohmann::ordered_json& json, TLineaProductoTerminado& linea,
                                  TIBQuery& query, TIBSQL& sql);
