// The filter objects of the production reads and the conditions they add: the
// report lists (days, reports of a day, their lines' property values) and the
// formula list. Every client list item is bound (filtros_crm.h, consulta.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "methods/filtro_datos.h"
#include "platform/rtl/datetime.h"

class TConsulta;
class TLlamada;

// "FIELD_FECHA" as the clients write it, "dd/mm/yyyy"; nullopt when absent.
// A text that is no such date raises EConvertError (before any session).
std::optional<TDateTime> FechaFiltro(const TFiltroDatos& d);

// The report filter: every key may be missing.
struct TFiltroPartes {
  explicit TFiltroPartes(const TFiltroDatos& d);
  bool validados = false;   // "FIELD_VALIDADO" exactly "S"
  std::string almacenes;    // "FIELD_ALMACEN": origin or destination
  std::string vendedores;   // "FIELD_VENDEDOR"
  std::string series;       // "FIELD_SERIE": integers
  std::optional<TDateTime> fecha;
  // The day asked for, or today by the business clock (read during the call).
  TDateTime Dia() const;
};

// The formula filter: "FIELD_FECHA", or 1 January 1899.
struct TFiltroFormulas {
  explicit TFiltroFormulas(const TFiltroDatos& d);
  TDateTime desde;
};

// The report conditions on PARTEALMACEN PA after "WHERE PA.TIPO_= 22 ": not
// validated unless asked, the warehouse, seller and series lists, each one
// group of bound items; a series item that is no integer raises EConvertError.
void FiltroPartes(const TLlamada& c, TConsulta& consulta, const TFiltroPartes& filtro);
