#include "json/lineas_produccion_json.h"

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "business/production/formula_fabricacion.h"
#include "business/production/linea_mano_obra.h"
#include "business/production/linea_maquinaria.h"
#include "business/production/linea_otros.h"
#include "business/production/orden_reparacion.h"
#include "business/production/parte_fabricacion.h"
#include "business/production/proceso.h"
#include "business/production/trabajo_reparacion.h"
#include "json/claves_json.h"
#include "json/json_valores.h"
#include "platform/rtl/datetime_text.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/number_text.h"
#include "platform/rtl/text_helpers.h"

namespace {

using json = nlohmann::ordered_json;
using claves_json::Requerida;
using claves_json::Aplicar;
using claves_json::AplicarRequerida;

std::string Entero(std::int64_t valor) { return std::to_string(valor); }
std::string Dia(TDateTime fecha) { return FormatDateTime("dd/mm/yyyy", fecha); }
std::string Hora(TDateTime fecha) { return FormatDateTime("hh:nn:ss", fecha); }

double Decimal(const std::string& t) { return claves_json::Decimal(t); }
// A VAT code sent as a decimal, cut toward zero.
std::int32_t CodigoIva(const std::string& t) { return static_cast<std::int32_t>(claves_json::Decimal(t)); }
// "hh:nn:ss" or "hh:nn" alone, as written out, is a time on day 0.
TDateTime HoraOFecha(const std::string& t) {
  TDateTime valor = 0;
  if (t.find('/') == std::string::npos && TryStrToTime(t, valor)) return valor;
  return claves_json::FechaHora(t);
}

// The keys the three kinds share after their own, in output order.
void EscribirComunes(const TLineaCoste& l, json& j) {
  const TDatosLineaCoste& d = l.Datos();
  j["cantidad"] = TextoDecimal(d.Cantidad);
  j["coste_ud"] = TextoDecimal(l.Fabricacion().CosteUd);
  j["coste_total"] = TextoDecimal(l.Fabricacion().CosteTotal);
  j["venta_ud"] = TextoDecimal(d.VentaUd);
  j["venta_total"] = TextoDecimal(d.VentaTotal);
  j["fecha_consumo"] = Dia(d.FechaConsumo);
  j["comentario"] = d.Comentario;
  j["observaciones"] = d.Observaciones;
  j["por_iva"] = TextoDecimal(d.Iva);
  j["imp_iva"] = TextoDecimal(d.ImporteIva);
  j["por_rec"] = TextoDecimal(d.Recargo);
  j["imp_rec"] = TextoDecimal(d.ImporteRecargo);
  j["por_dto"] = TextoDecimal(d.PorDto);
  j["base"] = TextoDecimal(d.Base);
  j["facturable"] = claves_json::SN(d.Facturable);
}

// The keys after "id_" that the three kinds read alike, each when present;
// `cantidad` is read here only where it is optional, `corte` the characters a
// comment keeps.
void LeerComunes(const json& j, TLineaCoste& l, bool cantidad, std::size_t corte) {
  TDatosLineaCoste& d = l.Datos();
  if (cantidad) Aplicar(j, "cantidad", [&](const std::string& t) { d.Cantidad = Decimal(t); });
  Aplicar(j, "coste_ud", [&](const std::string& t) { l.Fabricacion().CosteUd = Decimal(t); });
  Aplicar(j, "coste_total", [&](const std::string& t) { l.Fabricacion().CosteTotal = Decimal(t); });
  Aplicar(j, "venta_ud", [&](const std::string& t) { d.VentaUd = Decimal(t); });
  Aplicar(j, "venta_total", [&](const std::string& t) { d.VentaTotal = Decimal(t); });
  Aplicar(j, "fecha_consumo", [&](const std::string& t) { d.FechaConsumo = claves_json::FechaHoraPosteriorA1900(t); });
  Aplicar(j, "comentario", [&](const std::string& t) { d.Comentario = LeftStr(t, corte); });
  Aplicar(j, "observaciones", [&](const std::string& t) { d.Observaciones = t; });
  Aplicar(j, "iva_", [&](const std::string& t) { l.GetIva().Datos().Iva = CodigoIva(t); });
  Aplicar(j, "por_iva", [&](const std::string& t) { d.Iva = l.GetIva().Datos().PorIva = Decimal(t); });
  Aplicar(j, "imp_iva", [&](const std::string& t) { d.ImporteIva = Decimal(t); });
  Aplicar(j, "por_rec", [&](const std::string& t) { d.Recargo = l.GetIva().Datos().PorRec = Decimal(t); });
  Aplicar(j, "imp_rec", [&](const std::string& t) { d.ImporteRecargo = Decimal(t); });
  Aplicar(j, "por_dto", [&](const std::string& t) { d.PorDto = Decimal(t); });
  Aplicar(j, "base", [&](const std::string& t) { d.Base = Decimal(t); });
  Aplicar(j, "facturable", [&](const std::string& t) { d.Facturable = claves_json::EsS(t); });
  if (!d.Facturable) d.VentaUd = 0;
}

// A machine's or an item's line: "id_" its key, looked up (`nombre` begins the
// refusal), "cantidad" required, then the shared keys with comments of 50.
template <class L>
void LeerItem(const json& j, L& linea, TIBQuery& query, const char* nombre) {
  const std::string id = Requerida(j, "id_");
  Aplicar(j, "id_", [&](const std::string& t) { linea.GetItem().SetClave(t); });
  if (linea.GetItem().Consultar(query) == 0)
    throw std::runtime_error(std::string(nombre) + id + " no existe en la BBDD. No se puede guardar el documento");
  AplicarRequerida(j, "cantidad", [&](const std::string& t) { linea.Datos().Cantidad = Decimal(t); });
  LeerComunes(j, linea, false, 50);
}

template <class L>
json ItemToJSON(const L& linea, const char* tipo) {
  json j = json::object();
  EscribirPropietario(linea, true, j);
  j["tipo_linea_"] = tipo;
  j["id_"] = linea.GetItem().GetClave();
  j["concepto"] = linea.GetItem().GetDescripcionItem();
  EscribirComunes(linea, j);
  return j;
}

}  // namespace

void EscribirPropietario(const TTrabajoReparacion* trabajo, const TProceso* proceso, json& j) {
  auto documento = [&](std::int32_t tipo, std::int32_t serie, std::int32_t numero) {
    j["tipo_"] = Entero(tipo);
    j["serie_"] = Entero(serie);
    j["documento_"] = Entero(numero);
  };
  if (trabajo != nullptr && trabajo->GetOrden() != nullptr) {
    const TOrdenReparacion& orden = *trabajo->GetOrden();
    documento(TOrdenReparacion::kTipoDocumento, orden.GetSerie().Datos().Serie, orden.Datos().Numero);
    j["trabajo_"] = Entero(trabajo->Datos().Trabajo);
    return;
  }
  if (proceso == nullptr) return;
  if (const TParteFabricacion* parte = proceso->GetParte()) {
    documento(TParteFabricacion::kTipoDocumento, parte->GetSerie().Datos().Serie, parte->Datos().Numero);
  } else if (const TFormulaFabricacion* formula = proceso->GetFormula()) {
    documento(TFormulaFabricacion::kTipoDocumento, formula->GetSerie().Datos().Serie, formula->Datos().Numero);
  } else {
    return;
  }
  j["proceso_"] = Entero(proceso->GetProcesoFabricacion());
}

void EscribirPropietario(const TLineaCoste& linea, bool conIva, json& j) {
  EscribirPropietario(linea.GetTrabajo(), linea.GetProceso(), j);
  if (conIva && j.contains("trabajo_")) j["iva_"] = Entero(linea.GetIva().Datos().Iva);
}

json LineaManoObraToJSON(const TLineaManoObra& linea) {
  json j = json::object();
  EscribirPropietario(linea, true, j);
  j["tipo_linea_"] = "2";
  j["id_"] = linea.GetOperario().DatosUsuario().Vendedor;
  j["concepto"] = linea.GetOperario().Datos().Nombre;
  j["magnitud_"] = Entero(linea.Datos().MagOperario);
  j["fecha_ini"] = Hora(linea.Datos().Inicio);
  j["fecha_fin"] = Hora(linea.Datos().Fin);
  EscribirComunes(linea, j);
  return j;
}

json LineaMaquinariaToJSON(const TLineaMaquinaria& linea) { return ItemToJSON(linea, "3"); }
json LineaOtrosToJSON(const TLineaOtros& linea) { return ItemToJSON(linea, "4"); }

void JSONToLineaManoObra(const json& j, TLineaManoObra& linea, TIBQuery& query) {
  const std::string id = Requerida(j, "id_");
  linea.GetOperario().DatosUsuario().Vendedor = id;
  if (linea.GetOperario().Consultar(query) == 0)
    throw std::runtime_error("El operario " + id + " no existe en la BBDD. No se puede guardar el documento");
  TDatosManoObra& d = linea.Datos();
  Aplicar(j, "magnitud_", [&](const std::string& t) { d.MagOperario = StrToInt(t); });
  Aplicar(j, "fecha_ini", [&](const std::string& t) { d.Inicio = HoraOFecha(t); });
  Aplicar(j, "fecha_fin", [&](const std::string& t) { d.Fin = HoraOFecha(t); });
  LeerComunes(j, linea, true, 49);
}

void JSONToLineaMaquinaria(const json& j, TLineaMaquinaria& linea, TIBQuery& query) {
  LeerItem(j, linea, query, "La máquina ");
}

void JSONToLineaOtros(const json& j, TLineaOtros& linea, TIBQuery& query) { LeerItem(j, linea, query, "El item "); }
