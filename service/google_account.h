// TGoogleAccount: the OAuth 2.0 account of the Google link. It holds the
// application's credentials, the stored authorisation code and refresh token,
// and the access token with the time it falls due, and turns the refresh token
// into an access token when one is due.
//
// The service only ever uses the refresh grant: the first code and refresh token
// come from the authorisation command (service/google_authorize.h).
//
// Secrets (client secret, codes and tokens) are never logged and never put in a
// URL. Not synchronised: the account, its calendar and the HTTP client are used
// under the Google lock (service/google_link.h).
#pragma once

#include "platform/rtl/clock.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/net/http_client.h"
#include "service/google_settings.h"

class TGoogleTokenStore;

// The message of the EPermisos that a failed login raises; CR LF and the status
// line of the answer (or the network error) follow it.
inline constexpr const char* kErrorLoginGoogle = "Error haciendo Login en Google Calendar!";

// A token endpoint's answer; members absent from it are empty.
struct TGoogleTokenAnswer {
  std::optional<std::string> AccessToken;
  std::optional<std::string> TokenType;
  std::optional<std::string> RefreshToken;
  std::optional<std::int64_t> ExpiresIn;  // seconds
};

// POSTs the form fields (in order, URL-encoded) to the token endpoint and reads
// its JSON answer. Anything but a 200 answer with a JSON object raises EPermisos
// (kErrorLoginGoogle, CR LF, the status line or the network error).
TGoogleTokenAnswer RequestGoogleToken(const IHttpClient& http, const std::string& tokenUrl,
                                      const std::vector<std::pair<std::string, std::string>>& fields);

class TGoogleAccount {
 public:
  // The client and the clock must outlive the account; the clock times the
  // token's lifetime.
  TGoogleAccount(const IHttpClient& http, TGoogleEndpoints endpoints, const TClock& clock = SystemClock());

  std::string ApiKey;
  std::string AuthCode;
  std::string ClientId;
  std::string ClientSecret;
  std::string AccessToken;
  std::string RefreshToken;
  std::string TokenType;
  std::string Authorization;  // TokenType, one blank, AccessToken

  // Without an authorisation code or a refresh token: false, no request. When a
  // token is due: the refresh grant, then the account's calendar list as a check;
  // LoggedIn becomes true. While the token is fresh: nothing is sent.
  // Returns LoggedIn. Any refusal or network failure raises EPermisos and leaves
  // the fields read so far.
  bool Login();

  // A login has succeeded since the account was built; never cleared.
  bool LoggedIn() const { return loggedIn_; }
  // No token yet, an answer without "expires_in", or the due time reached. The
  // due time is the token's lifetime less 10 s when that lifetime is over 10 s.
  bool TokenNeeded() const;
  // Makes the next Login request a token (the stored refresh token changed).
  void ExpireToken() { dueAt_.reset(); }

  const IHttpClient& Http() const { return http_; }
  const TGoogleEndpoints& Endpoints() const { return endpoints_; }

  // An API request's URL (ApiUrl + path) and headers: the bearer token and the
  // API key, each when set. Only requests to ApiUrl carry them.
  std::string ApiAddress(std::string_view path) const;
  THttpHeaders ApiHeaders() const;

 private:
  void ApplyToken(const TGoogleTokenAnswer& answer);

  const IHttpClient& http_;
  TGoogleEndpoints endpoints_;
  const TClock& clock_;
  std::optional<TClock::SteadyPoint> dueAt_;
  bool loggedIn_ = false;
};

// The service's login before a calendar push: copies the credentials into the
// account, reads the stored code and refresh token (replacing the account's),
// logs in when client id and secret are both set, and writes back what changed
// after a successful login. Never raises: any failure (EPermisos included) gives
// false, with nothing written back and nothing logged.
bool LoginGoogle(TGoogleAccount& cuenta, const TGoogleSettings& ajustes, TGoogleTokenStore& tokens) noexcept;
