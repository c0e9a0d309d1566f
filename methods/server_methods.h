// The remote interface of the service: every family's methods, served under the
// one class name the clients put in their REST paths. Each family registers its
// methods (bodies and registrations in its own file, on the frame of marco.h).
#pragma once

#include <memory>

class MethodTable;
class TRegistroMetodos;
class TTavenorServerData;

inline constexpr const char* kClaseMetodos = "THolvaneTavenorServerMethods";

// The method table of the service.
std::shared_ptr<MethodTable> CrearTablaMetodos(TTavenorServerData& datos);

// One registration function per family.
void RegistrarMetodosSistema(TRegistroMetodos& registro);    // probes, version, older clients
void RegistrarMetodosLogin(TRegistroMetodos& registro);      // company list and login
void RegistrarMetodosVendedores(TRegistroMetodos& registro);  // sellers
void RegistrarMetodosMaestros(TRegistroMetodos& registro);    // routes, forms, VAT, units, families, warehouses
void RegistrarMetodosSeries(TRegistroMetodos& registro);      // numbering series with the company options
void RegistrarMetodosTarifas(TRegistroMetodos& registro);     // sale and article tariffs
void RegistrarMetodosOfertas(TRegistroMetodos& registro);     // offers and what they apply to
void RegistrarMetodosStock(TRegistroMetodos& registro);       // article codes, stock and bar codes
void RegistrarMetodosDesgloses(TRegistroMetodos& registro);   // properties and breakdowns
void RegistrarMetodosArticulos(TRegistroMetodos& registro);   // the full article record
void RegistrarMetodosClientes(TRegistroMetodos& registro);          // customers
void RegistrarMetodosPosiblesClientes(TRegistroMetodos& registro);  // prospects
void RegistrarMetodosContactos(TRegistroMetodos& registro);         // a customer's contacts
void RegistrarMetodosSubcuentas(TRegistroMetodos& registro);        // a customer's sub-accounts
void RegistrarMetodosCRM(TRegistroMetodos& registro);               // CRM actions, channels and states
void RegistrarMetodosCRMEscritura(TRegistroMetodos& registro);      // CRM action saves and updates
void RegistrarMetodosCRMSinSesion(TRegistroMetodos& registro);      // CRM reads of the notice sender, no session
void RegistrarMetodosCartera(TRegistroMetodos& registro);         // receivables: concepts, movements, advances
void RegistrarMetodosCobros(TRegistroMetodos& registro);          // collections and advances received
void RegistrarMetodosContratos(TRegistroMetodos& registro);         // service contracts
void RegistrarMetodosPedidos(TRegistroMetodos& registro);           // sales orders
void RegistrarMetodosPresupuestos(TRegistroMetodos& registro);      // sales quotes
void RegistrarMetodosAlbaranes(TRegistroMetodos& registro);         // sales delivery notes
void RegistrarMetodosFacturas(TRegistroMetodos& registro);          // direct sales invoices
void RegistrarMetodosPartesAlmacen(TRegistroMetodos& registro);     // stock counts and transfers
void RegistrarMetodosPropiedadesLineas(TRegistroMetodos& registro); // property values of sale lines
void RegistrarMetodosProduccion(TRegistroMetodos& registro);        // processes, formulas, production reports
void RegistrarMetodosImagenes(TRegistroMetodos& registro);          // pictures, no session
void RegistrarMetodosFicheros(TRegistroMetodos& registro);          // article and document files
void RegistrarMetodosFirmas(TRegistroMetodos& registro);            // signatures of stored documents
void RegistrarMetodosTaller(TRegistroMetodos& registro);            // repair objects and workshop catalogues
void RegistrarMetodosOrdenesReparacion(TRegistroMetodos& registro); // repair orders
void RegistrarMetodosDocumentoTipo(TRegistroMetodos& registro);     // one document by kind, series and number
void RegistrarMetodosReferenciasSalida(TRegistroMetodos& registro);  // outgoing-line references of a day
