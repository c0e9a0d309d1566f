/*
 * Helpers that move values between rows, statement parameters and parties: letters and numbers
 * that stand for none are bound as NULL, and one set of third-party columns fills either a
 * customer or a supplier.
 */
#include "business/treasury/parametros_cartera.h"

#include <string>

#include "business/parties/cliente.h"
#include "business/parties/proveedor.h"

char PrimeraLetra(const TField& campo) {
  const std::string texto = campo.AsString();
  return texto.empty() ? '\0' : texto[0];
}

void EnteroONulo(TParam& parametro, std::int32_t valor) {
  // Negative values count as none too: both 0 and -1 are bound as NULL.
  if (valor > 0)
    parametro.SetAsInteger(valor);
  else
    parametro.Clear();
}

void LetraONulo(TParam& parametro, char letra) {
  if (letra != '\0')
    parametro.SetAsString(std::string(1, letra));
  else
    parametro.Clear();
}

void LeerTerceroVista(TCliente& cliente, TIBCustomStatement& fila) {
  cliente.Datos().Cliente = fila.FieldByName("TERCERO_").AsInteger();
  cliente.Datos().Nombre = fila.FieldByName("NOMTERCERO").AsString();
  cliente.Datos().CtaContable = fila.FieldByName("CTACONTABLE").AsString();
}

void LeerTerceroVista(TProveedor& proveedor, TIBCustomStatement& fila) {
  // The same TERCERO_ column is read as text here, as a supplier's code is a string.
  proveedor.Datos().Proveedor = fila.FieldByName("TERCERO_").AsString();
  proveedor.Datos().Nombre = fila.FieldByName("NOMTERCERO").AsString();
  proveedor.Datos().CtaCon = fila.FieldByName("CTACONTABLE").AsString();
}
