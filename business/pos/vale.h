// TVale: a credit voucher of the point of sale (table VALE, integer key VALE_): its
// customer, amount, issue date, expiry and cancellation dates, the cash register
// it belongs to (its code alone), synchronisation state, last change, branch and
// remarks. Nothing in the service creates one.
//
// Expiry and cancellation are set elsewhere in the ERP: an insert writes both as
// NULL and an update leaves them alone. Numbers are reserved by nothing: two
// vouchers numbered at the same moment collide on the key and the second insert
// fails.
#pragma once

#include <cstdint>
#include <string>

#include "business/core/objeto_declarado.h"
#include "business/documents/caja.h"

struct TDatosVale {
  std::int32_t Vale = 0;
  std::int32_t Cliente = 0;
  double Importe = 0;
  TDateTime FechaExped = 0;  // stored as a date
  TDateTime Caducidad = 0;
  TDateTime FechaCancelacion = 0;
  bool Sincronizado = false;
  TDateTime TimeUpdate = 0;  // the moment of the last Limpiar until set
  std::int32_t Delegacion = 0;
  std::string Observaciones;
};

class TVale : public TObjetoDeclarado<TVale, TDatosVale> {
 public:
  // Numbers stop here: with 1 to 9999 taken, NuevoCodigo raises kSinNumeros.
  static constexpr std::int32_t kUltimoNumero = 9999;
  static constexpr const char* kSinNumeros = "No quedan números de vale libres";

  static const TRegistro<TVale>& Declaracion();

  TVale();

  // Limpiar's values keep the branch.
  void Limpiar() override;
  // The first number from 1 that no voucher holds (numbers of 0 or below
  // ignored); std::runtime_error(kSinNumeros) when it would pass kUltimoNumero.
  TVariant NuevoCodigo(TIBQuery& query) override;

  TCaja& GetCaja() { return FCaja; }
  const TCaja& GetCaja() const { return FCaja; }

 protected:
  void TrasLimpiar() override;

 private:
  TCaja FCaja;
};
