// Client TLS contexts for the network layer (internal to platform/net).
#pragma once

#include <string>

#include <Poco/Net/Context.h>

#include "platform/net/http_client.h"

// A client context bound to one peer name: verifies the chain against the system
// store plus the settings' extra CA file, and the certificate's name against
// `host` (an IP address is matched against IP subject alternative names).
// Minimum protocol from the settings, never below TLS 1.2. Raises ENetError (Tls)
// when the extra CA file cannot be loaded.
Poco::Net::Context::Ptr MakeClientTlsContext(const TNetSettings& settings, const std::string& host);

// Maps an exception thrown by Poco (or ours) to ENetError, prefixing `where` to its
// text. Call inside a catch block only.
[[noreturn]] void RethrowAsNetError(const std::string& where);
