// The records of customers, prospects, customer contacts and sub-accounts as the
// clients read and send them. The outgoing records are wider than the incoming
// ones and some fields travel under other keys each way; the incoming ones set
// only what they carry, over the values the object holds. A required key that is
// missing, or a value that does not convert, raises, leaving the keys before it
// applied (the caller then writes nothing). "provincia_" and "pais_" are optional
// and taken only when they are integers above 0.
#pragma once

#include <nlohmann/json_fwd.hpp>

class TCliente;
class TContactoCliente;
class TPosibleCliente;
class TSubcuenta;

// The contact's customer number comes from its customer object (set it first).
nlohmann::ordered_json ClienteToJSON(const TCliente& cliente);
// The same objects already written (PrewrittenJson): elements of a list.
nlohmann::ordered_json ClienteEscritoJSON(const TCliente& cliente);
nlohmann::ordered_json PosibleClienteEscritoJSON(const TPosibleCliente& posible);
void JSONToCliente(const nlohmann::ordered_json& json, TCliente& cliente);
nlohmann::ordered_json PosibleClienteToJSON(const TPosibleCliente& posible);
void JSONToPosibleCliente(const nlohmann::ordered_json& json, TPosibleCliente& posible);
nlohmann::ordered_json ContactoClienteToJSON(const TContactoCliente& contacto);
void JSONToContactoCliente(const nlohmann::ordered_json& json, TContactoCliente& contacto);
nlohmann::ordered_json SubcuentaToJSON(const TSubcuenta& subcuenta);
void JSONToSubcuenta(const nlohmann::ordered_json& json, TSubcuenta& subcuenta);
