#include "json/presupuesto_json.h"

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "business/documents/presupuesto.h"
#include "business/parties/subcuenta.h"
#include "json/claves_json.h"
#include "json/documento_venta_json.h"
#include "json/json_valores.h"
#include "platform/rtl/number_text.h"

using Json = nlohmann::ordered_json;
using documento_venta_json::Fecha;

namespace {

std::string Estado(const TPresupuesto& presupuesto) {
  return "1" + std::to_string(presupuesto.GetEstadoPresupuesto()) + std::to_string(presupuesto.CalcularPedido());
}

}  // namespace

Json PresupuestoToJSON(TPresupuesto& presupuesto, TIBQuery& query) {
  Json j = Json::object();
  documento_venta_json::EscribirClaves(j, presupuesto,
                                       {"tipo_", "documento_", "cliente_", "vendedor_", "formapago_", "formaenvio_",
                                        "almacen_", "serie_", "fecha", "referencia", "observaciones"});
  documento_venta_json::EscribirImportes(j, presupuesto);
  j["fecha_vigencia"] = Fecha(presupuesto.GetFechaVigencia());
  j["fecha_entrega"] = Fecha(presupuesto.GetFechaEntrega());
  j["estado"] = Estado(presupuesto);
  j["tiene_ficheros"] = documento_venta_json::TieneFicheros(presupuesto, query, "presupuesto");
  j["lineas_documento"] = documento_venta_json::Lineas(presupuesto, documento_venta_json::TCantidadAux::Pedida);
  j["subcuenta_"] = presupuesto.GetSubcuenta().Datos().Numero;
  documento_venta_json::EscribirFirma(presupuesto, j);
  j["id_terminal"] = presupuesto.Datos().IdTerminal;
  return j;
}

void JSONToPresupuesto(const Json& json, TPresupuesto& presupuesto, TIBQuery& query, TIBSQL& registro) {
  TDatosAlbaranVenta& d = presupuesto.Datos();
  documento_venta_json::LeerCabecera(json, presupuesto, query);
  if (const std::optional<std::string> v = TextoClaveJSON(json, "fecha_vigencia"))
    presupuesto.SetFechaVigencia(claves_json::FechaHoraPosteriorA1900(*v));
  if (const std::optional<std::string> v = TextoClaveJSON(json, "fecha_entrega"))
    presupuesto.SetFechaEntrega(claves_json::FechaHoraPosteriorA1900(*v));
  // The client's "estado" when it sent one, else the fresh quote's own.
  const std::string estado = TextoClaveJSON(json, "estado").value_or(Estado(presupuesto));
  d.Pedido = StrToInt(estado.size() > 2 ? estado.substr(2, 1) : std::string());

  documento_venta_json::LeerLineas(json, presupuesto, query, registro);
  if (const std::optional<std::string> v = TextoClaveJSON(json, "subcuenta_"))
    presupuesto.GetSubcuenta().Datos().Numero = StrToInt(*v);
  documento_venta_json::LeerFirma(json, presupuesto, "presupuesto");
  if (const std::optional<std::string> v = TextoClaveJSON(json, "id_terminal")) d.IdTerminal = *v;
  presupuesto.CalcularTotales(query);
}
