// A customer's sub-accounts: the list and the update of one (written through the
// customer, each keeping its number); the save is published but stores nothing.
#include <nlohmann/json.hpp>

#include "business/parties/cliente.h"
#include "business/parties/subcuenta.h"
#include "json/partes_json.h"
#include "methods/exportacion.h"
#include "methods/marco.h"
#include "methods/partes_comun.h"
#include "methods/server_methods.h"
#include "platform/db/ibx.h"
#include "service/session_data.h"

namespace {

// Reaches sub-accounts only through their customer: the TCliente is loaded first, Cargar then
// fills its sub-accounts, and these are walked by index. The read turns each into JSON, while the
// update looks for one number, changes that item and saves the customer. An unknown customer gives
// an empty list in the read but an error in the update.
void GetSubcuentasClienteJSON(TLlamada& c, TListaJSON& lista, std::int32_t numero) {
  c.SetPrefijoError("Error exportando subcuentas del cliente " + std::to_string(numero) + " : ");
  TIBQuery& query = c.Consulta();
  TCliente cliente;
  cliente.Datos().Cliente = numero;
  if (cliente.Consultar(query) > 0) {
    cliente.Subcuentas().Cargar(query);
    for (int i = 0; i < cliente.Subcuentas().GetCount(); ++i) lista.push_back(SubcuentaToJSON(cliente.Subcuentas().GetItem(i)));
  }
  const std::string deCliente = " del cliente " + std::to_string(numero);
  LogContados(c, lista.size(), "Exportada 1 subcuenta" + deCliente, "Exportadas ", " subcuentas" + deCliente);
}

// Answers -1 and does nothing, with or without a session.
void SaveSubcuentaJSON(TLlamada&, TNumeroGuardado&, TObjetoEntrada) {}

void UpdateSubcuentaJSON(TLlamada& c, bool& actualizado, std::int32_t numero, std::int32_t subcuenta,
                         TObjetoEntrada json) {
  TIBQuery& query = c.Consulta();
  TCliente cliente;
  // A result of 0 ends the call before anything is changed.
  if (CargarClienteParaEscribir(c, cliente, numero) == 0) return c.SetError("El cliente no existe");
  cliente.Subcuentas().Cargar(query);
  const std::string texto = std::to_string(subcuenta) + " del cliente " + std::to_string(numero);
  for (int i = 0; i < cliente.Subcuentas().GetCount(); ++i) {
    // This must be a reference: Modificar saves the customer, so changes made to a copy of the
    // item would be lost.
    TSubcuenta& s = cliente.Subcuentas().GetItem(i);
    if (s.Datos().Numero != subcuenta) continue;
    // The record is laid over the loaded values, and CargarNombres runs afterwards so that it
    // works from the new values and not the stored ones. Both must come before Modificar.
    JSONToSubcuenta(*json, s);
    CargarNombres(s, query);
    cliente.Modificar(c.Sentencia());
    // Set only once Modificar has returned, so an exception there leaves the flag as it came.
    actualizado = true;
    TrasGuardarCliente(c, "Actualizada correctamente la subcuenta " + texto, "Actualizada la subcuenta " + texto,
                       cliente);
    return;
  }
  // Reached only when no item has the number, as a match returns from inside the loop. Unlike a
  // missing customer, this is logged without setting the call's error, and actualizado stays
  // untouched.
  c.Log(TNivelLog::Error, "La subcuenta " + texto + " no se ha encontrado, no se ha podido actualizar.");
}

}  // namespace

void RegistrarMetodosSubcuentas(TRegistroMetodos& r) {
  r.Registrar<GetSubcuentasClienteJSON>("GetSubcuentasClienteJSON", {"cliente_"},
                                        {.acceso = TAcceso::Lectura, .errorLog = "Error exportando subcuentas: "});
  r.Registrar<SaveSubcuentaJSON>("SaveSubcuentaJSON", {"JSONSubcuenta"}, {.acceso = TAcceso::Libre});
  r.Registrar<UpdateSubcuentaJSON>("UpdateSubcuentaJSON", {"cliente_", "subcuenta_", "JSONSubcuenta"},
                                   {.acceso = TAcceso::Escritura, .errorLog = "Error actualizando subcuenta: "});
}
