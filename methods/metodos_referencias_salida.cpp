// The outgoing-line references of one day's sales documents of one kind: which
// line of which document each of their lines was made from or made into
// (REFERENCIASSALIDA), filtered by the customer range and the client's route,
// series, warehouse and seller lists, each item bound.
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "business/core/consulta.h"
#include "methods/filtros_crm.h"
#include "methods/marco.h"
#include "methods/partes_comun.h"
#include "methods/server_methods.h"
#include "platform/db/ibx.h"
#include "platform/rtl/datetime_text.h"
#include "platform/rtl/text_helpers.h"
#include "service/session_data.h"

namespace {

// Builds one SELECT piece by piece, runs it and turns each row into a flat JSON object whose
// values are all texts. The order of the pieces matters: joins first, then the WHERE with the
// kind, then the filters that continue it with AND. Referencia reads the columns by name from the
// row the cursor stands on, so it must run before the cursor moves.
nlohmann::ordered_json Referencia(TIBSQL& fila) {
  // Numbers leave as JSON strings: a NUM_LIN of 7 goes out as "7", not as 7.
  const auto entero = [&](const char* columna) { return std::to_string(fila.FieldByName(columna).AsInteger()); };
  const auto texto = [&](const char* columna) { return fila.FieldByName(columna).AsString(); };
  return {{"tipo", entero("TIPO_")},         {"serie", entero("SERIE_")},
          {"numero", entero("NUMERO_")},     {"num_lin", entero("NUM_LIN")},
          {"tipo_ref", entero("TIPO_REF")},  {"serie_ref", entero("SERIE_REF")},
          {"numero_ref", entero("NUMERO_REF")}, {"num_lin_ref", entero("NUM_LIN_REF")},
          {"es", texto("ES")},               {"es_ref", texto("ES_REF")}};
}

void GetReferenciasSalidaJSON(TLlamada& c, TListaJSON& lista, std::int32_t tipo, std::int32_t cliIni,
                              std::int32_t cliFin, TTextoPlano rutas, TTextoPlano vendedores, TFechaHoraEntrada dia,
                              TTextoPlano series, TTextoPlano almacenes) {
  TConsulta consulta(
      "SELECT RF.TIPO_, RF.SERIE_, RF.NUMERO_, RF.NUM_LIN, RF.TIPO_REF, RF.SERIE_REF, RF.NUMERO_REF, "
      "RF.NUM_LIN_REF, RF.ES, RF.ES_REF FROM REFERENCIASSALIDA RF ");
  // The joins are outer, but the customer range further down compares C.CLIENTE_, and a comparison
  // with null is not true: a reference whose document or customer row is missing drops out. A
  // missing LINEASALIDA row alone does not remove it.
  consulta.Linea("LEFT JOIN SALIDAALMACEN SA ON SA.TIPO_=RF.TIPO_ AND SA.SERIE_=RF.SERIE_ "
                 "AND SA.NUMEROSALIDA_=RF.NUMERO_ ")
      .Linea("LEFT JOIN LINEASALIDA LS ON LS.TIPO_=RF.TIPO_ AND LS.SERIE_=RF.SERIE_ AND LS.NUMERO_=RF.NUMERO_ "
             "AND LS.NUM_LIN=RF.NUM_LIN ")
      .Linea("LEFT JOIN CLIENTE C ON SA.CLIENTE_=C.CLIENTE_ ")
      .Linea("WHERE RF.TIPO_=:? ", {TValorSQL::Entero(tipo)})
      .Linea("AND C.CLIENTE_>=:? AND C.CLIENTE_<=:? ", {TValorSQL::Entero(cliIni), TValorSQL::Entero(cliFin)});
  // The alias "C" must stay the one given to CLIENTE in the join above.
  FiltroRutas(consulta, SplitCommaText(rutas.texto), "C");
  // The seller list is not used as sent: VendedoresFiltro works it out from the text and the call.
  // The cast of FECHA drops any time of day, so a document stamped 17:45 still equals its day; a
  // plain comparison would miss it.
  consulta.EnterosEnTexto("SA.SERIE_", series.texto, "AND")
      .CodigosEnTexto("SA.ALMACEN_", almacenes.texto, "AND")
      .CodigosEn("C.VENDEDOR_CLI", VendedoresFiltro(c, vendedores.texto), "AND")
      .Linea("AND CAST(SA.FECHA AS DATE) = :? ", {TValorSQL::Fecha(dia.valor)});

  TIBSQL& filas = c.Sentencia();
  consulta.Ejecutar(filas);
  // The end is tested before the first row is read, so an empty result adds nothing and then skips
  // the log line as well.
  for (; !filas.Eof(); filas.Next()) lista.push_back(Referencia(filas));
  filas.Close();
  if (!lista.empty())
    c.Log(TNivelLog::Correcto,
          "Exportadas " + std::to_string(lista.size()) + " referencias del día " + DateToStr(dia.valor));
}

}  // namespace

void RegistrarMetodosReferenciasSalida(TRegistroMetodos& r) {
  // The kind is published here as "tipo", without the trailing underscore that the property value
  // methods use; making the names alike would change what clients have to send.
  r.Registrar<GetReferenciasSalidaJSON>(
      "GetReferenciasSalidaJSON",
      {"tipo", "cli_ini", "cli_fin", "rutas", "vendedores", "docs_del_dia", "series", "almacenes"},
      {.acceso = TAcceso::Lectura, .errorVar = true, .errorLog = "Error exportando referencias de salida: "});
}
