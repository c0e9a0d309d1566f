// Outgoing HTTP(S): one request, one response, over a fresh connection.
//
// TLS always verifies the peer: its chain against the system's CA store
// (/etc/ssl/certs) plus the optional extra CA file of the settings, and its name
// against the URL's host (DNS name or IP address, subject alternative names
// first). There is no switch to turn verification off. Connect and read
// time-outs apply to every call: the connect time-out to the TCP connection and
// the TLS handshake, the read time-out to each wait for data, so a server that
// goes silent fails the call (kind Timeout) within a few time-out periods.
//
// Error texts never hold credentials: they name the method, the scheme, host,
// port and path of the URL (never its user info or query string), and the cause;
// header values and bodies are never quoted in them.
//
// Thread safety: a THttpClient holds only its settings; Send may run on several
// threads at once (each call makes its own connection and TLS context).
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Lowest TLS version a client accepts. TLS 1.2 is the floor whatever is asked.
enum class TTlsVersion { Tls1_0, Tls1_1, Tls1_2, Tls1_3 };

// Settings shared by every outgoing connection (HTTP and SMTP).
struct TNetSettings {
  std::chrono::milliseconds ConnectTimeout{15000};
  std::chrono::milliseconds ReadTimeout{30000};
  // PEM file with extra trusted CA certificates, added to the system store.
  // Empty: the system store alone. A file that cannot be loaded fails every TLS
  // call with ENetError (kind Tls) rather than trusting less than asked.
  std::string ExtraCAFile;
  std::string UserAgent = "Mozilla/3.0 (compatible; Indy Library)";
  TTlsVersion MinTls = TTlsVersion::Tls1_2;  // raised to Tls1_2 when lower
  // Folder of the system's trusted certificates (hashed names, as OpenSSL reads it).
  std::string SystemCAPath = "/etc/ssl/certs";
  // A response body larger than this fails the call (kind Protocol).
  std::size_t MaxResponseBytes = 32u * 1024u * 1024u;
};
using TAjustesRed = TNetSettings;

enum class TNetErrorKind {
  Url,        // the URL cannot be parsed, or its scheme is not http/https
  Connect,    // name resolution or TCP connection failed
  Timeout,    // connect or read time-out
  Tls,        // handshake, certificate or host-name verification, CA file
  Protocol,   // malformed answer, body too large, redirect loop or limit
};

// Every failure of the network layer. what() is safe to log.
class ENetError : public std::runtime_error {
 public:
  ENetError(TNetErrorKind kind, const std::string& message)
      : std::runtime_error(message), kind_(kind) {}
  TNetErrorKind Kind() const { return kind_; }

 private:
  TNetErrorKind kind_;
};

using THttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct THttpResponse;

struct THttpRequest {
  std::string Method = "GET";
  std::string Url;  // http://… or https://…; the query string is part of it
  THttpHeaders Headers;
  std::string Body;
  std::string ContentType;  // sent when not empty (and Body is sent with its length)
  // GET only: follow 301/302/303/307/308 to at most MaxRedirects further URLs
  // (relative Location resolved against the current URL). Request headers go
  // along only while the scheme, host and port stay the same, so an
  // Authorization header never reaches another server.
  bool FollowRedirects = false;
  int MaxRedirects = 5;
  // Streaming: when set, the body is not kept in THttpResponse::Body (nor bound by
  // MaxResponseBytes) but handed over chunk by chunk as it arrives; OnHead first
  // sees the status and headers. A sink that returns false ends the call with
  // ENetError (Protocol, "transfer cancelled"). A body shorter than its
  // Content-Length fails the call (Protocol) after the last chunk.
  std::function<void(const THttpResponse& head)> OnHead;
  std::function<bool(const char* data, std::size_t size)> BodySink;
};

struct THttpResponse {
  int Status = 0;
  std::string Reason;
  THttpHeaders Headers;  // as received, in order
  std::string Body;
  std::string FinalUrl;  // the URL that answered (differs after redirects)

  // Value of the first header of that name (ASCII case-insensitive); "" when none.
  std::string Header(std::string_view name) const;
};

// Seam for code that calls out over HTTP, so tests can answer in its place.
class IHttpClient {
 public:
  virtual ~IHttpClient() = default;
  // Any status is a response (4xx and 5xx included); raises ENetError only when no
  // complete response arrived.
  virtual THttpResponse Send(const THttpRequest& request) const = 0;
};

class THttpClient : public IHttpClient {
 public:
  explicit THttpClient(TNetSettings settings = {});

  THttpResponse Send(const THttpRequest& request) const override;

  THttpResponse Get(const std::string& url, const THttpHeaders& headers = {}) const;
  THttpResponse Post(const std::string& url, std::string body, std::string contentType,
                     const THttpHeaders& headers = {}) const;

  const TNetSettings& Settings() const { return settings_; }

 private:
  TNetSettings settings_;
};

// RFC 3986 percent-encoding for a query name or value (or a path segment): keeps
// A-Z a-z 0-9 "-._~", writes every other byte as %XX (upper-case hex), so a blank
// becomes %20 and UTF-8 text is encoded byte by byte.
std::string PercentEncode(std::string_view text);

// "name=value&name=value" with both sides percent-encoded, in the given order.
std::string BuildQuery(const std::vector<std::pair<std::string, std::string>>& params);

// The URL with its user info and query string (and fragment) removed, for messages.
std::string UrlForMessages(std::string_view url);
