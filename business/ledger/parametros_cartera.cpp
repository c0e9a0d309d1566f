/*
 * Converts between table columns and the ledger's values, turning absent letters and codes not
 * above 0 into NULL when binding, and fills a customer or supplier from a view row. It also holds
 * the bodies of the deferred party: a code set early waits in an optional, and the first access
 * builds the object and hands the code over. From then on codes go straight into the object, so
 * the code lives in one place at a time.
 */
#include "business/ledger/parametros_cartera.h"
#include "business/ledger/tercero_diferido.h"

#include <string>

#include "business/parties/cliente.h"
#include "business/parties/proveedor.h"

char PrimeraLetra(const TField& campo) {
  const std::string texto = campo.AsString();
  return texto.empty() ? '\0' : texto[0];
}

void EnteroONulo(TParam& parametro, std::int32_t valor) {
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
  proveedor.Datos().Proveedor = fila.FieldByName("TERCERO_").AsString();
  proveedor.Datos().Nombre = fila.FieldByName("NOMTERCERO").AsString();
  proveedor.Datos().CtaCon = fila.FieldByName("CTACONTABLE").AsString();
}

template <class T>
TTerceroDiferido<T>::TTerceroDiferido() = default;

template <class T>
TTerceroDiferido<T>::~TTerceroDiferido() = default;

template <class T>
T& TTerceroDiferido<T>::Get() const {
  // Building happens inside a const method, which is why both fields are mutable; later calls
  // return the same object.
  if (!FTercero) {
    FTercero = std::make_unique<T>();
    if (FCodigo) AsignarCodigoTercero(*FTercero, *FCodigo);
    FCodigo.reset();
  }
  return *FTercero;
}

template <class T>
void TTerceroDiferido<T>::SetCodigo(TCodigo codigo) {
  if (FTercero)
    AsignarCodigoTercero(*FTercero, codigo);
  else
    FCodigo = std::move(codigo);
}

// The header only forward-declares both parties, so the member bodies are instantiated here, where
// the types are complete.
template class TTerceroDiferido<TCliente>;
template class TTerceroDiferido<TProveedor>;

void AsignarCodigoTercero(TCliente& cliente, std::int32_t codigo) { cliente.Datos().Cliente = codigo; }

void AsignarCodigoTercero(TProveedor& proveedor, const std::string& codigo) { proveedor.Datos().Proveedor = codigo; }
