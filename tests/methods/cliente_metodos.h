// Calls the service's remote methods as the clients do, through the REST protocol
// (method table, sessions, parameter decoding, result envelope) but without HTTP:
// the tests of the methods see exactly what goes on the wire.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/remote/rest_dispatcher.h"

class TTavenorServerData;

struct TRespuestaMetodo {
  int estado = 0;
  nlohmann::ordered_json cuerpo;  // the whole answer ({"result":[…]} or {"error":…})
  std::string bruto;               // the body as sent (a stream's bytes; then `cuerpo` is null)
  std::string tipo;                // its Content-Type
  std::string sesion;              // the dssession id of the answer; empty for none

  // result[i]; raises when the answer has no result.
  const nlohmann::ordered_json& Resultado(std::size_t i) const { return cuerpo.at("result").at(i); }
};

class TClienteMetodos {
 public:
  explicit TClienteMetodos(TTavenorServerData& datos);
  // Over a table of its own (methods registered by the test).
  explicit TClienteMetodos(std::shared_ptr<const MethodTable> tabla);
  ~TClienteMetodos();

  // GET <metodo>/<url…>/ in the session `sesion` (empty: a new one).
  TRespuestaMetodo Get(const std::string& metodo, const std::vector<std::string>& url = {},
                       const std::string& sesion = {}) const;
  // POST "<metodo>" with `cuerpo` as the body (one value, or {"_parameters":[…]}).
  TRespuestaMetodo Post(const std::string& metodo, const nlohmann::ordered_json& cuerpo,
                        const std::string& sesion = {}, const std::vector<std::string>& url = {}) const;

  // The client's address the calls come from (default 127.0.0.1).
  void SetDireccion(std::string direccion) { direccion_ = std::move(direccion); }

  // The live session with this id (null when the store has none).
  std::shared_ptr<RemoteSession> Sesion(const std::string& id) const;

 private:
  TRespuestaMetodo Llamar(const char* verbo, const std::string& ruta, const std::string& cuerpo,
                          const std::string& sesion) const;

  std::shared_ptr<SessionStore> sesiones_;
  std::unique_ptr<RestDispatcher> despachador_;
  std::string direccion_ = "127.0.0.1";
};
