/*
 * Fills the Google settings from the ini file, starting from a default-built structure whose own
 * values serve as the fall-back of the reads, so most defaults are kept in one place, the header.
 */
#include "service/google_settings.h"

#include "platform/rtl/ini_file.h"

namespace {
constexpr const char* kSeccion = "Google";
}

TNetSettings TGoogleSettings::DefaultNet() {
  TNetSettings net;
  net.ConnectTimeout = std::chrono::milliseconds(10000);
  net.ReadTimeout = std::chrono::milliseconds(20000);
  return net;
}

TGoogleSettings LeerAjustesGoogle(const TIniFile& ini) {
  TGoogleSettings a;
  TGoogleEndpoints& e = a.Endpoints;
  e.AuthUrl = ini.ReadString(kSeccion, "UrlAutorizacion", e.AuthUrl);
  e.TokenUrl = ini.ReadString(kSeccion, "UrlToken", e.TokenUrl);
  e.ApiUrl = ini.ReadString(kSeccion, "UrlApi", e.ApiUrl);
  while (!e.ApiUrl.empty() && e.ApiUrl.back() == '/') e.ApiUrl.pop_back();
  a.ApiKey = ini.ReadString(kSeccion, "ApiKey", "");
  a.ClientId = ini.ReadString(kSeccion, "ClientId", "");
  a.ClientSecret = ini.ReadString(kSeccion, "ClientSecret", "");
  const auto conexion = ini.ReadInteger(kSeccion, "TimeoutConexion",
                                        static_cast<std::int32_t>(a.Net.ConnectTimeout.count()));
  const auto lectura = ini.ReadInteger(kSeccion, "TimeoutLectura",
                                       static_cast<std::int32_t>(a.Net.ReadTimeout.count()));
  // Zero or a negative number keeps the default instead of replacing it: TimeoutConexion=0 leaves
  // 10000 ms. The read and consent time-outs follow the same rule.
  if (conexion > 0) a.Net.ConnectTimeout = std::chrono::milliseconds(conexion);
  if (lectura > 0) a.Net.ReadTimeout = std::chrono::milliseconds(lectura);
  a.Net.ExtraCAFile = ini.ReadString(kSeccion, "FicheroCA", "");
  const auto consentimiento = ini.ReadInteger(kSeccion, "TimeoutConsentimiento",
                                              static_cast<std::int32_t>(a.ConsentTimeout.count()));
  if (consentimiento > 0) a.ConsentTimeout = std::chrono::seconds(consentimiento);
  a.UrlCRM = ini.ReadString(kSeccion, "UrlCRM", "");
  while (!a.UrlCRM.empty() && a.UrlCRM.back() == '/') a.UrlCRM.pop_back();
  a.ZonaHoraria = ini.ReadString(kSeccion, "ZonaHoraria", a.ZonaHoraria);
  return a;
}
