/*
 * Pairs JSON keys with result columns, adding a value type or an SQL expression where the entry
 * needs one. Each table is a function-local static, built on the first call and shared by
 * reference afterwards, and the helper that joins dates and times runs only during that build.
 */
#include "json/ofertas_json.h"

#include <string>

#include "json/registro_json.h"

namespace {

using T = TTipoValorJSON;

// A date column and a time column as one date-time.
std::string FechaYHora(const char* fecha, const char* hora) {
  // In SQL a NULL operand makes the whole sum NULL, so each side gets its own default: FECHAINI
  // 2024-03-05 with HORAINI NULL gives 2024-03-05 00:00:00. 1899-12-30 is day zero of TDateTime.
  return std::string("COALESCE(") + fecha + ", DATE '1899-12-30') + COALESCE(" + hora + ", TIME '00:00:00')";
}

}  // namespace

const TFormatoJSON& FormatoOferta() {
  static const TFormatoJSON f({{"oferta_", "OFERTA_", T::EnteroTexto},
                               {"tipo_", "TIPO_", T::EnteroTexto},
                               {"codigo_promocion", "CODIGO_PROMOCION"},
                               {"acumula_articulo", "ACUMULA_POR_ART"},
                               {"fecha_inicial", "FECHA_INICIAL", T::FechaHora, FechaYHora("FECHAINI", "HORAINI")},
                               {"fecha_final", "FECHA_FINAL", T::FechaHora, FechaYHora("FECHAFIN", "HORAFIN")},
                               {"dto", "DTO", T::Decimal},
                               {"precio", "PRECIO", T::Decimal},
                               {"uds_x", "X", T::Decimal},
                               {"uds_y", "Y", T::Decimal},
                               {"vol_min", "VOLMIN", T::Decimal},
                               {"vol_max", "VOLMAX", T::Decimal},
                               {"dto_en_seleccionados", "DTO_EN_SELECCIONADOS"},
                               {"dias_semana", "DIAS_SEMANA"},
                               TCampoJSON::OmitidoSiNulo("desde", "DESDE", T::Hora),
                               TCampoJSON::OmitidoSiNulo("hasta", "HASTA", T::Hora)});
  return f;
}

// "marca" carries the expression M.MARCA, so a query using this format must join the brand table
// under the alias M.
const TFormatoJSON& FormatoDetalleOferta() {
  static const TFormatoJSON f({{"oferta_", "OFERTA_", T::EnteroTexto},
                               {"tipo_", "TIPO_", T::EnteroTexto},
                               {"subfamilia_", "SUBFAMILIA"},
                               {"articulo_", "ARTICULO"},
                               {"marca_", "MARCA_"},
                               {"marca", "MARCA", T::Texto, "M.MARCA"},
                               {"aplica_dto", "APLICADTO"}});
  return f;
}
