// TTarjetaFidelizacion: a customer's loyalty card. It has no table of its own: its
// number (the key, up to 15 characters), balances, consolidation date, active flag
// and type are the TFIDE_ columns of the holder's CLIENTE row. It owns its type
// and points to its holder, the customer that owns it, which it never frees.
//
// Reading takes the columns the row has (a customer row joined with its card
// type brings the type too); a read that fails returns false and leaves the flags.
// The update and the delete write the holder's row (the delete empties the card's
// columns) and mark it not synchronised; without a holder they raise. Insertar
// writes nothing: the card is inserted with its customer. Database errors raise.
#pragma once

#include <cstdint>
#include <string>

#include "business/core/objeto_declarado.h"
#include "business/pricing/tipo_tarjeta_fidelizacion.h"

class TCliente;

struct TDatosTarjetaFidelizacion {
  std::string Numero;            // TFIDE_NUMERO_
  std::int32_t Saldo = 0;        // TFIDE_SALDO
  std::int32_t SaldoConsol = 0;  // TFIDE_SALDO_CONSOL
  TDateTime FechaConsol = 0;     // TFIDE_FECHA_CONSOL, 0 = none
  bool Activa = true;            // TFIDE_ACTIVA
  std::int32_t Cliente = 0;      // CLIENTE_ as read
};

class TTarjetaFidelizacion : public TObjetoDeclarado<TTarjetaFidelizacion, TDatosTarjetaFidelizacion> {
 public:
  static const TRegistro<TTarjetaFidelizacion>& Declaracion();

  void LeerDeDataSet(TIBCustomStatement& dataset) override { Leer(dataset); }
  // The columns the row has; false when one failed (the flags then stay).
  bool Leer(TIBCustomStatement& dataset);
  // The card of the customer row with this number, with its type and the type's
  // rules; returns the rows found (0 leaves the card).
  int Consultar(TIBQuery& query) override;
  int Insertar(TIBSQL&) override { return 0; }
  int Modificar(TIBSQL& sql) override;
  int Eliminar(TIBSQL& sql) override;

  TTipoTarjetaFidelizacion& GetTipoTarjeta() { return FTipoTarjeta; }
  const TTipoTarjetaFidelizacion& GetTipoTarjeta() const { return FTipoTarjeta; }
  TCliente* GetTitular() const { return FTitular; }
  void SetTitular(TCliente* cliente) { FTitular = cliente; }

 protected:
  void TrasLeer(TIBCustomStatement& dataset) override;
  void TrasLimpiar() override { FTipoTarjeta.Limpiar(); }
  void CopiarObjetos(const TTarjetaFidelizacion& origen) override { FTipoTarjeta.Copiar(origen.FTipoTarjeta); }

 private:
  // The holder's key, for the writes.
  std::int32_t ClienteTitular() const;

  TTipoTarjetaFidelizacion FTipoTarjeta;
  TCliente* FTitular = nullptr;
};
