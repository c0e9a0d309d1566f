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
class TIBQuery;
class TLlamada;
class TProvinciaPais;

// The sellers whose customers or prospects a list filter keeps: the client's
// comma text (carets already removed) split into codes. No seller scope is
// applied yet; a scope rule belongs here. An empty result means no filter.
std::vector<std::string> VendedoresFiltro(const TLlamada& c, std::string_view vendedores);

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
