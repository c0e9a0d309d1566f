/*
 * Turns a sales quote into the clients' JSON object and back, leaving the header, lines,
 * sub-account and signature to the shared sales document routines. The "estado" text ties the two
 * directions together: Estado composes it going out, and the reader takes its third character as
 * the ordered state. The reader first fills the header, then corrects the dates and the state,
 * then adds the lines, and computes the totals last.
 */
#include "json/presupuesto_json.h"

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "business/documents/presupuesto.h"
#include "json/claves_json.h"
#include "json/documento_venta_json.h"
#include "json/json_valores.h"
#include "json/registro_json.h"
#include "platform/rtl/number_text.h"

using Json = nlohmann::ordered_json;

namespace {

// A quote state of 2 with an ordered state of 1 gives "121". The reader finds the ordered state by
// its position, so the quote state has to stay one digit long.
std::string Estado(const TPresupuesto& presupuesto) {
  return "1" + std::to_string(presupuesto.GetEstadoPresupuesto()) + std::to_string(presupuesto.CalcularPedido());
}

const TFormatoJSON& Salida() {
  static const TFormatoJSON f = TFormatoJSON::De(
      TPresupuesto::Declaracion(),
      {"tipo_",    "documento_", "cliente_",       "vendedor_",      "formapago_",       "formaenvio_", "almacen_",
       "serie_",   "fecha",      "referencia",     "observaciones",  "imp_iva",          "imp_rec",     "por_dto",
       "imp_dto",  "imp_tasas",  "base",           "subtotal",       "total",            "fecha_vigencia",
       "fecha_entrega", "estado", "tiene_ficheros", "lineas_documento", "subcuenta_",     "firma",       "id_terminal"});
  return f;
}

// Built once, on the first call. "estado" is not among the keys added here; JSONToPresupuesto
// reads it by itself. Of the added keys only the lines are required.
const TFormatoJSON& Entrada() {
  static const TFormatoJSON f = [] {
    std::vector<std::string_view> claves = documento_venta_json::ClavesCabecera();
    claves.insert(claves.end(), {"fecha_vigencia", "fecha_entrega", "lineas_documento", "id_terminal"});
    TFormatoJSON e = TFormatoJSON::De(TPresupuesto::Declaracion(), claves);
    documento_venta_json::EntradaCabecera(e).Requeridas({"lineas_documento"});
    return e;
  }();
  return f;
}

}  // namespace

Json PresupuestoToJSON(TPresupuesto& presupuesto, TIBQuery& query) { return PresupuestoToJSON(presupuesto, query, TFormaJSON::Arbol); }

namespace {

documento_venta_json::TSalidaDocumento SalidaPresupuesto(TPresupuesto& presupuesto, TFormaJSON lineas) {
  using documento_venta_json::TCantidadAux;
  // The quote is captured by reference and its state is computed when the key is written, so the
  // quote must outlive these options.
  return {.texto = "presupuesto", .aux = TCantidadAux::Pedida, .subcuentaTexto = true,
          .propias = [&presupuesto](std::string_view, Json& j) { j["estado"] = Estado(presupuesto); },
          .deFirma = "del presupuesto",
          .lineas = lineas};
}

}  // namespace

Json PresupuestoToJSON(TPresupuesto& presupuesto, TIBQuery& query, TFormaJSON lineas) {
  return documento_venta_json::Escribir(Salida(), presupuesto, query, SalidaPresupuesto(presupuesto, lineas));
}

void EscribirPresupuesto(TPresupuesto& presupuesto, TIBQuery& query, JsonObjectWriter& objeto) {
  documento_venta_json::Escribir(Salida(), presupuesto, query, SalidaPresupuesto(presupuesto, TFormaJSON::Escrita),
                                 objeto);
}

void JSONToPresupuesto(const Json& json, TPresupuesto& presupuesto, TIBQuery& query, TIBSQL& registro,
                       Json* liberar) {
  documento_venta_json::LeerCabecera(Entrada(), json, presupuesto, query);
  // Each date is touched only when its key came; otherwise the quote keeps the date it had.
  if (json.contains("fecha_vigencia"))
    presupuesto.SetFechaVigencia(claves_json::PosteriorA1900(presupuesto.GetFechaVigencia()));
  if (json.contains("fecha_entrega"))
    presupuesto.SetFechaEntrega(claves_json::PosteriorA1900(presupuesto.GetFechaEntrega()));
  // The client's "estado" when it sent one, else the fresh quote's own.
  const std::string estado = TextoClaveJSON(json, "estado").value_or(Estado(presupuesto));
  // From "102" this takes "2". The length test comes first because substr throws when it starts
  // past the end of the text, as it would with a single character.
  presupuesto.Datos().Pedido = StrToInt(estado.size() > 2 ? estado.substr(2, 1) : std::string());

  documento_venta_json::LeerLineas(json, presupuesto, query, registro, liberar);
  documento_venta_json::LeerSubcuenta(json, presupuesto);
  documento_venta_json::LeerFirma(json, presupuesto, "presupuesto", "del presupuesto");
  // Comes last because the totals depend on the lines read above.
  presupuesto.CalcularTotales(query);
}
