// A sales order as the clients read and send it.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include "json/registro_json.h"

class TIBQuery;
class TIBSQL;
class TPedidoCliente;

// The order's object: its header keys, "estado" ("1", the lines' served state,
// "1" when finished), "tiene_ficheros", "lineas_documento", "anticipos" (only
// when it has some), "subcuenta_" (a number), the signature keys and
// "id_terminal". `query` loads the advances' movements.
nlohmann::ordered_json PedidoToJSON(TPedidoCliente& pedido, TIBQuery& query);
// The same with the line objects written to their text (a day's answer).
nlohmann::ordered_json PedidoToJSON(TPedidoCliente& pedido, TIBQuery& query, TFormaJSON lineas);
// The same keys written into `objeto`, an object being written where its text
// stays (a day's answer).
void EscribirPedido(TPedidoCliente& pedido, TIBQuery& query, JsonObjectWriter& objeto);

// Fills the new `pedido` from the client's object: customer, seller and delivery
// person loaded at once on `query`, the header, lines (JSONToLineaVenta, breakdowns
// registered through `registro`), advances, sub-account and signature; ends with
// the totals computed from the lines. Raises with the reason when it refuses.
// `liberar`: as documento_venta_json::LeerLineas frees the lines of `json`.
void JSONToPedido(const nlohmann::ordered_json& json, TPedidoCliente& pedido, TIBQuery& query, TIBSQL& registro,
                  nlohmann::ordered_json* liberar = nullptr);
