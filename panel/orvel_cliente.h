// TClienteOrvel: the control panel's client of the maker's update service
// ("Orvel"). The service's server class "TOrvel" is reached over the
// remote-method framework's REST dialect on its HTTPS port: each call is a GET of
// <base>/datasnap/rest/TOrvel/<Method>/<p1>/…/ with every parameter
// percent-encoded as one path segment, and its answer is the first element of
// "result". Certificates and host names are verified, with [Server] FicheroCA of
// orvel.ini as an extra trusted CA.
#pragma once

#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/net/http_client.h"

// A failed call or connection, as the flows show it (the framework's TDBXError).
class EOrvelError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// orvel.ini beside the program, section "Server"; read at each use, defaults
// without the file. There is no built-in host: without HostName or URL the
// service is "not available" and nothing is sent.
struct TAjustesOrvel {
  std::string HostName;
  std::string Port = "2112";  // the framework's TCP port: read, unused over REST
  int ConnectTimeout = 2000;
  int CommunicationTimeout = 3000;
  std::string URL;          // the probe; default "https://" + HostName + ":8081/datasnap/rest/TOrvel/IsAlive"
  std::string FicheroCA;    // extra trusted CA (PEM)
  std::string ClavePublica; // PEM public key (RSA or EC) that signs the installers
  std::int32_t Cliente = 0; // the installation's customer number

  TNetSettings Red() const;  // connect and read time-outs, extra CA
};
TAjustesOrvel LeerAjustesOrvel(const std::string& rutaPrograma);

class TClienteOrvel {
 public:
  using TReloj = std::function<std::chrono::system_clock::time_point()>;

  // `rutaPrograma`: the folder of orvel.ini (with a trailing "/").
  explicit TClienteOrvel(std::string rutaPrograma, TReloj reloj = std::chrono::system_clock::now);

  TAjustesOrvel Ajustes() const { return LeerAjustesOrvel(FRuta); }

  // Whether the service answered the probe: at most two GETs, the first that
  // completes without error (any status below 400) making it true. The answer,
  // true or false, stands for 15 minutes. Never raises.
  bool ServidorDisponible();

  // Checks that the base address (scheme, host and port of the probe address)
  // is usable; raises EOrvelError "Error abriendo conexión remota:\r\n<reason>".
  void AbrirConexion();

  // The four remote methods. Raise EOrvelError for a failed exchange, a status
  // other than 200, or an "error" in the answer.
  std::string GetDatosAPP(const std::string& producto);
  std::string GetActualizaciones(const std::string& producto);
  std::string GetActualizaciones2(const std::string& producto, std::int32_t cliente);
  std::int32_t InsertLOG(const std::string& host, const std::string& sistema, const std::string& evento,
                         std::int32_t numero);

 private:
  std::string Llamar(const std::string& metodo, const std::vector<std::string>& parametros);

  const std::string FRuta;
  const TReloj FReloj;
  std::chrono::system_clock::time_point FUltimaSonda{};
  bool FDisponible = false;
  std::string FBase;
};
