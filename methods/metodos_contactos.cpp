// A customer's contacts: the list, a new contact and the update of one. Contacts
// are written only through the customer, whose update keeps every contact's
// number; a new contact takes the highest number plus one.
#include <algorithm>
#include <memory>

#include <nlohmann/json.hpp>

#include "business/parties/cliente.h"
#include "business/parties/contacto.h"
#include "json/json_valores.h"
#include "json/partes_json.h"
#include "methods/exportacion.h"
#include "methods/marco.h"
#include "methods/partes_comun.h"
#include "methods/server_methods.h"
#include "platform/db/ibx.h"
#include "platform/rtl/number_text.h"
#include "service/session_data.h"

namespace {

void GetContactosClienteJSON(TLlamada& c, TListaJSON& lista, std::int32_t numero) {
  // The prefix is set before the first query, so that an error while loading already names the
  // customer.
  c.SetPrefijoError("Error exportando contactos del cliente " + std::to_string(numero) + " : ");
  TCliente cliente;
  cliente.Datos().Cliente = numero;
  // An unknown customer is not an error here: the list stays as it is and the log line is still
  // written.
  if (cliente.Consultar(c.Consulta()) > 0) {
    for (int i = 0; i < cliente.Contactos().GetCount(); ++i) {
      TContactoCliente& contacto = cliente.Contactos().GetItem(i);
      // The contact gets its owner before it is converted. The pointer refers to the local
      // customer, which outlives the conversion.
      contacto.SetCliente(&cliente);
      lista.push_back(ContactoClienteToJSON(contacto));
    }
  }
  const std::string deCliente = " del cliente " + std::to_string(numero);
  LogContados(c, lista.size(), "Exportado 1 contacto" + deCliente, "Exportados ", " contactos" + deCliente);
}

void SaveContactoJSON(TLlamada& c, TNumeroGuardado& nuevo, TObjetoEntrada json) {
  // The customer's number comes inside the JSON and not as a parameter; without the key, StrToInt
  // receives an empty text.
  const std::optional<std::string> texto = TextoClaveJSON(*json, "cliente_");
  const std::int32_t numero = StrToInt(texto.value_or(""));
  TCliente cliente;
  if (CargarClienteParaEscribir(c, cliente, numero) == 0) return c.SetError("El cliente no existe");
  auto contacto = std::make_unique<TContactoCliente>();
  contacto->Limpiar();
  JSONToContactoCliente(*json, *contacto);
  CargarNombres(*contacto, c.Consulta());
  // Starting from 0 gives a customer without contacts the number 1; contacts 1, 2 and 5 give 6, so
  // gaps are not filled.
  std::int32_t ultimo = 0;
  for (int i = 0; i < cliente.Contactos().GetCount(); ++i)
    ultimo = std::max(ultimo, cliente.Contactos().GetItem(i).DatosContacto().NumeroCont);
  // Set after the JSON has been read, so the computed number prevails over one the JSON might
  // bring, and before the contact is handed over.
  contacto->DatosContacto().NumeroCont = ultimo + 1;
  // Ownership passes to the customer and the local pointer is empty from here on, which is why the
  // reported number is taken from ultimo.
  cliente.Contactos().Agregar(std::move(contacto));
  cliente.Modificar(c.Sentencia());
  nuevo.valor = ultimo + 1;
  const std::string texto2 = std::to_string(nuevo.valor) + " del cliente " + std::to_string(numero);
  TrasGuardarCliente(c, "Creado correctamente el contacto " + texto2, "Creado el contacto " + texto2, cliente);
}

void UpdateContactoJSON(TLlamada& c, bool& actualizado, std::int32_t numero, std::int32_t contacto,
                        TObjetoEntrada json) {
  TCliente cliente;
  if (CargarClienteParaEscribir(c, cliente, numero) == 0) return c.SetError("El cliente no existe");
  const std::string texto = std::to_string(contacto) + " del cliente " + std::to_string(numero);
  TConjuntoDetalle<TContactoCliente>& contactos = cliente.Contactos();
  for (int i = 0; i < contactos.GetCount(); ++i) {
    TContactoCliente& k = contactos.GetItem(i);
    // The contact is found by its stored number, not by its position in the set.
    if (k.DatosContacto().NumeroCont != contacto) continue;
    // The reference points into the customer's own set, so the change is made in place and
    // Modificar saves it with the rest of the customer.
    JSONToContactoCliente(*json, k);
    CargarNombres(k, c.Consulta());
    cliente.Modificar(c.Sentencia());
    actualizado = true;
    TrasGuardarCliente(c, "Actualizado correctamente el contacto " + texto, "Actualizado el contacto " + texto,
                       cliente);
    // Leaving here keeps the lines after the loop for the case where no contact matched; there
    // nothing has been written and the result flag is untouched.
    return;
  }
  c.SetError("El contacto no existe");
  c.Log(TNivelLog::Error, "El contacto " + texto + " no se ha encontrado, no se ha podido actualizar.");
}

}  // namespace

// The contact list's error text here names no customer; the method sets a more precise prefix
// itself once it has the number.
void RegistrarMetodosContactos(TRegistroMetodos& r) {
  r.Registrar<GetContactosClienteJSON>("GetContactosClienteJSON", {"cliente_"},
                                       {.acceso = TAcceso::Lectura, .errorLog = "Error exportando contactos: "});
  r.Registrar<SaveContactoJSON>("SaveContactoJSON", {"JSONContacto"},
                                {.acceso = TAcceso::Escritura, .errorLog = "Error creando contacto: "});
  r.Registrar<UpdateContactoJSON>("UpdateContactoJSON", {"cliente_", "contacto_", "JSONContacto"},
                                  {.acceso = TAcceso::Escritura, .errorLog = "Error actualizando contacto: "});
}
