#include "json/materias_primas_json.h"

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "business/catalogue/almacen.h"
#include "business/catalogue/articulo.h"
#include "business/catalogue/articulo_completo.h"
#include "business/catalogue/conjunto_desgloses.h"
#include "business/catalogue/desglose.h"
#include "business/catalogue/iva.h"
#include "business/catalogue/propiedad.h"
#include "business/documents/articulos_guardado.h"
#include "business/lines/linea_venta.h"
#include "business/production/desglose_linea.h"
#include "business/production/formula_fabricacion.h"
#include "business/production/linea_formula.h"
#include "business/production/linea_materia_prima.h"
#include "business/production/proceso.h"
#include "json/claves_json.h"
#include "json/desglose_seleccionado_json.h"
#include "json/desgloses_json.h"
#include "json/json_valores.h"
#include "json/linea_venta_json.h"
#include "json/lineas_produccion_json.h"
#include "json/registro_json.h"
#include "platform/remote/json_writer.h"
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

namespace {

template <class O>
void Impuestos(const TDatosLineaVenta& d, const TArticulo& articulo, O& o) {
  o.Text("iva_", Entero(articulo.GetIva() != nullptr ? articulo.GetIva()->Datos().Iva : 0));
  o.Text("por_iva", TextoDecimal(d.Iva));
  o.Text("imp_iva", TextoDecimal(d.ImporteIva));
  o.Text("por_rec", TextoDecimal(d.Recargo));
  o.Text("imp_rec", TextoDecimal(d.ImporteRecargo));
  o.Text("por_dto", TextoDecimal(d.Dto));
  o.Text("imp_dto", TextoDecimal(d.ImporteDto));
}

template <class O>
void Desglose(const TArticulo& articulo, O& o) {
  const TDesglose* desglose = articulo.GetDesgloses().GetSeleccionado();
  if (desglose == nullptr) return;
  if constexpr (std::is_same_v<O, JsonObjectWriter>) {
    // An object under a key goes in as its text, written apart.
    std::string texto;
    texto.reserve(256);
    JsonObjectWriter objeto(texto);
    EscribirDesgloseJSON(*desglose, objeto);
    objeto.Close();
    o.Value("desglose_seleccionado", PrewrittenJson(texto));
  } else {
    o.Value("desglose_seleccionado", DesgloseToJSON(*desglose));
  }
}

}  // namespace

void EscribirImpuestos(const TDatosLineaVenta& d, const TArticulo& articulo, json& j) {
  TArbolClaves arbol{j};
  Impuestos(d, articulo, arbol);
}

void EscribirImpuestos(const TDatosLineaVenta& d, const TArticulo& articulo, JsonObjectWriter& objeto) {
  Impuestos(d, articulo, objeto);
}

void EscribirDesglose(const TArticulo& articulo, json& j) {
  TArbolClaves arbol{j};
  Desglose(articulo, arbol);
}

void EscribirDesglose(const TArticulo& articulo, JsonObjectWriter& objeto) { Desglose(articulo, objeto); }

void ArticuloLineaProduccion(TLineaVenta& linea, const std::string& codigo, TIBQuery& query,
                             TLecturasGuardado* nombrados) {
  if (nombrados == nullptr) {
    ConsultarArticuloLinea(linea.GetArticulo(), codigo, query);
    LeerPackLinea(linea, query);
    return;
  }
  // The save's one object of the code; a code the save's reads did not find (or
  // an article of another profile) is read, or refused, by the line's own load.
  std::shared_ptr<const TArticuloLinea> compartido;
  if (PerfilArticuloCompleto(std::as_const(linea).GetArticulo()) == nombrados->Perfil())
    compartido = nombrados->ArticuloCompartido(codigo, query);
  if (compartido)
    linea.CompartirArticulo(std::move(compartido));
  else
    ConsultarArticuloLinea(linea.GetArticulo(), codigo, query);
  ExigirSinFormulaStock(std::as_const(linea).GetArticulo());
  nombrados->LeerPack(linea, query);
}

namespace {

// The breakdown the client chose, with all its values: the article's own of
// that number when it holds one, else the one sent, appended; -1, or 0 without
// values, chooses none.
void SeleccionarDesglose(const json& linea, TLineaVenta& destino) {
  const json* b = ObjetoDesgloseSeleccionado(linea);
  if (b == nullptr) return;
  std::int32_t codigo = 0;
  AplicarRequerida(*b, "desglose_", [&](const std::string& t) { codigo = StrToInt(t); });
  if (codigo == -1) return;
  const json& valores = ValoresDesgloseSeleccionado(*b);
  if (codigo == 0 && valores.empty()) return;
  // The selection is the line's: its own copy of the article.
  TArticulo& articulo = destino.GetArticulo();
  auto desglose = std::make_unique<TDesglose>();
  desglose->Datos().Desglose = codigo;
  desglose->SetArticulo(&articulo);
  desglose->SetNuevo(false);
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
template <class O>
void EscribirComun(std::string_view clave, const TArticulo& articulo, O& o) {
  if (clave == "tipo_linea_") {
    o.Text("tipo_linea_", "1");
  } else if (clave == "desglose_seleccionado") {
    Desglose(articulo, o);
  } else {
    throw std::logic_error("clave de materia prima sin valor: " + std::string(clave));
  }
}

const TFormatoJSON& SalidaMateriaPrima() {
  static const TFormatoJSON formato = TFormatoJSON::De(
      TLineaMateriaPrima::Declaracion(),
      ClavesLinea({"coste_ud", "coste_total", "imp_tasas", "tasa_ud", "base", "comentario", "observaciones",
                   "fecha_consumo", "venta_ud", "venta_total", "facturable", "tipo_formula_", "serie_formula_",
                   "numero_formula_", "numlin_formula_"},
                  {"almacen_"}));
  return formato;
}

// A raw material's open keys through `o`.
template <class O>
void PropiasMateriaPrima(std::string_view clave, const TLineaMateriaPrima& linea, O& o) {
  const TDatosFabricacion& f = linea.Fabricacion();
  if (clave == "tipo_") {
    if constexpr (std::is_same_v<O, JsonObjectWriter>)
      EscribirPropietario(linea.GetTrabajo(), linea.GetProceso(), o);
    else
      EscribirPropietario(linea.GetTrabajo(), linea.GetProceso(), o.j);
  } else if (clave == "coste_ud") {
    o.Text("coste_ud", TextoDecimal(f.CosteUd));
  } else if (clave == "coste_total") {
    o.Text("coste_total", TextoDecimal(f.CosteTotal));
  } else if (const auto e = std::find_if(std::begin(kEnlaceFormula), std::end(kEnlaceFormula),
                                         [&](const auto& k) { return k.first == clave; });
             e != std::end(kEnlaceFormula)) {
    o.Text(e->first, Entero(f.*(e->second)));
  } else {
    EscribirComun(clave, linea.GetArticulo(), o);
  }
}

const TFormatoJSON& SalidaFormula() {
  static const TFormatoJSON formato = TFormatoJSON::De(
      TLineaFormula::Declaracion(), ClavesLinea({"coste_ud", "coste_total", "imp_tasas", "base", "comentario"}, {}));
  return formato;
}

// A formula's raw material's open keys through `o`.
template <class O>
void PropiasFormula(std::string_view clave, const TLineaFormula& linea, O& o) {
  const TDatosLineaFormula& d = linea.Datos();
  if (clave == "tipo_") {
    const TProceso* proceso = linea.GetProceso();
    const TFormulaFabricacion* formula = proceso != nullptr ? proceso->GetFormula() : linea.GetFormula();
    o.Text("tipo_", Entero(TFormulaFabricacion::kTipoDocumento));
    o.Text("serie_", Entero(formula != nullptr ? formula->GetSerie().Datos().Serie : 0));
    o.Text("documento_", Entero(formula != nullptr ? formula->Datos().Numero : 0));
    o.Text("proceso_", Entero(proceso != nullptr ? proceso->GetProcesoFabricacion() : 0));
  } else if (clave == "coste_ud") {
    // The line's own cost, which the row stores only once a formula holds it.
    o.Text("coste_ud", TextoDecimal(d.PrecioCoste));
  } else if (clave == "coste_total") {
    o.Text("coste_total", TextoDecimal(d.CosteTotal));
  } else {
    EscribirComun(clave, linea.GetArticulo(), o);
  }
}

}  // namespace

json LineaMateriaPrimaToJSON(const TLineaMateriaPrima& linea, TFormaJSON forma) {
  return SalidaMateriaPrima().DeObjeto(linea, [&](std::string_view clave, json& j) {
    TArbolClaves arbol{j};
    PropiasMateriaPrima(clave, linea, arbol);
  }, forma);
}

void EscribirLineaMateriaPrima(const TLineaMateriaPrima& linea, JsonObjectWriter& objeto) {
  SalidaMateriaPrima().Escribir(linea, objeto, [&](std::string_view clave, JsonObjectWriter& o) {
    PropiasMateriaPrima(clave, linea, o);
  });
}

json LineaFormulaToJSON(const TLineaFormula& linea, TFormaJSON forma) {
  return SalidaFormula().DeObjeto(linea, [&](std::string_view clave, json& j) {
    TArbolClaves arbol{j};
    PropiasFormula(clave, linea, arbol);
  }, forma);
}

void EscribirLineaFormula(const TLineaFormula& linea, JsonObjectWriter& objeto) {
  SalidaFormula().Escribir(linea, objeto, [&](std::string_view clave, JsonObjectWriter& o) {
    PropiasFormula(clave, linea, o);
  });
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

void JSONToLineaMateriaPrima(const json& j, TLineaMateriaPrima& linea, TIBQuery& query, TLecturasGuardado* nombrados) {
  TDatosMateriaPrima& d = linea.Datos();
  TDatosFabricacion& f = linea.Fabricacion();
  const std::string codigo = claves_json::Requerida(j, "id_");
  ArticuloLineaProduccion(linea, codigo, query, nombrados);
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
  SeleccionarDesglose(j, linea);
  // What the line's columns set in its article, shared with the lines that set the same.
  if (nombrados != nullptr) nombrados->CompartirVariante(linea, codigo, false);
}

void JSONToLineaMateriaPrima(const json& j, TLineaMateriaPrima& linea, TIBQuery& query) {
  JSONToLineaMateriaPrima(j, linea, query, nullptr);
}
