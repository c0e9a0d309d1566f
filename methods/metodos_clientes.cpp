// Customers: the paged list of a route and sellers, one customer, its update and
// the registration of a new one.
#include <algorithm>
#include <vector>

#include <nlohmann/json.hpp>

#include "business/config/config_almacen.h"
#include "business/config/config_file.h"
#include "business/core/consulta.h"
#include "business/core/nuevo_codigo.h"
#include "business/parties/carga_clientes.h"
#include "business/parties/cliente.h"
#include "business/parties/ruta.h"
#include "business/users/vendedor.h"
#include "json/partes_json.h"
#include "methods/exportacion.h"
#include "methods/marco.h"
#include "methods/partes_comun.h"
#include "methods/server_methods.h"
#include "platform/db/ibx.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/text_helpers.h"
#include "service/session_data.h"

namespace {

constexpr TPaginado kPaginaClientes{"NumClientes", ajustes_defecto::kNumClientes};

// The customer with what the clients read of it: seller, sub-accounts, vehicles.
bool CargarCliente(TCliente& cliente, TIBQuery& query) {
  // The customer is read first: a missing one ends the load here, before its seller, sub-accounts
  // or vehicles are queried.
  if (cliente.Consultar(query) == 0) return false;
  cliente.GetVendedor().Consultar(query);
  cliente.Subcuentas().Cargar(query);
  cliente.CargarAutomoviles(query);
  return true;
}

// Works in two steps: the page's codes are read in order, then their customers are loaded
// together, and the list follows the order of the codes.
void GetClientesJSON_V2(TLlamada& c, TListaJSON& lista, std::int32_t cliIni, std::int32_t cliFin, TTextoPlano ruta,
                        TTextoPlano vendedores, std::int32_t iIteracion) {
  const TPagina pagina(c.TamanoPagina(kPaginaClientes), iIteracion);
  // The SUBCUENTA join can repeat a customer once for each sub-account; without DISTINCT the
  // repeats would use up places in the page.
  TConsulta consulta(pagina.Select() + " DISTINCT(C.CLIENTE_) FROM CLIENTE C ");
  consulta.Linea("LEFT OUTER JOIN SUBCUENTA S ON S.CLIENTE_=C.CLIENTE_ ")
      .Linea("WHERE C.CLIENTE_>=:? AND C.CLIENTE_<=:? AND C.ACTIVO <> 'N' ",
             {TValorSQL::Entero(cliIni), TValorSQL::Entero(cliFin)});
  FiltroRutaClientes(consulta, ruta.texto);
  // Pages are separate queries, so they need a fixed order; without it a customer could appear in
  // two pages or in none.
  consulta.CodigosEn("C.VENDEDOR_CLI", VendedoresFiltro(c, vendedores.texto), "AND").Linea("ORDER BY C.CLIENTE_ ");

  TIBSQL& sql = c.Sentencia();
  consulta.Ejecutar(sql);
  std::vector<std::int32_t> numeros;
  for (; !sql.Eof(); sql.Next()) numeros.push_back(sql.FieldByName("CLIENTE_").AsInteger());
  // The codes are kept in a vector so that the statement can be closed here and handed to Cargar
  // for its own work.
  sql.Close();
  TPaginaClientes clientes;
  clientes.Cargar(sql, numeros);
  for (const std::int32_t numero : numeros) {
    const TCliente* cliente = clientes.Cliente(numero);
    // A code whose customer was not loaded still takes its place: for codes 5, 7 and 9 with 7
    // missing, the list holds customer 5, an empty object and customer 9, and the log counts
    // three.
    lista.push_back(cliente != nullptr ? ClienteEscritoJSON(*cliente) : nlohmann::ordered_json::object());
  }
  const std::string tramo(Trim(ruta.texto));
  LogPagina(c, pagina, lista.size(), "Exportados clientes ", tramo.empty() ? "" : " de la ruta " + tramo);
}

void GetClienteJSON(TLlamada& c, TObjetoJSON& objeto, std::int32_t numero) {
  TCliente cliente;
  cliente.Datos().Cliente = numero;
  // A number without a customer leaves the result as it came in and raises no error; the log line
  // is written all the same.
  if (CargarCliente(cliente, c.Consulta())) objeto = ClienteToJSON(cliente);
  c.Log(TNivelLog::Correcto, "Exportado cliente " + std::to_string(numero));
}

void UpdateClienteJSON(TLlamada& c, bool& actualizado, std::int32_t numero, TObjetoEntrada json) {
  TCliente cliente;
  if (CargarClienteParaEscribir(c, cliente, numero) == 0) return c.SetError("El cliente no existe");
  // The JSON is applied over the stored customer, not over a blank one as in SaveClienteJSON. The
  // names are loaded afterwards, so that they go with the codes the JSON may have changed.
  JSONToCliente(*json, cliente);
  CargarNombres(cliente, c.Consulta());
  // The customer existed when it was loaded, but the update can still find no row; the result flag
  // is set only once this has passed.
  if (cliente.Modificar(c.Sentencia()) == 0) return c.SetError("El cliente no existe");
  actualizado = true;
  TrasGuardarCliente(c, "Actualizado correctamente el cliente " + std::to_string(numero),
                     "Actualizado el cliente " + std::to_string(numero), cliente);
}

// A ledger account of `longitud` characters: the start of the prefix (three
// digits and nine zeros) as far as the number leaves room, then the number.
std::string CuentaContable(const char* grupo, const std::string& numero, std::int32_t longitud) {
  // For number 125 and length 10 there is room for 7 characters, so group 430 gives "4300000125";
  // with length 4 only the first digit fits and the result is "4125". A number that fills the
  // length is returned whole, never cut. The signed 64-bit subtraction lets the room go negative,
  // where an unsigned one would wrap to a huge value.
  const std::string prefijo = std::string(grupo) + "000000000";
  const std::int64_t resto = static_cast<std::int64_t>(longitud) - static_cast<std::int64_t>(numero.size());
  if (resto <= 0) return numero;
  // The prefix has 12 characters, so a longer length is not filled: length 20 with number 125
  // gives 15 characters.
  return prefijo.substr(0, static_cast<std::size_t>(std::min<std::int64_t>(resto, 12))) + numero;
}

void SaveClienteJSON(TLlamada& c, TNumeroGuardado& nuevo, TObjetoEntrada json) {
  TTavenorSessionData& s = c.Sesion();
  TCliente cliente;
  cliente.Limpiar();
  JSONToCliente(*json, cliente);
  std::int32_t desde = 1, hasta = TCliente::kUltimoCodigo;
  // The terminal's own range replaces the general one when the session has a warehouse
  // configuration with a terminal file; otherwise the search runs from 1 to kUltimoCodigo.
  if (const TConfigFile* terminal = s.ConfigAlmacen ? s.ConfigAlmacen->GetConfigFile() : nullptr) {
    desde = terminal->Pelvadur.NClienteInicial;
    hasta = terminal->Pelvadur.NClienteFinal;
  }
  CargarNombres(cliente, c.Consulta());
  cliente.GetRuta().Consultar(c.Consulta());
  cliente.GetVendedor().Consultar(c.Consulta());
  const std::int32_t longitud = s.ConfigAlmacen ? s.ConfigAlmacen->GetLongCtaCon() : 10;
  cliente.Datos().TimeUpdate = RelojActual().Now();
  cliente.Datos().Sincronizado = false;
  // A concurrent save may take the number first: the next free one is then tried.
  const std::int32_t numero = InsertarConNumeroLibre(
      c.Sentencia(), cliente.Identidad(), cliente.BuscarCodigoLibre(c.Consulta(), desde, hasta), hasta, [&](std::int32_t n) {
        // This may run once for each number tried, so the number and both accounts are set again
        // every time: 125 gives 4300000125 and 4380000125 with length 10. Computed outside, the
        // accounts would keep the digits of a number that another save had taken.
        cliente.Datos().Cliente = n;
        cliente.Datos().CtaContable = CuentaContable("430", std::to_string(n), longitud);
        cliente.Datos().CtaConAnticipos = CuentaContable("438", std::to_string(n), longitud);
        cliente.Insertar(c.Sentencia());
      });
  nuevo.valor = numero;
  TrasGuardarCliente(c, "Guardado nuevo cliente " + std::to_string(numero),
                     "Guardado nuevo cliente " + std::to_string(numero), cliente);
}

}  // namespace

// SaveClienteJSON asks for both configAlmacen and configFile because it takes the account length
// from the first and the number range from the second.
void RegistrarMetodosClientes(TRegistroMetodos& r) {
  r.Registrar<GetClientesJSON_V2>(
      "GetClientesJSON_V2", {"cli_ini", "cli_fin", "ruta", "vendedores", "iIteracion"},
      {.acceso = TAcceso::Lectura, .errorVar = true, .errorLog = "Error exportando clientes: "});
  r.Registrar<GetClienteJSON>("GetClienteJSON", {"cliente_"},
                              {.acceso = TAcceso::Lectura, .errorVar = true, .errorLog = "Error exportando cliente: "});
  r.Registrar<UpdateClienteJSON>("UpdateClienteJSON", {"cliente_", "JSONCliente"},
                                 {.acceso = TAcceso::Escritura, .configAlmacen = true, .errorVar = true,
                                  .errorLog = "Error actualizando cliente: "});
  r.Registrar<SaveClienteJSON>("SaveClienteJSON", {"JSONCliente"},
                               {.acceso = TAcceso::Escritura, .configAlmacen = true, .configFile = true,
                                .errorVar = true, .errorLog = "Error guardando cliente: "});
}
