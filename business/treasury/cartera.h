// The in-memory ledgers of a party: TCarteraCobros gathers a customer's
// receivables movements, TCarteraPagos a supplier's payables. A ledger only reads
// (it has no table of its own) and is created, cleared and freed by its party,
// which it points back to without owning it.
//
// Only their frame stands here: construction, the owner and Limpiar.
#pragma once

#include "business/core/objeto_gestion.h"

class TCliente;
class TProveedor;

class TCartera : public TObjetoGestion {
 public:
  // Frees what the ledger holds and clears the three flags (a ledger is never
  // new).
  void Limpiar() override;

 protected:
  TCartera();
};

class TCarteraCobros : public TCartera {
 public:
  TCliente* GetCliente() const { return FCliente; }
  void SetCliente(TCliente* cliente) { FCliente = cliente; }

 private:
  TCliente* FCliente = nullptr;
};

class TCarteraPagos : public TCartera {
 public:
  TProveedor* GetProveedor() const { return FProveedor; }
  void SetProveedor(TProveedor* proveedor) { FProveedor = proveedor; }

 private:
  TProveedor* FProveedor = nullptr;
};
