// "Actualizar ahora" of the configuration dialog: one dynamic-DNS update with the
// values typed in the No-IP boxes (not yet saved), sent as the service sends its
// own (service/dyndns.h): HTTPS with a verified certificate to [No-Ip] UrlNoIp,
// the query "hostname=<host>&myip=" percent-encoded, the account only in the
// Authorization header. Nothing is logged and nothing is written to the file.
#pragma once

#include <string>

struct TNetSettings;

// The text of the message box that reports the outcome.
std::string ActualizarNoIpAhora(const std::string& urlNoIp, const std::string& host, const std::string& usuario,
                                const std::string& password, const TNetSettings& red);
