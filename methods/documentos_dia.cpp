#include "methods/documentos_dia.h"

#include <string>

#include <nlohmann/json.hpp>

#include "methods/filtros_crm.h"
#include "methods/llamada.h"
#include "methods/partes_comun.h"
#include "platform/db/ibx.h"
#include "platform/rtl/datetime_text.h"
#include "platform/rtl/text_helpers.h"
#include "service/session_data.h"

TConsulta ConsultaDia(const TLlamada& c, TLecturaDia lectura, std::int32_t tipo, std::string_view condicion,
                      const TFiltroDia& filtro) {
  const bool fechas = lectura == TLecturaDia::Fechas;
  TConsulta consulta(fechas ? "SELECT DISTINCT CAST(SA.FECHA AS DATE) AS FECHA FROM SALIDAALMACEN SA "
                            : "SELECT SA.* FROM SALIDAALMACEN SA ");
  consulta.Linea("LEFT JOIN CLIENTE C ON C.CLIENTE_ = SA.CLIENTE_ ")
      .Linea("WHERE SA.TIPO_= " + std::to_string(tipo) + " ")
      .Si(!condicion.empty(), condicion)
      .Linea("AND C.CLIENTE_>=:? AND C.CLIENTE_<=:? ",
             {TValorSQL::Entero(filtro.cliIni), TValorSQL::Entero(filtro.cliFin)});
  FiltroRutas(consulta, SplitCommaText(filtro.rutas.texto), "C");
  consulta.EnterosEnTexto("SA.SERIE_", filtro.series.texto, "AND")
      .CodigosEnTexto("SA.ALMACEN_", filtro.almacenes.texto, "AND")
      .CodigosEn("SA.VENDEDOR_", VendedoresFiltro(c, filtro.vendedores.texto), "AND")
      .Linea(fechas ? "AND CAST(SA.FECHA AS DATE) >= :? " : "AND CAST(SA.FECHA AS DATE) = :? ",
             {TValorSQL::Fecha(filtro.fecha)});
  return consulta;
}

void FechasDia(const TLlamada& c, TListaJSON& lista, const TConsulta& consulta) {
  TIBSQL& filas = c.Sesion().IBSQL;
  consulta.Ejecutar(filas);
  for (; !filas.Eof(); filas.Next())
    lista.push_back({{"fecha", FormatDateTime("dd/mm/yyyy hh:nn:ss", filas.FieldByName("FECHA").AsDateTime())}});
  filas.Close();
}
