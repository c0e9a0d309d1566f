// TTavenorSessionData: the session object of one remote call. It binds the call to
// the client's remote session (whose key store carries the login from call to
// call), opens the company database the client logged into, and gives the method
// the database objects, the company configuration and the user it works with.
//
// Binding, at construction:
//   - the remote session holds "FIELD_IDBD": the keys' values go to Login, BD,
//     NombreAlmacenDB and PrefijoConex and the database is reopened by its name
//     (AbrirBDPorId); the call stays bound even when the reopening failed;
//   - otherwise, with a login object holding "FIELD_BD": the login is restored as
//     the login method does it (without the version check), and on success the five
//     keys are written; Login and BD stay empty for this call;
//   - otherwise the call has no session (Sesion null).
// The constructor reports no failure: the caller tests Sesion. Exceptions other
// than database errors of the reopening by keys leave it.
//
// Everything here belongs to the call's thread. What it shares with other calls is
// the server data module's system database, used only under BloqueoBDSistema.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "business/users/usuario.h"
#include "business/config/config_storage.h"
#include "platform/db/ibx.h"
#include "service/version.h"

class RemoteSession;
class TConexionBD;
class TConfigAlmacen;
class TTavenorServerData;
class TVistaPaths;

// The keys of the remote session that carry a client's login.
inline constexpr const char* kClaveLogin = "FIELD_LOGIN";
inline constexpr const char* kClaveBD = "FIELD_BD";
inline constexpr const char* kClaveIdBD = "FIELD_IDBD";
inline constexpr const char* kClaveAlmacenDB = "FIELD_ALMACENDB";
inline constexpr const char* kClavePrefijoConex = "FIELD_PREFIJOCONEX";
// The scrambled password of a login object.
inline constexpr const char* kClavePass = "FIELD_PASS";

// The ERP options that business objects read while they compute and save
// documents, loaded from the call's own company database.
struct TOpcionesERP {
  bool AgruparVencimientosFP = true;
  bool RedondearTotales = false;
  bool RedondearLineas = false;
  std::int32_t NDecimales = 2;
  bool AjustarDecimales = true;
  bool IvaIncPrecios = true;
};

class TTavenorSessionData {
  // Declared first: what follows may use them until it is gone.
  friend class TLlamada;
  friend class TEjecucionMarco;

  // The database objects of the call (AlmacenDB is the company database).
  TIBDatabase AlmacenDB;
  TIBTransaction IBTransaction;
  TIBQuery IBQuery;
  TIBTransaction IBTransactionAux;
  TIBQuery IBQueryAux;
  TIBSQL IBSQL;
  TIBSQL IBSQLAux;
  TIBTransaction TranCfgBD;
  // The company's CONFIG, in TranCfgBD.
  TAppDBStorage DBStorage;

 public:
  // `sesion` is the call's remote session (null: none). `jsonLogin` is the login
  // object of a read method (null: none). The two flags load the option block and
  // the terminal configuration whenever a company database is opened. `paths`
  // gives the company settings files' folders.
  TTavenorSessionData(TTavenorServerData& datos, RemoteSession* sesion, bool cargarConfigAlmacen,
                      bool cargarConfigFile, const nlohmann::ordered_json* jsonLogin);
  TTavenorSessionData(TTavenorServerData& datos, RemoteSession* sesion, bool cargarConfigAlmacen,
                      bool cargarConfigFile, const nlohmann::ordered_json* jsonLogin, const TVistaPaths& paths);
  // Frees the terminal configuration without writing it back.
  virtual ~TTavenorSessionData();
  TTavenorSessionData(const TTavenorSessionData&) = delete;
  TTavenorSessionData& operator=(const TTavenorSessionData&) = delete;

  // Reopens the company database named NombreAlmacenDB, with the settings files of
  // PrefijoConex; `id` only names it in the failure record. A database error is
  // logged ("Error abriendo BD por id  <id> : <message>") and gives false; other
  // exceptions reach the caller.
  bool AbrirBDPorId(std::int32_t id);

  // Opens the company database of a list entry and names its settings files. A
  // database error is logged ("Error abriendo BD <descripcion> : <message>") and
  // gives false; other exceptions reach the caller.
  bool AbrirEmpresa(const TConexionBD& entrada);

  // False, with the reason in `error`, when the company database's APP_VERSION is
  // older than the service's "DBMinVersion". Unreadable versions are logged and
  // accepted. Runs on IBQuery.
  bool CheckVersionBD(std::string& error);

  // Writes the five login keys into `sesion`, in order: `login`, the entry's
  // description, id and prefix, and the name AlmacenDB was opened with.
  void EscribirClaves(RemoteSession& sesion, const std::string& login, const TConexionBD& entrada) const;

  // The main transaction starts read-only from its next start (read-write again
  // with false): a read method's work then costs Firebird no write of its
  // transaction inventory.
  void SoloLectura(bool soloLectura = true);

  TTavenorServerData& Datos() const { return FDatos; }

  // The company database, read-only (a method reaches the database objects
  // through its call, TLlamada).
  const TIBDatabase& BaseDatos() const { return AlmacenDB; }
  // Starts the main transaction when none runs.
  void IniciarTransaccion();
  // Checks Usuario's login and password in the company database (main
  // transaction); true when accepted.
  bool ComprobarUsuario();

  // ---- files ----
  std::string IniERP;      // the ERP's settings file (the data module's)
  std::string IniMenuBar;  // the same file name directly in the common folder
  std::string RutaComun;   // common application data + the ERP's sub-folder
  std::string RutaUsuario;  // the user's application data + the same
  std::string IniEmpresaComun;   // RutaComun/<prefix><product>.ini, set on opening
  std::string IniEmpresaUsuario;  // RutaUsuario/<prefix><product>.ini

  // ---- binding ----
  RemoteSession* Sesion = nullptr;
  std::string BD;
  std::string Login;
  std::string NombreAlmacenDB;
  std::string PrefijoConex;
  const bool CargarConfigAlmacen;
  const bool CargarConfigFile;

  // Holds the terminal configuration when one was loaded.
  std::unique_ptr<TConfigAlmacen> ConfigAlmacen;
  TUsuario Usuario;
  std::optional<TVersion> VersionBD;
  std::optional<TVersion> VersionMinima;
  // Loaded when CargarConfigAlmacen is set; the defaults of TConfigAlmacen otherwise.
  TOpcionesERP Opciones;

 private:
  void Vincular(RemoteSession* sesion, const nlohmann::ordered_json* jsonLogin);
  void RestaurarLogin(RemoteSession& sesion, const nlohmann::ordered_json& jsonLogin);
  void FicherosEmpresa(const std::string& prefijo);
  void CargarConfiguracion();
  void CargarConfigFileEmpresa();

  TTavenorServerData& FDatos;
};
