// What every statement of a ticket binds: its number with the code and series of
// its shift's cash register, or the parked key; and the guard that puts back the
// number, series and register a line insert replaced.
#pragma once

#include <cstdint>

#include "business/documents/caja.h"
#include "business/documents/turno.h"
#include "business/pos/ticket.h"
#include "platform/db/ibx.h"

namespace ticket_claves {

inline TCaja& CajaDe(const TTicket& t) { return t.GetTurno().GetCaja(); }
inline std::int32_t SerieDe(const TTicket& t) { return CajaDe(t).GetSerie().Datos().Serie; }

// Binds TICKET_, SERIE_ and CAJA_ from the ticket, each where the statement has it.
inline void Enlazar(TIBCustomStatement& sentencia, const TTicket& t) {
  if (TParam* p = sentencia.FindParam("TICKET_")) p->SetAsInteger(t.Datos().Numero);
  if (TParam* p = sentencia.FindParam("SERIE_")) p->SetAsInteger(SerieDe(t));
  if (TParam* p = sentencia.FindParam("CAJA_")) p->SetAsInteger(CajaDe(t).Datos().Caja);
}
// The same from the parked key.
inline void EnlazarAparcado(TIBCustomStatement& sentencia, const TClaveAparcado& clave) {
  if (TParam* p = sentencia.FindParam("TICKET_")) p->SetAsInteger(clave.Ticket);
  if (TParam* p = sentencia.FindParam("SERIE_")) p->SetAsInteger(clave.Serie);
  if (TParam* p = sentencia.FindParam("CAJA_")) p->SetAsInteger(clave.Caja);
}
// Sets `texto` on the statement with the ticket's key bound.
template <class S>
void Preparar(S& sentencia, const char* texto, const TTicket& t) {
  sentencia.Close();
  sentencia.SQL().SetText(texto);
  Enlazar(sentencia, t);
}

// Keeps the number, the register's series and the register's code of a ticket
// and puts them back when it goes, whatever ends the scope.
class TClavesGuardadas {
 public:
  explicit TClavesGuardadas(TTicket& t)
      : FTicket(t), FNumero(t.Datos().Numero), FSerie(SerieDe(t)), FCaja(CajaDe(t).Datos().Caja) {}
  ~TClavesGuardadas() {
    FTicket.Datos().Numero = FNumero;
    CajaDe(FTicket).GetSerie().Datos().Serie = FSerie;
    CajaDe(FTicket).Datos().Caja = FCaja;
  }
  TClavesGuardadas(const TClavesGuardadas&) = delete;
  TClavesGuardadas& operator=(const TClavesGuardadas&) = delete;

 private:
  TTicket& FTicket;
  std::int32_t FNumero, FSerie, FCaja;
};

}  // namespace ticket_claves
