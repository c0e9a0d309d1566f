// TTavenorServerData: the one server data module of the service process. It fixes
// the program's folders and files, refuses to start without the ERP's main program
// (Holvane_ERP.exe) beside the service, takes the versions of the service and of
// the ERP, opens the two logs, reads the settings file (Quenvar.ini) and, through
// TConfigAlmacen, the ERP's settings file, and opens the ERP's system database
// once and closes it again: the system database's name stays set only when that
// open succeeded, which is what the service start tests.
//
// Calls reach the databases through the module's pool of attachments (Pool): a
// call's use of the system database (uso_bd_sistema.h) and its company database
// lease one each, with no process-wide lock. The module's own connection to the
// system database (AbrirBDSistema … CerrarBDSistema, QSistema, the system CONFIG
// storage of ConfigAlmacen) is for its start and for the shared writes of the
// system CONFIG (the Google tokens, a terminal configuration's migration): those
// hold BloqueoBDSistema, a re-entrant lock.
//
// The process-wide reference is TavenorServerData(); the start retry may replace it
// with a newly built module while the old one stays alive (background tasks may
// still hold it).
#pragma once

#include <chrono>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>

#include "business/config/config_storage.h"
#include "platform/db/ib_pool.h"
#include "platform/db/ibx.h"
#include "platform/net/http_client.h"
#include "platform/os/app_version_info.h"
#include "platform/os/special_folders.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/ini_file.h"
#include "service/log_file.h"
#include "service/password_scrambler.h"
#include "service/version.h"

class TConfigAlmacen;
class TGoogleLink;
class TListaEmpresas;

// The refusal when the ERP's main program is missing.
inline constexpr const char* kMensajeSinERP =
    "No se encuentra el fichero Holvane_ERP.exe.  No se puede cargar la configuración.";

// The refusal when the ERP's main program is missing: the service stops without
// error (it will not come back by itself).
class ESinERP : public std::runtime_error {
 public:
  ESinERP() : std::runtime_error(kMensajeSinERP) {}
};

// The database administrator the service attaches as (to the system database and
// to every company database), and how long it waits for the server. Settings
// [Firebird] of Quenvar.ini; never logged.
struct TAdminBD {
  std::string usuario = "SYSDBA";
  std::string password = "vortexgum";
  std::string charset = "WIN1252";
  // "TimeoutConexion": an attach that gets no answer gives up after it.
  std::chrono::milliseconds timeoutConexion{15'000};
  // "TimeoutSentencia": the longest wait for one request to the server.
  std::chrono::milliseconds timeoutSentencia{60'000};

  // Sets user, password, character set and the two time-outs on `bd`: every
  // attach of the service goes through here.
  void Aplicar(TIBDatabase& bd) const;
};

// Where the module looks for its files: the program's folder and the special
// folders. The defaults are the running executable's folder and VistaPaths().
struct TUbicacionServicio {
  std::string rutaPrograma;  // with a trailing "/"
  const TVistaPaths* paths = nullptr;

  static TUbicacionServicio DelProceso();
};

// Which program builds the module. The control panel's build stops once the ERP's
// settings are read: it neither opens the system database (its update timer calls
// AbrirBDSistema later, once, and keeps it open) nor builds the Google link, and
// its log writers append without ever rotating (only the service rotates).
enum class TModoDatos { Servicio, Panel };

class TTavenorServerData {
 public:
  // Raises ESinERP when Holvane_ERP.exe is missing. `reloj` stamps the logs and
  // spaces out the repeated failure lines.
  explicit TTavenorServerData(TUbicacionServicio ubicacion = TUbicacionServicio::DelProceso(),
                              TModoDatos modo = TModoDatos::Servicio, const TClock& reloj = SystemClock());
  TTavenorServerData(TUbicacionServicio ubicacion, const TClock& reloj)
      : TTavenorServerData(std::move(ubicacion), TModoDatos::Servicio, reloj) {}
  ~TTavenorServerData();
  TTavenorServerData(const TTavenorServerData&) = delete;
  TTavenorServerData& operator=(const TTavenorServerData&) = delete;

  // Opens the system database, plugs its CONFIG storage into ConfigAlmacen and
  // creates QSistema. Never raises for a database error: the database name is
  // emptied, the debug log says why, and so does the main log at level 0 (once a
  // minute at most while the failures go on). The caller holds BloqueoBDSistema.
  // The panel's build logs nothing after a successful open.
  void AbrirBDSistema();
  // Closes it and frees what AbrirBDSistema created; logs "BD Sistema cerrada".
  void CerrarBDSistema();
  // The start retry: reads the ERP's settings file again and opens and closes the
  // system database once; true when it opened.
  bool ReintentarBDSistema();
  // The name the system database is opened with; empty after a failed open.
  const std::string& NombreBDSistema() const { return FNombreBDSistema; }
  // Why the last open failed (the server's message); empty after a success.
  std::string UltimoErrorBDSistema() const;
  // The name AbrirBDSistema opens: NombreBDSistemaERP over the ERP's settings.
  std::string NombreConexionSistema() const;

  // Sets name, administrator, character set and the pool on a database object,
  // and how long its saves wait for a series another save is numbering
  // ([Firebird] "EsperaSerie", ms, read at each call; kEsperaSerie by default).
  void PrepararConexion(TIBDatabase& bd, const std::string& nombre);
  static constexpr std::chrono::milliseconds kEsperaSerie{10'000};
  // Reports a failed open of the system database (the debug log says why).
  void InformarFalloBDSistema(const EIBError& error);
  // The pool every database object of the calls leases from. Settings [Firebird]
  // ConexionesPorBase (64), EsperaConexion (15000 ms), InactividadConexion
  // (300000 ms).
  TPoolConexiones& Pool() { return *FPool; }
  // The ERP's list of company databases, kept between calls ([Firebird]
  // VigenciaEmpresas, 30000 ms).
  TListaEmpresas& Empresas() { return *FEmpresas; }

  // Valid between AbrirBDSistema and CerrarBDSistema.
  TIBQuery* QSistema() const { return FQSistema.get(); }
  TIBDatabase& BDSISTEMA() { return FBDSistema; }

  std::recursive_mutex& BloqueoBDSistema() { return FBloqueoBDSistema; }

  // The scrambled form of passwords exchanged with the mobile clients.
  std::string Encriptar(std::string_view texto, std::uint16_t semilla) const;
  std::string Desencriptar(std::string_view texto, std::uint16_t semilla) const;
  std::uint16_t Semilla() const { return FScrambler.Settings().seed; }

  // Outgoing connections of a job: "FicheroCA" (a PEM file of further trusted CAs),
  // "TimeoutConexion" and "TimeoutLectura" (ms) of its section of Quenvar.ini.
  TNetSettings AjustesRed(const std::string& seccion) const;

  // The display mask for quantities: ",0." + N zeros + ";-,0." + N zeros.
  std::string MascaraDecimales() const;

  TConfigAlmacen& ConfigAlmacen() const { return *FConfigAlmacen; }
  // The Google account and calendar (settings [Google], tokens in the system CONFIG).
  // The service's build only.
  TGoogleLink& Google() const { return *FGoogle; }
  TModoDatos Modo() const { return FModo; }
  const std::string& FicheroLog() const { return FLogs->FicheroLog(); }
  const std::string& FicheroLogDebug() const { return FLogs->FicheroLogDebug(); }
  TIniFile& IniServicio() const { return *FIniServicio; }
  const TAdminBD& AdminBD() const { return FAdminBD; }
  const TAppVersionInfo& VersionInfo() const { return FVersionInfo; }
  const TAppVersionInfo& MainAppVersionInfo() const { return FMainAppVersionInfo; }
  const TClock& Reloj() const { return FReloj; }

  // Fixed at construction.
  const std::string CodigoProducto = "Quenvar";
  const std::string NombreProducto = "Tavenor Server";
  std::string CodigoERP = "QERN";
  std::string NombreERP = "Holvane ERP";
  TVersion VersionServicio{7, 1, 0, 0};
  // A text of the service's own version resource, read once; what reading it
  // raised is raised again by each use.
  struct TTextoVersion {
    std::string texto;
    std::exception_ptr error;
    const std::string& Valor() const {
      if (error) std::rethrow_exception(error);
      return texto;
    }
  };
  TTextoVersion ProductoVersionInfo;  // its product name
  TTextoVersion VersionMinimaBD;      // the lowest company database version it works with
  TVersion VersionERP{1, 0, 0, 0};
  std::string RutaPrograma;
  std::string CarpetaDatos;  // common application data + maker + ERP
  std::string CarpetaLog;
  std::string CarpetaTemp;
  std::string FicheroMail;  // empty when the Temp folder is missing
  std::string RutaIniERP;   // the ERP's settings file
  bool ModoDebug = false;
  std::string IPServidor;
  std::string RutaBD;
  std::int32_t PortServidor = 3050;

  // [DataSnap Server] MaxMem x 1000: the memory watch's limit in KB (0: no check).
  std::int32_t MemoriaMaxima = 500000;

  // The public address and the last one sent to the dynamic DNS (the public-IP job).
  std::string IPPublica;
  std::string IPPublicaAnterior;

 private:
  void LeerVersiones();
  void PrepararCarpetas(const TVistaPaths& paths);
  void LeerAjustes();

  const TModoDatos FModo;
  const TClock& FReloj;
  TAppVersionInfo FVersionInfo;
  TAppVersionInfo FMainAppVersionInfo;
  TAdminBD FAdminBD;
  TPasswordScrambler FScrambler;
  std::unique_ptr<TServerLogs> FLogs;
  std::unique_ptr<TIniFile> FIniServicio;
  std::unique_ptr<TConfigAlmacen> FConfigAlmacen;
  std::unique_ptr<TGoogleLink> FGoogle;

  std::unique_ptr<TPoolConexiones> FPool;
  std::unique_ptr<TListaEmpresas> FEmpresas;
  mutable std::recursive_mutex FBloqueoBDSistema;
  TIBDatabase FBDSistema;
  TIBTransaction FTranSIS;
  std::unique_ptr<TAppDBStorage> FAPPStorage;
  std::unique_ptr<TIBTransaction> FTranSistema;
  std::unique_ptr<TIBQuery> FQSistema;
  std::string FNombreBDSistema;
  mutable std::mutex FBloqueoAviso;  // the two below, written by any call that fails to open it
  std::string FErrorBDSistema;
  std::optional<TClock::SteadyPoint> FAvisoBDSistema;  // the last failure line in the main log
};

// The system database's connection name from the ERP's settings: the folder joined
// with ZOVOREVURO.SISTEMA.FDB by the separator the folder already uses ("/" for a
// Linux server, "\" for a Windows one), as a local path when the server is empty or
// "0.0.0.0", otherwise "server/port:path".
std::string NombreBDSistemaERP(const std::string& servidor, std::int32_t puerto, const std::string& rutaBD);

// The current data module of the process (null before the program entry builds it).
TTavenorServerData* TavenorServerData();
void SetTavenorServerData(TTavenorServerData* data);
