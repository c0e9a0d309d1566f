// TCliente: a customer (table CLIENTE, integer key CLIENTE_). Every sales document
// holds one. It owns its loyalty card, which it reads from its own row and of
// which it is the holder.
#pragma once

#include <cstdint>

#include "business/core/objeto_declarado.h"
#include "business/pricing/tarjeta_fidelizacion.h"

struct TDatosCliente {
  std::int32_t Cliente = 0;
};

class TCliente : public TObjetoDeclarado<TCliente, TDatosCliente> {
 public:
  static const TRegistro<TCliente>& Declaracion();

  TCliente();
  ~TCliente() override;

  // The customer's row joined with its card's type; returns the rows found (0
  // leaves the customer).
  int Consultar(TIBQuery& query) override;

  TTarjetaFidelizacion& GetTarjeta() { return FTarjeta; }
  const TTarjetaFidelizacion& GetTarjeta() const { return FTarjeta; }

 protected:
  // The card from the same row.
  void TrasLeer(TIBCustomStatement& dataset) override { FTarjeta.Leer(dataset); }
  void TrasLimpiar() override { FTarjeta.Limpiar(); }
  void CopiarObjetos(const TCliente& origen) override { FTarjeta.Copiar(origen.FTarjeta); }

 private:
  TTarjetaFidelizacion FTarjeta;
};
