/*
 * Builds TLS client contexts that make OpenSSL check a server's chain and name, and converts the
 * exception being handled into an ENetError. The expected host is stored in the context itself, so
 * connections made from it inherit the check and a context must not be reused for another host.
 * Poco creates and owns the context; the trust store and name rules are then set directly on the
 * OpenSSL object inside it.
 */
#include "platform/net/tls_context.h"

#include <mutex>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <Poco/Exception.h>
#include <Poco/Net/IPAddress.h>
#include <Poco/Net/NetException.h>
#include <Poco/Net/NetSSL.h>
#include <Poco/Net/SSLException.h>

namespace {

void InitializeSslOnce() {
  static std::once_flag once;
  // Concurrent first callers wait for one initialization; if it throws, the next call tries again.
  std::call_once(once, [] { Poco::Net::initializeSSL(); });
}

// Reports the oldest queued error and empties the queue, so that a later failure on this thread
// does not show a stale one.
std::string LastOpenSslError() {
  unsigned long code = ERR_get_error();
  ERR_clear_error();
  if (code == 0) return "unknown error";
  char text[256];
  ERR_error_string_n(code, text, sizeof text);
  return text;
}

Poco::Net::Context::Protocols MinimumProtocol(TTlsVersion asked) {
  if (asked == TTlsVersion::Tls1_3) return Poco::Net::Context::PROTO_TLSV1_3;
  return Poco::Net::Context::PROTO_TLSV1_2;
}

}  // namespace

Poco::Net::Context::Ptr MakeClientTlsContext(const TNetSettings& settings, const std::string& host) {
  InitializeSslOnce();
  Poco::Net::Context::Params params;
  params.verificationMode = Poco::Net::Context::VERIFY_RELAXED;
  params.verificationDepth = 9;
  params.loadDefaultCAs = false;  // the system folder is loaded below, from the settings
  params.cipherList = "HIGH:!aNULL:!eNULL:!MD5:!RC4";
  Poco::Net::Context::Ptr context;
  try {
    context = new Poco::Net::Context(Poco::Net::Context::TLS_CLIENT_USE, params);
    context->requireMinimumProtocol(MinimumProtocol(settings.MinTls));
  } catch (const Poco::Exception& e) {
    throw ENetError(TNetErrorKind::Tls, "TLS context: " + e.displayText());
  }
  // Borrowed from `context`, which frees it; it must not be released here.
  SSL_CTX* ctx = context->sslContext();

  // OpenSSL's own chain and name checks with no callback: nothing registered with
  // Poco's SSLManager elsewhere in the process can accept a failed verification.
  SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
  // Turns off Poco's own check after the handshake; the name check rests on the host set in the
  // parameters below.
  context->enableExtendedCertificateVerification(false);

  if (!settings.SystemCAPath.empty())
    SSL_CTX_load_verify_locations(ctx, nullptr, settings.SystemCAPath.c_str());  // a missing folder trusts nothing more
  // Certificates loaded here are added to those of the system folder rather than replacing them.
  if (!settings.ExtraCAFile.empty() &&
      SSL_CTX_load_verify_locations(ctx, settings.ExtraCAFile.c_str(), nullptr) != 1)
    throw ENetError(TNetErrorKind::Tls,
                    "Cannot load the CA file " + settings.ExtraCAFile + ": " + LastOpenSslError());

  X509_VERIFY_PARAM* param = SSL_CTX_get0_param(ctx);
  // Refuses names such as "www*.example.com"; "*.example.com" still matches one label.
  X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
  Poco::Net::IPAddress address;
  bool ok = Poco::Net::IPAddress::tryParse(host, address)
                ? X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str()) == 1
                : X509_VERIFY_PARAM_set1_host(param, host.c_str(), host.size()) == 1;
  // OpenSSL takes an empty name as "check no name", so an empty host has to be refused explicitly.
  if (!ok || host.empty())
    throw ENetError(TNetErrorKind::Tls, "Invalid host name for TLS: " + host);
  return context;
}

// The bare throw raises the current exception again to sort it by type; with none in flight it
// would end the process. Handler order matters: the SSL, message and SMTP exceptions derive from
// NetException, itself an IOException, so the wider types must come later or they would hide the
// specific kinds. An ENetError keeps its kind and gains only the prefix.
void RethrowAsNetError(const std::string& where) {
  try {
    throw;
  } catch (const ENetError& e) {
    throw ENetError(e.Kind(), where + ": " + e.what());
  } catch (const Poco::TimeoutException& e) {
    throw ENetError(TNetErrorKind::Timeout, where + ": " + e.displayText());
  } catch (const Poco::Net::SSLException& e) {
    throw ENetError(TNetErrorKind::Tls, where + ": " + e.displayText());
  } catch (const Poco::Net::MessageException& e) {
    throw ENetError(TNetErrorKind::Protocol, where + ": " + e.displayText());
  } catch (const Poco::Net::NoMessageException& e) {
    throw ENetError(TNetErrorKind::Protocol, where + ": " + e.displayText());
  } catch (const Poco::Net::SMTPException& e) {
    throw ENetError(TNetErrorKind::Protocol, where + ": " + e.displayText());
  } catch (const Poco::Net::NetException& e) {
    throw ENetError(TNetErrorKind::Connect, where + ": " + e.displayText());
  } catch (const Poco::IOException& e) {
    throw ENetError(TNetErrorKind::Connect, where + ": " + e.displayText());
  } catch (const Poco::Exception& e) {
    throw ENetError(TNetErrorKind::Protocol, where + ": " + e.displayText());
  } catch (const std::exception& e) {
    throw ENetError(TNetErrorKind::Protocol, where + ": " + e.what());
  }
}
