/*
 * Resolves what a method's body asks of its call: the database accessors go through Sesion(), so a
 * call without a session object raises there, while Usuario() and BD() fall back to empty text and
 * Log still works.
 */
#include "methods/llamada.h"

#include <stdexcept>

#include "platform/rtl/ini_file.h"
#include "service/session_data.h"
#include "service/tavenor_server_data.h"

RemoteSession& TLlamada::SesionRemota() const {
  // Must be exactly std::logic_error: FalloInterno compares by typeid, so a derived type would
  // send this text to the client.
  if (FRemota == nullptr) throw std::logic_error("TLlamada: a method without a remote session");
  return *FRemota;
}

TTavenorSessionData& TLlamada::Sesion() const {
  if (FSesion == nullptr) throw std::logic_error("TLlamada: a method without a session object");
  return *FSesion;
}

TIBDatabase& TLlamada::BaseDatos() const { return Sesion().AlmacenDB; }
TIBTransaction& TLlamada::Transaccion() const { return Sesion().IBTransaction; }
TIBSQL& TLlamada::Sentencia() const { return Sesion().IBSQL; }
TIBQuery& TLlamada::Consulta() const { return Sesion().IBQuery; }
TIBTransaction& TLlamada::TransaccionAux() const { return Sesion().IBTransactionAux; }
TIBSQL& TLlamada::SentenciaAux() const { return Sesion().IBSQLAux; }
TIBQuery& TLlamada::ConsultaAux() const { return Sesion().IBQueryAux; }

const std::string& TLlamada::Usuario() const {
  static const std::string kVacio;
  // A fixed identity wins over a session, even when its text is empty.
  if (FIdentidadFija) return FUsuarioLog;
  return FSesion != nullptr ? FSesion->Login : kVacio;
}

const std::string& TLlamada::BD() const {
  static const std::string kVacio;
  if (FIdentidadFija) return FBDLog;
  return FSesion != nullptr ? FSesion->BD : kVacio;
}

void TLlamada::Log(TNivelLog nivel, const std::string& mensaje) const { EscribirLog(nivel, Usuario(), BD(), mensaje); }

// The range is not checked here; GetAlbaranesVentaJSON itself replaces a value below 1 with its
// default, 50.
std::int32_t TLlamada::TamanoPagina(const TPaginado& p) const {
  return FDatos.IniServicio().ReadInteger("Exportacion datos", p.clave, p.defecto);
}
