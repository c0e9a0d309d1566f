// TAutomovil: a repair object of the workshop, usually a vehicle (table
// AUTOMOVIL, text key MATRICULA_, the plate). It belongs to a customer, and
// optionally to one of the customer's sub-accounts, which then names the
// customer. The customer's vehicle list loads vehicles from AUTOMOVIL joined
// with SUBCUENTA, copies them and writes them back with Insertar.
//
// Reading takes each column only when the row has it. A row whose NUMERO is set
// gives the vehicle a sub-account (customer from CLIENTE_, its own columns from
// the same row) and leaves the vehicle's own customer number 0; otherwise the
// customer number comes from a non-NULL CLIENTE_. The insert writes the owner
// from the sub-account when there is one (else NUMERO NULL and CLIENTE_ the
// customer's number, NULL when 0); insert and update write a date whose day part
// is 0 as NULL. The plate is always bound, never part of a statement's text.
// Database errors reach the caller.
#pragma once

#include <memory>
#include <string>

#include "business/core/objeto_declarado.h"
#include "business/parties/referencia_cliente.h"
#include "platform/rtl/datetime.h"

class TSubcuenta;

struct TDatosAutomovil {
  std::string Matricula;
  std::string Modelo;
  std::string Bastidor;
  TDateTime FechaCompra = 0;
  TDateTime FechaIniGarantia = 0;
  TDateTime FechaFinGarantia = 0;
  std::string TextoGarantia;
  std::string Aseguradora;
  std::string AgenteSeg;
  std::string TlfSeg;
  std::string FaxSeg;
  std::string EmailSeg;
  std::string Marca;
  std::string Cilindrada;
  std::string Color;
  std::string Observaciones;
};

class TAutomovil : public TObjetoDeclarado<TAutomovil, TDatosAutomovil> {
 public:
  static const TRegistro<TAutomovil>& Declaracion();

  TAutomovil();
  ~TAutomovil() override;

  // The plate, the texts and dates, the customer's number and, of a sub-account,
  // only its customer's number and its own.
  TAutomovil& Copiar(const TAutomovil& origen);

  // The customer's number when the vehicle has no sub-account (0 after a read
  // that gave it one); GetCliente builds the customer object.
  std::int32_t& NumeroCliente() { return FCliente.Numero(); }
  const std::int32_t& NumeroCliente() const { return FCliente.Numero(); }
  TCliente& GetCliente() const { return FCliente.Get(); }
  // Null when the vehicle belongs to no sub-account.
  TSubcuenta* GetSubcuenta() const { return FSubcuenta.get(); }
  TSubcuenta& CrearSubcuenta();
  // The customer `cliente` as the owner, through its sub-account `subcuenta`
  // when above 0, in place of the links read or set before.
  void AsignarDueno(std::int32_t cliente, std::int32_t subcuenta);

 protected:
  void TrasLeer(TIBCustomStatement& dataset) override;
  void TrasLimpiar() override;

 private:
  TReferenciaCliente FCliente;
  std::unique_ptr<TSubcuenta> FSubcuenta;
};
