/*
 * Helpers that turn contact numbers and texts into column values, where a blank becomes NULL, and
 * read them back from contacts and rows.
 */
#include "business/documents/columnas_venta.h"

#include "business/parties/cliente.h"
#include "business/parties/contacto.h"
#include "platform/db/ib_statement.h"

namespace columnas_venta {

TValorCampo NumeroContacto(const TContactoCliente& contacto) {
  const std::int32_t n = contacto.DatosContacto().NumeroCont;
  return n < 1 ? TValorCampo() : TValorCampo(std::int64_t{n});
}

// Trimming only decides: " A " is stored with its spaces, while "  " gives NULL.
TValorCampo TextoRecortadoONulo(const std::string& texto) {
  return Trim(texto).empty() ? TValorCampo() : TValorCampo(texto);
}

void CopiarContacto(const TCliente& cliente, std::int32_t numero, TContactoCliente& destino) {
  const auto& contactos = cliente.Contactos();
  // The first contact with the number wins; without a match the destination keeps what it held.
  for (int i = 0; i < contactos.GetCount(); ++i)
    if (contactos.GetItem(i).DatosContacto().NumeroCont == numero) {
      destino.Copiar(contactos.GetItem(i));
      return;
    }
}

std::int32_t EnteroONulo(TIBCustomStatement& fila, const char* columna) {
  const TField& campo = fila.FieldByName(columna);
  return campo.IsNull() ? 0 : campo.AsInteger();
}

}  // namespace columnas_venta
