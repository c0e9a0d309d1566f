/*
 * Sends HTTP and HTTPS requests through Poco and turns the answer into a THttpResponse. Send
 * splits the URL into a target, runs SendOnce for each hop and follows redirects itself, so that
 * it can decide at every hop which headers go along. SendOnce opens a new session, writes the
 * request, then either collects the body up to a limit or streams it to the caller's sink.
 * Failures in that exchange pass through one translation point, with a description that leaves out
 * the URL's user info and query.
 */
#include "platform/net/http_client.h"

#include <algorithm>
#include <istream>
#include <memory>
#include <ostream>

#include <Poco/Exception.h>
#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/Net/HTTPSClientSession.h>
#include <Poco/Timespan.h>
#include <Poco/URI.h>

#include "platform/net/tls_context.h"

namespace {

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsNoCase(std::string_view a, std::string_view b) {
  // The size test has to come first: std::equal reads as many characters from b as a has.
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return LowerAscii(x) == LowerAscii(y); });
}

Poco::Timespan ToTimespan(std::chrono::milliseconds ms) {
  // Poco's Timespan counts microseconds, so 15000 ms becomes 15000000.
  return Poco::Timespan(static_cast<Poco::Timespan::TimeDiff>(ms.count()) * 1000);
}

struct TTarget {
  std::string scheme;
  std::string host;
  unsigned short port = 0;
  std::string pathAndQuery;
};

TTarget ParseTarget(const std::string& url) {
  Poco::URI uri;
  try {
    uri = Poco::URI(url);
  } catch (const Poco::Exception&) {
    throw ENetError(TNetErrorKind::Url, "Invalid URL: " + UrlForMessages(url));
  }
  TTarget target;
  target.scheme = uri.getScheme();
  if (target.scheme != "http" && target.scheme != "https")
    throw ENetError(TNetErrorKind::Url, "Unsupported URL scheme: " + UrlForMessages(url));
  target.host = uri.getHost();
  if (target.host.empty()) throw ENetError(TNetErrorKind::Url, "URL without host: " + UrlForMessages(url));
  // Poco fills in the scheme's default port when the URL names none, so an https URL with and
  // without ":443" counts as the same origin.
  target.port = uri.getPort();
  // The path and query exactly as written: Poco's URI decodes them, and an id with
  // an encoded "/" or "+" would then name another resource.
  const auto authority = url.find("://");
  // The search starts after "://" so that the slashes of the scheme are not taken for the path.
  // For a host followed by "?a=1#b" this finds "?a=1#b"; the fragment is then cut, as it is not
  // sent to a server, and a slash put in front, giving "/?a=1".
  const auto path = url.find_first_of("/?#", authority + 3);
  target.pathAndQuery = path == std::string::npos ? std::string() : url.substr(path);
  auto fragment = target.pathAndQuery.find('#');
  if (fragment != std::string::npos) target.pathAndQuery.erase(fragment);
  if (target.pathAndQuery.empty() || target.pathAndQuery[0] != '/') target.pathAndQuery.insert(0, "/");
  return target;
}

bool SameOrigin(const TTarget& a, const TTarget& b) {
  return a.scheme == b.scheme && EqualsNoCase(a.host, b.host) && a.port == b.port;
}

bool IsRedirect(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

std::string ReadBody(std::istream& in, std::size_t limit) {
  std::string body;
  char buffer[16384];
  while (in) {
    in.read(buffer, sizeof buffer);
    std::streamsize got = in.gcount();
    if (got <= 0) break;
    // Checked before appending, so body never grows past the limit; a body of exactly limit bytes
    // is accepted.
    if (body.size() + static_cast<std::size_t>(got) > limit)
      throw ENetError(TNetErrorKind::Protocol, "response body larger than " + std::to_string(limit) + " bytes");
    body.append(buffer, static_cast<std::size_t>(got));
  }
  // Reaching the end sets the eof and fail bits on the last short read, which is normal; only the
  // bad bit means the stream itself broke.
  if (in.bad()) throw ENetError(TNetErrorKind::Protocol, "response body cut short");
  return body;
}

// The streaming form of ReadBody: chunks go to the request's sink; the count is
// checked against Content-Length, since a connection closed early ends the
// stream without an error.
void StreamBody(std::istream& in, const THttpRequest& request, const THttpResponse& head) {
  char buffer[65536];
  std::uint64_t total = 0;
  while (in) {
    in.read(buffer, sizeof buffer);
    const std::streamsize got = in.gcount();
    if (got <= 0) break;
    total += static_cast<std::uint64_t>(got);
    // The sink has already received the chunks by the time the length is checked below, so a
    // caller must not treat the data as complete until the call returns.
    if (!request.BodySink(buffer, static_cast<std::size_t>(got)))
      throw ENetError(TNetErrorKind::Protocol, "transfer cancelled");
  }
  if (in.bad()) throw ENetError(TNetErrorKind::Protocol, "response body cut short");
  // An answer without Content-Length, such as a chunked one, has no size to compare and skips this
  // check.
  const std::string length = head.Header("Content-Length");
  if (!length.empty() && std::to_string(total) != length)
    throw ENetError(TNetErrorKind::Protocol, "response body cut short");
}

THttpResponse SendOnce(const TNetSettings& settings, const THttpRequest& request, const TTarget& target,
                       const THttpHeaders& headers, const std::string& where) {
  try {
    // The session owns the request and response streams used below, so the body must be read in
    // full before this function returns.
    std::unique_ptr<Poco::Net::HTTPClientSession> session;
    if (target.scheme == "https")
      session = std::make_unique<Poco::Net::HTTPSClientSession>(target.host, target.port,
                                                                MakeClientTlsContext(settings, target.host));
    else
      session = std::make_unique<Poco::Net::HTTPClientSession>(target.host, target.port);
    session->setTimeout(ToTimespan(settings.ConnectTimeout), ToTimespan(settings.ReadTimeout),
                        ToTimespan(settings.ReadTimeout));
    session->setKeepAlive(false);

    Poco::Net::HTTPRequest out(request.Method, target.pathAndQuery, Poco::Net::HTTPMessage::HTTP_1_1);
    if (!settings.UserAgent.empty()) out.set("User-Agent", settings.UserAgent);
    for (const auto& [name, value] : headers) out.add(name, value);
    if (!request.ContentType.empty()) out.setContentType(request.ContentType);
    // These three methods send a Content-Length even for an empty body, so the server sees an
    // explicit 0.
    bool hasBody = !request.Body.empty() || request.Method == "POST" || request.Method == "PUT" ||
                   request.Method == "PATCH";
    if (hasBody) out.setContentLength(static_cast<std::streamsize>(request.Body.size()));

    std::ostream& requestStream = session->sendRequest(out);
    if (hasBody) requestStream.write(request.Body.data(), static_cast<std::streamsize>(request.Body.size()));
    requestStream.flush();
    // A failed write shows up in the stream's state rather than as an exception, so it has to be
    // tested before waiting for an answer.
    if (!requestStream) {
      // Poco keeps the socket's exception (time-out, TLS failure) for the session.
      if (const Poco::Exception* cause = session->networkException()) cause->rethrow();
      throw ENetError(TNetErrorKind::Connect, "request could not be sent");
    }

    Poco::Net::HTTPResponse in;
    std::istream& responseStream = session->receiveResponse(in);
    THttpResponse response;
    response.Status = static_cast<int>(in.getStatus());
    response.Reason = in.getReason();
    for (const auto& [name, value] : in) response.Headers.emplace_back(name, value);
    if (request.OnHead) request.OnHead(response);
    // A HEAD answer may carry the Content-Length of a body that is not sent; reading on would make
    // StreamBody report it as cut short.
    if (request.Method == "HEAD") return response;
    if (request.BodySink)
      StreamBody(responseStream, request, response);
    else
      response.Body = ReadBody(responseStream, settings.MaxResponseBytes);
    return response;
  } catch (...) {
    // Catches everything thrown in the block, including the errors raised by the body readers and
    // whatever OnHead or BodySink throw.
    RethrowAsNetError(where);
  }
}

}  // namespace

std::string THttpResponse::Header(std::string_view name) const {
  for (const auto& [key, value] : Headers)
    if (EqualsNoCase(key, name)) return value;
  return {};
}

THttpClient::THttpClient(TNetSettings settings) : settings_(std::move(settings)) {}

THttpResponse THttpClient::Send(const THttpRequest& request) const {
  // Limiting this to GET means no other method is repeated at a new URL; its redirect answer is
  // returned to the caller as it is.
  const bool follow = request.FollowRedirects && request.Method == "GET";
  std::string url = request.Url;
  TTarget target = ParseTarget(url);
  const TTarget first = target;
  for (int redirects = 0;; ++redirects) {
    const std::string where = request.Method + " " + UrlForMessages(url);
    // Headers may carry credentials: they go only to the origin they were meant for.
    static const THttpHeaders kNone;
    // The comparison is with the first target, not the previous hop, and includes the scheme: a
    // move from https to http on the same host drops the headers.
    const THttpHeaders& headers = SameOrigin(target, first) ? request.Headers : kNone;
    THttpResponse response = SendOnce(settings_, request, target, headers, where);
    const std::string location = response.Header("Location");
    if (!follow || !IsRedirect(response.Status) || location.empty()) {
      response.FinalUrl = url;
      return response;
    }
    // With MaxRedirects at 5 up to six requests are sent; if the sixth also redirects, redirects
    // is 5 and the call fails. With 0, the first redirect fails.
    if (redirects >= request.MaxRedirects)
      throw ENetError(TNetErrorKind::Protocol, where + ": more than " + std::to_string(request.MaxRedirects) + " redirects");
    try {
      Poco::URI next(url);
      next.resolve(location);
      url = next.toString();
    } catch (const Poco::Exception&) {
      throw ENetError(TNetErrorKind::Protocol, where + ": invalid redirect location");
    }
    // Parsing again applies the scheme and host checks to the new URL, so a redirect to anything
    // but http or https ends in an error of kind Url.
    target = ParseTarget(url);
  }
}

THttpResponse THttpClient::Get(const std::string& url, const THttpHeaders& headers) const {
  THttpRequest request;
  request.Url = url;
  request.Headers = headers;
  return Send(request);
}

THttpResponse THttpClient::Post(const std::string& url, std::string body, std::string contentType,
                                const THttpHeaders& headers) const {
  THttpRequest request;
  request.Method = "POST";
  request.Url = url;
  request.Headers = headers;
  request.Body = std::move(body);
  request.ContentType = std::move(contentType);
  return Send(request);
}

std::string PercentEncode(std::string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  // The unsigned type matters: a negative char shifted right would index outside kHex. Byte 0xC3
  // gives 12 and 3, hence "%C3".
  for (unsigned char c : text) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// The pairs (a, "x y") and (b, "1&2") give "a=x%20y&b=1%262"; repeated names are all kept.
std::string BuildQuery(const std::vector<std::pair<std::string, std::string>>& params) {
  std::string query;
  for (const auto& [name, value] : params) {
    if (!query.empty()) query += '&';
    query += PercentEncode(name);
    query += '=';
    query += PercentEncode(value);
  }
  return query;
}

// Works on the raw text without parsing it, because ParseTarget also calls it for URLs that Poco
// has rejected.
std::string UrlForMessages(std::string_view url) {
  std::string_view rest = url;
  std::string out;
  auto schemeEnd = rest.find("://");
  if (schemeEnd != std::string_view::npos) {
    out.append(rest.substr(0, schemeEnd + 3));
    rest.remove_prefix(schemeEnd + 3);
  }
  // The query goes first, so that a "/" or "@" inside it cannot be mistaken for part of the path
  // or user info.
  auto cut = rest.find_first_of("?#");
  if (cut != std::string_view::npos) rest = rest.substr(0, cut);
  auto pathStart = rest.find('/');
  std::string_view authority = rest.substr(0, pathStart);
  // The last "@" is used, so a password that itself contains one is removed whole: "u:p@q@h:8443"
  // leaves "h:8443".
  auto at = authority.rfind('@');
  if (at != std::string_view::npos) authority.remove_prefix(at + 1);
  out.append(authority);
  if (pathStart != std::string_view::npos) out.append(rest.substr(pathStart));
  return out;
}
