/*
 * Reads the delivery notes behind a set of invoices. ClavesDeFacturas turns the clients' text into
 * distinct keys, TramosDeClaves cuts a set of keys into slices, and ConsultaPorClaves binds one
 * slice as parameters. AlbaranesDeFacturas runs one query per slice and gathers the answers in a
 * single list.
 */
#include "methods/albaranes_de_facturas.h"

#include <algorithm>
#include <map>
#include <memory>

#include <nlohmann/json.hpp>

#include "business/documents/albaran_venta.h"
#include "business/documents/serie.h"
#include "json/albaran_json.h"
#include "methods/documentos_dia.h"
#include "methods/llamada.h"
#include "platform/db/ibx.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/number_text.h"
#include "platform/rtl/text_helpers.h"
#include "service/session_data.h"

namespace {

constexpr std::int32_t kTipoAlbaran = 10;

// Characters `desde` to `hasta` (from 1), as far as `texto` reaches.
std::string Tramo(std::string_view texto, std::size_t desde, std::size_t hasta) {
  // Without this test substr would throw std::out_of_range for a start beyond the end, which is
  // not the EConvertError that LeerReferencia catches.
  if (texto.size() < desde) return {};
  return std::string(texto.substr(desde - 1, std::min(hasta, texto.size()) - desde + 1));
}

bool SoloDigitos(std::string_view texto) {
  return !texto.empty() && std::all_of(texto.begin(), texto.end(), [](char c) { return c >= '0' && c <= '9'; });
}

TReferenciaFactura LeerReferencia(const std::string& item) {
  try {
    // The sixth character is skipped as a separator: "A0001-0000123" gives "0001" and "0000123",
    // so (1, 123). "01/0000123" gives "1/00" for the series, which does not convert and leads to
    // the second reading.
    return {StrToInt(Tramo(item, 2, 5)), StrToInt(Tramo(item, 7, 13))};
  } catch (const EConvertError&) {
    const std::size_t barra = item.find('/');
    // Both halves must be plain digits and not empty, so "/5", "1/-5" and "1/2/3" raise the first
    // error again.
    if (barra == std::string::npos || !SoloDigitos(std::string_view(item).substr(0, barra)) ||
        !SoloDigitos(std::string_view(item).substr(barra + 1)))
      throw;
    return {StrToInt(item.substr(0, barra)), StrToInt(item.substr(barra + 1))};
  }
}

}  // namespace

std::vector<TReferenciaFactura> ClavesDeFacturas(std::string_view facturas) {
  std::set<TReferenciaFactura> vistas;
  std::vector<TReferenciaFactura> claves;
  for (const std::string& item : SplitCommaText(facturas)) {
    const TReferenciaFactura clave = LeerReferencia(item);
    // The set finds repeats while the vector keeps the order of first appearance; "1/5" and
    // "01/0000005" are the same key and count once.
    if (vistas.insert(clave).second) claves.push_back(clave);
  }
  return claves;
}

std::vector<std::vector<TReferenciaFactura>> TramosDeClaves(const std::set<TReferenciaFactura>& claves) {
  std::vector<std::vector<TReferenciaFactura>> tramos;
  for (const TReferenciaFactura& clave : claves) {
    // Opens a slice at the start and whenever the last one is full, so no slice is ever empty and
    // an empty set gives no slices.
    if (tramos.empty() || tramos.back().size() == TConsulta::kClavesPorLista) tramos.emplace_back();
    tramos.back().push_back(clave);
  }
  return tramos;
}

TConsulta ConsultaPorClaves(std::string_view cabeza, std::string_view conector,
                            const std::vector<std::string>& columnas, const std::vector<TReferenciaFactura>& claves) {
  std::vector<std::vector<TValorSQL>> valores;
  valores.reserve(claves.size());
  for (const TReferenciaFactura& k : claves) valores.push_back({TValorSQL::Entero(k.first), TValorSQL::Entero(k.second)});
  TConsulta consulta(cabeza);
  consulta.Claves(conector, columnas, valores);
  return consulta;
}

void AlbaranesDeFacturas(TLlamada& c, TListaJSON& lista, const std::vector<TReferenciaFactura>& claves) {
  // Each slice's rows loaded as one page; a row of another kind is loaded as a
  // note too (the page's statements are as many) and answers {}.
  const auto leer = [&](const TConsulta& consulta) {
    DocumentosEnLista<TAlbaranVenta>(c.Consulta(), lista, consulta, [&](TAlbaranVenta& albaran) {
      return albaran.Datos().Tipo == kTipoAlbaran ? AlbaranToJSON(albaran, c.ConsultaAux())
                                                  : nlohmann::ordered_json::object();
    });
  };
  constexpr const char* kCabeza = "SELECT TIPO_, SERIE_, NUMEROSALIDA_ FROM SALIDAALMACEN SA WHERE FACTURADO='S' ";
  // No keys would mean no slices and no query, so the unfiltered read has its own branch.
  // Otherwise the set sorts the keys and drops repeats, so no invoice falls into two slices.
  if (claves.empty())
    leer(TConsulta(kCabeza));
  else
    for (const auto& tramo : TramosDeClaves({claves.begin(), claves.end()}))
      leer(ConsultaPorClaves(kCabeza, "AND", {"SERIEFAC_", "NUMEROFAC_"}, tramo));
}
