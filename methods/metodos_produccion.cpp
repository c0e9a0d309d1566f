// Production on the handheld clients: the process catalogue, the formulas, the
// days with production reports, the reports of a day and the property values of
// their lines.
#include <string>

#include <nlohmann/json.hpp>

#include "business/core/consulta.h"
#include "business/documents/documento_declarado.h"
#include "business/production/formula_fabricacion.h"
#include "business/production/parte_fabricacion.h"
#include "json/produccion_json.h"
#include "methods/documentos_dia.h"
#include "methods/exportacion.h"
#include "methods/filtros_produccion.h"
#include "methods/marco.h"
#include "methods/server_methods.h"
#include "platform/db/ibx.h"
#include "platform/rtl/datetime_text.h"
#include "service/session_data.h"

namespace {

constexpr std::int32_t kTipoParte = 22;

void GetProcesosFabricacionJSON(TLlamada& c, TListaJSON& lista, TDatos<TSinFiltro>) {
  TIBSQL& filas = c.Sesion().IBSQL;
  TConsulta("SELECT PROCESOFABRICACION_, DESCRIPCION FROM PROCESOFABRICACION").Ejecutar(filas);
  for (; !filas.Eof(); filas.Next())
    lista.push_back({{"proceso_", std::to_string(filas.FieldByName("PROCESOFABRICACION_").AsInteger())},
                     {"descripcion", filas.FieldByName("DESCRIPCION").AsString()}});
  filas.Close();
  c.Log(TNivelLog::Correcto, lista.empty() ? std::string("No se han exportado procesos de fabricación.")
                                           : "Exportados " + std::to_string(lista.size()) + " procesos de fabricación.");
}

// Every formula dated after the day, each loaded in full with the page's others.
void GetFormulasFabricacionJSON(TLlamada& c, TListaJSON& lista, TDatos<TFiltroFormulas> datos) {
  TConsulta consulta(
      "SELECT SERIE_, NUMERO_, FECHA, NUMLINEAS, REFERENCIA, COSTETOTAL, OBSERVACIONES FROM FORMULAFABRICACION FF ");
  consulta.Linea("WHERE CAST(FF.FECHA AS DATE) > :? ", {TValorSQL::Fecha(datos.desde)});
  for (const auto& formula : CargarDocumentos<TFormulaFabricacion>(c.Sesion().IBQuery, consulta))
    lista.push_back(formula ? FormulaFabricacionToJSON(*formula) : nlohmann::ordered_json::object());
  if (lista.empty()) c.Log(TNivelLog::Correcto, "No se han exportado fórmulas de fabricación.");
  LogContados(c, lista.size(), "Exportada 1 fórmula de fabricación.", "Exportadas ", " fórmulas de fabricación.");
}

// The reports of the filter: `cabeza` (the select and "FROM PARTEALMACEN PA "),
// then the filter's conditions; the date condition is the caller's.
TConsulta ConsultaPartes(const TLlamada& c, const std::string& cabeza, const TFiltroPartes& filtro) {
  TConsulta consulta(cabeza);
  consulta.Linea("WHERE PA.TIPO_= " + std::to_string(kTipoParte) + " ");
  FiltroPartes(c, consulta, filtro);
  return consulta;
}

void GetFechasPartesFabricacionJSON(TLlamada& c, TListaJSON& lista, TDatos<TFiltroPartes> datos) {
  TConsulta consulta =
      ConsultaPartes(c, "SELECT DISTINCT CAST(PA.FECHA AS DATE) AS FECHA FROM PARTEALMACEN PA ", datos);
  consulta.Linea("AND CAST(PA.FECHA AS DATE) >= :? ", {TValorSQL::Fecha(datos.Dia())});
  FechasDia(c, lista, consulta);
  if (lista.empty()) c.Log(TNivelLog::Correcto, "No se han exportado fechas con partes de fabricación.");
  LogContados(c, lista.size(), "Exportada 1 fecha con partes de fabricación.", "Exportadas ",
              " fechas con partes de fabricación.");
}

// Every report of the day, each loaded in full with the day's others.
void GetPartesFabricacionJSON(TLlamada& c, TListaJSON& lista, TDatos<TFiltroPartes> datos) {
  const TDateTime dia = datos.Dia();
  TConsulta consulta = ConsultaPartes(c, "SELECT TIPO_, SERIE_, NUMERO_, FECHA FROM PARTEALMACEN PA ", datos);
  consulta.Linea("AND CAST(PA.FECHA AS DATE) = :? ", {TValorSQL::Fecha(dia)});
  for (const auto& parte : CargarDocumentos<TParteFabricacion>(c.Sesion().IBQuery, consulta))
    lista.push_back(parte ? ParteFabricacionToJSON(*parte) : nlohmann::ordered_json::object());
  const std::string del = " del día " + DateToStr(dia);
  if (lista.empty()) c.Log(TNivelLog::Correcto, "No se han exportado partes de fabricación" + del);
  LogContados(c, lista.size(), "Exportado 1 parte de fabricación" + del, "Exportados ", " partes de fabricación" + del);
}

// The property values of the stock lines of one side (`tabla` VAL_PROP_LIN_SAL
// as VPLS, VAL_PROP_LIN_ENT as VPLE) of the filter's reports of its day, one
// flat object each, "tipo_" raised by `desplazamiento`; returns how many.
std::size_t ValoresPartes(TLlamada& c, TListaJSON& lista, const TFiltroPartes& filtro, const char* tabla,
                          const char* alias, std::int32_t desplazamiento) {
  const std::string a(alias);
  TConsulta consulta = ConsultaPartes(
      c,
      "SELECT " + a + ".PROPIEDAD_, " + a + ".TIPO_, " + a + ".SERIE_, " + a + ".NUMERO_, " + a + ".NUM_LIN, " + a +
          ".DESGLOSE_, " + a + ".ARTICULO_, " + a + ".VALOR_LIN FROM " + tabla + " " + a + " LEFT JOIN PARTEALMACEN PA ON PA.TIPO_=" +
          a + ".TIPO_ AND PA.SERIE_=" + a + ".SERIE_ AND PA.NUMERO_=" + a + ".NUMERO_ ",
      filtro);
  consulta.Linea("AND CAST(PA.FECHA AS DATE) = :? ", {TValorSQL::Fecha(filtro.Dia())});
  TIBSQL& filas = c.Sesion().IBSQL;
  consulta.Ejecutar(filas);
  std::size_t anadidos = 0;
  for (; !filas.Eof(); filas.Next(), ++anadidos) lista.push_back(ValorPropiedadLinea(filas, desplazamiento));
  filas.Close();
  return anadidos;
}

void GetValPropLinFabricacion(TLlamada& c, TListaJSON& lista, TDatos<TFiltroPartes> datos) {
  const std::string dia = DateToStr(datos.Dia());
  // The raw materials' values fail on their own: the products' still follow.
  try {
    const std::size_t n = ValoresPartes(c, lista, datos, "VAL_PROP_LIN_SAL", "VPLS", 0);
    LogContados(c, n, "Exportado 1 valor de propiedad de salida de partes de fabricación del día " + dia,
                "Exportados ", " valores de propiedades de salida de partes de fabricación del día " + dia);
  } catch (const std::exception& e) {
    c.SetError(TextoError(e));
    c.Log(TNivelLog::Excepcion,
          std::string("Error exportando valores de propiedades de salida de partes de fabricación: ") + e.what());
  }
  const std::size_t n = ValoresPartes(c, lista, datos, "VAL_PROP_LIN_ENT", "VPLE", 100);
  LogContados(c, n, "Exportado 1 valor de propiedad de entrada de los partes de fabricación del día " + dia,
              "Exportados ", " valores de propiedades de entrada de los partes de fabricación del día " + dia);
}

}  // namespace

void RegistrarMetodosProduccion(TRegistroMetodos& r) {
  r.Registrar<GetProcesosFabricacionJSON>(
      "GetProcesosFabricacionJSON", {"JSONDatos"},
      {.acceso = TAcceso::Lectura, .errorLog = "Error exportando procesos de fabricación: "});
  r.Registrar<GetFormulasFabricacionJSON>(
      "GetFormulasFabricacionJSON", {"JSONDatos"},
      {.acceso = TAcceso::Lectura, .errorLog = "Error exportando fómulas de fabricacion: "});
  r.Registrar<GetPartesFabricacionJSON>(
      "GetPartesFabricacionJSON", {"JSONDatos"},
      {.acceso = TAcceso::Lectura, .errorLog = "Error exportando partes de fabricación: "});
  r.Registrar<GetFechasPartesFabricacionJSON>(
      "GetFechasPartesFabricacionJSON", {"JSONDatos"},
      {.acceso = TAcceso::Lectura, .errorLog = "Error exportando fechas de partes de fabricación: "});
  r.Registrar<GetValPropLinFabricacion>(
      "GetValPropLinFabricacion", {"JSONDatos"},
      {.acceso = TAcceso::Lectura,
       .errorLog = "Error exportando valores de propiedades de entrada de los partes de fabricación: "});
}
