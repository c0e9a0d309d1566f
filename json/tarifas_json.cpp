/*
 * Builds the field tables that turn tariff rows into JSON records. Each format is a function-local
 * static, made on the first call and returned by reference from then on. The two sale tariff
 * formats share one field list, so a column added there reaches both; the two article tariff
 * formats are written out in full.
 */
#include "json/tarifas_json.h"

#include <vector>

#include "json/registro_json.h"

namespace {

using T = TTipoValorJSON;

// A fourth value replaces the plain column in the select list. MAX(TV.NUMLIN_) ties this list to a
// query that names the table TV and groups by the other columns.
std::vector<TCampoJSON> CamposLineaTarifaVenta() {
  return {{"tarifa_", "TARIFA_", T::EnteroTexto},
          {"numlin_", "NUMLIN_", T::EnteroTexto, "MAX(TV.NUMLIN_)"},
          {"articulo_", "ARTICULO_"},
          {"familia_", "FAMILIA_"},
          {"subfamilia_", "SUBFAMILIA_"},
          {"desglose_", "DESGLOSE_", T::EnteroTexto},
          {"concepto", "CONCEPTO"},
          {"ptv", "PTV", T::Decimal},
          {"dto", "DTO", T::Decimal},
          {"impdto", "IMPDTO", T::Decimal},
          {"fechainicial", "FECHAINICIAL", T::FechaHora},
          {"fechafinal", "FECHAFINAL", T::FechaHora}};
}

}  // namespace

const TFormatoJSON& FormatoLineaTarifaVenta() {
  static const TFormatoJSON f = [] {
    std::vector<TCampoJSON> campos = CamposLineaTarifaVenta();
    // Added last, so both sale formats keep the same key order up to this point.
    campos.push_back({"iva_", "IVA_", T::EnteroTexto});
    return TFormatoJSON(std::move(campos));
  }();
  return f;
}

const TFormatoJSON& FormatoLineaTarifaVentaSinIva() {
  static const TFormatoJSON f(CamposLineaTarifaVenta());
  return f;
}

const TFormatoJSON& FormatoTarifaArticulo() {
  static const TFormatoJSON f({{"tarifa_articulo_", "TARIFART_"}, {"descripcion", "DESCTARIFART"}});
  return f;
}

const TFormatoJSON& FormatoLineaTarifaArticulo() {
  static const TFormatoJSON f({{"tarifa_articulo_", "TARIFART_"},
                               {"articulo_", "ARTICULO_"},
                               {"desglose_", "DESGLOSE_", T::EnteroTexto},
                               {"concepto", "CONCEPTO"},
                               {"tarifa", "PTV", T::Decimal},
                               {"tarifa_especial", "PTVS", T::Decimal}});
  return f;
}
