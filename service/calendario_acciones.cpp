/*
 * Carries a CRM action to a Google calendar event and back. EnviarACalendario puts the stored
 * event id and sequence into a new event object, has Rellenar fill in the rest, saves it, and
 * copies the resulting identifiers into the action and its row. BorrarDeCalendario finds the event
 * by those identifiers and clears them once it has asked for the deletion. Both work on a shared
 * calendar object, report exceptions through FalloCalendario and empty the calendar's event list
 * before returning.
 */
#include "service/calendario_acciones.h"

#include <cmath>
#include <exception>
#include <mutex>
#include <utility>

#include "business/parties/cliente.h"
#include "business/parties/posible_cliente.h"
#include "business/parties/posible_proveedor.h"
#include "business/parties/proveedor.h"
#include "business/users/vendedor.h"
#include "platform/net/http_client.h"
#include "platform/rtl/log.h"
#include "service/google_account.h"
#include "service/google_calendar.h"
#include "service/google_link.h"

namespace {

// The null test must come first, as LoggedIn is called through the pointer. When this is false
// both operations skip their work without a log line.
bool Autorizada(const TGooCalendar& calendario) {
  return calendario.Account() != nullptr && calendario.Account()->LoggedIn();
}

void Rellenar(TGooCalEvent& evento, const TAccion& accion, const TContextoCalendario& contexto) {
  const TDatosVendedor& empleado = accion.GetEmpleadoDestino().Datos();
  // Each method gets its own reminder with the same lead time: 15 gives a popup and an email, both
  // 15 minutes ahead.
  if (empleado.AvisoAcciones)
    for (const char* metodo : {"popup", "email"}) {
      TGooCalReminder& aviso = evento.NewReminder();
      aviso.Method = metodo;
      aviso.Minutes = empleado.AvisoAntelacionMin;
    }
  const TDatosAccion& d = accion.Datos();
  if (EsTodoElDia(d.FechaPrevistaIni, d.FechaPrevistaFin)) {
    // The API's end date of an all-day event is exclusive.
    evento.Start.Date = DateOf(d.FechaPrevistaIni);
    // An action planned for 10 March from 00:00 to 23:59 gets start date 10 March and end date 11
    // March, which the calendar shows as one day.
    evento.End.Date = DateOf(d.FechaPrevistaIni) + 1;
  } else {
    evento.Start.DateTime = d.FechaPrevistaIni;
    evento.End.DateTime = d.FechaPrevistaFin;
  }
  evento.Start.TimeZone = evento.End.TimeZone = contexto.ZonaHoraria;
  evento.Summary = TituloEvento(accion);
  const std::string enlace = EnlaceCRM(contexto, d.Accion);
  evento.Description = enlace.empty() ? d.Descripcion : d.Descripcion + "\r\n\r\n" + enlace;
}

// Sorts after "0" as text: a code that names a party.
bool CodigoTexto(const std::string& codigo) { return codigo > "0"; }

}  // namespace

void FalloCalendario(const TContextoCalendario& contexto, const TAccion& accion, const std::string& que,
                     const std::string& causa) {
  // `que` must read well between "Error" and the action: "enviando al calendario" for action 42
  // gives "Error enviando al calendario la acción 42: " and the cause.
  EscribirLog(TNivelLog::Excepcion, contexto.Usuario, contexto.BD,
              "Error " + que + " la acción " + std::to_string(accion.Datos().Accion) + ": " + causa);
}

std::string EnlaceCRM(const TContextoCalendario& contexto, std::int32_t accion) {
  if (contexto.UrlCRM.empty()) return {};
  // UrlCRM is joined as it stands, so it is expected without a trailing slash.
  return contexto.UrlCRM + "/CRM/" + PercentEncode(contexto.BD) + "/" + std::to_string(accion);
}

std::string TituloEvento(const TAccion& accion) {
  const std::string& asunto = accion.Datos().Asunto;
  // The first match returns, so an action with both a customer and a supplier is titled with the
  // customer. Numeric keys count as present above 0; text keys go through CodigoTexto, where ""
  // and "0" mean no party and "12" means one.
  if (accion.GetCliente().Datos().Cliente > 0) return asunto + " - Cliente: " + accion.GetCliente().Datos().Nombre;
  if (CodigoTexto(accion.GetProveedor().Datos().Proveedor))
    return asunto + " - Proveedor: " + accion.GetProveedor().Datos().Nombre;
  if (accion.GetPosibleCliente().Datos().PosibleCliente > 0)
    return asunto + " - Posible Cliente: " + accion.GetPosibleCliente().Datos().Nombre;
  if (CodigoTexto(accion.GetPosibleProveedor().Datos().PosibleProveedor))
    return asunto + " - Posible Proveedor: " + accion.GetPosibleProveedor().Datos().Nombre;
  return asunto;
}

bool EsTodoElDia(TDateTime inicio, TDateTime fin) {
  // A span over several days is sent as a timed event, even when it runs from midnight to 23:59.
  if (DateOf(inicio) != DateOf(fin)) return false;
  const TDateTimeParts a = DecodeDateTime(inicio);
  const TDateTimeParts b = DecodeDateTime(fin);
  // The end must have zero seconds: 23:59:00 makes an all-day event, 23:59:59 a timed one.
  return a.hour == 0 && a.minute == 0 && a.second == 0 && b.hour == 23 && b.minute == 59 && b.second == 0;
}

bool EnviarACalendario(TAccion& accion, TIBSQL& sql, TGooCalendar& calendario, const TContextoCalendario& contexto) {
  const std::string& calendarioEmpleado = accion.GetEmpleadoDestino().Datos().GoogleCalendarId;
  const TDatosAccion& d = accion.Datos();
  // The whole part of a TDateTime is the date and the fraction the time, so a value such as 0.5 is
  // a time without a date and nothing is sent.
  if (calendarioEmpleado.empty() || std::trunc(d.FechaPrevistaIni) == 0 || std::trunc(d.FechaPrevistaFin) == 0)
    return true;
  try {
    calendario.CalendarId = calendarioEmpleado;
    if (Autorizada(calendario)) {
      TGooCalEvent& evento = calendario.NewEvent();
      evento.Id = accion.Evento().EventId;
      evento.Sequence = accion.Evento().EventSequence;
      Rellenar(evento, accion, contexto);
      // An event that can no longer be read is created anew; a cancelled one is
      // updated like any other.
      if (!evento.Id.empty() && evento.ReadEvent() == TGooCalEvent::TLectura::Fallida) {
        // Only the event object is reset here. The action keeps its stored identifiers until the
        // save succeeds, so a refused save leaves them and the row as they were.
        evento.Id.clear();
        evento.Sequence = 0;
      }
      if (evento.SaveEvent()) {
        TEventoAccion& e = accion.Evento();
        // The identifiers are read back after the save, because an event that started with an
        // empty id has none of its own before it.
        e.EventId = evento.Id;
        e.EventSequence = evento.Sequence;
        e.EventRecurringId = evento.RecurringEventId;
        e.EventCalendarId = calendario.CalendarId;
        accion.GuardarEventoGoogle(sql);
      } else {
        FalloCalendario(contexto, accion, "enviando al calendario", "el calendario no guardó el evento");
      }
    }
  } catch (const std::exception& e) {
    FalloCalendario(contexto, accion, "enviando al calendario", e.what());
  }
  // Placed after the catch so that the shared calendar is emptied on failure too. The reference
  // obtained from NewEvent must not be used beyond this point.
  calendario.ClearEvents();
  return true;
}

bool BorrarDeCalendario(TAccion& accion, TIBSQL& sql, TGooCalendar& calendario, const TContextoCalendario& contexto) {
  try {
    // The calendar is the one stored with the event, not the employee's current one, so the event
    // is still looked for in the right place after the action or the employee's calendar changed.
    calendario.CalendarId = accion.Evento().EventCalendarId;
    if (Autorizada(calendario)) {
      TGooCalEvent& evento = calendario.NewEvent();
      evento.Id = accion.Evento().EventId;
      // When any of these conditions fails, the action's fields and its row stay untouched.
      if (!calendario.CalendarId.empty() && !evento.Id.empty() && evento.GetEvent()) {
        evento.DeleteEvent();
        // With the id empty, a later EnviarACalendario skips the read and starts from a new event.
        accion.Evento().EventId.clear();
        accion.Evento().EventSequence = 0;
        accion.Evento().EventRecurringId.clear();
        accion.Evento().EventCalendarId.clear();
        accion.GuardarEventoGoogle(sql);
      }
    }
  } catch (const std::exception& e) {
    FalloCalendario(contexto, accion, "borrando del calendario", e.what());
  }
  calendario.ClearEvents();
  return true;
}

TBorradoCalendario BorradoCalendarioGoogle(TGoogleLink& link, TContextoCalendario contexto) {
  // The link is captured by reference and the context is moved in, so the function has its own
  // copy of the context but depends on the link's lifetime.
  return [&link, contexto = std::move(contexto)](TAccion& accion, TIBSQL& sql) {
    // Taken anew at each call and held until the deletion ends, so the lock is free between two
    // actions.
    std::lock_guard bloqueo(link.Bloqueo());
    BorrarDeCalendario(accion, sql, link.Calendario(), contexto);
  };
}
