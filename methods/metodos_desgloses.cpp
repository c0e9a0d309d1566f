// Properties and breakdowns: the properties, the values of one property, the
// properties of each article, the breakdowns with their prices, their stock per
// warehouse and their property values. The paged ones choose which breakdowns to
// send with "FIELD_TIPO_DESGLOSE".
#include <nlohmann/json.hpp>

#include "business/core/consulta.h"
#include "json/desgloses_json.h"
#include "json/registro_json.h"
#include "methods/exportacion.h"
#include "methods/filtro_datos.h"
#include "methods/marco.h"
#include "methods/server_methods.h"

namespace {

// The breakdowns sent, by the exact text of "FIELD_TIPO_DESGLOSE", on the
// breakdown's warehouse row DA: "TODOS" every one, "NINGUNO" none, "FECHA" those
// whose row was registered on the day of `desde` or later, any other text (even
// "todos") those with stock above zero.
void SeleccionDesgloses(TConsulta& consulta, const std::string& tipo, TDateTime desde) {
  // With no condition added, rows that a caller's left join to DA left null survive, so a
  // breakdown without a warehouse row can still be sent. The other choices drop it, since neither
  // 1=2 nor a comparison with null is ever true.
  if (tipo == "TODOS") return;
  // Each condition starts with AND, so the caller must have written its WHERE first. For "NINGUNO"
  // the statement still runs and returns no rows, which spares the callers a special case.
  if (tipo == "NINGUNO")
    consulta.Linea("AND 1=2 ");
  else if (tipo == "FECHA")
    consulta.Linea("AND (CAST(DA.DESGFECHAALTA AS DATE) >= :? )", {TValorSQL::Fecha(desde)});
  else
    consulta.Linea("AND DA.STOCK>0");
}

// `desde` and `hasta` are article codes kept as text, the two bounds of a range.
struct TFiltroRango {
  explicit TFiltroRango(const TFiltroDatos& d) : desde(d.Texto("FIELD_ART_INI")), hasta(d.Texto("FIELD_ART_FIN")) {}
  std::string desde, hasta;
};

struct TFiltroValores {
  explicit TFiltroValores(const TFiltroDatos& d)
      : propiedad(d.Texto("FIELD_PROPIEDAD")), tipo(d.Texto("FIELD_TIPO_DESGLOSE")), iteracion(d.Entero("FIELD_ITER")) {}
  std::string propiedad, tipo;
  std::int32_t iteracion;
};

// Serves two methods directly and is also a base of TFiltroDesgloses. `iteracion` selects the
// page, and `familia` reaches the log line as well as the statement.
struct TFiltroFamilia {
  explicit TFiltroFamilia(const TFiltroDatos& d)
      : familia(d.Texto("FIELD_FAMILIA")), tipo(d.Texto("FIELD_TIPO_DESGLOSE")), iteracion(d.Entero("FIELD_ITER")) {}
  std::string familia, tipo;
  std::int32_t iteracion;
};

// Both bases read the same data object. Their field names must stay distinct: a name present in
// both would make its use through `datos` ambiguous and stop the code compiling.
struct TFiltroDesgloses : TFiltroRango, TFiltroFamilia {
  explicit TFiltroDesgloses(const TFiltroDatos& d)
      : TFiltroRango(d), TFiltroFamilia(d), almacenes(d.Texto("FIELD_ALMACEN")) {}
  std::string almacenes;
};

void GetPropiedadesJSON(TLlamada& c, TListaJSON& lista) {
  // The same format gives the column list and goes to Exportar with the rows, so the two stay in
  // step. The whole table is sent, without pages or a set order.
  Exportar(c, TConsulta("SELECT " + FormatoPropiedad().ListaSelect() + " FROM PROPIEDAD"), FormatoPropiedad(), lista);
  c.Log(TNivelLog::Correcto, "Exportadas " + std::to_string(lista.size()) + " propiedades.");
}

// Each value of the property once, and only values that occur in a breakdown with
// a warehouse row that the selection admits.
void GetValoresPropiedadesJSON_V2(TLlamada& c, TListaJSON& lista, TDatos<TFiltroValores> datos,
                                  TFechaHoraEntrada desde) {
  // Set before the statement runs, so that a failure there names the property, which the fixed
  // text of the registration cannot.
  c.SetPrefijoError("Error exportando valores de la propiedad " + datos.propiedad + ": ");
  const TPagina pagina(c.TamanoPagina(kPaginaItems), datos.iteracion);
  TConsulta consulta(pagina.Select() + " DISTINCT " + FormatoValorPropiedad().ListaSelect("VP") + " ");
  // The rows start from the warehouses, so a breakdown stored in 3 of them yields the same value 3
  // times until DISTINCT folds them into one. The equality on VP.PROPIEDAD_ also drops rows for
  // which the left joins found no value.
  consulta.Linea("FROM DESG_ALMACEN DA ")
      .Linea("LEFT JOIN DESG_PROP_VAL DPV ON DA.ARTICULO_=DPV.ARTICULO_ AND DA.DESGLOSE_= DPV.DESGLOSE_ ")
      .Linea("LEFT JOIN VALOR_PROP VP ON DPV.PROPIEDAD_=VP.PROPIEDAD_ AND DPV.VALOR_=VP.VALOR ")
      .Linea("WHERE ")
      .TextoIgual("VP.PROPIEDAD_", datos.propiedad);
  SeleccionDesgloses(consulta, datos.tipo, desde.valor);
  // Each page is a separate call that runs the statement again, so the columns must fix the order:
  // tied rows could change places between calls and be sent twice or not at all.
  consulta.Linea("ORDER BY VP.PROPIEDAD_, VP.VALOR, VP.DESCRIPCION, VP.ORDEN");
  Exportar(c, consulta, FormatoValorPropiedad(), lista);
  LogPagina(c, pagina, lista.size(), "Exportados valores ", " de la propiedad " + datos.propiedad);
}

void GetArtPropJSON_V2(TLlamada& c, TListaJSON& lista, TDatos<TFiltroRango> datos) {
  TConsulta consulta("SELECT " + FormatoArticuloPropiedad().ListaSelect() + " FROM ART_PROP");
  // Not paged: the article range is the only limit on the size of the answer.
  consulta.EntreTextos("WHERE", "ARTICULO_", datos.desde, datos.hasta);
  Exportar(c, consulta, FormatoArticuloPropiedad(), lista);
  c.Log(TNivelLog::Correcto, "Exportadas " + std::to_string(lista.size()) + " propiedades de articulos.");
}

// Each breakdown once, whatever the number of its warehouse rows; articles past
// their end date keep their breakdowns here.
void GetDesglosesJSON_V4(TLlamada& c, TListaJSON& lista, TDatos<TFiltroDesgloses> datos, TFechaHoraEntrada desde) {
  const TPagina pagina(c.TamanoPagina(kPaginaItems), datos.iteracion);
  TConsulta consulta(pagina.Select() + " DISTINCT " + FormatoDesglose().ListaSelect("D") + " ");
  // DISTINCT gives one element per breakdown only while the select list holds columns of D alone:
  // stock in warehouses 1, 2 and 3 makes three joined rows but one element, and a column of DA
  // added there could split it again. The range on A.ARTICULO_ drops breakdowns whose article has
  // no row.
  consulta.Linea("FROM DESGLOSE D ")
      .Linea("LEFT JOIN ARTICULO A ON A.ARTICULO_=D.ARTICULO_ ")
      .Linea("LEFT JOIN DESG_ALMACEN DA ON DA.ARTICULO_=A.ARTICULO_ AND DA.DESGLOSE_=D.DESGLOSE_ ")
      .EntreTextos("WHERE", "A.ARTICULO_", datos.desde, datos.hasta)
      .Linea(CondicionAlta("A"))
      .CodigoONulo("AND", "A.FAMILIA_", datos.familia)
      .CodigosEnTexto("DA.ALMACEN_", datos.almacenes);
  // This `desde` is the date argument of the call; the article bound used above is datos.desde.
  SeleccionDesgloses(consulta, datos.tipo, desde.valor);
  consulta.Linea("ORDER BY D.DESGLOSE_, D.ARTICULO_");
  Exportar(c, consulta, FormatoDesglose(), lista);
  LogPagina(c, pagina, lista.size(), "Exportados desgloses ", DeLaFamilia(datos.familia));
}

// One element per warehouse row.
void GetDesglosesAlmacenJSON_V4(TLlamada& c, TListaJSON& lista, TDatos<TFiltroFamilia> datos,
                                TFechaHoraEntrada desde) {
  const TPagina pagina(c.TamanoPagina(kPaginaItems), datos.iteracion);
  TConsulta consulta(pagina.Select());
  // No DISTINCT here: each row of DA is an element in its own right, and ARTICULO is joined for
  // the family filter.
  consulta.Linea(" " + FormatoDesgloseAlmacen().ListaSelect("DA") + " ")
      .Linea("FROM DESG_ALMACEN DA ")
      .Linea("LEFT JOIN ARTICULO A ON A.ARTICULO_=DA.ARTICULO_ ")
      .CodigoONulo("WHERE", "A.FAMILIA_", datos.familia);
  SeleccionDesgloses(consulta, datos.tipo, desde.valor);
  consulta.Linea("ORDER BY DA.ALMACEN_, DA.DESGLOSE_, DA.ARTICULO_");
  Exportar(c, consulta, FormatoDesgloseAlmacen(), lista);
  LogPagina(c, pagina, lista.size(), "Exportados stocks de desgloses ", DeLaFamilia(datos.familia));
}

// Each property value of each breakdown once.
void GetDesgPropValJSON_V4(TLlamada& c, TListaJSON& lista, TDatos<TFiltroFamilia> datos, TFechaHoraEntrada desde) {
  const TPagina pagina(c.TamanoPagina(kPaginaItems), datos.iteracion);
  TConsulta consulta(pagina.Select());
  // A breakdown with 2 property values and rows in 3 warehouses joins to 6 rows, which DISTINCT
  // brings back to 2 elements. One admitted warehouse row is enough for its values to be sent.
  consulta.Linea(" DISTINCT " + FormatoValorDesglose().ListaSelect("DPV") + " ")
      .Linea("FROM DESG_PROP_VAL DPV ")
      .Linea("LEFT JOIN DESG_ALMACEN DA ON DA.ARTICULO_=DPV.ARTICULO_ AND DA.DESGLOSE_=DPV.DESGLOSE_ ")
      .Linea("LEFT JOIN ARTICULO A ON A.ARTICULO_=DPV.ARTICULO_ ")
      .CodigoONulo("WHERE", "A.FAMILIA_", datos.familia);
  SeleccionDesgloses(consulta, datos.tipo, desde.valor);
  consulta.Linea("ORDER BY DPV.PROPIEDAD_, DPV.VALOR_, DPV.DESGLOSE_, DPV.ARTICULO_ ");
  Exportar(c, consulta, FormatoValorDesglose(), lista);
  LogPagina(c, pagina, lista.size(), "Exportados valores de desgloses ", DeLaFamilia(datos.familia));
}

constexpr TMarco Lectura(const char* errorLog) { return {.acceso = TAcceso::Lectura, .errorLog = errorLog}; }

}  // namespace

void RegistrarMetodosDesgloses(TRegistroMetodos& r) {
  r.Registrar<GetPropiedadesJSON>("GetPropiedadesJSON", Lectura("Error exportando propiedades: "));
  // `JSONDatos` fills the filter struct, while `fecha_desde` travels beside it as an argument of
  // its own. The date matters only when the type is "FECHA"; the other types ignore it.
  r.Registrar<GetValoresPropiedadesJSON_V2>("GetValoresPropiedadesJSON_V2", {"JSONDatos", "fecha_desde"},
                                            Lectura("Error exportando valores de la propiedad: "));
  r.Registrar<GetArtPropJSON_V2>("GetArtPropJSON_V2", {"JSONDatos"},
                                 Lectura("Error exportando propiedades de articulos: "));
  r.Registrar<GetDesglosesJSON_V4>("GetDesglosesJSON_V4", {"JSONDatos", "fecha_desde"},
                                   Lectura("Error exportando desgloses: "));
  r.Registrar<GetDesglosesAlmacenJSON_V4>("GetDesglosesAlmacenJSON_V4", {"JSONDatos", "fecha_desde"},
                                          Lectura("Error exportando stock de desgloses: "));
  r.Registrar<GetDesgPropValJSON_V4>("GetDesgPropValJSON_V4", {"JSONDatos", "fecha_desde"},
                                     Lectura("Error exportando valores de desgloses: "));
}
