// THolvaneTavenorServerMethods: the remote interface of the service. One instance
// serves one call (the REST layer builds it per call); what it needs of the process
// comes from the server data module. The methods are split by family into files of
// this folder; each family registers its methods in the table.
#pragma once

#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

class MethodTable;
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

 protected:
  TTavenorServerData& FDatos;
};

// The method table of the service: every family's methods.
std::shared_ptr<MethodTable> CrearTablaMetodos(TTavenorServerData& datos);
