// What the customer, prospect, contact and sub-account methods share: whose
// customers a seller list names, what follows the commit of a party write, the
// names that follow a record's province and country codes, and the load of a
// customer that a write will rewrite.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TCliente;
class TConsulta;
class TIBQuery;
class TLlamada;
class TProvinciaPais;

// The sellers whose customers or prospects a list filter keeps: the client's
// comma text (carets already removed) split into codes. No seller scope is
// applied yet; a scope rule belongs here. An empty result means no filter.
std::vector<std::string> VendedoresFiltro(const TLlamada& c, std::string_view vendedores);

// The route conditions on a customer C: its route, or the route of one of its
// sub-accounts, equal to `ruta` without regard to case (`ruta` bound once).
// What an empty route selects differs by list:
//  - FiltroRutaClientes (a list joined to its sub-accounts as S): also the
//    customers with neither route;
//  - FiltroRutaCartera (sub-accounts searched by subquery): the customers whose
//    route is empty or NULL, or that have a sub-account whose route is empty or
//    NULL. Only the exact empty text is empty: blanks are compared unchanged.
// A route longer than any code column matches nothing.
void FiltroRutaClientes(TConsulta& consulta, const std::string& ruta);
void FiltroRutaCartera(TConsulta& consulta, const std::string& ruta);

// After the call's commit (TLlamada::TrasConfirmar), in this order: the success
// line `linea` (level 3), then the notice mail "<time> - <aviso>".
void TrasGuardar(TLlamada& c, std::string linea, std::string aviso);
// The same, the notice naming the party: "<time> - <accion> - <name>", the trade
// name when "MostrarNombreComercial" of "Email avisos" is true (read now; default
// false), else the name.
void TrasGuardarParte(TLlamada& c, std::string linea, const std::string& accion, const std::string& nombre,
                      const std::string& nombreComercial);
void TrasGuardarCliente(TLlamada& c, std::string linea, const std::string& accion, const TCliente& cliente);
// The name a notice gives a party: its trade name when "MostrarNombreComercial"
// of "Email avisos" is true (read now; default false), else its name.
std::string NombreAviso(const TLlamada& c, const std::string& nombre, const std::string& nombreComercial);

// Loads the province (within the holder's country) and the country named by the
// holder's codes, so that a write stores their names beside the codes; a code
// that names nothing stored is kept, with an empty name.
void CargarNombres(TProvinciaPais& holder, TIBQuery& query);

// In the call's write transaction: locks the customer's row (refused at once
// while another writer holds it) and loads the customer on the session's query.
// Returns the rows found (0: no such customer, nothing locked); a customer whose
// row was read only in part raises its reading error (it is never written back).
int CargarClienteParaEscribir(TLlamada& c, TCliente& cliente, std::int32_t numero);
