#include "json/pedido_json.h"

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "business/catalogue/almacen.h"
#include "business/core/ficheros.h"
#include "business/documents/pedido_cliente.h"
#include "business/documents/serie.h"
#include "business/parties/cliente.h"
#include "business/parties/forma_envio.h"
#include "business/parties/subcuenta.h"
#include "business/treasury/forma_pago.h"
#include "business/users/vendedor.h"
#include "json/claves_json.h"
#include "json/documento_venta_json.h"
#include "json/json_valores.h"
#include "platform/rtl/log.h"
#include "platform/rtl/number_text.h"
#include "platform/rtl/rounding.h"

using Json = nlohmann::ordered_json;
using claves_json::Decimal;
using claves_json::Requerida;
using documento_venta_json::Fecha;


Json PedidoToJSON(TPedidoCliente& pedido, TIBQuery& query) {
  const TDatosAlbaranVenta& d = pedido.Datos();
  Json j = Json::object();
  documento_venta_json::EscribirClaves(j, pedido, {"tipo_", "documento_", "cliente_", "vendedor_", "repartidor_",
                                                   "formapago_", "formaenvio_", "almacen_", "serie_", "fecha"});
  j["fecha_vigencia"] = Fecha(pedido.GetFechaPrevEntrega());
  j["fecha_entrega"] = Fecha(pedido.GetFechaRealEntrega());
  documento_venta_json::EscribirClaves(j, pedido, {"referencia", "observaciones"});
  documento_venta_json::EscribirImportes(j, pedido);
  documento_venta_json::EscribirClaves(j, pedido, {"facturado", "serie_fac", "documento_fac", "fecha_fac", "anticipo"});
  j["estado"] = "1" + std::to_string(pedido.CalcularServido()) + (d.Finalizado ? "1" : "0");
  j["tiene_ficheros"] = documento_venta_json::TieneFicheros(pedido, query, "pedido");
  j["lineas_documento"] = documento_venta_json::Lineas(pedido, documento_venta_json::TCantidadAux::Servida);
  Json anticipos = documento_venta_json::Anticipos(pedido, query, "ANTICIPO_PEDIDO_ERP");
  if (!anticipos.empty()) j["anticipos"] = std::move(anticipos);
  j["subcuenta_"] = pedido.GetSubcuenta().Datos().Numero;
  documento_venta_json::EscribirFirma(pedido, j);
  j["id_terminal"] = d.IdTerminal;
  return j;
}

void JSONToPedido(const Json& json, TPedidoCliente& pedido, TIBQuery& query, TIBSQL& registro) {
  TDatosAlbaranVenta& d = pedido.Datos();
  documento_venta_json::LeerCabecera(json, pedido, query);
  documento_venta_json::LeerRepartidor(json, pedido, query);
  d.Anticipo = d.AnticipoTotal = Redondear(Decimal(Requerida(json, "anticipo")), 2);
  if (const std::optional<std::string> v = TextoClaveJSON(json, "fecha_vigencia"))
    pedido.SetFechaPrevEntrega(claves_json::FechaHoraPosteriorA1900(*v));

  documento_venta_json::LeerLineas(json, pedido, query, registro);
  documento_venta_json::LeerAnticipos(json, pedido);
  if (const std::optional<std::string> v = TextoClaveJSON(json, "subcuenta_"))
    pedido.GetSubcuenta().Datos().Numero = StrToInt(*v);
  documento_venta_json::LeerFirma(json, pedido, "pedido");
  if (const std::optional<std::string> v = TextoClaveJSON(json, "id_terminal")) d.IdTerminal = *v;
  pedido.CalcularTotales(query);
}
