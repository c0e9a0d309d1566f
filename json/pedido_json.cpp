/*
 * Turns a sales order into the clients' JSON object and back. Each direction has its own key list
 * over the order's declaration, which is handed to the shared sales document routines. What is
 * added here is the "estado" text going out, and the adjustments to the advance and the delivery
 * date coming in. The writing functions share one key list and SalidaPedido, so the tree and the
 * text forms carry the same keys.
 */
#include "json/pedido_json.h"

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "business/documents/pedido_cliente.h"
#include "json/claves_json.h"
#include "json/documento_venta_json.h"
#include "json/registro_json.h"
#include "platform/rtl/rounding.h"

using Json = nlohmann::ordered_json;

namespace {

// The order of this list is the order of the keys in the answer. A key the declaration lacks stays
// open, and writing it raises unless a function supplies it.
const TFormatoJSON& Salida() {
  static const TFormatoJSON f = TFormatoJSON::De(
      TPedidoCliente::Declaracion(),
      {"tipo_",         "documento_",   "cliente_",       "vendedor_",      "repartidor_", "formapago_",
       "formaenvio_",   "almacen_",     "serie_",         "fecha",          "fecha_vigencia", "fecha_entrega",
       "referencia",    "observaciones", "imp_iva",       "imp_rec",        "por_dto",     "imp_dto",
       "imp_tasas",     "base",         "subtotal",       "total",          "facturado",   "serie_fac",
       "documento_fac", "fecha_fac",    "anticipo",       "estado",         "tiene_ficheros", "lineas_documento",
       "anticipos",     "subcuenta_",   "firma",          "id_terminal"});
  return f;
}

const TFormatoJSON& Entrada() {
  static const TFormatoJSON f = [] {
    std::vector<std::string_view> claves = documento_venta_json::ClavesCabecera();
    claves.insert(claves.end(), {"repartidor_", "anticipo", "fecha_vigencia", "lineas_documento", "anticipos",
                                 "id_terminal"});
    // The extra keys are added to the list before this point because Requeridas raises a
    // logic_error for a key the format does not have.
    TFormatoJSON e = TFormatoJSON::De(TPedidoCliente::Declaracion(), claves);
    documento_venta_json::EntradaCabecera(e).Requeridas({"anticipo", "lineas_documento", "anticipos"});
    return e;
  }();
  return f;
}

}  // namespace

Json PedidoToJSON(TPedidoCliente& pedido, TIBQuery& query) { return PedidoToJSON(pedido, query, TFormaJSON::Arbol); }

namespace {

documento_venta_json::TSalidaDocumento SalidaPedido(TPedidoCliente& pedido, TFormaJSON lineas) {
  using documento_venta_json::TCantidadAux;
  return {.texto = "pedido", .aux = TCantidadAux::Servida, .subtipo = "ANTICIPO_PEDIDO_ERP",
          .propias = [&pedido](std::string_view, Json& j) {
            // With a served state of 2 this gives "121" for a finished order and "120" for an
            // unfinished one. The order is captured by reference, so it must outlive the returned
            // options.
            j["estado"] = "1" + std::to_string(pedido.CalcularServido()) + (pedido.Datos().Finalizado ? "1" : "0");
          },
          .lineas = lineas};
}

}  // namespace

Json PedidoToJSON(TPedidoCliente& pedido, TIBQuery& query, TFormaJSON lineas) {
  return documento_venta_json::Escribir(Salida(), pedido, query, SalidaPedido(pedido, lineas));
}

void EscribirPedido(TPedidoCliente& pedido, TIBQuery& query, JsonObjectWriter& objeto) {
  documento_venta_json::Escribir(Salida(), pedido, query, SalidaPedido(pedido, TFormaJSON::Escrita), objeto);
}

void JSONToPedido(const Json& json, TPedidoCliente& pedido, TIBQuery& query, TIBSQL& registro, Json* liberar) {
  TDatosAlbaranVenta& d = pedido.Datos();
  documento_venta_json::LeerCabecera(Entrada(), json, pedido, query);
  // Runs after the header is read, as it rounds the total the order holds by then: 10.456 leaves
  // 10.46 in both fields.
  d.Anticipo = d.AnticipoTotal = Redondear(d.AnticipoTotal, 2);
  // In an order the validity key goes with the expected delivery date; without the key that date
  // stays as it was.
  if (json.contains("fecha_vigencia")) pedido.SetFechaPrevEntrega(claves_json::PosteriorA1900(pedido.GetFechaPrevEntrega()));

  documento_venta_json::LeerLineas(json, pedido, query, registro, liberar);
  documento_venta_json::LeerAnticipos(json, pedido, query);
  documento_venta_json::LeerSubcuenta(json, pedido);
  documento_venta_json::LeerFirma(json, pedido, "pedido");
  pedido.CalcularTotales(query);
}
