// CRM actions for a logged-in client: the actions of a customer or prospect, the
// customers and prospects that have actions, one action, channels and states.
#include <nlohmann/json.hpp>

#include "business/core/consulta.h"
#include "business/parties/accion.h"
#include "business/parties/carga_acciones.h"
#include "json/crm_json.h"
#include "json/json_valores.h"
#include "methods/filtros_crm.h"
#include "methods/marco.h"
#include "methods/partes_comun.h"
#include "methods/server_methods.h"
#include "platform/db/ibx.h"
#include "platform/rtl/text_helpers.h"
#include "service/session_data.h"

namespace {

// The numbers of the statement's first column, each once, as {clave: text}.
void ListaNumeros(TLlamada& c, TListaJSON& lista, const TConsulta& consulta, const char* clave) {
  TIBSQL& filas = c.Sentencia();
  consulta.Ejecutar(filas);
  // The loop removes no repeats itself: each number comes once because both callers select
  // DISTINCT. Numbers travel as text, so customer 12 gives {"cliente_": "12"}.
  for (; !filas.Eof(); filas.Next()) lista.push_back({{clave, std::to_string(filas.Fields(0).AsInteger())}});
  filas.Close();
}

// The one number in `cliente` is matched against the customer or the prospect column, as
// `esPosible` says: 15 with "S" asks for POSIBLE_CLIENTE_=15, while 15 with "s", "N" or an empty
// text asks for CLIENTE_=15.
void GetAccionesJSON(TLlamada& c, TListaJSON& lista, std::int32_t cliente, std::string soloActivas,
                     TTextoPlano vendedores, TFechaHoraEntrada desde, std::string esPosible) {
  const bool posible = esPosible == "S";
  TConsulta consulta("SELECT CA.* FROM CERM_ACCION CA ");
  consulta.Linea(posible ? "WHERE POSIBLE_CLIENTE_= :? " : "WHERE CLIENTE_= :? ", {TValorSQL::Entero(cliente)});
  FiltroEmpleados(consulta, VendedoresFiltro(c, vendedores.texto));
  FiltroActivas(consulta, soloActivas, "");
  FiltroFechaDesde(consulta, desde.valor, "");
  consulta.Linea("ORDER BY ACCION_ ASC");

  TIBSQL& sql = c.Sentencia();
  consulta.Ejecutar(sql);
  TPaginaAcciones pagina;
  // The rows go into the page before the related data is loaded, because both steps run on the
  // same statement and the second works from the actions already read.
  pagina.LeerFilas(sql);
  pagina.CargarRelacionados(sql);
  lista.EscribirTextos(pagina.Tamano(), [&](std::string& texto, std::size_t i) {
    EscribirAccionTexto(texto, pagina.Accion(i), pagina.Documentos(i));
  });
  // No actions is a normal answer: the list stays empty and no line is logged.
  if (!lista.empty())
    c.Log(TNivelLog::Correcto, "Exportadas " + std::to_string(lista.size()) +
                                   (posible ? " acciones del posible cliente " : " acciones del cliente ") +
                                   std::to_string(cliente));
}

// The conditions on CL undo the outer join: an action without a customer, or whose customer has no
// row in CLIENTE, has a null CL.CLIENTE_ and drops out. Both bounds count, so 100 to 200 includes
// customers 100 and 200, and a first number above the last gives an empty list. A null ACTIVO
// fails the test just as 'N' does.
void GetClientesConAccionesJSON(TLlamada& c, TListaJSON& lista, std::string soloActivas, TFechaHoraEntrada desde,
                                std::int32_t cliIni, std::int32_t cliFin, TTextoPlano rutas, TTextoPlano vendedores) {
  TConsulta consulta("SELECT DISTINCT(AC.CLIENTE_) AS CLIENTE_ FROM CERM_ACCION AC ");
  consulta.Linea("LEFT JOIN CLIENTE CL ON AC.CLIENTE_=CL.CLIENTE_ ")
      .Linea("WHERE CL.CLIENTE_>=:? AND CL.CLIENTE_<=:? AND ACTIVO <> 'N' ",
             {TValorSQL::Entero(cliIni), TValorSQL::Entero(cliFin)});
  // The alias is passed without its dot here, but with it to the last two filters below.
  FiltroRutas(consulta, SplitCommaText(rutas.texto), "CL");
  FiltroEmpleados(consulta, VendedoresFiltro(c, vendedores.texto));
  FiltroActivas(consulta, soloActivas, "AC.");
  FiltroFechaDesde(consulta, desde.valor, "AC.");
  // Ordered by the selected column alone: DISTINCT takes no other.
  consulta.Linea("ORDER BY 1 ASC");
  ListaNumeros(c, lista, consulta, "cliente_");
  if (!lista.empty())
    c.Log(TNivelLog::Correcto, "Exportada lista de " + std::to_string(lista.size()) + " clientes con acciones");
}

void GetPosiblesClientesConAccionesJSON(TLlamada& c, TListaJSON& lista, std::string soloActivas,
                                        TFechaHoraEntrada desde, TTextoPlano vendedores) {
  TConsulta consulta("SELECT DISTINCT(AC.POSIBLE_CLIENTE_) AS POSIBLE_CLIENTE_ FROM CERM_ACCION AC ");
  // WHERE 1=1 is there to be extended: the AND in the closing lines needs a WHERE before it even
  // when no filter adds a condition. No line written here tests PCL, so the join by itself drops
  // no action.
  consulta.Linea("LEFT JOIN POSIBLECLIENTE PCL ON AC.POSIBLE_CLIENTE_=PCL.POSIBLECLIENTE_ ").Linea("WHERE 1=1 ");
  FiltroEmpleados(consulta, VendedoresFiltro(c, vendedores.texto));
  FiltroActivas(consulta, soloActivas, "AC.");
  FiltroFechaDesde(consulta, desde.valor, "AC.");
  // An action with no prospect holds a null here. Without this test DISTINCT would fold all such
  // actions into one null row, and the list would gain an element that names no prospect.
  consulta.Linea("AND AC.POSIBLE_CLIENTE_ IS NOT NULL ").Linea("ORDER BY 1 ASC");
  ListaNumeros(c, lista, consulta, "posible_cliente_");
  if (!lista.empty())
    c.Log(TNivelLog::Correcto,
          "Exportada lista de " + std::to_string(lista.size()) + " posibles clientes con acciones");
}

void GetAccionJSON(TLlamada& c, TObjetoJSON& objeto, std::int32_t numero) {
  TAccion accion;
  accion.Datos().Accion = numero;
  // An unknown number is not reported as an error: the answer object is left as it came in and
  // nothing is logged.
  if (accion.Consultar(c.Consulta()) == 0) return;
  objeto = AccionToJSON(accion, LeerDocumentosAccion(c.Sentencia(), numero));
  c.Log(TNivelLog::Correcto, "Exportada la acción " + std::to_string(numero));
}

void GetCanalesCRMJSON(TLlamada& c, TListaJSON& lista) {
  TIBSQL& filas = c.Sentencia();
  TConsulta("SELECT CANAL_, DESCRIPCION, OBSERVACIONES FROM CERM_CANAL").Ejecutar(filas);
  for (; !filas.Eof(); filas.Next())
    lista.push_back({{"canal_", filas.FieldByName("CANAL_").AsString()},
                     {"descripcion", filas.FieldByName("DESCRIPCION").AsString()},
                     {"observaciones", filas.FieldByName("OBSERVACIONES").AsString()}});
  filas.Close();
  // Logged even when the table is empty, with a count of 0, unlike the action lists above.
  c.Log(TNivelLog::Correcto, "Exportados " + std::to_string(lista.size()) + " canales.");
}

void GetEstadosCRMJSON(TLlamada& c, TListaJSON& lista) {
  TIBSQL& filas = c.Sentencia();
  TConsulta("SELECT ESTADO_, DESCRIPCION, OBSERVACIONES, COLOR FROM CERM_ESTADO").Ejecutar(filas);
  // The stored colour goes through ColorRGB and is sent as decimal text, not as a JSON number.
  for (; !filas.Eof(); filas.Next())
    lista.push_back({{"estado_", filas.FieldByName("ESTADO_").AsString()},
                     {"descripcion", filas.FieldByName("DESCRIPCION").AsString()},
                     {"observaciones", filas.FieldByName("OBSERVACIONES").AsString()},
                     {"color", std::to_string(ColorRGB(filas.FieldByName("COLOR").AsInt64()))}});
  filas.Close();
  c.Log(TNivelLog::Correcto, "Exportados " + std::to_string(lista.size()) + " estados.");
}

}  // namespace

void RegistrarMetodosCRM(TRegistroMetodos& r) {
  // The names stand in the order of the method's parameters after the call and the answer, so a
  // parameter that is moved or added must change in both places. The order differs between
  // methods: here `vendedores` comes before `fecha_desde`, in the next two after it.
  r.Registrar<GetAccionesJSON>(
      "GetAccionesJSON", {"cliente_", "solo_activas", "vendedores", "fecha_desde", "es_posible_cliente"},
      {.acceso = TAcceso::Lectura, .errorLog = "Error exportando acciones: "});
  r.Registrar<GetClientesConAccionesJSON>(
      "GetClientesConAccionesJSON", {"solo_activas", "fecha_desde", "cli_ini", "cli_fin", "rutas", "vendedores"},
      {.acceso = TAcceso::Lectura, .errorLog = "Error exportando lista de clientes con acciones: "});
  r.Registrar<GetPosiblesClientesConAccionesJSON>(
      "GetPosiblesClientesConAccionesJSON", {"solo_activas", "fecha_desde", "vendedores"},
      {.acceso = TAcceso::Lectura, .errorLog = "Error exportando lista de posibles clientes con acciones: "});
  r.Registrar<GetAccionJSON>("GetAccionJSON", {"accion_"},
                             {.acceso = TAcceso::Lectura, .errorLog = "Error exportando accion: "});
  r.Registrar<GetCanalesCRMJSON>("GetCanalesCRMJSON",
                                 {.acceso = TAcceso::Lectura, .errorLog = "Error exportando canales: "});
  r.Registrar<GetEstadosCRMJSON>("GetEstadosCRMJSON",
                                 {.acceso = TAcceso::Lectura, .errorLog = "Error exportando estados: "});
}
