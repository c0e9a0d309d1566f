// The mail autoconfiguration: the sender's domain is looked up in the ISP
// database of mail settings (the Thunderbird "clientConfig" format, version 1.1)
// and its first outgoing server fills the dialog's boxes. The request is an
// HTTPS GET with a verified certificate of the base address
// [Email avisos] UrlAutoconfiguracion followed by the domain as one encoded path
// segment; the reply (at most 1 MiB) is read with DTDs and external entities
// refused.
#pragma once

#include <optional>
#include <string>

#include "platform/net/http_client.h"

inline constexpr const char* kUrlAutoconfiguracionPorDefecto = "https://autoconfig.thunderbird.net/v1.1/";

// What the boxes receive. Every field set before a failure stays set (the
// dialog keeps it), as the lookup's steps go: host, port, TLS, user.
struct TAutoconfiguracion {
  bool exito = false;
  std::string estado;  // the status label while it shows (lines joined by "\n")
  std::optional<std::string> host;
  std::optional<std::string> puerto;
  std::optional<bool> tls;
  std::optional<std::string> usuario;
};

TAutoconfiguracion AutoconfigurarSMTP(const std::string& remitente, const std::string& urlBase,
                                      const TNetSettings& red);
