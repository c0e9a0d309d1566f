// Probes, version and the refusals of older clients.
#include "methods/marco.h"
#include "methods/server_methods.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/datetime_text.h"
#include "service/tavenor_server_data.h"

namespace {

// Answers calls that need no database query: two probes, a version object and fixed refusals. The
// refusal takes two forms, an entry in the list from GetListaBD and an error text from both
// logins, which ignore their arguments. Only the version method reads state, namely the clock and
// the server's version numbers.
constexpr const char* kVersionIncompatible =
    "Version de servidor incompatible.\r\nDebe actualizar esta aplicación para poder conectarse al servidor.";

// Conectado and OnLine: the service answers.
void Responde(TLlamada&, bool& responde) { responde = true; }

void GetVersionServicioJSON(TLlamada& c, TObjetoJSON& version) {
  try {
    // In this pattern mm is the month, so the minutes need nn: five past two in the afternoon ends
    // in 14:05.
    version["fecha"] = FormatDateTime("dd/mm/yyyy hh:nn", RelojActual().Now());
    for (const char* clave :
         {"urlActualizacion", "urlInstruccionesActualizacion", "urlInstalacion", "urlInstruccionesInstalacion"})
      version[clave] = "";
    const TVersion& v = c.Datos().VersionServicio;
    // The four parts go out as texts, so a major of 2 is sent as "2".
    version["major"] = std::to_string(v.major);
    version["minor"] = std::to_string(v.minor);
    version["release"] = std::to_string(v.release);
    version["build"] = std::to_string(v.build);
  } catch (const std::exception&) {
    // The exception's own text is not passed on, and keys written before the failure stay in the
    // object.
    c.SetError("Error obteniendo versión del servicio");
  }
}

void GetListaBD(TLlamada&, TListaJSON& lista) { lista.push_back("Error de version. Debe actualizar la aplicación."); }

// The result flag is left untouched; the error alone carries the refusal.
void LoginBDString(TLlamada& c, bool&, std::string, std::string, std::string) { c.SetError(kVersionIncompatible); }

void LoginBDRegId(TLlamada& c, bool&, std::string, std::string, std::string, std::string) {
  c.SetError(kVersionIncompatible);
}

}  // namespace

void RegistrarMetodosSistema(TRegistroMetodos& r) {
  // The probes and the version answer at once, even while every worker waits on a database.
  r.Registrar<Responde>("Conectado", {.salidaError = false, .inmediato = true});
  r.Registrar<Responde>("OnLine", {.salidaError = false, .inmediato = true});
  r.Registrar<GetVersionServicioJSON>("GetVersionServicioJSON", {.inmediato = true});
  r.Registrar<GetListaBD>("GetListaBD", {.salidaError = false});
  r.Registrar<LoginBDString>("LoginBDString", {"descripcion", "login", "password"}, {});
  r.Registrar<LoginBDRegId>("LoginBDRegId", {"descripcion", "login", "password", "regId"}, {});
}
