// The receivables a customer owns and the payables a supplier owns: the ledger's
// TCarteraCobros and TCarteraPagos (ledger/cartera.h), which sit above the
// parties. The ledger defines these hooks (ledger/cartera.cpp), so a party makes,
// clears and frees its own without including the ledger.
#pragma once

#include <memory>

class TCarteraCobros;
class TCarteraPagos;
class TCliente;
class TProveedor;

struct TLiberarCartera {
  void operator()(TCarteraCobros* cartera) const;
  void operator()(TCarteraPagos* cartera) const;
};

// A new, empty ledger of `titular`'s.
std::unique_ptr<TCarteraCobros, TLiberarCartera> NuevaCartera(TCliente& titular);
std::unique_ptr<TCarteraPagos, TLiberarCartera> NuevaCartera(TProveedor& titular);

// Clears the ledger as TObjetoGestion::Limpiar does.
void LimpiarCartera(TCarteraCobros& cartera);
void LimpiarCartera(TCarteraPagos& cartera);
