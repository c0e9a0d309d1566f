// TTarjetaFidelizacion: a customer's loyalty card. It has no table of its own: its
// number, balances, consolidation date, active flag and type are the TFIDE_
// columns of its holder's CLIENTE row, which it reads, each only when the row has
// it. It owns its type and points to its holder, which it never frees.
#pragma once

#include <cstdint>
#include <string>

#include "business/core/objeto_declarado.h"
#include "business/pricing/tipo_tarjeta_fidelizacion.h"

class TCliente;

struct TDatosTarjetaFidelizacion {
  std::string Numero;            // TFIDE_NUMERO_, empty without a card
  std::int32_t Saldo = 0;        // TFIDE_SALDO
  std::int32_t SaldoConsol = 0;  // TFIDE_SALDO_CONSOL
  TDateTime FechaConsol = 0;     // TFIDE_FECHA_CONSOL, 0 = none
  bool Activa = true;            // TFIDE_ACTIVA
};

class TTarjetaFidelizacion : public TObjetoDeclarado<TTarjetaFidelizacion, TDatosTarjetaFidelizacion> {
 public:
  static const TRegistro<TTarjetaFidelizacion>& Declaracion();

  TTipoTarjetaFidelizacion& GetTipoTarjeta() { return FTipoTarjeta; }
  const TTipoTarjetaFidelizacion& GetTipoTarjeta() const { return FTipoTarjeta; }
  TCliente* GetTitular() const { return FTitular; }
  void SetTitular(TCliente* cliente) { FTitular = cliente; }

 protected:
  // TFIDE_TIPO_ names the type.
  void TrasLeer(TIBCustomStatement& dataset) override;
  void TrasLimpiar() override { FTipoTarjeta = TTipoTarjetaFidelizacion(); }
  void CopiarObjetos(const TTarjetaFidelizacion& origen) override { FTipoTarjeta = origen.FTipoTarjeta; }

 private:
  TTipoTarjetaFidelizacion FTipoTarjeta;
  TCliente* FTitular = nullptr;
};
