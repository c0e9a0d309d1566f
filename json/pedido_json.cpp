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

namespace {

std::string TieneFicheros(TPedidoCliente& pedido, TIBQuery& query) {
  try {
    TConjuntoFicherosDocumento* ficheros = pedido.GetFicheros();
    if (ficheros == nullptr) return "N";
    if (!ficheros->GetCargado()) ficheros->Cargar(query);
    return claves_json::SN(ficheros->GetCount() > 0);
  } catch (const std::exception& e) {
    EscribirLog(static_cast<int>(TNivelLog::Error), "-", "-",
                std::string("Error consultando ficheros del pedido ") + e.what());
    return "N";
  }
}

}  // namespace

Json PedidoToJSON(TPedidoCliente& pedido, TIBQuery& query) {
  const TDatosAlbaranVenta& d = pedido.Datos();
  Json j = {
      {"tipo_", std::to_string(d.Tipo)},
      {"documento_", std::to_string(d.Numero)},
      {"cliente_", std::to_string(pedido.NumeroCliente())},
      {"vendedor_", pedido.GetVendedor().DatosUsuario().Vendedor},
      {"repartidor_", pedido.GetRepartidor().DatosUsuario().Vendedor},
      {"formapago_", std::to_string(pedido.GetFormaPago().Datos().FormaPago)},
      {"formaenvio_", pedido.GetFormaEnvio().Datos().FormaEnvio},
      {"almacen_", pedido.GetAlmacen().Datos().Almacen},
      {"serie_", std::to_string(pedido.GetSerie().Datos().Serie)},
      {"fecha", Fecha(d.Fecha)},
      {"fecha_vigencia", Fecha(pedido.GetFechaPrevEntrega())},
      {"fecha_entrega", Fecha(pedido.GetFechaRealEntrega())},
      {"referencia", d.Referencia},
      {"observaciones", d.Observaciones},
      {"imp_iva", TextoDecimal(d.TotalIva)},
      {"imp_rec", TextoDecimal(d.TotalRecargo)},
      {"por_dto", TextoDecimal(d.PorDto)},
      {"imp_dto", TextoDecimal(d.ImporteDto)},
      {"imp_tasas", TextoDecimal(d.TotalTasas)},
      {"base", TextoDecimal(d.TotalBase)},
      {"subtotal", TextoDecimal(d.Subtotal)},
      {"total", TextoDecimal(d.ImporteTotal)},
      {"facturado", claves_json::SN(d.Facturado)},
      {"serie_fac", std::to_string(d.SerieFac)},
      {"documento_fac", std::to_string(d.NumeroFac)},
      {"fecha_fac", Fecha(d.FechaFac)},
      {"anticipo", TextoDecimal(d.AnticipoTotal)},
      {"estado", "1" + std::to_string(pedido.CalcularServido()) + (d.Finalizado ? "1" : "0")},
      {"tiene_ficheros", TieneFicheros(pedido, query)},
      {"lineas_documento", documento_venta_json::Lineas(pedido)},
  };
  Json anticipos = documento_venta_json::Anticipos(pedido, query, "ANTICIPO_PEDIDO_ERP");
  if (!anticipos.empty()) j["anticipos"] = std::move(anticipos);
  j["subcuenta_"] = pedido.GetSubcuenta().Datos().Numero;
  documento_venta_json::EscribirFirma(pedido, j);
  j["id_terminal"] = d.IdTerminal;
  return j;
}

void JSONToPedido(const Json& json, TPedidoCliente& pedido, TIBQuery& query, TIBSQL& registro) {
  TDatosAlbaranVenta& d = pedido.Datos();
  pedido.NumeroCliente() = StrToInt(Requerida(json, "cliente_"));
  pedido.GetCliente().Consultar(query);
  pedido.GetVendedor().DatosUsuario().Vendedor = Requerida(json, "vendedor_");
  pedido.GetVendedor().Consultar(query);
  if (const std::optional<std::string> repartidor = TextoClaveJSON(json, "repartidor_")) {
    pedido.GetRepartidor().DatosUsuario().Vendedor = *repartidor;
    pedido.GetRepartidor().Consultar(query);
  }
  pedido.GetSerie().Datos().Serie = StrToInt(Requerida(json, "serie_"));
  const std::int32_t formaPago = StrToInt(Requerida(json, "formapago_"));
  if (formaPago > 0) pedido.GetFormaPago().Datos().FormaPago = static_cast<std::int16_t>(formaPago);
  std::string formaEnvio = Requerida(json, "formaenvio_");
  if (formaEnvio.size() == 1) formaEnvio = "0" + formaEnvio;
  pedido.GetFormaEnvio().Datos().FormaEnvio = formaEnvio;
  pedido.GetAlmacen().Datos().Almacen = Requerida(json, "almacen_");
  d.Observaciones = Requerida(json, "observaciones");
  d.Referencia = Requerida(json, "referencia");
  d.Fecha = claves_json::FechaHora(Requerida(json, "fecha"));

  d.TotalIva = Decimal(Requerida(json, "imp_iva"));
  d.TotalRecargo = Decimal(Requerida(json, "imp_rec"));
  d.PorDto = Decimal(Requerida(json, "por_dto"));
  d.ImporteDto = Decimal(Requerida(json, "imp_dto"));
  d.TotalTasas = Decimal(Requerida(json, "imp_tasas"));
  d.TotalBase = Decimal(Requerida(json, "base"));
  d.Subtotal = Decimal(Requerida(json, "subtotal"));
  d.ImporteTotal = Decimal(Requerida(json, "total"));
  if (const std::optional<std::string> v = TextoClaveJSON(json, "portes")) d.Portes = Decimal(*v);
  if (const std::optional<std::string> v = TextoClaveJSON(json, "iva_portes")) d.IvaPortes = Decimal(*v);
  if (const std::optional<std::string> v = TextoClaveJSON(json, "rec_portes")) d.RecPortes = Decimal(*v);
  if (const std::optional<std::string> v = TextoClaveJSON(json, "cod_iva_portes"))
    pedido.GetIvaPortes().Datos().Iva = StrToInt(*v);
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
