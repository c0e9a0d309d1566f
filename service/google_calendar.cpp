/*
 * Renders calendar events as JSON and sends them to Google's Calendar API through the account of
 * the event's calendar. A save picks insert or update by whether the event has an Id and keeps the
 * Id found in the answer; reads, updates and deletes then put that Id in their path. The requests
 * go through one helper that logs error statuses and network failures and gives back nothing, so
 * each operation only has to check for its one good status.
 */
#include "service/google_calendar.h"

#include <cmath>
#include <optional>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "platform/net/http_client.h"
#include "platform/rtl/datetime_text.h"
#include "platform/rtl/log.h"
#include "service/google_account.h"

namespace {

using ojson = nlohmann::ordered_json;

// The all-day form wins when Date holds a whole day: Date 45000 is sent as "date" and DateTime is
// ignored. Date 0.5 truncates to 0, so DateTime is sent instead.
ojson TiempoJSON(const TEventTime& t) {
  ojson j = ojson::object();
  if (std::trunc(t.Date) != 0) {
    AddPairAnsi(j, "date", FormatDateTime("yyyy-mm-dd", t.Date));
  } else {
    AddPairAnsi(j, "dateTime", FormatDateTime("yyyy-mm-dd'T'hh:nn:ss", t.DateTime));
  }
  if (!t.TimeZone.empty()) AddPairAnsi(j, "timeZone", t.TimeZone);
  return j;
}

// Drops a CR only when an LF follows it: "a\r\nb" becomes "a\nb", while a lone CR, or one that
// ends the text, stays.
std::string SinCRLF(std::string_view texto) {
  std::string r;
  r.reserve(texto.size());
  for (std::size_t i = 0; i < texto.size(); ++i) {
    if (texto[i] == '\r' && i + 1 < texto.size() && texto[i + 1] == '\n') continue;
    r += texto[i];
  }
  return r;
}

void Fallo(const std::string& metodo, const std::string& url, const std::string& causa) {
  EscribirLog(TNivelLog::Error, "", "", "Error en Google Calendar: " + metodo + " " + UrlForMessages(url) + ": " + causa);
}

// The account of an event's calendar, or null when either is missing.
TGoogleAccount* CuentaDe(const TGooCalEvent& e) {
  return e.Calendar() != nullptr ? e.Calendar()->Account() : nullptr;
}

// Dereferences the calendar unchecked, so call it only once CuentaDe has answered non-null, as the
// operations below do.
std::string RutaEventos(const TGooCalEvent& e) {
  return "/calendar/v3/calendars/" + PercentEncode(e.Calendar()->CalendarId) + "/events";
}

std::string RutaEvento(const TGooCalEvent& e) { return RutaEventos(e) + "/" + PercentEncode(e.Id); }

// Sends one API request; null (and logged) when no answer came or it is an error.
std::optional<THttpResponse> Enviar(const TGoogleAccount& cuenta, const std::string& metodo,
                                    const std::string& ruta, std::string cuerpo = {}) {
  THttpRequest pedido;
  pedido.Method = metodo;
  pedido.Url = cuenta.ApiAddress(ruta);
  pedido.Headers = cuenta.ApiHeaders();
  // A redirected write is not followed. Its 3xx status is below 400, so it is returned without
  // being logged, and the caller's check for 200 or 204 turns it into false.
  pedido.FollowRedirects = metodo == "GET";
  if (!cuerpo.empty()) {
    pedido.ContentType = "application/json; charset=UTF-8";
    pedido.Body = std::move(cuerpo);
  }
  try {
    THttpResponse r = cuenta.Http().Send(pedido);
    if (r.Status >= 400) {
      Fallo(metodo, pedido.Url, std::to_string(r.Status) + " " + r.Reason);
      return std::nullopt;
    }
    return r;
  } catch (const ENetError& e) {
    Fallo(metodo, pedido.Url, e.what());
    return std::nullopt;
  }
}

}  // namespace

ojson& AddPairAnsi(ojson& object, std::string_view name, std::string_view text) {
  object[std::string(name)] = std::string(text);
  return object;
}

// An event without reminders or recurrence still sends both members, with empty arrays in them.
ojson EventToJSON(const TGooCalEvent& e) {
  ojson j = ojson::object();
  j["start"] = TiempoJSON(e.Start);
  j["end"] = TiempoJSON(e.End);
  AddPairAnsi(j, "summary", e.Summary);
  AddPairAnsi(j, "location", e.Location);
  AddPairAnsi(j, "description", SinCRLF(e.Description));
  if (e.ColorId != 0) j["colorId"] = e.ColorId;
  ojson overrides = ojson::array();
  for (const auto& r : e.Reminders()) {
    ojson o = ojson::object();
    AddPairAnsi(o, "method", r->Method);
    o["minutes"] = r->Minutes;
    overrides.push_back(std::move(o));
  }
  ojson reminders = ojson::object();
  reminders["overrides"] = std::move(overrides);
  AddPairAnsi(reminders, "useDefault", "false");
  j["reminders"] = std::move(reminders);
  ojson recurrence = ojson::array();
  for (const auto& linea : e.Recurrence) recurrence.push_back(linea);
  j["recurrence"] = std::move(recurrence);
  return j;
}

TGooCalEvent::TGooCalEvent(TGooCalendar* calendar) : calendar_(calendar) {}

TGooCalReminder& TGooCalEvent::NewReminder() {
  reminders_.push_back(std::make_unique<TGooCalReminder>());
  return *reminders_.back();
}

TGooCalReminder& TGooCalEvent::GetReminder(std::size_t index) { return *reminders_.at(index); }

bool TGooCalEvent::SaveEvent() {
  const TGoogleAccount* cuenta = CuentaDe(*this);
  if (cuenta == nullptr) return false;
  const bool nuevo = Id.empty();
  const std::string metodo = nuevo ? "POST" : "PUT";
  const std::string ruta = nuevo ? RutaEventos(*this) : RutaEvento(*this);
  std::string cuerpo;
  try {
    ojson j = EventToJSON(*this);
    // A Sequence of 3 is sent as 3 and left at 4, and it stays at 4 when the request then fails.
    if (!nuevo) j["sequence"] = Sequence++;
    // The replace handler swaps invalid UTF-8 for U+FFFD. The default handler would throw, and one
    // bad byte in a text would make the whole save fail.
    cuerpo = j.dump(-1, ' ', false, ojson::error_handler_t::replace);
  } catch (const std::exception& e) {
    Fallo(metodo, cuenta->ApiAddress(ruta), e.what());
    return false;
  }

  const auto r = Enviar(*cuenta, metodo, ruta, std::move(cuerpo));
  if (!r || r->Status != 200) return false;
  // With exceptions turned off, unreadable text parses to a discarded value, which the is_object
  // test rejects.
  const auto respuesta = nlohmann::json::parse(r->Body, nullptr, false);
  if (!respuesta.is_object()) {
    Fallo(metodo, cuenta->ApiAddress(ruta), "respuesta no válida");
    return false;
  }
  const auto id = respuesta.find("id");
  Id = id != respuesta.end() && id->is_string() ? id->get<std::string>() : std::string();
  return true;
}

bool TGooCalEvent::GetEvent() { return ReadEvent() == TLectura::Presente; }

// Cancelado needs an explicit "cancelled" status; a 200 whose body is not a JSON object counts as
// Presente. A 404 is Fallida, because Enviar gives nothing for statuses from 400 up.
TGooCalEvent::TLectura TGooCalEvent::ReadEvent() {
  const TGoogleAccount* cuenta = CuentaDe(*this);
  if (cuenta == nullptr || Id.empty()) return TLectura::Fallida;
  const auto r = Enviar(*cuenta, "GET", RutaEvento(*this));
  if (!r || r->Status != 200) return TLectura::Fallida;
  const auto respuesta = nlohmann::json::parse(r->Body, nullptr, false);
  if (!respuesta.is_object()) return TLectura::Presente;
  const auto estado = respuesta.find("status");
  const bool cancelado = estado != respuesta.end() && estado->is_string() && estado->get<std::string>() == "cancelled";
  return cancelado ? TLectura::Cancelado : TLectura::Presente;
}

bool TGooCalEvent::DeleteEvent() {
  const TGoogleAccount* cuenta = CuentaDe(*this);
  if (cuenta == nullptr || Id.empty()) return false;
  const auto r = Enviar(*cuenta, "DELETE", RutaEvento(*this));
  return r && r->Status == 204;
}

TGooCalendar::TGooCalendar(TGoogleAccount* account) : account_(account) {}

TGooCalEvent& TGooCalendar::NewEvent() {
  // Each event is allocated on its own, so references handed out earlier stay valid while the
  // vector grows, until ClearEvents. The event keeps a pointer to this calendar, which must
  // therefore stay at the same address.
  events_.push_back(std::make_unique<TGooCalEvent>(this));
  return *events_.back();
}
