// Reserved tickets: sales set aside under a number of their own (TICKET_RESERVADO,
// no series in the key), read, rewritten and deleted by a ticket object. The
// header rows come from elsewhere in the ERP: the library only rewrites them.
#include <string>

#include "business/core/bloqueo.h"
#include "business/pos/ticket.h"

namespace {
constexpr int kReservado = static_cast<int>(TLugarTicket::Reservado);
}  // namespace

std::int32_t TTicket::NuevoNumeroReservado(TIBQuery& query) { return NumeroLibre(query, TLugarTicket::Reservado); }

int TTicket::ConsultarReservado(TIBQuery& query) {
  query.Close();
  query.SQL().SetText(Declaracion().SqlConsultar(kReservado));
  Declaracion().Enlazar(*this, query);
  query.Open();
  const int encontrados = query.IsEmpty() ? 0 : 1;
  if (encontrados > 0) {
    query.First();
    LeerReservadoDeDataSet(query);
  }
  query.Close();
  return encontrados;
}

void TTicket::LeerReservadoDeDataSet(TIBCustomStatement& dataset) {
  LimpiarErrorLectura();
  if (!LeerDeclarado(dataset, TLugarTicket::Reservado)) return;
  try {
    LimpiarLineas();
    TIBQuery auxiliar(dataset.Database(), dataset.Transaction());
    CargarLineasReservado(auxiliar);
  } catch (const std::exception& e) {
    MarcarErrorLectura(std::string("Ticket reservado ") + std::to_string(Datos().Numero) + ": " + e.what());
  }
}

int TTicket::CargarLineasReservado(TIBQuery& query) { return CargarLineasDe(query, TLugarTicket::Reservado); }

int TTicket::EliminarLineasReservado(TIBSQL& sql) {
  ExigirTransaccionActiva(sql);
  ExigirLecturaCompleta();
  return EliminarFilasLineas(sql, TLugarTicket::Reservado, Datos().Numero, 0);
}

// NUM_LIN goes on from the document's counter (0 on a new or cleared ticket):
// rewritten again, the rows follow the last one written, while NUM_LIN_ART keeps
// each line's position.
int TTicket::InsertarLineasReservado(TIBSQL& sql) { return InsertarLineasEn(sql, TTablaTPV::Reservado); }

int TTicket::ModificarReservado(TIBSQL& sql) {
  return EnLugar(TLugarTicket::Reservado, [&] { return TDocumentoTPV::Modificar(sql); });
}

int TTicket::EliminarReservado(TIBSQL& sql) {
  return EnLugar(TLugarTicket::Reservado, [&] { return TDocumentoVenta::Eliminar(sql); });
}
