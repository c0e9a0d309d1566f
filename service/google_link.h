// TGoogleLink: the service's one Google account and calendar, the HTTP client
// they share and the process-wide Google lock.
//
// A calendar push holds Bloqueo() from before LoginGoogle until the calendar's
// events are cleared:
//   std::lock_guard g(link.Bloqueo());
//   if (link.LoginGoogle()) { ...fill and save an event of link.Calendario()... }
//   link.Calendario().ClearEvents();
// Every Google call has the settings' connect and read time-outs, so a hung peer
// holds the lock no longer than those.
#pragma once

#include <mutex>

#include "platform/net/http_client.h"
#include "service/google_account.h"
#include "service/google_calendar.h"
#include "service/google_settings.h"
#include "service/google_token_store.h"

class TGoogleLink {
 public:
  TGoogleLink(TGoogleSettings ajustes, TGoogleTokenStore tokens, const TClock& clock = SystemClock());
  TGoogleLink(const TGoogleLink&) = delete;
  TGoogleLink& operator=(const TGoogleLink&) = delete;

  std::mutex& Bloqueo() { return bloqueo_; }
  TGoogleAccount& CuentaGoogle() { return cuenta_; }
  TGooCalendar& Calendario() { return calendario_; }
  const TGoogleSettings& Ajustes() const { return ajustes_; }

  // The account logged in with the stored tokens; never raises (see LoginGoogle
  // in service/google_account.h). The caller holds Bloqueo().
  bool LoginGoogle() noexcept;

 private:
  TGoogleSettings ajustes_;
  TGoogleTokenStore tokens_;
  THttpClient http_;
  TGoogleAccount cuenta_;
  TGooCalendar calendario_;
  std::mutex bloqueo_;
};
