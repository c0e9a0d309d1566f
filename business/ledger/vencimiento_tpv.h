// TVencimientoTPV: an instalment of a point-of-sale invoice or of a ticket (table
// VENCIMIENTOTPV, kind 'T'), both keyed by their shift's register, that register's
// series and their number. Its movements are customer movements written with
// SUBTIPO 'T'.
//
// Its row read takes the key, date, number, description, amount and CID only: the
// payment kind, state, marks, reference and seller keep their values. The ticket
// it points to is the caller's unless its Consultar or Copiar created it
// (GetTicketPropio), as for the invoice.
#pragma once

#include <memory>

#include "business/ledger/vencimientos_factura.h"

class TFacturaTPV;
class TTicket;

class TVencimientoTPV : public TVencimientoFactura<TCliente, TFacturaTPV> {
 public:
  TVencimientoTPV();
  ~TVencimientoTPV() override;

  char GetTipo() const override { return 'T'; }
  char GetCobrado() const { return GetCobradoPagado(); }
  void SetCobrado(char cobrado) { SetMarca(cobrado); }
  TCliente& GetCliente() const { return GetTercero(); }
  TTicket* GetTicket() const { return FTicket.Get(); }
  void SetTicket(TTicket* ticket) { FTicket.Set(ticket); }
  bool GetTicketPropio() const { return FTicket.Propio(); }

  void LeerDeDataSet(TIBCustomStatement& dataset) override;
  // Loads the instalment of the key set beforehand with its invoice or ticket,
  // taking the row whose join found its document; returns the rows found (0
  // leaves it).
  int Consultar(TIBQuery& query) override;
  int NuevoNumero(TIBQuery& query) override;
  int EliminarMovimientos(TIBSQL& sql) override;
  int GuardarCobrado(TIBSQL& sql);

  // Takes the source's record, its customer and its documents as copies of its
  // own; COBRADO, the seller and the movements are not copied.
  TVencimientoTPV& Copiar(const TVencimientoTPV& origen);

 protected:
  // Raises std::logic_error, writing nothing, without an invoice or a ticket.
  void AntesDeGuardar() override;
  int InsertarPropio(TIBSQL& sql) override;
  void MarcarSaldado(TIBSQL& sql) override;

 private:
  TEnlaceDocumento<TTicket> FTicket;
};
