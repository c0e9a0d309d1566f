/*
 * Trades the stored refresh token for an access token and keeps track of when the next trade is
 * due. LoginGoogle loads settings and stored tokens into the account, Login asks the token
 * endpoint and then tests the new token on the calendar list, and a changed refresh token goes
 * back to the store. Inside, refusals travel as EPermisos; LoginGoogle turns them into false.
 */
#include "service/google_account.h"

#include <nlohmann/json.hpp>

#include "service/epermisos.h"
#include "service/google_token_store.h"

namespace {

constexpr const char* kCalendarList = "/calendar/v3/users/me/calendarList";
// Taken off the token's lifetime so that it is renewed before it really expires.
constexpr std::int64_t kMargenMs = 10000;

std::string LineaEstado(const THttpResponse& r) {
  return r.Reason.empty() ? std::to_string(r.Status) : std::to_string(r.Status) + " " + r.Reason;
}

// EPermisos does not derive from ENetError, so a Rechazo raised inside a try below passes its
// catch unchanged.
[[noreturn]] void Rechazo(const std::string& causa) {
  throw EPermisos(std::string(kErrorLoginGoogle) + "\r\n" + causa);
}

// A member of another type, null included, counts as absent; get<std::string> would raise on it.
std::optional<std::string> Texto(const nlohmann::json& j, const char* nombre) {
  const auto it = j.find(nombre);
  if (it == j.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

}  // namespace

TGoogleTokenAnswer RequestGoogleToken(const IHttpClient& http, const std::string& tokenUrl,
                                      const std::vector<std::pair<std::string, std::string>>& fields) {
  THttpRequest pedido;
  pedido.Method = "POST";
  pedido.Url = tokenUrl;
  pedido.ContentType = "application/x-www-form-urlencoded";
  pedido.Body = BuildQuery(fields);
  THttpResponse respuesta;
  try {
    respuesta = http.Send(pedido);
  } catch (const ENetError& e) {
    Rechazo(e.what());
  }
  if (respuesta.Status != 200) Rechazo(LineaEstado(respuesta));
  // With exceptions off, broken JSON gives a discarded value, which is no object and so is refused
  // below with the status line.
  const auto j = nlohmann::json::parse(respuesta.Body, nullptr, false);
  if (!j.is_object()) Rechazo(LineaEstado(respuesta));

  TGoogleTokenAnswer r;
  r.AccessToken = Texto(j, "access_token");
  r.TokenType = Texto(j, "token_type");
  r.RefreshToken = Texto(j, "refresh_token");
  if (const auto it = j.find("expires_in"); it != j.end() && it->is_number()) {
    r.ExpiresIn = static_cast<std::int64_t>(it->get<double>());
  }
  return r;
}

TGoogleAccount::TGoogleAccount(const IHttpClient& http, TGoogleEndpoints endpoints, const TClock& clock)
    : http_(http), endpoints_(std::move(endpoints)), clock_(clock) {
}

bool TGoogleAccount::TokenNeeded() const { return !dueAt_ || clock_.Steady() >= *dueAt_; }

std::string TGoogleAccount::ApiAddress(std::string_view path) const {
  return endpoints_.ApiUrl + std::string(path);
}

THttpHeaders TGoogleAccount::ApiHeaders() const {
  THttpHeaders h;
  if (!AccessToken.empty()) h.emplace_back("Authorization", Authorization);
  if (!ApiKey.empty()) h.emplace_back("X-Goog-Api-Key", ApiKey);
  return h;
}

void TGoogleAccount::ApplyToken(const TGoogleTokenAnswer& answer) {
  // Members missing from the answer keep their old value: a refresh answer without "refresh_token"
  // leaves the present one in use.
  if (answer.AccessToken) AccessToken = *answer.AccessToken;
  if (answer.TokenType) TokenType = *answer.TokenType;
  if (answer.RefreshToken) RefreshToken = *answer.RefreshToken;
  Authorization = TokenType + " " + AccessToken;
}

bool TGoogleAccount::Login() {
  if (AuthCode.empty() || RefreshToken.empty()) return false;
  // dueAt_ is set only after the calendar check has passed, so a fresh token implies an earlier
  // successful login.
  if (!TokenNeeded()) return loggedIn_;

  const TGoogleTokenAnswer answer = RequestGoogleToken(http_, endpoints_.TokenUrl,
                                                       {{"client_id", ClientId},
                                                        {"client_secret", ClientSecret},
                                                        {"refresh_token", RefreshToken},
                                                        {"grant_type", "refresh_token"}});
  ApplyToken(answer);

  // The calendar list proves the token before the account counts as logged in.
  THttpRequest pedido;
  pedido.Url = ApiAddress(kCalendarList);
  pedido.Headers = ApiHeaders();
  pedido.FollowRedirects = true;
  try {
    const THttpResponse r = http_.Send(pedido);
    if (r.Status < 200 || r.Status > 299) Rechazo(LineaEstado(r));
  } catch (const ENetError& e) {
    Rechazo(e.what());
  }

  // 3600 s become 3600000 ms, less 10000: due after 3590 s. A lifetime of 5 s stays 5000 ms, as
  // the margin would make it negative. Without "expires_in" dueAt_ stays empty or past, and the
  // next Login asks again.
  if (answer.ExpiresIn) {
    std::int64_t ms = *answer.ExpiresIn * 1000;
    if (ms > kMargenMs) ms -= kMargenMs;
    dueAt_ = clock_.Steady() + std::chrono::milliseconds(ms);
  }
  loggedIn_ = true;
  return loggedIn_;
}

bool LoginGoogle(TGoogleAccount& cuenta, const TGoogleSettings& ajustes, TGoogleTokenStore& tokens) noexcept {
  try {
    cuenta.ApiKey = ajustes.ApiKey;
    cuenta.ClientId = ajustes.ClientId;
    cuenta.ClientSecret = ajustes.ClientSecret;

    // The account's old refresh token must still be in place for the comparison that follows; the
    // copy comes after it.
    const TGoogleTokens guardados = tokens.Leer();
    // Tokens replaced by a new authorisation make the held access token stale.
    if (guardados.RefreshToken != cuenta.RefreshToken) cuenta.ExpireToken();
    cuenta.AuthCode = guardados.AuthCode;
    cuenta.RefreshToken = guardados.RefreshToken;

    if (cuenta.ClientId.empty() || cuenta.ClientSecret.empty()) return false;
    if (!cuenta.Login()) return false;

    // ApplyToken may have put a new refresh token into the account; unless it is stored, the next
    // call would load the old one again.
    if (cuenta.AuthCode != guardados.AuthCode || cuenta.RefreshToken != guardados.RefreshToken) {
      tokens.Guardar({cuenta.AuthCode, cuenta.RefreshToken});
    }
    return true;
  } catch (...) {
    return false;
  }
}
