// A small Google Calendar v3 client: a calendar names the target calendar and
// holds the events of one push; each event renders itself as the API's event
// JSON and inserts or updates, reads back and deletes itself through the
// calendar's Google account.
//
// Failures never escape as exceptions: an error status, a network or TLS
// failure or an unreadable answer makes the operation answer false and is
// logged (method, address without query, status; never a token or a body).
// Not synchronised: used under the Google lock (service/google_link.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/rtl/datetime.h"

class TGoogleAccount;
class TGooCalendar;

// A start or end: an all-day time when the integer part of Date is not 0,
// otherwise the moment DateTime (local wall time, no offset).
struct TEventTime {
  TDateTime Date = 0;
  TDateTime DateTime = 0;
  std::string TimeZone;  // sent when not empty, e.g. "Europe/Madrid"
};

struct TGooCalReminder {
  std::string Method;  // "popup", "email"
  std::int32_t Minutes = 10;
};

class TGooCalEvent {
 public:
  // `calendar` may be null; an event without one sends nothing.
  explicit TGooCalEvent(TGooCalendar* calendar);

  std::string Id;  // empty while the event is not in the calendar
  TEventTime Start;
  TEventTime End;
  std::string Summary;
  std::string Description;
  std::string Location;
  std::uint16_t ColorId = 0;     // not sent when 0
  std::string RecurringEventId;  // never filled here
  std::vector<std::string> Recurrence;
  std::int32_t Sequence = 0;  // sent on update, then raised by one

  TGooCalendar* Calendar() const { return calendar_; }

  TGooCalReminder& NewReminder();
  // Raises std::out_of_range for a bad index.
  TGooCalReminder& GetReminder(std::size_t index);
  const std::vector<std::unique_ptr<TGooCalReminder>>& Reminders() const { return reminders_; }
  void ClearReminders() { reminders_.clear(); }

  // Without Id: POST to the calendar's events; with Id: PUT to the event with
  // "sequence" = Sequence, and Sequence is raised by one before the request.
  // True on 200: Id becomes the answer's "id" (empty when it has none).
  // Otherwise false and Id unchanged.
  bool SaveEvent();
  // True when the event answers 200 and its "status" is not "cancelled". False
  // without a request when Id is empty.
  bool GetEvent();
  // The same read telling a cancelled event from one that could not be read (an
  // error status, no answer, no Id).
  enum class TLectura { Presente, Cancelado, Fallida };
  TLectura ReadEvent();
  // True when the calendar answers 204. False without a request when Id is empty.
  bool DeleteEvent();

 private:
  TGooCalendar* calendar_;
  std::vector<std::unique_ptr<TGooCalReminder>> reminders_;
};

class TGooCalendar {
 public:
  // `account` may be null (every operation then answers false); not owned.
  explicit TGooCalendar(TGoogleAccount* account);

  std::string CalendarId;  // set by the caller before each push

  TGoogleAccount* Account() const { return account_; }

  // A new event of this calendar, owned by it, appended to Events.
  TGooCalEvent& NewEvent();
  // Frees every event; the caller runs it at the end of every push.
  void ClearEvents() { events_.clear(); }
  const std::vector<std::unique_ptr<TGooCalEvent>>& Events() const { return events_; }

 private:
  TGoogleAccount* account_;
  std::vector<std::unique_ptr<TGooCalEvent>> events_;
};

// The event JSON, without "sequence": "start", "end", "summary", "location",
// "description" (CR LF sent as LF), "colorId" (when not 0), "reminders"
// ({"overrides": [...], "useDefault": "false"}) and "recurrence", in this order.
nlohmann::ordered_json EventToJSON(const TGooCalEvent& event);

// Adds the member `name` with the text as a JSON string; returns `object`.
// Every text of the program is UTF-8 already, so nothing is converted.
nlohmann::ordered_json& AddPairAnsi(nlohmann::ordered_json& object, std::string_view name,
                                    std::string_view text);
