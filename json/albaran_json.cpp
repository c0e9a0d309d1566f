/*
 * Turns sales delivery notes into JSON and back by giving the shared sales document code this
 * note's own choices. Salida and Entrada hold the key formats, each built once from the note's
 * declaration. SalidaAlbaran bundles the settings for writing, with a hook that adds the invoice's
 * signature, and each form of output goes through it. JSONToAlbaran runs the shared readers in a
 * fixed order, header first and totals last.
 */
#include "json/albaran_json.h"

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "business/documents/albaran_venta.h"
#include "business/invoices/factura_salida_almacen.h"
#include "json/documento_venta_json.h"
#include "json/registro_json.h"
#include "platform/remote/json_writer.h"
#include "platform/rtl/rounding.h"

using Json = nlohmann::ordered_json;

namespace {

const TFormatoJSON& Salida() {
  static const TFormatoJSON f = TFormatoJSON::De(
      TAlbaranVenta::Declaracion(),
      {"tipo_",     "documento_", "cliente_",      "vendedor_",     "repartidor_", "formapago_",  "formaenvio_",
       "almacen_",  "serie_",     "fecha",         "observaciones", "referencia",  "imp_iva",     "imp_rec",
       "por_dto",   "imp_dto",    "imp_tasas",     "base",          "subtotal",    "total",       "facturado",
       "cobrado",   "serie_fac",  "documento_fac", "fecha_fac",     "anticipo",    "tiene_ficheros",
       "lineas_documento", "anticipos", "subcuenta_", "firma",      "id_terminal", "firma_fac"});
  return f;
}

const TFormatoJSON& Entrada() {
  // Built on the first call and reused after it; the lambda lets a const object be put together in
  // steps.
  static const TFormatoJSON f = [] {
    std::vector<std::string_view> claves = documento_venta_json::ClavesCabecera();
    claves.insert(claves.end(),
                  {"repartidor_", "cobrado", "anticipo", "lineas_documento", "anticipos", "id_terminal"});
    TFormatoJSON e = TFormatoJSON::De(TAlbaranVenta::Declaracion(), claves);
    // "repartidor_" and "id_terminal" are accepted as well, but are not made required here.
    documento_venta_json::EntradaCabecera(e).Requeridas({"cobrado", "anticipo", "lineas_documento", "anticipos"});
    return e;
  }();
  return f;
}

// The invoice's signature keys, after the note's own: the holder carries only
// the picture and its date, so the contact is "0" and the terminal empty.
void EscribirFirmaFactura(const TAlbaranVenta& albaran, Json& j) {
  const TFacturaSalidaAlmacen* factura = albaran.GetFactura();
  if (!albaran.Datos().Facturado || factura == nullptr) return;
  const TPicture* firma = factura->GetFirma();
  if (firma == nullptr || firma->Empty()) return;
  // The shared writer uses the same key names as the note's own signature, so it writes to a
  // scratch object and the values are copied under "_fac" names. Writing straight into j would
  // overwrite the note's keys.
  Json claves = Json::object();
  documento_venta_json::EscribirFirma(*factura, claves);
  if (claves.contains("firma")) j["firma_fac"] = claves["firma"];
  // On a non-const object, operator[] gives null for an absent key, so this key is written even
  // without a date.
  j["fecha_firma_fac"] = claves["fecha_firma"];
  j["contacto_firma_fac"] = "0";
  j["tipo_firma_fac"] = PairInPlace("tipo_firma", 1);
  j["id_terminal_fac"] = "";
}

}  // namespace

Json AlbaranToJSON(TAlbaranVenta& albaran, TIBQuery& query) { return AlbaranToJSON(albaran, query, TFormaJSON::Arbol); }

namespace {

documento_venta_json::TSalidaDocumento SalidaAlbaran(TAlbaranVenta& albaran, TFormaJSON lineas) {
  using documento_venta_json::TCantidadAux;
  // The hook holds the note by reference, so the result must be used while the note is alive.
  return {.texto = "albarán", .aux = TCantidadAux::Ninguna, .subtipo = "ANTICIPO_ALBARAN_ERP",
          .propias = [&albaran](std::string_view, Json& j) { EscribirFirmaFactura(albaran, j); },
          .lineas = lineas};
}

}  // namespace

Json AlbaranToJSON(TAlbaranVenta& albaran, TIBQuery& query, TFormaJSON lineas) {
  return documento_venta_json::Escribir(Salida(), albaran, query, SalidaAlbaran(albaran, lineas));
}

void EscribirAlbaran(TAlbaranVenta& albaran, TIBQuery& query, JsonObjectWriter& objeto) {
  documento_venta_json::Escribir(Salida(), albaran, query, SalidaAlbaran(albaran, TFormaJSON::Escrita), objeto);
}

void JSONToAlbaran(const Json& json, TAlbaranVenta& albaran, TIBQuery& query, TIBSQL& registro, Json* liberar) {
  // A reference, so the rounding below sees what the header reader has stored in the note.
  TDatosAlbaranVenta& d = albaran.Datos();
  documento_venta_json::LeerCabecera(Entrada(), json, albaran, query);
  // AnticipoTotal is the source for both fields: 10.126 leaves 10.13 in each, before the lines and
  // advances are read.
  d.Anticipo = d.AnticipoTotal = Redondear(d.AnticipoTotal, 2);
  documento_venta_json::LeerLineas(json, albaran, query, registro, liberar);
  documento_venta_json::LeerAnticipos(json, albaran, query);
  documento_venta_json::LeerSubcuenta(json, albaran);
  documento_venta_json::LeerFirma(json, albaran, "albarán");
  // Runs once the lines and advances are in the note; called earlier, it would work on an
  // incomplete document.
  albaran.CalcularTotales(query);
}
