#include "json/albaran_json.h"

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "business/documents/albaran_venta.h"
#include "business/invoices/factura_salida_almacen.h"
#include "business/parties/subcuenta.h"
#include "json/claves_json.h"
#include "json/documento_venta_json.h"
#include "json/json_valores.h"
#include "platform/remote/json_writer.h"
#include "platform/rtl/number_text.h"
#include "platform/rtl/rounding.h"

using Json = nlohmann::ordered_json;

namespace {

// The invoice's signature keys, after the note's own: the holder carries only
// the picture and its date, so the contact is "0" and the terminal empty.
void EscribirFirmaFactura(const TAlbaranVenta& albaran, Json& j) {
  const TFacturaSalidaAlmacen* factura = albaran.GetFactura();
  if (!albaran.Datos().Facturado || factura == nullptr) return;
  const TPicture* firma = factura->GetFirma();
  if (firma == nullptr || firma->Empty()) return;
  Json claves = Json::object();
  documento_venta_json::EscribirFirma(*factura, claves);
  if (claves.contains("firma")) j["firma_fac"] = claves["firma"];
  j["fecha_firma_fac"] = claves["fecha_firma"];
  j["contacto_firma_fac"] = "0";
  j["tipo_firma_fac"] = PairInPlace("tipo_firma", 1);
  j["id_terminal_fac"] = "";
}

}  // namespace

Json AlbaranToJSON(TAlbaranVenta& albaran, TIBQuery& query) {
  Json j = Json::object();
  documento_venta_json::EscribirClaves(
      j, albaran,
      {"tipo_", "documento_", "cliente_", "vendedor_", "repartidor_", "formapago_", "formaenvio_", "almacen_",
       "serie_", "fecha", "observaciones", "referencia"});
  documento_venta_json::EscribirImportes(j, albaran);
  documento_venta_json::EscribirClaves(j, albaran,
                                       {"facturado", "cobrado", "serie_fac", "documento_fac", "fecha_fac", "anticipo"});
  j["tiene_ficheros"] = documento_venta_json::TieneFicheros(albaran, query, "albarán");
  j["lineas_documento"] = documento_venta_json::Lineas(albaran, documento_venta_json::TCantidadAux::Ninguna);
  Json anticipos = documento_venta_json::Anticipos(albaran, query, "ANTICIPO_ALBARAN_ERP");
  if (!anticipos.empty()) j["anticipos"] = std::move(anticipos);
  j["subcuenta_"] = albaran.GetSubcuenta().Datos().Numero;
  documento_venta_json::EscribirFirma(albaran, j);
  j["id_terminal"] = albaran.Datos().IdTerminal;
  EscribirFirmaFactura(albaran, j);
  return j;
}

void JSONToAlbaran(const Json& json, TAlbaranVenta& albaran, TIBQuery& query, TIBSQL& registro) {
  TDatosAlbaranVenta& d = albaran.Datos();
  documento_venta_json::LeerCabecera(json, albaran, query);
  documento_venta_json::LeerRepartidor(json, albaran, query);
  d.Cobrado = claves_json::Requerida(json, "cobrado") == "S";
  d.Anticipo = d.AnticipoTotal = Redondear(claves_json::Decimal(claves_json::Requerida(json, "anticipo")), 2);
  documento_venta_json::LeerLineas(json, albaran, query, registro);
  documento_venta_json::LeerAnticipos(json, albaran);
  if (const std::optional<std::string> v = TextoClaveJSON(json, "subcuenta_"))
    albaran.GetSubcuenta().Datos().Numero = StrToInt(*v);
  documento_venta_json::LeerFirma(json, albaran, "albarán");
  if (const std::optional<std::string> v = TextoClaveJSON(json, "id_terminal")) d.IdTerminal = *v;
  albaran.CalcularTotales(query);
}
