/*
 * Reads a customer through Leido and copies the result into the caller's object, then sets three
 * fields and the contact list directly from that read.
 */
#include "business/documents/pagina_venta.h"

#include "business/parties/cliente.h"
#include "business/parties/contacto.h"

TPaginaVenta::TPaginaVenta() = default;
TPaginaVenta::~TPaginaVenta() = default;

const TCliente& TPaginaVenta::Cargar(TCliente& destino, TIBQuery& query) {
  const TCliente& leido = Leido(destino, query);
  destino.Copiar(leido);
  // What a customer's copy keeps of its own, taken as the read gave it.
  TDatosCliente& d = destino.Datos();
  d.UltFelicitacion = leido.Datos().UltFelicitacion;
  d.IdSinqro = leido.Datos().IdSinqro;
  d.EsAgencia = leido.Datos().EsAgencia;
  // Emptied first, so contacts already in destino do not mix with those read.
  destino.Contactos().Limpiar();
  for (int i = 0; i < leido.Contactos().GetCount(); ++i)
    destino.Contactos().Agregar(std::make_unique<TContactoCliente>()).Copiar(leido.Contactos().GetItem(i));
  return leido;
}
