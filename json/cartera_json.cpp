/*
 * Converts receivables between the business objects and the clients' records. VencimientoToJSON
 * writes a receipt movement out; the other two read a record key by key through claves_json,
 * straight into the object they are given. Only the advance needs the database, to learn which
 * side its concept is on.
 */
#include "json/cartera_json.h"

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "business/ledger/anticipos.h"
#include "business/ledger/concepto_cartera.h"
#include "business/ledger/movimiento_cartera.h"
#include "business/ledger/vencimiento.h"
#include "json/claves_json.h"
#include "json/json_valores.h"
#include "platform/rtl/datetime_text.h"
#include "platform/rtl/number_text.h"

using claves_json::Requerida;

nlohmann::ordered_json VencimientoToJSON(const TMovimientoCartera& movimiento) {
  const TDatosMovimientoCartera& d = movimiento.Datos();
  // Subtype 'A' with number 2 gives a record; with number 1 it gives the empty object.
  if (d.SubTipo != 'A' || d.Numero <= 1) return nlohmann::ordered_json::object();
  // The receipt's own number is never 1, so its due date never counts as settled
  // here: the clients have always received "false".
  return {{"tipo", "A"},
          {"saldado", "false"},
          {"fecha", FormatDateTime("dd/mm/yyyy", d.Fecha)},
          {"vencimiento_", std::to_string(movimiento.GetVencimiento()->GetVencimiento())},
          {"numero_", std::to_string(d.Numero)},
          {"vendedor_", d.Vendedor},
          {"concepto_", std::to_string(movimiento.GetConcepto().Datos().Concepto)},
          {"descripcion", d.Concepto},
          {"cobrado", "S"},
          {"debe", TextoDecimal(d.Debe)},
          {"haber", TextoDecimal(d.Haber)}};
}

void JSONToVtoAnticipoCobro(const nlohmann::ordered_json& json, TVtoAnticipoCobro& anticipo, TIBQuery& query) {
  anticipo.Datos().Fecha = claves_json::FechaDocumentoDe(json, "fecha");
  anticipo.SetConcepto(claves_json::EnteroDe(json, "concepto_"));
  anticipo.Datos().Concepto = Requerida(json, "descripcion");
  const double haber = claves_json::DecimalDe(json, "haber");
  // Stays as the amount when the record has no "debe"; no query runs then.
  double importe = haber;
  // A receipt read back carries its amount on its concept's side: "debe" for a
  // debit concept.
  if (TextoClaveJSON(json, "debe")) {
    const double debe = claves_json::DecimalDe(json, "debe");
    // A local object serves for the lookup, keyed by the code set on the advance above, so the
    // concept must be set before the amount is worked out.
    TConceptoCarteraCliente concepto;
    concepto.SetConcepto(anticipo.GetConcepto());
    concepto.Consultar(query);
    const bool delDebe = concepto.Datos().Partida == 'D';
    importe = delDebe ? debe : haber;
    // A debit concept with debe 0 and haber 50 gives 50; with both at 0 the amount stays 0.
    if (importe == 0) importe = delDebe ? haber : debe;
  }
  anticipo.Datos().Importe = importe;
  anticipo.Datos().Vendedor = Requerida(json, "vendedor_");
}

void JSONToMvtoCarteraCobro(const nlohmann::ordered_json& json, TMvtoCarteraCobro& movimiento) {
  TDatosMovimientoCartera& d = movimiento.Datos();
  d.Fecha = claves_json::FechaDocumentoDe(json, "fecha");
  d.Vendedor = Requerida(json, "vendedor_");
  // Only the code is set; the concept is not looked up here.
  movimiento.GetConcepto().SetConcepto(claves_json::EnteroDe(json, "concepto_"));
  d.Concepto = Requerida(json, "descripcion");
  d.Haber = claves_json::DecimalDe(json, "haber");
}
