// Service contracts for a logged-in client: the contracts of a customer, and the
// customers of a range that have contracts.
#include <nlohmann/json.hpp>

#include "business/core/consulta.h"
#include "business/parties/contrato.h"
#include "json/crm_json.h"
#include "methods/filtros_crm.h"
#include "methods/marco.h"
#include "methods/partes_comun.h"
#include "methods/server_methods.h"
#include "platform/db/ibx.h"
#include "platform/rtl/text_helpers.h"
#include "service/session_data.h"

namespace {

// Contracts are stored as dates: started by today, not ended before it.
void FiltroContratosActivos(TConsulta& consulta, const std::string& soloActivos, std::string_view prefijo) {
  // Any value other than "S" leaves the query unfiltered. The conditions begin with AND, so the
  // caller must have written its WHERE before. A contract without a start date counts as started,
  // and one that starts today is included.
  if (soloActivos != "S") return;
  const std::string p(prefijo);
  consulta.Linea("AND (" + p + "FECHA_ALTA IS NULL OR " + p + "FECHA_ALTA <= CAST('Now' AS DATE)) ");
  FiltroActivas(consulta, soloActivos, prefijo);
}

void GetContratosJSON(TLlamada& c, TListaJSON& lista, std::int32_t cliente, std::string soloActivos) {
  TConsulta consulta("SELECT CONTRATO_ FROM CONTRATO ");
  consulta.Linea("WHERE CLIENTE_= :? ", {TValorSQL::Entero(cliente)});
  FiltroContratosActivos(consulta, soloActivos, "");
  consulta.Linea("ORDER BY CONTRATO_ ASC");
  TIBSQL& filas = c.Sentencia();
  consulta.Ejecutar(filas);
  // The codes stay open on the statement while each contract loads through the separate query
  // object; loading through the same statement would break the loop.
  for (; !filas.Eof(); filas.Next()) {
    TContrato contrato;
    contrato.SetContrato(filas.FieldByName("CONTRATO_").AsInteger());
    // A contract that can no longer be read leaves an empty object in its place, so the list keeps
    // one element for each code.
    lista.push_back(contrato.Consultar(c.Consulta()) > 0 ? ContratoToJSON(contrato)
                                                               : nlohmann::ordered_json::object());
  }
  filas.Close();
  if (!lista.empty())
    c.Log(TNivelLog::Correcto,
          "Exportados " + std::to_string(lista.size()) + " contratos del cliente " + std::to_string(cliente));
}

void GetClientesConContratosJSON(TLlamada& c, TListaJSON& lista, std::string soloActivos, std::int32_t cliIni,
                                 std::int32_t cliFin, TTextoPlano rutas, TTextoPlano vendedores) {
  // DISTINCT gives a customer with three contracts a single row. The range on CL.CLIENTE_ also
  // drops contracts without a customer row, and ACTIVO <> 'N' drops customers whose ACTIVO is
  // NULL.
  TConsulta consulta("SELECT DISTINCT(CO.CLIENTE_) FROM CONTRATO CO ");
  consulta.Linea("LEFT JOIN CLIENTE CL ON CO.CLIENTE_=CL.CLIENTE_ ")
      .Linea("WHERE CL.CLIENTE_>=:? AND CL.CLIENTE_<=:? AND ACTIVO <> 'N' ",
             {TValorSQL::Entero(cliIni), TValorSQL::Entero(cliFin)});
  FiltroRutas(consulta, SplitCommaText(rutas.texto), "CL");
  // VENDEDOR_CLI, like ACTIVO above, has no table alias, so it must exist in only one of the
  // joined tables; a column of that name in both would make the query ambiguous.
  consulta.CodigosEn("VENDEDOR_CLI", VendedoresFiltro(c, vendedores.texto), "AND");
  // This prefix carries its own dot, because it is joined directly to the column name, whereas
  // FiltroRutas receives the bare alias.
  FiltroContratosActivos(consulta, soloActivos, "CO.");
  consulta.Linea("ORDER BY CO.CLIENTE_ ASC");
  TIBSQL& filas = c.Sentencia();
  consulta.Ejecutar(filas);
  for (; !filas.Eof(); filas.Next())
    lista.push_back({{"cliente_", std::to_string(filas.Fields(0).AsInteger())}});
  filas.Close();
  if (!lista.empty())
    c.Log(TNivelLog::Correcto, "Exportada lista de " + std::to_string(lista.size()) + " clientes con contrato");
}

}  // namespace

// The position of solo_activos differs between the two methods, last in one and first in the
// other; each name list must keep the order of its own method's arguments.
void RegistrarMetodosContratos(TRegistroMetodos& r) {
  r.Registrar<GetContratosJSON>("GetContratosJSON", {"cliente_", "solo_activos"},
                                {.acceso = TAcceso::Lectura, .errorLog = "Error exportando contratos: "});
  r.Registrar<GetClientesConContratosJSON>(
      "GetClientesConContratosJSON", {"solo_activos", "cli_ini", "cli_fin", "rutas", "vendedores"},
      {.acceso = TAcceso::Lectura, .errorLog = "Error exportando lista de clientes con contrato: "});
}
