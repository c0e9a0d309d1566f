/*
 * Turns the optional keys of a filter object into typed fields when the struct is built, and later
 * into conditions of the report query. Both filter structs read their date through FechaFiltro, so
 * a malformed date fails in either constructor.
 */
#include "methods/filtros_produccion.h"

#include "business/core/consulta.h"
#include "methods/filtros_crm.h"
#include "methods/partes_comun.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/datetime_text.h"
#include "platform/rtl/text_helpers.h"

std::optional<TDateTime> FechaFiltro(const TFiltroDatos& d) {
  const std::optional<std::string> texto = d.Opcional("FIELD_FECHA");
  // Only an absent key means no date; a null or empty value is present and goes on to StrToDate.
  if (!texto) return std::nullopt;
  return StrToDate(*texto);
}

TFiltroPartes::TFiltroPartes(const TFiltroDatos& d)
    : validados(d.Opcional("FIELD_VALIDADO") == "S"),
      almacenes(d.Opcional("FIELD_ALMACEN").value_or("")),
      vendedores(d.Opcional("FIELD_VENDEDOR").value_or("")),
      series(d.Opcional("FIELD_SERIE").value_or("")),
      fecha(FechaFiltro(d)) {}

TDateTime TFiltroPartes::Dia() const { return fecha ? *fecha : DateOf(RelojActual().Now()); }

// The default replaces an absent date only, since a malformed one has already raised inside
// FechaFiltro.
TFiltroFormulas::TFiltroFormulas(const TFiltroDatos& d) : desde(FechaFiltro(d).value_or(EncodeDate(1899, 1, 1))) {}

void FiltroPartes(const TLlamada& c, TConsulta& consulta, const TFiltroPartes& filtro) {
  // STOCK NULL is not "validated" either, yet the comparison leaves it out.
  consulta.Si(!filtro.validados, "AND PA.STOCK != 'S' ");
  FiltroOrigenODestino(consulta, SplitCommaText(filtro.almacenes), "PA.ALMACENORIGEN_", "PA.ALMACENDESTINO_");
  consulta.CodigosEn("PA.VENDEDOR_", VendedoresFiltro(c, filtro.vendedores), "AND")
      .EnterosEnTexto("PA.SERIE_", filtro.series, "AND");
}
