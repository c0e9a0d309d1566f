// The prices: the lines of a sale tariff (whole or for one family), the article
// tariffs and, page by page, the lines of one article tariff.
#include <nlohmann/json.hpp>

#include "business/core/consulta.h"
#include "json/registro_json.h"
#include "json/tarifas_json.h"
#include "methods/exportacion.h"
#include "methods/filtro_datos.h"
#include "methods/marco.h"
#include "methods/server_methods.h"

namespace {

// The lines of tariff `tarifa` (and family, when `familia` is given), lines that
// agree in every column but their number sent once.
TConsulta ConsultaLineasTarifaVenta(const TFormatoJSON& formato, std::int32_t tarifa, const std::string* familia) {
  // The format gives both the column list here and the field list that Exportar reads, so one
  // change to the format reaches the two together.
  TConsulta consulta("SELECT " + formato.ListaSelect("TV") + " ");
  consulta.Linea("FROM TARIFASVENTA TV ").Linea("WHERE TV.TARIFA_ =:? ", {TValorSQL::Entero(tarifa)});
  // A null pointer adds no family condition. An empty family still arrives as a pointer and so
  // does add one.
  if (familia != nullptr) consulta.CodigoONulo("AND", "TV.FAMILIA_", *familia);
  std::string grupo;
  // Only plain columns are grouped: a field with an expression is worked out per group, which is
  // what lets rows that differ only there fall together. Plain columns A_ and B_ give " GROUP BY
  // TV.A_, TV.B_". A plain column left out of the grouping would make the SELECT invalid.
  for (const TCampoJSON& campo : formato.Campos()) {
    if (!campo.expresion.empty()) continue;
    grupo += (grupo.empty() ? " GROUP BY TV." : ", TV.") + campo.columna;
  }
  return consulta.Linea(grupo);
}

// The query and the export must be given the same format. An empty result is returned as it is,
// with no line in the log.
void GetTarifasVentaJSON(TLlamada& c, TListaJSON& lista, std::int32_t tarifa) {
  Exportar(c, ConsultaLineasTarifaVenta(FormatoLineaTarifaVenta(), tarifa, nullptr), FormatoLineaTarifaVenta(), lista);
  if (!lista.empty())
    c.Log(TNivelLog::Correcto,
          "Exportadas " + std::to_string(lista.size()) + " lineas de la tarifa de venta " + std::to_string(tarifa));
}

// Works as the whole-tariff list does, with its own format and the family passed on by address;
// the parameter lives until the call ends, so the pointer stays valid while the query is built.
void GetTarifasVentaFamiliaJSON(TLlamada& c, TListaJSON& lista, std::int32_t tarifa, TTextoPlano familia) {
  const TFormatoJSON& formato = FormatoLineaTarifaVentaSinIva();
  Exportar(c, ConsultaLineasTarifaVenta(formato, tarifa, &familia.texto), formato, lista);
  if (!lista.empty())
    c.Log(TNivelLog::Correcto, "Exportadas " + std::to_string(lista.size()) + " lineas de la tarifa de venta " +
                                   std::to_string(tarifa) + " y familia " + familia.texto);
}

void GetTarifasArticulosJSON(TLlamada& c, TListaJSON& lista, std::int32_t iIteracion) {
  // The page supplies the opening of the statement, so no SELECT is written before the column
  // list.
  const TPagina pagina(c.TamanoPagina(kPaginaItems), iIteracion);
  TConsulta consulta(pagina.Select() + " " + FormatoTarifaArticulo().ListaSelect() + " FROM TARIFARTICULO ");
  // The order is by position: whichever column is selected first decides it, so moving the
  // format's fields changes the order of the pages. Without a fixed order, rows could repeat or go
  // missing between one page and the next.
  consulta.Linea("ORDER BY 1 ASC");
  Exportar(c, consulta, FormatoTarifaArticulo(), lista);
  LogContados(c, lista.size(), "Exportada 1 tarifa de artículos", "Exportadas ", " tarifas de artículos");
}

// The filter of the detail list, read from the client's fields when it is built. The tariff stays
// text because it is compared as text, and `iteracion` picks the page.
struct TFiltroDetallesTarifa {
  explicit TFiltroDetallesTarifa(const TFiltroDatos& d)
      : tarifa(d.Texto("FIELD_TARIFA")),
        desde(d.Texto("FIELD_ART_INI")),
        hasta(d.Texto("FIELD_ART_FIN")),
        iteracion(d.Entero("FIELD_ITER")) {}
  std::string tarifa, desde, hasta;
  std::int32_t iteracion;
};

// Lines of articles not started yet are left out; those of ended articles and of
// their breakdowns are sent. A line whose article does not exist is not.
void GetDetallesTarifasArticulosJSON_V2(TLlamada& c, TListaJSON& lista, TDatos<TFiltroDetallesTarifa> datos) {
  const TPagina pagina(c.TamanoPagina(kPaginaItems), datos.iteracion);
  TConsulta consulta(pagina.Select());
  // The pieces are joined in the order written, and the article range has to come first because it
  // carries the WHERE. The conditions on A are tested after the LEFT JOIN, where a missing article
  // has only NULL columns. Ordering by article and then breakdown keeps the lines of an article
  // together across pages.
  consulta.Linea(FormatoLineaTarifaArticulo().ListaSelect("TAL") + " ")
      .Linea("FROM TARIFARTLIN TAL")
      .Linea("LEFT JOIN ARTICULO A ON A.ARTICULO_=TAL.ARTICULO_ ")
      .EntreTextos("WHERE", "A.ARTICULO_", datos.desde, datos.hasta)
      .Linea(CondicionAlta("A"))
      .Linea("AND ")
      .TextoIgual("TAL.TARIFART_", datos.tarifa)
      .Linea("ORDER BY TAL.ARTICULO_, TAL.DESGLOSE_");
  Exportar(c, consulta, FormatoLineaTarifaArticulo(), lista);
  LogContados(c, lista.size(), "Exportado 1 detalle de la tarifa " + datos.tarifa, "Exportados ",
              " detalles de la tarifa " + datos.tarifa);
}

}  // namespace

void RegistrarMetodosTarifas(TRegistroMetodos& r) {
  const char* const errorVenta = "Error exportando tarifas de venta: ";
  // The names in braces are the client's parameters, in the order the handler takes them after the
  // call and the list. Both sale tariff methods share one error prefix.
  r.Registrar<GetTarifasVentaJSON>("GetTarifasVentaJSON", {"tarifa_"},
                                   {.acceso = TAcceso::Lectura, .errorLog = errorVenta});
  r.Registrar<GetTarifasVentaFamiliaJSON>("GetTarifasVentaFamiliaJSON", {"tarifa_", "familia"},
                                          {.acceso = TAcceso::Lectura, .errorLog = errorVenta});
  r.Registrar<GetTarifasArticulosJSON>(
      "GetTarifasArticulosJSON", {"iIteracion"},
      {.acceso = TAcceso::Lectura, .configAlmacen = true, .errorLog = "Error exportando tarifas: "});
  // The single JSON parameter reaches the handler already turned into a TFiltroDetallesTarifa.
  r.Registrar<GetDetallesTarifasArticulosJSON_V2>(
      "GetDetallesTarifasArticulosJSON_V2", {"JSONDatos"},
      {.acceso = TAcceso::Lectura, .configAlmacen = true, .errorLog = "Error exportando detalles de tarifas: "});
}
