// The promotions, only while the company has the offers module on: the offers of
// the three kinds with their windows, and what one offer applies to.
#include <nlohmann/json.hpp>

#include "business/config/config_almacen.h"
#include "business/core/consulta.h"
#include "json/ofertas_json.h"
#include "json/registro_json.h"
#include "methods/exportacion.h"
#include "methods/marco.h"
#include "methods/server_methods.h"
#include "service/session_data.h"

namespace {

// The company option, read now with the value the session loaded as default.
bool OfertasActivas(const TLlamada& c) { return c.Sesion().ConfigAlmacen->GetActivarOfertasAlmacen(); }

// The three kinds merged into one derived table, one row per time window (none:
// one row without window). A kind's row whose offer is missing from OFERTA, or is
// of another kind, keeps its row with the offer's columns NULL.
constexpr const char* kOfertasUnidas[] = {
    "(SELECT O.OFERTA_, O.TIPO_, O.CODIGO_PROMOCION, O.ACUMULA_POR_ART, OD.FECHAINI AS FECHAINI, OD.HORAINI AS HORAINI, ",
    "OD.FECHAFIN AS FECHAFIN, OD.HORAFIN AS HORAFIN, OD.DTO AS DTO, OD.PRECIO AS PRECIO, NULL AS X, NULL AS Y, ",
    "NULL AS VOLMIN, NULL AS VOLMAX, NULL AS DTO_EN_SELECCIONADOS, ",
    "OD.DIASEMANA AS DIAS_SEMANA, OH.DESDE AS DESDE, OH.HASTA AS HASTA ",
    "FROM OFERTA_DTO OD",
    "LEFT JOIN OFERTA O ON O.OFERTA_=OD.OFERTA_ AND O.TIPO_=1",
    "LEFT JOIN OFERTAHORARIO OH ON O.OFERTA_=OH.OFERTA_",
    "UNION",
    "SELECT O.OFERTA_, O.TIPO_, O.CODIGO_PROMOCION, O.ACUMULA_POR_ART, OX.FECHAINI AS FECHAINI, OX.HORAINI AS HORAINI, ",
    "OX.FECHAFIN AS FECHAFIN, OX.HORAFIN AS HORAFIN, NULL AS DTO, NULL AS PRECIO, OX.X AS X, OX.Y AS Y, ",
    "NULL AS VOLMIN, NULL AS VOLMAX, TIPO2X1DTOARTCHECKED AS DTO_EN_SELECCIONADOS, ",
    "OX.DIASEMANA AS DIAS_SEMANA, OH.DESDE AS DESDE, OH.HASTA AS HASTA ",
    "FROM OFERTA_XY OX",
    "LEFT JOIN OFERTA O ON O.OFERTA_=OX.OFERTA_ AND O.TIPO_=2",
    "LEFT JOIN OFERTAHORARIO OH ON O.OFERTA_=OH.OFERTA_",
    "UNION",
    "SELECT O.OFERTA_, O.TIPO_, O.CODIGO_PROMOCION, O.ACUMULA_POR_ART, OV.FECHAINI AS FECHAINI, OV.HORAINI AS HORAINI, ",
    "OV.FECHAFIN AS FECHAFIN, OV.HORAFIN AS HORAFIN, OV.DTO AS DTO, OV.PRECIO AS PRECIO, NULL AS X, NULL AS Y, ",
    "OV.VOLVENTAMIN AS VOLMIN, OV.VOLVENTAMAX AS VOLMAX, NULL AS DTO_EN_SELECCIONADOS, ",
    "OV.DIASEMANA AS DIAS_SEMANA, OH.DESDE AS DESDE, OH.HASTA AS HASTA ",
    "FROM OFERTA_VOL OV",
    "LEFT JOIN OFERTA O ON O.OFERTA_=OV.OFERTA_ AND O.TIPO_=3",
    "LEFT JOIN OFERTAHORARIO OH ON O.OFERTA_=OH.OFERTA_)",
};

void GetOfertasJSON(TLlamada& c, TListaJSON& lista, std::int32_t iIteracion) {
  if (!OfertasActivas(c)) {
    c.Log(TNivelLog::Informacion, "Ofertas no activas");
    return;
  }
  const TPagina pagina(c.TamanoPagina(kPaginaItems), iIteracion);
  TConsulta consulta(pagina.Select() + " " + FormatoOferta().ListaSelect() + " FROM ");
  for (const char* linea : kOfertasUnidas) consulta.Linea(linea);
  // By offer and kind, then by every other column: the UNION left no two rows
  // alike, so each page is cut from one fixed order.
  consulta.Linea(
      "ORDER BY OFERTA_, TIPO_, CODIGO_PROMOCION, ACUMULA_POR_ART, FECHAINI, HORAINI, FECHAFIN, HORAFIN, DTO, "
      "PRECIO, X, Y, VOLMIN, VOLMAX, DTO_EN_SELECCIONADOS, DIAS_SEMANA, DESDE, HASTA");
  Exportar(c, consulta, FormatoOferta(), lista);
  LogContados(c, lista.size(), "Exportada 1 oferta", "Exportadas ", " ofertas");
}

void GetDetallesOfertaJSON(TLlamada& c, TListaJSON& lista, std::int32_t iOferta, std::int32_t iIteracion) {
  if (!OfertasActivas(c)) return;
  const TPagina pagina(c.TamanoPagina(kPaginaItems), iIteracion);
  TConsulta consulta(pagina.Select());
  consulta.Linea(FormatoDetalleOferta().ListaSelect("OD"))
      .Linea("FROM OFERTADETALLE OD")
      .Linea("LEFT JOIN MARCA M ON M.MARCA_=OD.MARCA_")
      .Linea("WHERE OD.OFERTA_ =:?", {TValorSQL::Entero(iOferta)})
      // Every column of the table: rows that tie are alike, so the pages cut one order.
      .Linea("ORDER BY OD.OFERTA_, OD.TIPO_, OD.SUBFAMILIA, OD.ARTICULO, OD.MARCA_, OD.TIPO, OD.APLICADTO, OD.INCOFER");
  Exportar(c, consulta, FormatoDetalleOferta(), lista);
  const std::string oferta = std::to_string(iOferta);
  LogContados(c, lista.size(), "Exportado 1 detalle de la oferta " + oferta, "Exportados ",
              " detalles de la oferta " + oferta);
}

}  // namespace

void RegistrarMetodosOfertas(TRegistroMetodos& r) {
  r.Registrar<GetOfertasJSON>("GetOfertasJSON", {"iIteracion"},
                              {.acceso = TAcceso::Lectura, .configAlmacen = true, .errorLog = "Error exportando ofertas: "});
  r.Registrar<GetDetallesOfertaJSON>(
      "GetDetallesOfertaJSON", {"iOferta", "iIteracion"},
      {.acceso = TAcceso::Lectura, .configAlmacen = true, .errorLog = "Error exportando detalles de ofertas: "});
}
