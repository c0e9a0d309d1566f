// The insert of a closed ticket, its payments (TICKET_FP) and its point-of-sale
// due date, with the customer's balance kept in step.
#include <memory>
#include <string>

#include "business/core/bloqueo.h"
#include "business/documents/tabla_importes_fp.h"
#include "business/ledger/vencimiento_tpv.h"
#include "business/parties/cliente.h"
#include "business/pos/ticket.h"
#include "business/pos/ticket_claves.h"
#include "business/treasury/forma_pago.h"
#include "platform/rtl/text_helpers.h"

using ticket_claves::CajaDe;

int TTicket::InsertarTicket(TIBSQL& sql, bool eliminarAparcado) {
  ExigirTransaccionActiva(sql);
  ExigirLecturaCompleta();
  if (eliminarAparcado) EliminarAparcado(sql, true);
  const int filas = EjecutarCabecera(sql, TLugarTicket::Cerrado, Declaracion().SqlInsertar(), true);
  InsertarLineas(sql);
  // The account charge is receivable from the start.
  if (Datos().Cuenta != 0 && GetVencimientoTPV() == nullptr) CrearVencimientoTPV(Datos().Cuenta);
  ActualizarSaldoCliente(sql);
  InsertarFormasPago(sql);
  Guardado();
  return filas;
}

namespace {

TTablaImportesFP TablaFormasPago(const TTicket& t) {
  return {"TICKET_FP", "TICKET_", ticket_claves::SerieDe(t), t.Datos().Numero};
}

}  // namespace

int TTicket::CargarFormasPago(TIBQuery& query) {
  return CargarImportesFP(*GetFormasPago(), query, TablaFormasPago(*this));
}

int TTicket::InsertarFormasPago(TIBSQL& sql) {
  return InsertarImportesFP(*GetFormasPago(), sql, TablaFormasPago(*this));
}

int TTicket::EliminarFormasPago(TIBSQL& sql) { return EliminarImportesFP(sql, TablaFormasPago(*this)); }

