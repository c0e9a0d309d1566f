// Light views of the catalogue over an article code range and a family: the codes
// of the active articles, the stock per warehouse and the bar codes.
#include <nlohmann/json.hpp>

#include "business/core/consulta.h"
#include "json/registro_json.h"
#include "json/stock_json.h"
#include "methods/exportacion.h"
#include "methods/marco.h"
#include "methods/server_methods.h"
#include "platform/rtl/text_helpers.h"

namespace {

// Three exports built alike: a format object names the columns, EntreTextos opens the WHERE with
// the code range, further conditions narrow it, and Exportar runs the query with that same format
// to fill the list. The article list goes out whole. The other two are cut into pages by a
// TPagina, which supplies the start of the statement and is used again for the log line.
void GetListaArticulosJSON(TLlamada& c, TListaJSON& lista, TTextoPlano desde, TTextoPlano hasta,
                           TTextoPlano familia) {
  TConsulta consulta("SELECT " + FormatoCodigoArticulo().ListaSelect() + " FROM ARTICULO ");
  // EntreTextos has to come first because it carries the WHERE that the other conditions continue.
  // The answer is sorted by name, so it does not follow the order of the code range.
  consulta.EntreTextos("WHERE", "ARTICULO_", desde.texto, hasta.texto)
      .Linea(CondicionAlta(""))
      .Linea(CondicionSinBaja(""))
      .CodigoONulo("AND", "FAMILIA_", familia.texto)
      .Linea("ORDER BY NOMBRE ");
  Exportar(c, consulta, FormatoCodigoArticulo(), lista);
  if (!lista.empty())
    c.Log(TNivelLog::Correcto, "Exportada lista de " + std::to_string(lista.size()) + " artículos de la familia " +
                                   familia.texto);
}

void GetStockArticulosAlmacenJSON_V2(TLlamada& c, TListaJSON& lista, TTextoPlano desde, TTextoPlano hasta,
                                     TTextoPlano familia, TTextoPlano almacenes, std::int32_t iIteracion) {
  // The page size is obtained from the call for kPaginaArticulos, and iIteracion tells which page
  // is wanted.
  const TPagina pagina(c.TamanoPagina(kPaginaArticulos), iIteracion);
  TConsulta consulta(pagina.Select());
  // The leading blank keeps the column list apart from the text of pagina.Select(). Each page is a
  // query of its own, so the ORDER BY is needed: without a fixed order a row could turn up in two
  // pages or in none.
  consulta.Linea(" " + FormatoStockArticulo().ListaSelect() + " FROM ARTALMACEN ")
      .EntreTextos("WHERE", "ARTICULO_", desde.texto, hasta.texto)
      .CodigoONulo("AND", "FAMILIA_", familia.texto)
      .CodigosEnTexto("ALMACEN_", almacenes.texto)
      .Linea(" ORDER BY ALMACEN_, ARTICULO_, STOCK ");
  Exportar(c, consulta, FormatoStockArticulo(), lista);
  // A family made only of blanks is logged as no family; any other text is passed on untrimmed.
  LogPagina(c, pagina, lista.size(), "Exportados stocks de artículos ",
            DeLaFamilia(Trim(familia.texto).empty() ? "" : familia.texto));
}

// Each bar code once, even when its article lies in several of the warehouses.
void GetCodigosBarrasAlmacenJSON_V2(TLlamada& c, TListaJSON& lista, TTextoPlano desde, TTextoPlano hasta,
                                    TTextoPlano familia, TTextoPlano almacenes, std::int32_t iIteracion) {
  const TPagina pagina(c.TamanoPagina(kPaginaItems), iIteracion);
  TConsulta consulta(pagina.Select());
  // The join yields a row per warehouse, so a code whose article lies in three of them comes three
  // times until GROUP BY folds it into one. A column added to FormatoCodigoBarras must be added to
  // the grouping too. Sorting by all four grouped columns leaves no ties that could shift between
  // pages.
  consulta.Linea(" " + FormatoCodigoBarras().ListaSelect("CB") + " FROM CODIGOBARRAS CB ")
      .Linea("LEFT JOIN ARTALMACEN AA ON CB.ARTICULO_ = AA.ARTICULO_ ")
      .EntreTextos("WHERE", "CB.ARTICULO_", desde.texto, hasta.texto)
      .CodigoONulo("AND", "CB.FAMILIA_", familia.texto)
      .CodigosEnTexto("AA.ALMACEN_", almacenes.texto)
      .Linea("GROUP BY CB.CODIGO_, CB.TIPO, CB.ARTICULO_, CB.DESGLOSE_ ")
      .Linea("ORDER BY CB.CODIGO_, CB.TIPO, CB.ARTICULO_, CB.DESGLOSE_ ");
  Exportar(c, consulta, FormatoCodigoBarras(), lista);
  LogPagina(c, pagina, lista.size(), "Exportados códigos de barras ", DeLaFamilia(familia.texto));
}

}  // namespace

void RegistrarMetodosStock(TRegistroMetodos& r) {
  r.Registrar<GetListaArticulosJSON>("GetListaArticulosJSON", {"art_ini", "art_fin", "familia"},
                                     {.acceso = TAcceso::Lectura, .errorLog = "Error exportando lista de artículos: "});
  r.Registrar<GetStockArticulosAlmacenJSON_V2>(
      "GetStockArticulosAlmacenJSON_V2", {"art_ini", "art_fin", "familia", "almacenes", "iIteracion"},
      {.acceso = TAcceso::Lectura, .errorLog = "Error exportando stock de articulos: "});
  r.Registrar<GetCodigosBarrasAlmacenJSON_V2>(
      "GetCodigosBarrasAlmacenJSON_V2", {"art_ini", "art_fin", "familia", "almacenes", "iIteracion"},
      {.acceso = TAcceso::Lectura, .errorLog = "Error exportando códigos de barras: "});
}
