/*
 * Writes production reports and formulas, either as a JSON tree or straight into an answer's text.
 * The writing templates take the output object as a parameter, so one sequence of calls yields
 * both forms with the same keys in the same order. Parte and Formula write their own header and
 * hand over to Cuerpo, which adds the steps, the products, the signature and the update times. A
 * small record of document, kind, number style and error text carries the differences between both
 * documents down to each step.
 */
#include "json/produccion_json.h"

#include <cstdint>
#include <string>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "business/catalogue/almacen.h"
#include "business/catalogue/articulo.h"
#include "business/catalogue/conjunto_desgloses.h"
#include "business/documents/albaran_venta.h"
#include "business/documents/serie.h"
#include "business/parties/cliente.h"
#include "business/production/formula_fabricacion.h"
#include "business/production/parte_fabricacion.h"
#include "business/users/vendedor.h"
#include "json/desgloses_json.h"
#include "json/firma_json.h"
#include "json/json_valores.h"
#include "json/lineas_produccion_json.h"
#include "json/materias_primas_json.h"
#include "platform/remote/json_writer.h"
#include "platform/rtl/datetime_text.h"

namespace {

using json = nlohmann::ordered_json;

std::string Entero(std::int64_t valor) { return std::to_string(valor); }
// In this format mm is the month and nn the minutes, so the two cannot be swapped.
std::string Fecha(TDateTime fecha) { return FormatDateTime("dd/mm/yyyy hh:nn:ss", fecha); }

// A document is written through `O`: its tree (JsonTreeObject) or its text,
// where it stays (JsonObjectWriter); the same keys in the same order.
template <class O>
constexpr bool kEnTexto = std::is_same_v<O, JsonObjectWriter>;

// What the two documents share.
struct TDocumentoPasosJSON {
  // Held by reference: the record is built as a temporary in the call to Cuerpo and lives just as
  // long as that call.
  const TDocumento& documento;
  // Repeated as "tipo_" in each step and product, also for a formula, whose own header has no such
  // key.
  std::int32_t tipo;
  bool numeroLineaTexto;  // a formula's cost lines carry "num_linea_" as text
  const char* errorFirma;
};

// The `n` lines of a list under `clave`, none no key: each line's tree by
// arbol(i), or its keys written by texto(i, objeto).
template <class O, class Arbol, class Texto>
void Lineas(O& o, const char* clave, int n, Arbol arbol, Texto texto) {
  if (n == 0) return;
  // Has to be a compile-time choice: each output type gets only the branch written for it, so the
  // line callback of the other form is never instantiated for it.
  if constexpr (kEnTexto<O>) {
    o.Objects(clave, static_cast<std::size_t>(n),
              [&](JsonObjectWriter& objeto, std::size_t i) { texto(static_cast<int>(i), objeto); });
  } else {
    json a = json::array();
    for (int i = 0; i < n; ++i) a.push_back(arbol(i));
    o.Value(clave, std::move(a));
  }
}

// The cost lines of one kind, each with "num_linea_" its position, last.
template <class O, class C, class F>
void LineasCoste(O& o, const char* clave, const C& lineas, F aJSON, bool texto) {
  // Positions count from 0, so the second line of a list carries "1" as text in a formula and the
  // number 1 in a report.
  const auto numero = [&](int i) {
    return TNumLineaJSON{i, texto ? TTipoValorJSON::EnteroTexto : TTipoValorJSON::Entero};
  };
  // The tree form comes from the function passed in, the text form from the EscribirLineaCoste
  // overload that fits the line's type. A new kind of cost line therefore needs both.
  Lineas(o, clave, lineas.GetCount(), [&](int i) { return aJSON(lineas.GetItem(i), numero(i)); },
         [&](int i, JsonObjectWriter& objeto) { EscribirLineaCoste(lineas.GetItem(i), numero(i), objeto); });
}

// Writes one step. The document's kind, series and number are repeated in it ahead of the step's
// own process, and the four line lists follow; a list without lines leaves its key out.
template <class O>
void Paso(const TDocumentoPasosJSON& d, const TProceso& paso, O& o) {
  const TDatosProceso& p = paso.Datos();
  o.Text("tipo_", Entero(d.tipo));
  o.Text("serie_", Entero(d.documento.ClaveSerie()));
  o.Text("documento_", Entero(d.documento.ClaveNumero()));
  o.Text("proceso_", Entero(p.ProcesoFabricacion));
  o.Text("coste", TextoDecimal(p.CosteTotal));
  o.Text("observaciones", p.Observaciones);
  // The same flag that turns line numbers into text also tells a formula from a report here. A
  // formula's materials come from LineasFormula and a report's from LineasMateriaPrima, yet both
  // go out under the same key.
  if (d.numeroLineaTexto) {
    const auto& lineas = paso.LineasFormula();
    Lineas(o, "lineas_materia_prima", lineas.GetCount(), [&](int i) { return LineaFormulaToJSON(lineas.GetItem(i)); },
           [&](int i, JsonObjectWriter& objeto) { EscribirLineaFormula(lineas.GetItem(i), objeto); });
  } else {
    const auto& lineas = paso.LineasMateriaPrima();
    Lineas(o, "lineas_materia_prima", lineas.GetCount(),
           [&](int i) { return LineaMateriaPrimaToJSON(lineas.GetItem(i)); },
           [&](int i, JsonObjectWriter& objeto) { EscribirLineaMateriaPrima(lineas.GetItem(i), objeto); });
  }
  LineasCoste(o, "lineas_maquinaria", paso.LineasMaquinaria(), LineaMaquinariaToJSON, d.numeroLineaTexto);
  LineasCoste(o, "lineas_mano_obra", paso.LineasManoObra(), LineaManoObraToJSON, d.numeroLineaTexto);
  LineasCoste(o, "lineas_otros_items", paso.LineasOtros(), LineaOtrosToJSON, d.numeroLineaTexto);
}

// "partes_proceso", "lineas_producto_terminado" (each product followed by the
// document's "tipo_", "serie_", "documento_" and its position as text), the
// signature keys and the update times.
template <class O, class Productos, class F>
void Cuerpo(const TDocumentoPasosJSON& d, const TConjuntoDetalle<TPaso>& pasos, const Productos& productos,
            F producto, O& o) {
  // The callback takes its object as auto because Objects hands over whichever kind of object
  // belongs to the output in use. With no steps the key is left out altogether.
  if (pasos.GetCount() > 0)
    o.Objects("partes_proceso", static_cast<std::size_t>(pasos.GetCount()),
              [&](auto& paso, std::size_t i) { Paso(d, pasos.GetItem(static_cast<int>(i)), paso); });
  if (productos.GetCount() > 0)
    o.Objects("lineas_producto_terminado", static_cast<std::size_t>(productos.GetCount()),
              [&](auto& p, std::size_t i) {
                // The product's own keys have to go first, since the document's keys follow them
                // in the output. The position counts from 0 here too.
                producto(productos.GetItem(static_cast<int>(i)), p);
                p.Text("tipo_", Entero(d.tipo));
                p.Text("serie_", Entero(d.documento.ClaveSerie()));
                p.Text("documento_", Entero(d.documento.ClaveNumero()));
                p.Text("num_linea_", std::to_string(i));
              });
  // The signature is gathered in an object of its own and copied only when the export reports
  // success, so an unsigned document gets neither the image keys nor "tipo_firma".
  json firma = json::object();
  if (EscribirFirmaPNG(d.documento, firma, d.errorFirma)) {
    for (const auto& [clave, valor] : firma.items()) o.Value(clave, valor);
    o.Value("tipo_firma", json(1));
  }
  // Both update keys carry the same moment, the document's TimeUpdate.
  const std::string timeUpdate = Fecha(d.documento.Datos().TimeUpdate);
  o.Text("timeupdate", timeUpdate);
  o.Text("timeupdate_erp", timeUpdate);
  o.Text("id_terminal", d.documento.Datos().IdTerminal);
}

// A product line's keys from "articulo_" to "imputacion_coste", then "observaciones".
template <class O>
void Producto(const TLineaVenta& linea, const TDatosLineaVenta& d, double coste, double totalCoste, double imputacion,
              O& o) {
  o.Text("articulo_", linea.GetArticulo().Datos().Articulo);
  o.Text("concepto", d.Concepto);
  o.Text("cantidad", TextoDecimal(d.Cantidad));
  o.Text("precio", TextoDecimal(d.Precio));
  // The text writer takes the tax keys directly. For the tree they are collected in a temporary
  // object and copied one by one, which keeps them between "precio" and "base" in both forms.
  if constexpr (kEnTexto<O>) {
    EscribirImpuestos(d, linea.GetArticulo(), o);
  } else {
    json impuestos = json::object();
    EscribirImpuestos(d, linea.GetArticulo(), impuestos);
    for (const auto& [clave, valor] : impuestos.items()) o.Value(clave, valor);
  }
  o.Text("base", TextoDecimal(d.Base));
  o.Text("total", TextoDecimal(d.ImporteTotal));
  o.Text("coste", TextoDecimal(coste));
  o.Text("total_coste", TextoDecimal(totalCoste));
  o.Text("imputacion_coste", TextoDecimal(imputacion));
  o.Text("observaciones", d.Comentario);
}

// In the tree form an article with no selected breakdown yields a null pointer and so no key.
template <class O>
void Desglose(const TArticulo& articulo, O& o) {
  if constexpr (kEnTexto<O>) {
    EscribirDesglose(articulo, o);
  } else if (const TDesglose* desglose = articulo.GetDesgloses().GetSeleccionado()) {
    o.Value("desglose_seleccionado", DesgloseToJSON(*desglose));
  }
}

// A finished product takes its unit and total cost from the production data, but its cost share
// from the line itself. The four keys naming the formula go between the common keys and the
// breakdown.
template <class O>
void ProductoTerminado(const TLineaProductoTerminado& linea, O& o) {
  const TDatosFabricacion& f = linea.Fabricacion();
  Producto(linea, linea.Datos(), f.CosteUd, f.CosteTotal, linea.Datos().ImputacionCoste, o);
  o.Text("tipo_formula_", Entero(f.TipoFormula));
  o.Text("serie_formula_", Entero(f.SerieFormula));
  o.Text("numero_formula_", Entero(f.NumeroFormula));
  o.Text("numlin_formula_", Entero(f.NumLinFormula));
  Desglose(linea.GetArticulo(), o);
}

// A formula's product has no separate production data: both costs and the share come from the
// line's own record.
template <class O>
void FormulaProducto(const TLineaFormula& linea, O& o) {
  const TDatosLineaFormula& d = linea.Datos();
  Producto(linea, d, d.PrecioCoste, d.CosteTotal, d.ImputacionCoste, o);
  Desglose(linea.GetArticulo(), o);
}

template <class O>
void Parte(const TParteFabricacion& parte, O& o) {
  const TDatosParteFabricacion& d = parte.Datos();
  o.Text("tipo_", Entero(TParteFabricacion::kTipoDocumento));
  o.Text("serie_", Entero(parte.ClaveSerie()));
  o.Text("documento_", Entero(parte.ClaveNumero()));
  // A customer number of 0 or below means no customer, and the key is left out rather than sent as
  // 0. The seller's code is text, so the next line tests for both an empty code and "0".
  if (const std::int32_t cliente = parte.GetCliente().Datos().Cliente; cliente > 0) o.Text("cliente_", Entero(cliente));
  if (const std::string& v = parte.GetVendedor().DatosUsuario().Vendedor; !v.empty() && v != "0") o.Text("vendedor_", v);
  o.Text("almacen_origen_", parte.GetAlmacen().Datos().Almacen);
  o.Text("almacen_destino_", parte.GetAlmacenDestino().Datos().Almacen);
  // The validation flag sent to the clients is the report's Stock flag.
  o.Text("validado", d.Stock ? "S" : "N");
  o.Text("fecha", Fecha(parte.GetFecha()));
  o.Text("referencia", d.Referencia);
  o.Text("observaciones", d.Observaciones);
  o.Text("coste", TextoDecimal(parte.GetCosteTotal()));
  // The delivery note keys are written without any test, unlike the customer and the seller above.
  const TAlbaranVenta& albaran = parte.GetAlbaran();
  o.Text("doc_tipo_", Entero(albaran.Datos().Tipo));
  o.Text("doc_serie_", Entero(albaran.ClaveSerie()));
  o.Text("doc_numero_", Entero(albaran.ClaveNumero()));
  // The false makes the cost lines' numbers go out as numbers and picks the report's own material
  // lines in Paso.
  Cuerpo({parte, TParteFabricacion::kTipoDocumento, false, "Error exportando imagen de firma de parte de fabricación "},
         parte.Procesos(), parte.Productos(),
         [](const TLineaProductoTerminado& l, auto& p) { ProductoTerminado(l, p); }, o);
}

template <class O>
void Formula(const TFormulaFabricacion& formula, O& o) {
  const TDatosFormulaFabricacion& d = formula.Datos();
  o.Text("serie_", Entero(formula.ClaveSerie()));
  o.Text("documento_", Entero(formula.ClaveNumero()));
  o.Text("fecha", Fecha(d.Fecha));
  o.Text("referencia", d.Referencia);
  o.Text("observaciones", d.Observaciones);
  o.Text("coste", TextoDecimal(d.CosteTotal));
  // The true makes the cost lines' numbers go out as text and picks the formula's material lines
  // in Paso. The generic lambda lets one call serve both output types.
  Cuerpo({formula, TFormulaFabricacion::kTipoDocumento, true,
          "Error exportando imagen de firma de Formula de fabricación "},
         formula.Procesos(), formula.Lineas(), [](const TLineaFormula& l, auto& p) { FormulaProducto(l, p); }, o);
}

// The tree of what `escribir` writes.
template <class F>
json Arbol(F&& escribir) {
  // The tree is moved out of the local object, which must not be used after Take.
  JsonTreeObject o;
  escribir(o);
  return std::move(o).Take();
}

}  // namespace

// A single line on its own: it lacks the kind, series, number and position that Cuerpo adds to a
// product inside its document.
json LineaProductoTerminadoToJSON(const TLineaProductoTerminado& linea) {
  return Arbol([&](JsonTreeObject& o) { ProductoTerminado(linea, o); });
}

json LineaFormulaProductoToJSON(const TLineaFormula& linea) {
  return Arbol([&](JsonTreeObject& o) { FormulaProducto(linea, o); });
}

json ParteFabricacionToJSON(const TParteFabricacion& parte) {
  return Arbol([&](JsonTreeObject& o) { Parte(parte, o); });
}

// Uses the same template as the tree version, so a key added to Parte appears in both forms.
void EscribirParteFabricacion(const TParteFabricacion& parte, JsonObjectWriter& objeto) { Parte(parte, objeto); }

json FormulaFabricacionToJSON(const TFormulaFabricacion& formula) {
  return Arbol([&](JsonTreeObject& o) { Formula(formula, o); });
}

void EscribirFormulaFabricacion(const TFormulaFabricacion& formula, JsonObjectWriter& objeto) { Formula(formula, objeto); }
