// The No-IP dynamic-DNS update: one request that points a host name at an
// address, and the reading of its answer.
//
// The request goes to the update address with "hostname" and "myip" as
// percent-encoded query values; the account travels only in a Basic
// Authorization header, never in the URL or a log record.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

class IHttpClient;

// Where the records go: level, user, database, message (EscribirLog's form).
using TFuncionLog = std::function<void(int nivel, const std::string& usuario, const std::string& bd,
                                       const std::string& mensaje)>;

// True when `texto` is an IPv4 address in dotted-decimal form or an IPv6 address,
// nothing else (no blanks, no port, no zone).
bool EsDireccionIP(std::string_view texto);

struct TPeticionNoIp {
  std::string Url;          // the update address, e.g. "https://dynupdate.no-ip.com/nic/update"
  std::string Host;         // the host name to update
  std::string Usuario;
  std::string PasswordUUE;  // as the settings file stores it; decoded here
};

enum class TDesenlaceNoIp {
  Actualizado,  // "good <ip>" or "nochg <ip>": the name points at the answered address
  Rechazado,    // any other answer of status 200: not to be sent again for this address
  Servidor911,  // "911": the service is in trouble; no new try before kEsperaTras911
  Fallido,      // no answer, another status or unreadable settings: the next tick retries
};

// How long the protocol asks a client to keep quiet after "911".
inline constexpr std::chrono::minutes kEsperaTras911{30};

// The update request: GET of the update address with the percent-encoded query
// "hostname=<host>&myip=<ip>" (an empty ip asks the service to take the caller's),
// the account in a Basic Authorization header. Raises EConvertError when the
// password is not UUE.
struct THttpRequest;
THttpRequest PeticionNoIp(const TPeticionNoIp& peticion, const std::string& ip);

struct TResultadoNoIp {
  TDesenlaceNoIp Desenlace = TDesenlaceNoIp::Fallido;
  std::string IP;  // Actualizado only: the address of the answer
};

// Sends one update of `peticion.Host` to `ip` and logs the outcome for user
// "Sistema", database "-":
//   good <ip>      level 2 "Servidor No-ip actualizado: La IP ha cambiado a <ip>"
//   nochg <ip>     nothing
//   other answers  level 1 "Servidor No-ip no actualizado.  Error <answer>"
//   other status   level 1 "No se ha podido actualizar la IP. Error: <body>" below
//                  400, "Error actualizando ip: HTTP <status> <reason>" from 400 on
//   no answer, or a password that does not decode:
//                  level 1 "Error actualizando ip: <reason>"
// Answers are read with their surrounding blanks and line ends trimmed; the
// address of "good" and "nochg" must be an IP address, or the answer counts as
// another answer. Never raises.
TResultadoNoIp ActualizarNoIp(const IHttpClient& http, const TPeticionNoIp& peticion, const std::string& ip,
                              const TFuncionLog& log);
