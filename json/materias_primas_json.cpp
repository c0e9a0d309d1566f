#include "json/materias_primas_json.h"

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "business/catalogue/almacen.h"
#include "business/catalogue/articulo.h"
#include "business/catalogue/conjunto_desgloses.h"
#include "business/catalogue/desglose.h"
#include "business/catalogue/iva.h"
#include "business/catalogue/propiedad.h"
#include "business/production/desglose_linea.h"
#include "business/production/formula_fabricacion.h"
#include "business/production/linea_formula.h"
#include "business/production/linea_materia_prima.h"
#include "business/production/nombrados_guardado.h"
#include "business/production/proceso.h"
#include "json/claves_json.h"
#include "json/desglose_seleccionado_json.h"
#include "json/desgloses_json.h"
#include "json/json_valores.h"
#include "json/linea_venta_json.h"
#include "json/lineas_produccion_json.h"
#include "json/registro_json.h"
#include "platform/rtl/number_text.h"
#include "platform/rtl/text_helpers.h"

namespace {

using json = nlohmann::ordered_json;
using claves_json::Aplicar;
using claves_json::AplicarRequerida;
using claves_json::Decimal;

constexpr std::size_t kLargoTexto = 99;

std::string Entero(std::int64_t valor) { return std::to_string(valor); }

}  // namespace

void EscribirImpuestos(const TDatosLineaVenta& d, const TArticulo& articulo, json& j) {
  j["iva_"] = Entero(articulo.GetIva() != nullptr ? articulo.GetIva()->Datos().Iva : 0);
  j["por_iva"] = TextoDecimal(d.Iva);
  j["imp_iva"] = TextoDecimal(d.ImporteIva);
  j["por_rec"] = TextoDecimal(d.Recargo);
  j["imp_rec"] = TextoDecimal(d.ImporteRecargo);
  j["por_dto"] = TextoDecimal(d.Dto);
  j["imp_dto"] = TextoDecimal(d.ImporteDto);
}

void EscribirDesglose(const TArticulo& articulo, json& j) {
  if (const TDesglose* desglose = articulo.GetDesgloses().GetSeleccionado())
    j["desglose_seleccionado"] = DesgloseToJSON(*desglose);
}

void ArticuloLineaProduccion(TLineaVenta& linea, const std::string& codigo, TIBQuery& query,
                             TNombradosGuardado* nombrados) {
  if (nombrados == nullptr) {
    ConsultarArticuloLinea(linea.GetArticulo(), codigo, query);
    LeerPackLinea(linea, query);
    return;
  }
  TArticulo& articulo = linea.GetArticulo();
  // A code the save's reads did not find is refused by the line's own load.
  if (nombrados->ConsultarArticulo(articulo, codigo, query) == 0) ConsultarArticuloLinea(articulo, codigo, query);
  ExigirSinFormulaStock(articulo);
  nombrados->LeerPack(linea, query);
}

namespace {

// The breakdown the client chose, with all its values: the article's own of
// that number when it holds one, else the one sent, appended; -1, or 0 without
// values, chooses none.
void SeleccionarDesglose(const json& linea, TArticulo& articulo) {
  const json* b = ObjetoDesgloseSeleccionado(linea);
  if (b == nullptr) return;
  std::int32_t codigo = 0;
  AplicarRequerida(*b, "desglose_", [&](const std::string& t) { codigo = StrToInt(t); });
  if (codigo == -1) return;
  auto desglose = std::make_unique<TDesglose>();
  desglose->Datos().Desglose = codigo;
  desglose->SetArticulo(&articulo);
  desglose->SetNuevo(false);
  const json& valores = ValoresDesgloseSeleccionado(*b);
  if (codigo == 0 && valores.empty()) return;
  for (const json& v : valores) desglose->AgregarValor(ValorDesgloseSeleccionado(v));
  TConjuntoDesgloses& conjunto = articulo.GetDesgloses();
  if (conjunto.BuscarPorCodigo(codigo) < 0) conjunto.Agregar(std::move(desglose));
  conjunto.Seleccionar(codigo);
}

}  // namespace

namespace {

// The keys a production stock line's object holds in the clients' order: the
// owner's (written at "tipo_"), the line's kind and its keys from its number
// to its discount, then the kind's own.
std::vector<std::string_view> ClavesLinea(std::initializer_list<std::string_view> tras,
                                          std::initializer_list<std::string_view> tras_cantidad) {
  std::vector<std::string_view> claves = {"tipo_", "tipo_linea_", "num_linea_", "id_", "concepto"};
  claves.insert(claves.end(), tras_cantidad);
  claves.insert(claves.end(), {"cantidad", "iva_", "por_iva", "imp_iva", "por_rec", "imp_rec", "por_dto", "imp_dto"});
  claves.insert(claves.end(), tras);
  claves.push_back("desglose_seleccionado");
  return claves;
}

// The link to the formula line a report's raw material came from.
constexpr std::pair<std::string_view, std::int32_t TDatosFabricacion::*> kEnlaceFormula[] = {
    {"tipo_formula_", &TDatosFabricacion::TipoFormula},
    {"serie_formula_", &TDatosFabricacion::SerieFormula},
    {"numero_formula_", &TDatosFabricacion::NumeroFormula},
    {"numlin_formula_", &TDatosFabricacion::NumLinFormula},
};

// The keys no column holds that both kinds write alike.
void EscribirComun(std::string_view clave, const TArticulo& articulo, json& j) {
  if (clave == "tipo_linea_") {
    j["tipo_linea_"] = "1";
  } else if (clave == "desglose_seleccionado") {
    EscribirDesglose(articulo, j);
  } else {
    throw std::logic_error("clave de materia prima sin valor: " + std::string(clave));
  }
}

}  // namespace

json LineaMateriaPrimaToJSON(const TLineaMateriaPrima& linea, TFormaJSON forma) {
  static const TFormatoJSON formato = TFormatoJSON::De(
      TLineaMateriaPrima::Declaracion(),
      ClavesLinea({"coste_ud", "coste_total", "imp_tasas", "tasa_ud", "base", "comentario", "observaciones",
                   "fecha_consumo", "venta_ud", "venta_total", "facturable", "tipo_formula_", "serie_formula_",
                   "numero_formula_", "numlin_formula_"},
                  {"almacen_"}));
  const TDatosFabricacion& f = linea.Fabricacion();
  return formato.DeObjeto(linea, [&](std::string_view clave, json& j) {
    if (clave == "tipo_") {
      EscribirPropietario(linea.GetTrabajo(), linea.GetProceso(), j);
    } else if (clave == "coste_ud") {
      j["coste_ud"] = TextoDecimal(f.CosteUd);
    } else if (clave == "coste_total") {
      j["coste_total"] = TextoDecimal(f.CosteTotal);
    } else if (const auto e = std::find_if(std::begin(kEnlaceFormula), std::end(kEnlaceFormula),
                                           [&](const auto& k) { return k.first == clave; });
               e != std::end(kEnlaceFormula)) {
      j[e->first] = Entero(f.*(e->second));
    } else {
      EscribirComun(clave, linea.GetArticulo(), j);
    }
  }, forma);
}

json LineaFormulaToJSON(const TLineaFormula& linea, TFormaJSON forma) {
  static const TFormatoJSON formato = TFormatoJSON::De(
      TLineaFormula::Declaracion(), ClavesLinea({"coste_ud", "coste_total", "imp_tasas", "base", "comentario"}, {}));
  const TDatosLineaFormula& d = linea.Datos();
  const TProceso* proceso = linea.GetProceso();
  const TFormulaFabricacion* formula = proceso != nullptr ? proceso->GetFormula() : linea.GetFormula();
  return formato.DeObjeto(linea, [&](std::string_view clave, json& j) {
    if (clave == "tipo_") {
      j["tipo_"] = Entero(TFormulaFabricacion::kTipoDocumento);
      j["serie_"] = Entero(formula != nullptr ? formula->GetSerie().Datos().Serie : 0);
      j["documento_"] = Entero(formula != nullptr ? formula->Datos().Numero : 0);
      j["proceso_"] = Entero(proceso != nullptr ? proceso->GetProcesoFabricacion() : 0);
    } else if (clave == "coste_ud") {
      // The line's own cost, which the row stores only once a formula holds it.
      j["coste_ud"] = TextoDecimal(d.PrecioCoste);
    } else if (clave == "coste_total") {
      j["coste_total"] = TextoDecimal(d.CosteTotal);
    } else {
      EscribirComun(clave, linea.GetArticulo(), j);
    }
  }, forma);
}

namespace {

// The declared keys a raw material brings, in the order they are checked.
// "por_iva" and "por_rec" are read apart: their columns' reads set the article's
// VAT rates too, which a job's line takes as loaded.
const TFormatoJSON& EntradaMateriaPrima() {
  static const TFormatoJSON f = [] {
    TFormatoJSON e = TFormatoJSON::De(
        TLineaMateriaPrima::Declaracion(),
        {"concepto", "almacen_", "cantidad", "iva_", "imp_iva", "imp_rec", "por_dto", "imp_dto", "tasa_ud",
         "imp_tasas", "base", "total", "comentario", "observaciones", "fecha_consumo", "venta_ud", "venta_total",
         "facturable"});
    e.Lectura(TLecturaJSON::TextoSimple)
        .Requeridas({"concepto", "almacen_", "cantidad"})
        .Convertir("iva_", [](const std::string& t) -> TValorCampo { return claves_json::EnteroCortado(t); })
        .Convertir("fecha_consumo",
                   [](const std::string& t) -> TValorCampo { return claves_json::FechaHoraPosteriorA1900(t); });
    return e;
  }();
  return f;
}

}  // namespace

void JSONToLineaMateriaPrima(const json& j, TLineaMateriaPrima& linea, TIBQuery& query, TNombradosGuardado* nombrados) {
  TArticulo& articulo = linea.GetArticulo();
  TDatosMateriaPrima& d = linea.Datos();
  TDatosFabricacion& f = linea.Fabricacion();
  ArticuloLineaProduccion(linea, claves_json::Requerida(j, "id_"), query, nombrados);
  EntradaMateriaPrima().AObjeto(j, linea);
  d.Concepto = LeftStr(d.Concepto, kLargoTexto);
  d.Comentario = LeftStr(d.Comentario, kLargoTexto);
  d.Observaciones = LeftStr(d.Observaciones, kLargoTexto);
  Aplicar(j, "por_iva", [&](const std::string& t) { d.Iva = claves_json::Porcentaje(t); });
  Aplicar(j, "por_rec", [&](const std::string& t) { d.Recargo = claves_json::Porcentaje(t); });
  // The unit price is what the line's row stores and its loaders read back as
  // the unit cost, for a job's line as for a report's.
  const bool conPrecio = linea.GetParte() != nullptr || linea.GetTrabajo() != nullptr;
  Aplicar(j, "coste_ud", [&](const std::string& t) {
    f.CosteUd = Decimal(t);
    if (conPrecio) d.Precio = f.CosteUd;
  });
  Aplicar(j, "coste_total", [&](const std::string& t) { f.CosteTotal = Decimal(t); });
  if (!d.Facturable) d.PrecioVenta = 0;
  for (const auto& [clave, campo] : kEnlaceFormula)  // keys of literals: their data ends in NUL
    Aplicar(j, clave.data(), [&, campo = campo](const std::string& t) { f.*campo = StrToInt(t); });
  SeleccionarDesglose(j, articulo);
}

void JSONToLineaMateriaPrima(const json& j, TLineaMateriaPrima& linea, TIBQuery& query) {
  JSONToLineaMateriaPrima(j, linea, query, nullptr);
}
