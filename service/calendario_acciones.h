// The Google calendar event that mirrors a CRM action in its destination
// employee's calendar: created or updated after the action is saved, deleted
// before the action is deleted. The event's identifiers are stored in the
// action's row with the caller's statement, inside the caller's transaction.
//
// Neither operation fails its caller: every failure (no answer, a refusal, a
// database error) is swallowed after one level-4 log line naming the action,
// with the call's user and database. Both run under the Google lock
// (service/google_link.h), which the caller holds, and leave the calendar
// without events.
#pragma once

#include <string>

#include "business/parties/accion.h"

class TGooCalendar;
class TGoogleLink;

// The call a push or a deletion runs for.
struct TContextoCalendario {
  std::string Usuario;      // for the log
  std::string BD;           // the company database's name, in the log and the link
  std::string UrlCRM;       // base address of the CRM pages; empty: no link
  std::string ZonaHoraria;  // of the event's start and end
};

// The level-4 line of a failure swallowed for `accion`: "Error " + que +
// " la acción " + its key + ": " + causa, with the call's user and database.
void FalloCalendario(const TContextoCalendario& contexto, const TAccion& accion, const std::string& que,
                     const std::string& causa);

// The link to the action's CRM page: UrlCRM + "/CRM/" + the database name as a
// path segment + "/" + the action's key; empty without UrlCRM.
std::string EnlaceCRM(const TContextoCalendario& contexto, std::int32_t accion);
// The event's title: the subject, then " - Cliente: ", " - Proveedor: ",
// " - Posible Cliente: " or " - Posible Proveedor: " and the name of the first
// party the action has, in that order.
std::string TituloEvento(const TAccion& accion);
// All-day: start and end on the same date, at 00:00:00 and 23:59:00 (to the second).
bool EsTodoElDia(TDateTime inicio, TDateTime fin);

// Pushes the action when its destination employee has a calendar, its planned
// start and end are dates and the account is logged in; otherwise sends nothing.
// A stored event that can no longer be read is created again. Always true.
bool EnviarACalendario(TAccion& accion, TIBSQL& sql, TGooCalendar& calendario, const TContextoCalendario& contexto);
// Deletes the stored event when it is still in its calendar and not cancelled,
// then clears the four calendar fields in the action and its row. Always true.
bool BorrarDeCalendario(TAccion& accion, TIBSQL& sql, TGooCalendar& calendario, const TContextoCalendario& contexto);

// The deletion a contract's update and delete run for each action, each under
// the link's lock. The link must outlive the function.
TBorradoCalendario BorradoCalendarioGoogle(TGoogleLink& link, TContextoCalendario contexto);
