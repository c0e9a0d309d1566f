// Settings of the Google link: the OAuth and API addresses, the application's
// credentials and the network limits of every Google call.
//
// The credentials (API key, client id, client secret) are secrets of the
// installation's own Google project: empty by default, never logged.
#pragma once

#include <chrono>
#include <string>

#include "platform/net/http_client.h"

class TIniFile;

struct TGoogleEndpoints {
  std::string AuthUrl = "https://accounts.google.com/o/oauth2/auth";
  std::string TokenUrl = "https://oauth2.googleapis.com/token";
  std::string ApiUrl = "https://www.googleapis.com";  // no trailing "/"
};

struct TGoogleSettings {
  TGoogleEndpoints Endpoints;
  std::string ApiKey;
  std::string ClientId;
  std::string ClientSecret;
  // Time-outs bound every call, so a hung peer releases the Google lock.
  TNetSettings Net = DefaultNet();
  // How long the authorisation command waits for the administrator's consent.
  std::chrono::seconds ConsentTimeout{600};
  // The CRM pages an action's event links to (scheme and host, no trailing "/");
  // empty: the event carries no link.
  std::string UrlCRM;
  // The time zone of the actions' events.
  std::string ZonaHoraria = "Europe/Madrid";

  static TNetSettings DefaultNet();
};

// Section [Google] of the service's settings file (Quenvar.ini):
//   UrlAutorizacion, UrlToken, UrlApi       addresses (defaults above)
//   ApiKey, ClientId, ClientSecret          credentials (default empty)
//   TimeoutConexion, TimeoutLectura         milliseconds (defaults 10000, 20000)
//   FicheroCA                               extra trusted CA file (PEM)
//   TimeoutConsentimiento                   seconds (default 600)
//   UrlCRM                                  CRM pages' address (default empty)
//   ZonaHoraria                             events' time zone (default Europe/Madrid)
// A missing file or key gives the default; a trailing "/" of UrlApi is dropped.
TGoogleSettings LeerAjustesGoogle(const TIniFile& ini);
