/*
 * Builds the queries of the reads that go by day, and runs the one for dates. ConsultaDia starts
 * from the head that Cabeza picks for the kind of reading, then adds the filters, the date
 * condition and the order. The aliases chosen in the head are used by all the later pieces, so
 * head and conditions must change together. The remaining functions turn rows into JSON or log the
 * count.
 */
#include "methods/documentos_dia.h"

#include <string>

#include <nlohmann/json.hpp>

#include "methods/exportacion.h"
#include "methods/filtros_crm.h"
#include "methods/llamada.h"
#include "methods/partes_comun.h"
#include "platform/db/ibx.h"
#include "platform/rtl/datetime_text.h"
#include "platform/rtl/text_helpers.h"
#include "service/session_data.h"

namespace {

std::string Cabeza(TLecturaDia lectura, const TPagina* pagina, const TTablaDia& t) {
  const std::string a(t.alias);
  const std::string desde = std::string(" FROM ") + t.tabla + " " + a + " ";
  // `pagina` matters only to the documents and invoices readings, where its own select opening
  // replaces the plain SELECT; null means no paging.
  switch (lectura) {
    case TLecturaDia::Fechas:
      return "SELECT DISTINCT CAST(" + a + ".FECHA AS DATE) AS FECHA" + desde;
    case TLecturaDia::Documentos:
      return (pagina != nullptr ? pagina->Select() + " " : std::string("SELECT ")) + a + ".TIPO_, " + a +
             ".SERIE_, " + a + "." + t.numero + desde;
    // Opens a derived table D that ConsultaDia closes. The page is taken over the notes inside it,
    // before uninvoiced ones are dropped outside, so a page can answer fewer rows than it covers.
    case TLecturaDia::Facturas:
      return "SELECT D.SERIE_ AS NOTA_SERIE, D.NUMERO_ AS NOTA_NUMERO, F.SERIE_, F.FACTURA_, F.FV_FIRMA, "
             "F.FV_FECHAFIRMA FROM (" +
             (pagina != nullptr ? pagina->Select() + " " : std::string("SELECT ")) + a + ".TIPO_, " + a +
             ".SERIE_, " + a + "." + t.numero + " AS NUMERO_, " + a + ".SERIEFAC_, " + a + ".NUMEROFAC_, " + a +
             ".FACTURADO" + desde;
    case TLecturaDia::Propiedades:
      break;
  }
  // SA is fixed in this text while ConsultaDia filters by the table's alias, so this reading needs
  // a table whose alias is SA.
  return "SELECT VPLS.PROPIEDAD_, VPLS.TIPO_, VPLS.SERIE_, VPLS.NUMERO_, VPLS.NUM_LIN, VPLS.DESGLOSE_, "
         "VPLS.ARTICULO_, VPLS.VALOR_LIN FROM VAL_PROP_LIN_SAL VPLS "
         "LEFT JOIN SALIDAALMACEN SA ON SA.TIPO_=VPLS.TIPO_ AND SA.SERIE_=VPLS.SERIE_ "
         "AND SA.NUMEROSALIDA_=VPLS.NUMERO_ ";
}

// The date condition: from the day on (the date method) or on the day.
void LineaFecha(TConsulta& consulta, bool desde, TFechaDia fecha, TDateTime dia, const std::string& alias) {
  const std::string comparacion = desde ? ">= :? " : "= :? ";
  // Only this branch uses `alias`; the other names SA and its invoice columns. There, a note of 3
  // May invoiced on 10 May is found from 5 May on through its invoice date, and on the single days
  // 3 May and 10 May alike.
  if (fecha == TFechaDia::Propia) {
    consulta.Linea("AND CAST(" + alias + ".FECHA AS DATE) " + comparacion, {TValorSQL::Fecha(dia)});
    return;
  }
  // From a day on, a note counts by its invoice's date once invoiced (a NULL mark
  // is not invoiced); on one day, a note of that day counts whatever it is.
  consulta.Linea("AND (CAST(SA.FECHA AS DATE) " + comparacion +
                     (desde ? "AND COALESCE(SA.FACTURADO, 'N')<>'S' " : ""),
                 {TValorSQL::Fecha(dia)})
      .Linea("OR (CAST(SA.FECHAFAC AS DATE) " + comparacion + "AND SA.FACTURADO='S')) ", {TValorSQL::Fecha(dia)});
}

}  // namespace

TConsulta ConsultaDia(const TLlamada& c, TLecturaDia lectura, std::int32_t tipo, std::string_view condicion,
                      const TFiltroDia& filtro, TFechaDia fecha, const TPagina* pagina, const TTablaDia& tabla) {
  TConsulta consulta(Cabeza(lectura, pagina, tabla));
  const std::string a(tabla.alias);
  const std::string alias = lectura == TLecturaDia::Propiedades ? "VPLS" : a;
  // Despite the outer join, a row with no matching client is left out: its C.CLIENTE_ is NULL and
  // fails the range test below. The route filter also relies on the alias C.
  consulta.Linea("LEFT JOIN CLIENTE C ON C.CLIENTE_ = " + a + ".CLIENTE_ ")
      .Linea("WHERE " + alias + ".TIPO_= " + std::to_string(tipo) + " ")
      .Si(!condicion.empty(), condicion)
      .Linea("AND C.CLIENTE_>=:? AND C.CLIENTE_<=:? ",
             {TValorSQL::Entero(filtro.cliIni), TValorSQL::Entero(filtro.cliFin)});
  FiltroRutas(consulta, SplitCommaText(filtro.rutas.texto), "C");
  consulta.EnterosEnTexto(a + ".SERIE_", filtro.series.texto, "AND")
      .CodigosEnTexto(a + ".ALMACEN_", filtro.almacenes.texto, "AND")
      .CodigosEn(a + ".VENDEDOR_", VendedoresFiltro(c, filtro.vendedores.texto), "AND");
  // Only the reading of dates runs from the day on; the others take that day alone.
  LineaFecha(consulta, lectura == TLecturaDia::Fechas, fecha, filtro.fecha, a);
  // The documents in the order of their key, which their loads walk.
  if (lectura == TLecturaDia::Documentos || lectura == TLecturaDia::Facturas)
    consulta.Linea("ORDER BY " + a + ".TIPO_, " + a + ".SERIE_, " + a + "." + tabla.numero);
  // The order inside D decides which notes a page holds; it is repeated outside because a join
  // does not promise to keep it. Both joined key columns come from D, where the number column was
  // renamed NUMERO_.
  if (lectura == TLecturaDia::Facturas)
    consulta.Linea(") D JOIN FACTURA F ON F.SERIE_=D.SERIEFAC_ AND F.FACTURA_=D.NUMEROFAC_ "
                   "WHERE D.FACTURADO='S' ORDER BY D.TIPO_, D.SERIE_, D.NUMERO_");
  return consulta;
}

void FechasDia(const TLlamada& c, TListaJSON& lista, const TConsulta& consulta) {
  // Works on the call's own statement, so the caller must not be in the middle of reading from it;
  // it is closed once the rows are copied.
  TIBSQL& filas = c.Sentencia();
  consulta.Ejecutar(filas);
  for (; !filas.Eof(); filas.Next())
    lista.push_back({{"fecha", FormatDateTime("dd/mm/yyyy hh:nn:ss", filas.FieldByName("FECHA").AsDateTime())}});
  filas.Close();
}

TIBQuery& QueryDia(const TLlamada& c) { return c.Consulta(); }

// Logs nothing for an empty list. The count is the size of the whole list, including entries it
// held before this read.
void ExportadosDia(const TLlamada& c, const TListaJSON& lista, const char* nombre, TDateTime dia,
                   const char* exportados) {
  if (!lista.empty())
    c.Log(TNivelLog::Correcto, std::string(exportados) + " " + std::to_string(lista.size()) + " " + nombre +
                                   " del día " + DateToStr(dia));
}

// Numbers are sent as text. The shift applies to tipo_ alone: a row of TIPO_ 10 with a shift of 5
// answers "15", and a shift of 0 leaves the stored type.
nlohmann::ordered_json ValorPropiedadLinea(TIBCustomStatement& fila, std::int32_t desplazamientoTipo) {
  const auto texto = [&](const char* columna) { return fila.FieldByName(columna).AsString(); };
  const auto entero = [&](const char* columna, std::int32_t mas = 0) {
    return std::to_string(fila.FieldByName(columna).AsInteger() + mas);
  };
  return {{"propiedad_", texto("PROPIEDAD_")}, {"tipo_", entero("TIPO_", desplazamientoTipo)},
          {"serie_", entero("SERIE_")},        {"numero_", entero("NUMERO_")},
          {"num_lin", entero("NUM_LIN")},      {"desglose_", entero("DESGLOSE_")},
          {"articulo_", texto("ARTICULO_")},   {"valor_lin", texto("VALOR_LIN")}};
}
