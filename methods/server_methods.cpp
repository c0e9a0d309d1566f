/*
 * Builds the table through which the service finds its remote methods. One registrar, tied to the
 * table and the server data, is handed to each family in turn, and the filled table is returned to
 * be shared.
 */
#include "methods/server_methods.h"

#include "methods/marco.h"

std::shared_ptr<MethodTable> CrearTablaMetodos(TTavenorServerData& datos) {
  auto tabla = std::make_shared<MethodTable>(kClaseMetodos);
  // The registrar is a local that ends with this function, so a family may use it while
  // registering but must not keep a reference to it. `datos` is only borrowed from the caller.
  TRegistroMetodos registro(*tabla, datos);
  // A family's methods enter the table only through its call in this list; a new family needs a
  // line here as well as its declaration in the header.
  RegistrarMetodosSistema(registro);
  RegistrarMetodosLogin(registro);
  RegistrarMetodosVendedores(registro);
  RegistrarMetodosMaestros(registro);
  RegistrarMetodosSeries(registro);
  RegistrarMetodosTarifas(registro);
  RegistrarMetodosOfertas(registro);
  RegistrarMetodosStock(registro);
  RegistrarMetodosDesgloses(registro);
  RegistrarMetodosArticulos(registro);
  RegistrarMetodosClientes(registro);
  RegistrarMetodosPosiblesClientes(registro);
  RegistrarMetodosContactos(registro);
  RegistrarMetodosSubcuentas(registro);
  RegistrarMetodosCRM(registro);
  RegistrarMetodosCRMEscritura(registro);
  RegistrarMetodosCRMSinSesion(registro);
  RegistrarMetodosCartera(registro);
  RegistrarMetodosCobros(registro);
  RegistrarMetodosContratos(registro);
  RegistrarMetodosPedidos(registro);
  RegistrarMetodosPresupuestos(registro);
  RegistrarMetodosAlbaranes(registro);
  RegistrarMetodosFacturas(registro);
  RegistrarMetodosPartesAlmacen(registro);
  RegistrarMetodosPropiedadesLineas(registro);
  RegistrarMetodosProduccion(registro);
  RegistrarMetodosImagenes(registro);
  RegistrarMetodosFicheros(registro);
  RegistrarMetodosFirmas(registro);
  RegistrarMetodosTaller(registro);
  RegistrarMetodosOrdenesReparacion(registro);
  RegistrarMetodosDocumentoTipo(registro);
  RegistrarMetodosReferenciasSalida(registro);
  return tabla;
}
