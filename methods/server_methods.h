// THolvaneTavenorServerMethods: the remote interface of the service. One instance
// serves one call (the REST layer builds it per call); what it needs of the process
// comes from the server data module. The methods are split by family into files of
// this folder; each family registers its methods in the table.
#pragma once

#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

class MethodTable;
class RemoteSession;
class TTavenorServerData;

// The class name the clients put in their REST paths.
inline constexpr const char* kClaseMetodos = "THolvaneTavenorServerMethods";

class THolvaneTavenorServerMethods {
 public:
  explicit THolvaneTavenorServerMethods(TTavenorServerData& datos) : FDatos(datos) {}

  // Probes and version (no session needed).
  bool Conectado() const { return true; }
  bool OnLine() const { return true; }
  nlohmann::ordered_json GetVersionServicioJSON(std::string& error) const;

  // Calls of older clients, answered with a fixed refusal.
  nlohmann::ordered_json GetListaBD() const;
  bool LoginBDString(std::string& error) const;
  bool LoginBDRegId(std::string& error) const;

  // The company databases of the ERP's list, in list order: [{"id","descripcion"}].
  nlohmann::ordered_json GetListaBDJSON() const;
  // Logs the client of `sesion` into a company database and writes the login keys
  // there; registers the device's "FIELD_REGID". A login object without
  // "FIELD_BD" or "FIELD_LOGIN" raises; any other failure gives false (the reason
  // in `error`, except for refused credentials).
  bool LoginBDJSON(const nlohmann::ordered_json& datos, RemoteSession& sesion, std::string& error) const;

  // The sellers that have not left, with the rights of their profiles; `vendedores`
  // is an optional comma list of codes. Needs a login (kept in `sesion` or
  // restored from `jsonLogin`): without one, "Usuario no válido".
  nlohmann::ordered_json GetVendedoresJSON(const nlohmann::ordered_json& jsonLogin, RemoteSession& sesion,
                                           std::string vendedores, std::string& error) const;

 protected:
  TTavenorServerData& FDatos;
};

// The method table of the service: every family's methods.
std::shared_ptr<MethodTable> CrearTablaMetodos(TTavenorServerData& datos);
