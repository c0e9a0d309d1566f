#include "json/materias_primas_json.h"

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "business/catalogue/almacen.h"
#include "business/catalogue/articulo.h"
#include "business/catalogue/conjunto_desgloses.h"
#include "business/catalogue/desglose.h"
#include "business/catalogue/iva.h"
#include "business/catalogue/propiedad.h"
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
#include "platform/rtl/datetime_text.h"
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

json LineaMateriaPrimaToJSON(const TLineaMateriaPrima& linea) {
  const TDatosMateriaPrima& d = linea.Datos();
  const TDatosFabricacion& f = linea.Fabricacion();
  const TArticulo& articulo = linea.GetArticulo();
  json j = json::object();
  EscribirPropietario(linea.GetTrabajo(), linea.GetProceso(), j);
  j["tipo_linea_"] = "1";
  j["num_linea_"] = Entero(d.NumLin);
  j["id_"] = articulo.Datos().Articulo;
  j["concepto"] = d.Concepto;
  j["almacen_"] = linea.GetAlmacen().Datos().Almacen;
  j["cantidad"] = TextoDecimal(d.Cantidad);
  EscribirImpuestos(d, articulo, j);
  j["coste_ud"] = TextoDecimal(f.CosteUd);
  j["coste_total"] = TextoDecimal(f.CosteTotal);
  j["imp_tasas"] = TextoDecimal(d.ImporteTasas);
  j["tasa_ud"] = TextoDecimal(d.ImporteTasa);
  j["base"] = TextoDecimal(d.Base);
  j["comentario"] = d.Comentario;
  j["observaciones"] = d.Observaciones;
  j["fecha_consumo"] = FormatDateTime("dd/mm/yyyy", d.FechaConsumo);
  j["venta_ud"] = TextoDecimal(d.PrecioVenta);
  j["venta_total"] = TextoDecimal(d.TotalVenta);
  j["facturable"] = claves_json::SN(d.Facturable);
  j["tipo_formula_"] = Entero(f.TipoFormula);
  j["serie_formula_"] = Entero(f.SerieFormula);
  j["numero_formula_"] = Entero(f.NumeroFormula);
  j["numlin_formula_"] = Entero(f.NumLinFormula);
  EscribirDesglose(articulo, j);
  return j;
}

json LineaFormulaToJSON(const TLineaFormula& linea) {
  const TDatosLineaFormula& d = linea.Datos();
  const TProceso* proceso = linea.GetProceso();
  const TFormulaFabricacion* formula = proceso != nullptr ? proceso->GetFormula() : linea.GetFormula();
  json j = json::object();
  j["tipo_"] = Entero(TFormulaFabricacion::kTipoDocumento);
  j["serie_"] = Entero(formula != nullptr ? formula->GetSerie().Datos().Serie : 0);
  j["documento_"] = Entero(formula != nullptr ? formula->Datos().Numero : 0);
  j["proceso_"] = Entero(proceso != nullptr ? proceso->GetProcesoFabricacion() : 0);
  j["tipo_linea_"] = "1";
  j["num_linea_"] = Entero(d.NumLin);
  j["id_"] = linea.GetArticulo().Datos().Articulo;
  j["concepto"] = d.Concepto;
  j["cantidad"] = TextoDecimal(d.Cantidad);
  EscribirImpuestos(d, linea.GetArticulo(), j);
  j["coste_ud"] = TextoDecimal(d.PrecioCoste);
  j["coste_total"] = TextoDecimal(d.CosteTotal);
  j["imp_tasas"] = TextoDecimal(d.ImporteTasas);
  j["base"] = TextoDecimal(d.Base);
  j["comentario"] = d.Comentario;
  EscribirDesglose(linea.GetArticulo(), j);
  return j;
}

void JSONToLineaMateriaPrima(const json& j, TLineaMateriaPrima& linea, TIBQuery& query) {
  TArticulo& articulo = linea.GetArticulo();
  TDatosMateriaPrima& d = linea.Datos();
  TDatosFabricacion& f = linea.Fabricacion();
  ConsultarArticuloLinea(articulo, claves_json::Requerida(j, "id_"), query);
  AplicarRequerida(j, "concepto", [&](const std::string& t) { d.Concepto = LeftStr(t, kLargoTexto); });
  AplicarRequerida(j, "almacen_", [&](const std::string& t) { linea.GetAlmacen().Datos().Almacen = t; });
  AplicarRequerida(j, "cantidad", [&](const std::string& t) { d.Cantidad = Decimal(t); });
  Aplicar(j, "iva_", [&](const std::string& t) {
    const auto codigo = static_cast<std::int32_t>(Decimal(t));
    if (TIva* iva = articulo.GetIva()) iva->Datos().Iva = codigo;
  });
  Aplicar(j, "por_iva", [&](const std::string& t) { d.Iva = Decimal(t); });
  Aplicar(j, "imp_iva", [&](const std::string& t) { d.ImporteIva = Decimal(t); });
  Aplicar(j, "por_rec", [&](const std::string& t) { d.Recargo = Decimal(t); });
  Aplicar(j, "imp_rec", [&](const std::string& t) { d.ImporteRecargo = Decimal(t); });
  Aplicar(j, "por_dto", [&](const std::string& t) { d.Dto = Decimal(t); });
  Aplicar(j, "imp_dto", [&](const std::string& t) { d.ImporteDto = Decimal(t); });
  // The unit price is what the line's row stores and its loaders read back as
  // the unit cost, for a job's line as for a report's.
  const bool conPrecio = linea.GetParte() != nullptr || linea.GetTrabajo() != nullptr;
  Aplicar(j, "coste_ud", [&](const std::string& t) {
    f.CosteUd = Decimal(t);
    if (conPrecio) d.Precio = f.CosteUd;
  });
  Aplicar(j, "coste_total", [&](const std::string& t) { f.CosteTotal = Decimal(t); });
  Aplicar(j, "tasa_ud", [&](const std::string& t) { d.ImporteTasa = Decimal(t); });
  Aplicar(j, "imp_tasas", [&](const std::string& t) { d.ImporteTasas = Decimal(t); });
  Aplicar(j, "base", [&](const std::string& t) { d.Base = Decimal(t); });
  Aplicar(j, "total", [&](const std::string& t) { d.ImporteTotal = Decimal(t); });
  Aplicar(j, "comentario", [&](const std::string& t) { d.Comentario = LeftStr(t, kLargoTexto); });
  Aplicar(j, "observaciones", [&](const std::string& t) { d.Observaciones = LeftStr(t, kLargoTexto); });
  Aplicar(j, "fecha_consumo",
          [&](const std::string& t) { d.FechaConsumo = claves_json::FechaHoraPosteriorA1900(t); });
  Aplicar(j, "venta_ud", [&](const std::string& t) { d.PrecioVenta = Decimal(t); });
  Aplicar(j, "venta_total", [&](const std::string& t) { d.TotalVenta = Decimal(t); });
  Aplicar(j, "facturable", [&](const std::string& t) { d.Facturable = claves_json::EsS(t); });
  if (!d.Facturable) d.PrecioVenta = 0;
  Aplicar(j, "tipo_formula_", [&](const std::string& t) { f.TipoFormula = StrToInt(t); });
  Aplicar(j, "serie_formula_", [&](const std::string& t) { f.SerieFormula = StrToInt(t); });
  Aplicar(j, "numero_formula_", [&](const std::string& t) { f.NumeroFormula = StrToInt(t); });
  Aplicar(j, "numlin_formula_", [&](const std::string& t) { f.NumLinFormula = StrToInt(t); });
  SeleccionarDesglose(j, articulo);
}
