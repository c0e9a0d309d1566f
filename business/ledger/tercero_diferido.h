// TTerceroDiferido<T>: the party a due date owns (a TCliente or a TProveedor),
// built on first use. A ledger sets only the party's code on each of thousands of
// due dates and rarely looks at the party, so the code waits here until someone
// asks for the object, which then holds it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>

class TCliente;
class TProveedor;

void AsignarCodigoTercero(TCliente& cliente, std::int32_t codigo);
void AsignarCodigoTercero(TProveedor& proveedor, const std::string& codigo);

template <class T>
class TTerceroDiferido {
 public:
  using TCodigo = std::conditional_t<std::is_same_v<T, TCliente>, std::int32_t, std::string>;

  TTerceroDiferido();
  ~TTerceroDiferido();

  T& Get() const;
  void SetCodigo(TCodigo codigo);

 private:
  mutable std::unique_ptr<T> FTercero;
  mutable std::optional<TCodigo> FCodigo;
};
