// Calls the service over HTTP on loopback as the mobile clients do: a new
// connection for every call, POST to the quoted method name, the session of the
// last answer sent back in the Pragma header.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class RemoteServer;
class TTavenorServerData;

struct TRespuestaHttpMetodo {
  int estado = 0;
  std::string cuerpo;
  std::string tipo;  // Content-Type
};

class TClienteHttp {
 public:
  explicit TClienteHttp(std::uint16_t puerto) : FPuerto(puerto) {}

  // POSTs `cuerpo` (a JSON text) to `metodo` of the service's class.
  TRespuestaHttpMetodo Post(const std::string& metodo, const std::string& cuerpo);
  // The same into `r`, whose body keeps its room from one answer to the next: a
  // benchmark's client that reads every answer without growing a new buffer.
  void Post(const std::string& metodo, const std::string& cuerpo, TRespuestaHttpMetodo& r);
  // GETs `metodo` with `valor` percent-encoded as its one URL input.
  TRespuestaHttpMetodo Get(const std::string& metodo, const std::string& valor);

 private:
  std::uint16_t FPuerto;
  void Enviar(const std::string& verbo, const std::string& ruta, const std::string& cuerpo, TRespuestaHttpMetodo& r);

  std::string FPragma;  // "dssession=<id>" of the last answer
};

// The service's methods served on a loopback port of their own while the object
// lives.
class TServicioHttp {
 public:
  explicit TServicioHttp(TTavenorServerData& datos);
  ~TServicioHttp();
  std::uint16_t Puerto() const;

 private:
  std::unique_ptr<RemoteServer> FServidor;
};
