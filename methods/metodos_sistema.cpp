// Probes, version and the refusals of older clients.
#include <nlohmann/json.hpp>

#include "methods/registro_metodos.h"
#include "methods/server_methods.h"
#include "platform/rtl/datetime_text.h"
#include "service/tavenor_server_data.h"

namespace {

constexpr const char* kVersionIncompatible =
    "Version de servidor incompatible.\r\nDebe actualizar esta aplicación para poder conectarse al servidor.";

}  // namespace

nlohmann::ordered_json THolvaneTavenorServerMethods::GetVersionServicioJSON(std::string& error) const {
  error.clear();
  nlohmann::ordered_json version = nlohmann::ordered_json::object();
  try {
    version["fecha"] = FormatDateTime("dd/mm/yyyy hh:nn", Now());
    for (const char* clave :
         {"urlActualizacion", "urlInstruccionesActualizacion", "urlInstalacion", "urlInstruccionesInstalacion"})
      version[clave] = "";
    const TVersion& v = FDatos.VersionServicio;
    version["major"] = std::to_string(v.major);
    version["minor"] = std::to_string(v.minor);
    version["release"] = std::to_string(v.release);
    version["build"] = std::to_string(v.build);
  } catch (const std::exception&) {
    error = "Error obteniendo versión del servicio";
  }
  return version;
}

nlohmann::ordered_json THolvaneTavenorServerMethods::GetListaBD() const {
  return nlohmann::ordered_json::array({"Error de version. Debe actualizar la aplicación."});
}

bool THolvaneTavenorServerMethods::LoginBDString(std::string& error) const {
  error = kVersionIncompatible;
  return false;
}

bool THolvaneTavenorServerMethods::LoginBDRegId(std::string& error) const {
  error = kVersionIncompatible;
  return false;
}

void RegistrarMetodosSistema(TRegistroMetodos& r) {
  using M = THolvaneTavenorServerMethods;
  // The probes and the version answer at once, even while every worker waits on a database.
  r.Metodo("Conectado", {}, ResultKind::Boolean, TSesion::NoNecesaria,
           [](M& m, RemoteCall&) { return nlohmann::ordered_json(m.Conectado()); }, true);
  r.Metodo("OnLine", {}, ResultKind::Boolean, TSesion::NoNecesaria,
           [](M& m, RemoteCall&) { return nlohmann::ordered_json(m.OnLine()); }, true);
  r.Metodo("GetVersionServicioJSON", {Salida("error")}, ResultKind::JsonObject, TSesion::NoNecesaria,
           [](M& m, RemoteCall& c) { return ConError(c, 0, [&](std::string& e) { return m.GetVersionServicioJSON(e); }); },
           true);
  r.Metodo("GetListaBD", {}, ResultKind::JsonArray, TSesion::NoNecesaria,
           [](M& m, RemoteCall&) { return m.GetListaBD(); });
  r.Metodo("LoginBDString", {Texto("descripcion"), Texto("login"), Texto("password"), Salida("error")},
           ResultKind::Boolean, TSesion::NoNecesaria,
           [](M& m, RemoteCall& c) { return ConError(c, 3, [&](std::string& e) { return m.LoginBDString(e); }); });
  r.Metodo("LoginBDRegId",
           {Texto("descripcion"), Texto("login"), Texto("password"), Texto("regId"), Salida("error")},
           ResultKind::Boolean, TSesion::NoNecesaria,
           [](M& m, RemoteCall& c) { return ConError(c, 4, [&](std::string& e) { return m.LoginBDRegId(e); }); });
}
