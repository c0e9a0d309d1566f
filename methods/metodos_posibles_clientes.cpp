// Prospects: the list of those not yet customers, one prospect, its update and
// the registration of a new one.
#include <nlohmann/json.hpp>

#include "business/core/consulta.h"
#include "business/core/nuevo_codigo.h"
#include "business/parties/carga_posibles_clientes.h"
#include "business/parties/posible_cliente.h"
#include "business/users/vendedor.h"
#include "json/partes_json.h"
#include "methods/exportacion.h"
#include "methods/marco.h"
#include "methods/partes_comun.h"
#include "methods/server_methods.h"
#include "platform/db/ibx.h"
#include "service/session_data.h"

namespace {

// Expects the number already set in Datos(). An unknown number returns false before the seller is
// looked up; a seller that is not found does not make the load fail.
bool CargarPosible(TPosibleCliente& posible, TIBQuery& query) {
  if (posible.Consultar(query) == 0) return false;
  posible.GetVendedor().Consultar(query);
  return true;
}

// Shared ending of the update and the save. It takes the names from the prospect itself, so call
// it once the JSON has been mapped and the row written.
void TrasGuardarPosible(TLlamada& c, std::string linea, const std::string& accion, const TPosibleCliente& posible) {
  TrasGuardarParte(c, std::move(linea), accion, posible.Datos().Nombre, posible.Datos().NomComercial);
}

void GetPosiblesClientesJSON(TLlamada& c, TListaJSON& lista, std::int32_t desde, std::int32_t hasta,
                             TTextoPlano vendedores) {
  TConsulta consulta("SELECT * FROM POSIBLECLIENTE ");
  // Both limits are included: 10 and 20 bring 10, 20 and those between, and a first limit above
  // the last brings none. The pieces join into one statement, so their closing blanks matter.
  // CLIENTE_ IS NULL leaves out prospects that already have a customer code.
  consulta.Linea("WHERE POSIBLECLIENTE_>=:? AND POSIBLECLIENTE_<=:? ", {TValorSQL::Entero(desde), TValorSQL::Entero(hasta)})
      .CodigosEn("VENDEDOR_CLI", VendedoresFiltro(c, vendedores.texto), "AND")
      .Linea("AND CLIENTE_ IS NULL ")
      .Linea("ORDER BY POSIBLECLIENTE_ ");
  consulta.Ejecutar(c.Sentencia());
  TPaginaPosiblesClientes posibles;
  // Reads from the statement just executed, so it must follow Ejecutar. The page is loaded before
  // the first prospect is written to the list.
  posibles.Cargar(c.Sentencia());
  for (std::size_t i = 0; i < posibles.Tamano(); ++i) lista.push_back(PosibleClienteEscritoJSON(posibles.Posible(i)));
  if (!lista.empty()) c.Log(TNivelLog::Correcto, "Exportados " + std::to_string(lista.size()) + " posibles clientes");
}

// An unknown number leaves objeto as it came and sets no error, unlike the update, which refuses
// it.
void GetPosibleClienteJSON(TLlamada& c, TObjetoJSON& objeto, std::int32_t numero) {
  TPosibleCliente posible;
  posible.Datos().PosibleCliente = numero;
  if (CargarPosible(posible, c.Consulta())) objeto = PosibleClienteToJSON(posible);
  c.Log(TNivelLog::Correcto, "Exportado posible cliente " + std::to_string(numero));
}

// The stored prospect is read first and the JSON is mapped over it, so Modificar works on an
// object that began as the stored row. The order of the steps matters: load, check, map, names,
// write.
void UpdatePosibleClienteJSON(TLlamada& c, bool& actualizado, std::int32_t numero, TObjetoEntrada json) {
  TPosibleCliente posible;
  posible.Datos().PosibleCliente = numero;
  if (posible.Consultar(c.Consulta()) == 0) return c.SetError("El posible cliente no existe");
  // Checked on the prospect as read, before the JSON changes it.
  posible.ExigirLecturaCompleta();
  JSONToPosibleCliente(*json, posible);
  // Comes after the mapping so that it works from the values the client sent, not the stored ones.
  CargarNombres(posible, c.Consulta());
  // The prospect was found above, yet no row took the change, as when it is deleted in between;
  // the answer is the same as for an unknown number.
  if (posible.Modificar(c.Sentencia()) == 0) return c.SetError("El posible cliente no existe");
  // Set only after the write, so both refusals above leave it untouched.
  actualizado = true;
  TrasGuardarPosible(c, "Actualizado correctamente el posible cliente " + std::to_string(numero),
                     "Actualizado el posible cliente " + std::to_string(numero), posible);
}

// Starts from a cleared prospect instead of a stored one, and the number is given last, at the
// insert.
void SavePosibleClienteJSON(TLlamada& c, TNumeroGuardado& nuevo, TObjetoEntrada json) {
  TPosibleCliente posible;
  posible.Limpiar();
  JSONToPosibleCliente(*json, posible);
  CargarNombres(posible, c.Consulta());
  posible.GetVendedor().Consultar(c.Consulta());
  // A concurrent save may take the number first: the next free one is then tried.
  const std::int32_t numero =
      InsertarConNumeroLibre(c.Sentencia(), posible.Identidad(), posible.NuevoCodigo(c.Consulta()).AsInteger(),
                             TPosibleCliente::kUltimoCodigo, [&](std::int32_t n) {
                               // Runs once per number tried. The number must be set before
                               // Insertar, which writes it as the key: if 120 is taken and 121 is
                               // free, the row goes in with 121, and posible keeps that number.
                               posible.Datos().PosibleCliente = n;
                               posible.Insertar(c.Sentencia());
                             });
  // The number that was really inserted, which can differ from the one NuevoCodigo proposed.
  nuevo.valor = numero;
  TrasGuardarPosible(c, "Guardado nuevo posible cliente " + std::to_string(numero),
                     "Guardado nuevo posible cliente " + std::to_string(numero), posible);
}

}  // namespace

// Both writes ask for write access and configAlmacen, the reads for neither. The names in braces
// follow the order of the handler's arguments.
void RegistrarMetodosPosiblesClientes(TRegistroMetodos& r) {
  r.Registrar<GetPosiblesClientesJSON>("GetPosiblesClientesJSON", {"pos_cli_ini", "pos_cli_fin", "vendedores"},
                                       {.acceso = TAcceso::Lectura, .errorLog = "Error exportando posibles clientes: "});
  r.Registrar<GetPosibleClienteJSON>("GetPosibleClienteJSON", {"posiblecliente_"},
                                     {.acceso = TAcceso::Lectura, .errorLog = "Error exportando posible cliente: "});
  r.Registrar<UpdatePosibleClienteJSON>(
      "UpdatePosibleClienteJSON", {"posiblecliente_", "JSONPosibleCliente"},
      {.acceso = TAcceso::Escritura, .configAlmacen = true, .errorLog = "Error actualizando posible cliente: "});
  r.Registrar<SavePosibleClienteJSON>(
      "SavePosibleClienteJSON", {"JSONPosibleCliente"},
      {.acceso = TAcceso::Escritura, .configAlmacen = true, .errorLog = "Error guardando posible cliente: "});
}
