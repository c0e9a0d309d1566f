#include "json/produccion_json.h"

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "business/catalogue/almacen.h"
#include "business/catalogue/articulo.h"
#include "business/documents/albaran_venta.h"
#include "business/documents/serie.h"
#include "business/parties/cliente.h"
#include "business/production/formula_fabricacion.h"
#include "business/production/parte_fabricacion.h"
#include "business/users/vendedor.h"
#include "json/firma_json.h"
#include "json/json_valores.h"
#include "json/lineas_produccion_json.h"
#include "json/materias_primas_json.h"
#include "platform/rtl/datetime_text.h"

namespace {

using json = nlohmann::ordered_json;

std::string Entero(std::int64_t valor) { return std::to_string(valor); }
std::string Fecha(TDateTime fecha) { return FormatDateTime("dd/mm/yyyy hh:nn:ss", fecha); }

// Room for `claves` keys in `j`: an object that grows copies each pair it holds
// (their keys are const), a step's lines or a report's steps included.
void Reservar(json& j, std::size_t claves) { j.get_ref<json::object_t&>().reserve(claves); }

// What the two documents share.
struct TDocumentoPasosJSON {
  const TDocumento& documento;
  std::int32_t tipo;
  bool numeroLineaTexto;  // a formula's cost lines carry "num_linea_" as text
  const char* errorFirma;
  TFormaJSON lineas;  // the steps' lines as trees or as their text
};

// The cost lines of one kind, each with "num_linea_" its position, last.
template <class C, class F>
json LineasCoste(const C& lineas, F aJSON, bool texto, TFormaJSON forma) {
  json a = json::array();
  for (int i = 0; i < lineas.GetCount(); ++i) {
    const TNumLineaJSON numero{i, texto ? TTipoValorJSON::EnteroTexto : TTipoValorJSON::Entero};
    a.push_back(forma == TFormaJSON::Escrita ? LineaCosteEscrita(lineas.GetItem(i), numero)
                                             : aJSON(lineas.GetItem(i), numero));
  }
  return a;
}

template <class C, class F>
void Lineas(json& j, const char* clave, const C& lineas, F aJSON) {
  if (lineas.GetCount() == 0) return;
  json& a = j[clave] = json::array();
  for (int i = 0; i < lineas.GetCount(); ++i) a.push_back(aJSON(lineas.GetItem(i)));
}

json Paso(const TDocumentoPasosJSON& d, const TProceso& paso) {
  const TDatosProceso& p = paso.Datos();
  json j = {{"tipo_", Entero(d.tipo)},
            {"serie_", Entero(d.documento.ClaveSerie())},
            {"documento_", Entero(d.documento.ClaveNumero())},
            {"proceso_", Entero(p.ProcesoFabricacion)},
            {"coste", TextoDecimal(p.CosteTotal)},
            {"observaciones", p.Observaciones}};
  Reservar(j, 10);
  if (d.numeroLineaTexto)
    Lineas(j, "lineas_materia_prima", paso.LineasFormula(),
           [&](const TLineaFormula& l) { return LineaFormulaToJSON(l, d.lineas); });
  else
    Lineas(j, "lineas_materia_prima", paso.LineasMateriaPrima(),
           [&](const TLineaMateriaPrima& l) { return LineaMateriaPrimaToJSON(l, d.lineas); });
  const auto coste = [&](const char* clave, const auto& lineas, auto aJSON) {
    if (lineas.GetCount() > 0) j[clave] = LineasCoste(lineas, aJSON, d.numeroLineaTexto, d.lineas);
  };
  coste("lineas_maquinaria", paso.LineasMaquinaria(), LineaMaquinariaToJSON);
  coste("lineas_mano_obra", paso.LineasManoObra(), LineaManoObraToJSON);
  coste("lineas_otros_items", paso.LineasOtros(), LineaOtrosToJSON);
  return j;
}

// "partes_proceso", "lineas_producto_terminado" (each product followed by the
// document's "tipo_", "serie_", "documento_" and its position as text), the
// signature keys and the update times.
template <class Productos, class F>
void Cuerpo(const TDocumentoPasosJSON& d, const TConjuntoDetalle<TPaso>& pasos, const Productos& productos,
            F productoAJSON, json& j) {
  Lineas(j, "partes_proceso", pasos, [&](const TProceso& p) { return Paso(d, p); });
  if (productos.GetCount() > 0) {
    json& a = j["lineas_producto_terminado"] = json::array();
    for (int i = 0; i < productos.GetCount(); ++i) {
      json p = productoAJSON(productos.GetItem(i));
      p["tipo_"] = Entero(d.tipo);
      p["serie_"] = Entero(d.documento.ClaveSerie());
      p["documento_"] = Entero(d.documento.ClaveNumero());
      p["num_linea_"] = std::to_string(i);
      a.push_back(std::move(p));
    }
  }
  if (EscribirFirmaPNG(d.documento, j, d.errorFirma)) j["tipo_firma"] = 1;
  const std::string timeUpdate = Fecha(d.documento.Datos().TimeUpdate);
  j["timeupdate"] = timeUpdate;
  j["timeupdate_erp"] = timeUpdate;
  j["id_terminal"] = d.documento.Datos().IdTerminal;
}

// A product line's keys from "articulo_" to "imputacion_coste", then "observaciones".
json Producto(const TLineaVenta& linea, const TDatosLineaVenta& d, double coste, double totalCoste,
              double imputacion) {
  json j = {{"articulo_", linea.GetArticulo().Datos().Articulo},
            {"concepto", d.Concepto},
            {"cantidad", TextoDecimal(d.Cantidad)},
            {"precio", TextoDecimal(d.Precio)}};
  Reservar(j, 28);
  EscribirImpuestos(d, linea.GetArticulo(), j);
  j["base"] = TextoDecimal(d.Base);
  j["total"] = TextoDecimal(d.ImporteTotal);
  j["coste"] = TextoDecimal(coste);
  j["total_coste"] = TextoDecimal(totalCoste);
  j["imputacion_coste"] = TextoDecimal(imputacion);
  j["observaciones"] = d.Comentario;
  return j;
}

}  // namespace

json LineaProductoTerminadoToJSON(const TLineaProductoTerminado& linea) {
  const TDatosFabricacion& f = linea.Fabricacion();
  json j = Producto(linea, linea.Datos(), f.CosteUd, f.CosteTotal, linea.Datos().ImputacionCoste);
  j["tipo_formula_"] = Entero(f.TipoFormula);
  j["serie_formula_"] = Entero(f.SerieFormula);
  j["numero_formula_"] = Entero(f.NumeroFormula);
  j["numlin_formula_"] = Entero(f.NumLinFormula);
  EscribirDesglose(linea.GetArticulo(), j);
  return j;
}

json LineaFormulaProductoToJSON(const TLineaFormula& linea) {
  const TDatosLineaFormula& d = linea.Datos();
  json j = Producto(linea, d, d.PrecioCoste, d.CosteTotal, d.ImputacionCoste);
  EscribirDesglose(linea.GetArticulo(), j);
  return j;
}

json ParteFabricacionToJSON(const TParteFabricacion& parte, TFormaJSON lineas) {
  const TDatosParteFabricacion& d = parte.Datos();
  json j = {{"tipo_", Entero(TParteFabricacion::kTipoDocumento)},
            {"serie_", Entero(parte.ClaveSerie())},
            {"documento_", Entero(parte.ClaveNumero())}};
  Reservar(j, 26);
  if (const std::int32_t cliente = parte.GetCliente().Datos().Cliente; cliente > 0) j["cliente_"] = Entero(cliente);
  if (const std::string& v = parte.GetVendedor().DatosUsuario().Vendedor; !v.empty() && v != "0") j["vendedor_"] = v;
  j["almacen_origen_"] = parte.GetAlmacen().Datos().Almacen;
  j["almacen_destino_"] = parte.GetAlmacenDestino().Datos().Almacen;
  j["validado"] = d.Stock ? "S" : "N";
  j["fecha"] = Fecha(parte.GetFecha());
  j["referencia"] = d.Referencia;
  j["observaciones"] = d.Observaciones;
  j["coste"] = TextoDecimal(parte.GetCosteTotal());
  const TAlbaranVenta& albaran = parte.GetAlbaran();
  j["doc_tipo_"] = Entero(albaran.Datos().Tipo);
  j["doc_serie_"] = Entero(albaran.ClaveSerie());
  j["doc_numero_"] = Entero(albaran.ClaveNumero());
  Cuerpo({parte, TParteFabricacion::kTipoDocumento, false, "Error exportando imagen de firma de parte de fabricación ",
          lineas},
         parte.Procesos(), parte.Productos(), LineaProductoTerminadoToJSON, j);
  return j;
}

json FormulaFabricacionToJSON(const TFormulaFabricacion& formula, TFormaJSON lineas) {
  const TDatosFormulaFabricacion& d = formula.Datos();
  json j = {{"serie_", Entero(formula.ClaveSerie())},
            {"documento_", Entero(formula.ClaveNumero())},
            {"fecha", Fecha(d.Fecha)},
            {"referencia", d.Referencia},
            {"observaciones", d.Observaciones},
            {"coste", TextoDecimal(d.CosteTotal)}};
  Reservar(j, 16);
  Cuerpo({formula, TFormulaFabricacion::kTipoDocumento, true, "Error exportando imagen de firma de Formula de fabricación ",
          lineas},
         formula.Procesos(), formula.Lineas(), LineaFormulaProductoToJSON, j);
  return j;
}
