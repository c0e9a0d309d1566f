/*
 * Gives one call its working set on a company database: connection, transactions, queries,
 * settings and user. The constructor prepares the connection without a database name, then binds
 * it to the remote session, either from the keys a login stored there or by repeating the login
 * from the JSON passed in. Both ways of opening a company run the same steps: close, name, open,
 * work out its settings files, load the configuration. The login functions call back into this
 * object to open the company, check its version, verify the user and store the keys.
 */
#include "service/session_data.h"

#include <mutex>
#include <set>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "business/config/conexion_bd.h"
#include "business/config/config_almacen.h"
#include "business/config/config_file.h"
#include "json/json_valores.h"
#include "business/config/carpeta_erp.h"
#include "platform/os/special_folders.h"
#include "platform/remote/session_store.h"
#include "platform/rtl/number_text.h"
#include "platform/rtl/log.h"
#include "platform/rtl/text_helpers.h"
#include "service/login_erp.h"
#include "service/uso_bd_sistema.h"
#include "service/tavenor_server_data.h"

namespace {

// Every transaction of the call: read committed, record version, no wait.
const std::vector<std::string> kParametrosTransaccion = {"read_committed", "rec_version", "nowait"};

// "a.b.c.d" split at its first three dots; raises EConvertError for a part that is
// not an integer and std::invalid_argument for fewer than four parts.
TVersion VersionDeTexto(const std::string& texto) {
  std::string partes[4];
  std::size_t inicio = 0;
  for (int i = 0; i < 3; ++i) {
    const std::size_t punto = texto.find('.', inicio);
    if (punto == std::string::npos) throw std::invalid_argument("'" + texto + "' is not a valid version");
    partes[i] = texto.substr(inicio, punto - inicio);
    inicio = punto + 1;
  }
  partes[3] = texto.substr(inicio);
  return TVersion(StrToInt(partes[0]), StrToInt(partes[1]), StrToInt(partes[2]), StrToInt(partes[3]));
}

// The settings folders of `sub` are made by the first call that meets them; the
// calls after it find them made (no two folder creations a call).
void AsegurarSubcarpetaUnaVez(const TVistaPaths& paths, const std::string& sub) {
  static std::mutex bloqueo;
  static std::set<std::string> hechas;
  // Both folders form the key, so a TVistaPaths with other folders gets its own creation.
  const std::string clave = paths.AppFolder(sub) + '\n' + paths.CommonAppFolder(sub);
  // Held through the creation, so a concurrent call returns only when the folders exist.
  std::lock_guard guardia(bloqueo);
  if (hechas.count(clave) != 0) return;
  paths.AsegurarSubcarpeta(sub);
  // Marked only after success: if the creation raises, the next call tries again.
  hechas.insert(clave);
}

}  // namespace

TTavenorSessionData::TTavenorSessionData(TTavenorServerData& datos, RemoteSession* sesion, bool cargarConfigAlmacen,
                                         bool cargarConfigFile, const nlohmann::ordered_json* jsonLogin)
    : TTavenorSessionData(datos, sesion, cargarConfigAlmacen, cargarConfigFile, jsonLogin, VistaPaths()) {}

TTavenorSessionData::TTavenorSessionData(TTavenorServerData& datos, RemoteSession* sesion, bool cargarConfigAlmacen,
                                         bool cargarConfigFile, const nlohmann::ordered_json* jsonLogin,
                                         const TVistaPaths& paths)
    : IBTransaction(&AlmacenDB),
      IBQuery(&AlmacenDB, &IBTransaction),
      IBTransactionAux(&AlmacenDB),
      IBQueryAux(&AlmacenDB, &IBTransactionAux),
      IBSQL(&AlmacenDB, &IBTransaction),
      IBSQLAux(&AlmacenDB, &IBTransactionAux),
      TranCfgBD(&AlmacenDB),
      DBStorage(AlmacenDB, TranCfgBD),
      CargarConfigAlmacen(cargarConfigAlmacen),
      CargarConfigFile(cargarConfigFile),
      FDatos(datos) {
  datos.PrepararConexion(AlmacenDB, "");
  AlmacenDB.SetDefaultTransaction(&IBTransaction);
  for (TIBTransaction* t : {&IBTransaction, &IBTransactionAux, &TranCfgBD}) t->SetParams(kParametrosTransaccion);

  const std::string sub = SubcarpetaAplicacion(datos.NombreERP);
  AsegurarSubcarpetaUnaVez(paths, sub);
  IniERP = datos.RutaIniERP;
  IniMenuBar = paths.GetCommonAppDataPath() + "/" + datos.CodigoERP + ".ini";
  RutaUsuario = paths.AppFolder(sub);
  RutaComun = paths.CommonAppFolder(sub);

  // The system CONFIG is read through the data module only, under its lock. The
  // menu bar's file is the desktop's: no method reads it.
  ConfigAlmacen = std::make_unique<TConfigAlmacen>(IniERP, nullptr, nullptr);
  ConfigAlmacen->SetStorageEmpresa(&DBStorage);

  // Last, because it may open the company and load its configuration, which needs the
  // transactions, the folders and ConfigAlmacen set above.
  Vincular(sesion, jsonLogin);
}

void TTavenorSessionData::IniciarTransaccion() {
  // A transaction already running is kept, so callers may ask more than once.
  if (!IBTransaction.InTransaction()) IBTransaction.StartTransaction();
}

bool TTavenorSessionData::ComprobarUsuario() { return Usuario.LoginUsuario(IBQuery, false, {}) > 0; }

void TTavenorSessionData::SoloLectura(bool soloLectura) {
  // Starts from the base list each time, so repeated calls do not pile up `read` and false takes
  // it away. The auxiliary transaction is untouched.
  std::vector<std::string> parametros = kParametrosTransaccion;
  if (soloLectura) parametros.push_back("read");
  IBTransaction.SetParams(parametros);
}

// The body runs before the members are destroyed, so ConfigAlmacen goes while the DBStorage it
// points to still exists.
TTavenorSessionData::~TTavenorSessionData() {
  // TConfigAlmacen frees an attached terminal configuration without saving it.
  ConfigAlmacen.reset();
}

void TTavenorSessionData::Vincular(RemoteSession* sesion, const nlohmann::ordered_json* jsonLogin) {
  if (sesion == nullptr) return;
  // The stored id marks a session that has logged in; its keys win over the JSON, which is used
  // only when the id is missing.
  if (const std::optional<std::string> idBD = sesion->Get(kClaveIdBD)) {
    Login = sesion->Get(kClaveLogin).value_or("");
    BD = sesion->Get(kClaveBD).value_or("");
    NombreAlmacenDB = sesion->Get(kClaveAlmacenDB).value_or("");
    PrefijoConex = sesion->Get(kClavePrefijoConex).value_or("");
    Sesion = sesion;
    // The id serves only the log line of a failed open; NombreAlmacenDB decides which database
    // opens.
    AbrirBDPorId(StrToIntDef(*idBD, 0));
  } else if (jsonLogin != nullptr && TextoClaveJSON(*jsonLogin, kClaveBD)) {
    RestaurarLogin(*sesion, *jsonLogin);
  }
}

void TTavenorSessionData::RestaurarLogin(RemoteSession& sesion, const nlohmann::ordered_json& jsonLogin) {
  // Outside the try, so the log line of a failure can carry whatever was read before it.
  TCredenciales c;
  try {
    c.bd = TextoClaveJSON(jsonLogin, kClaveBD).value_or("");
    const std::optional<std::string> textoLogin = TextoClaveJSON(jsonLogin, kClaveLogin);
    if (!textoLogin) throw std::runtime_error("Falta FIELD_LOGIN en el objeto de login");
    c.login = *textoLogin;
    const std::optional<std::string> pass = TextoClaveJSON(jsonLogin, kClavePass);
    // A missing password counts as empty and is left to the user check, whereas a missing login
    // raises above.
    c.password = pass ? FDatos.Desencriptar(*pass, FDatos.Semilla()) : std::string();

    std::string error;
    // No version check on a restore, so Antigua cannot come back. The refusal text in `error` is
    // not used, and the refusals under default do not bind Sesion.
    switch (EntrarEnEmpresa(*this, sesion, c, false, error)) {
      case TResultadoLogin::Correcto:
        Sesion = &sesion;
        EscribirLog(TNivelLog::Correcto, c.login, c.bd, "Se ha recuperado la sesión correctamente.");
        break;
      case TResultadoLogin::Rechazado:
        EscribirLog(TNivelLog::Error, c.login, c.bd, "Error haciendo login");
        // The company was opened before the user was refused, so the connection is closed and its
        // name cleared.
        AlmacenDB.Close();
        AlmacenDB.SetDatabaseName("");
        break;
      default:
        break;
    }
  } catch (const std::exception&) {
    Sesion = nullptr;
    EscribirLog(TNivelLog::Error, c.login, c.bd, "No se ha podido recuperar la sesión. Vuelva a hacer login desde Tavenor.");
  }
}

// Stores what Vincular reads back on a later call. AlmacenDB must already carry the company's
// database name, which is one of the stored values. Company 7 and login `ana` bind the account
// `7/ANA`.
void TTavenorSessionData::EscribirClaves(RemoteSession& sesion, const std::string& login,
                                         const TConexionBD& entrada) const {
  sesion.Set(kClaveLogin, login);
  sesion.Set(kClaveBD, entrada.Datos().Descripcion);
  sesion.Set(kClaveIdBD, IntToStr(entrada.Datos().ID));
  sesion.Set(kClaveAlmacenDB, AlmacenDB.DatabaseName());
  sesion.Set(kClavePrefijoConex, IntToStr(entrada.Datos().PrefijoCfg));
  // One seller of one company is one account, whatever case the login came in.
  sesion.BindAccount(IntToStr(entrada.Datos().ID) + "/" + UpperCase(login));
}

bool TTavenorSessionData::AbrirBDPorId(std::int32_t id) {
  try {
    AlmacenDB.Close();
    AlmacenDB.SetDatabaseName(NombreAlmacenDB);
    AlmacenDB.Open();
    // Before CargarConfiguracion, which hands these two paths to the configuration objects.
    FicherosEmpresa(PrefijoConex);
    CargarConfiguracion();
  } catch (const EIBError& e) {
    EscribirLog(TNivelLog::Error, "Sistema", "-", "Error abriendo BD por id  " + IntToStr(id) + " : " + e.what());
    return false;
  }
  return true;
}

// Differs from AbrirBDPorId in its source: name and prefix come from the list entry, not from the
// session's keys. Only database errors become false; others reach the caller.
bool TTavenorSessionData::AbrirEmpresa(const TConexionBD& entrada) {
  try {
    AlmacenDB.Close();
    AlmacenDB.SetDatabaseName(entrada.NombreConexion());
    AlmacenDB.Open();
    FicherosEmpresa(IntToStr(entrada.Datos().PrefijoCfg));
    CargarConfiguracion();
  } catch (const EIBError& e) {
    EscribirLog(TNivelLog::Error, "Sistema", "-", "Error abriendo BD " + entrada.Datos().Descripcion + " : " + e.what());
    return false;
  }
  return true;
}

void TTavenorSessionData::FicherosEmpresa(const std::string& prefijo) {
  // Prefix `3` and version text `12` give `312.ini`, the same file name in both folders.
  const std::string fichero = prefijo + FDatos.ProductoVersionInfo.Valor() + ".ini";
  IniEmpresaComun = RutaComun + "/" + fichero;
  IniEmpresaUsuario = RutaUsuario + "/" + fichero;
}

void TTavenorSessionData::CargarConfiguracion() {
  // First, so the file configuration is already attached when ConfigAlmacen loads.
  if (CargarConfigFile) CargarConfigFileEmpresa();
  if (CargarConfigAlmacen) {
    ConfigAlmacen->SetIniEmpresaComun(IniEmpresaComun);
    ConfigAlmacen->SetIniEmpresaUsuario(IniEmpresaUsuario);
    ConfigAlmacen->CargarConfiguracion();
    Opciones.AgruparVencimientosFP = ConfigAlmacen->GetAgruparVencimientosFP();
    Opciones.RedondearTotales = ConfigAlmacen->RedondearTotalesVentas;
    Opciones.RedondearLineas = ConfigAlmacen->RedondearLineasVentas;
    Opciones.NDecimales = ConfigAlmacen->NDecimales;
    Opciones.AjustarDecimales = ConfigAlmacen->AjustarDecimalesVentas;
    Opciones.IvaIncPrecios = ConfigAlmacen->IvaIncPrecios;
  }
}

void TTavenorSessionData::CargarConfigFileEmpresa() {
  // The load reads the system CONFIG on a connection of its own (and its rare
  // writes there take the system lock).
  TUsoBDSistema sistema(FDatos);
  auto config = std::make_unique<TConfigFile>(IniEmpresaComun, sistema.Storage(), &DBStorage);
  config->SetBloqueoSistema(&FDatos.BloqueoBDSistema());
  config->SetIniUsuario(IniEmpresaUsuario);
  // Taken before the move below empties `config`, so the load can still reach the object.
  TConfigFile& cargada = *config;
  ConfigAlmacen->AdjuntarConfigFile(std::move(config));
  cargada.Load();
  cargada.SetStorageSistema(nullptr);  // its connection ends with this load
}

bool TTavenorSessionData::CheckVersionBD(std::string& error) {
  try {
    IBQuery.Close();
    IBQuery.SQL().Clear();
    IBQuery.SQL().Add("SELECT V_MAYOR, V_MENOR, V_RELEASE, V_COMPILACION");
    IBQuery.SQL().Add("FROM APP_VERSION");
    IBQuery.Open();
    VersionBD.emplace(IBQuery.FieldByName("V_MAYOR").AsInteger(), IBQuery.FieldByName("V_MENOR").AsInteger(),
                      IBQuery.FieldByName("V_RELEASE").AsInteger(), IBQuery.FieldByName("V_COMPILACION").AsInteger());
    IBQuery.Close();
    VersionMinima = VersionDeTexto(FDatos.VersionMinimaBD.Valor());
  } catch (const std::exception& e) {
    VersionBD.emplace(6, 0, 0, 0);
    VersionMinima.emplace(6, 0, 0, 0);
    EscribirLog(TNivelLog::Error, "Sistema", "-", std::string("Error recuperando versiones de bds ") + e.what());
    return true;
  }
  if (TVersion::EsAnterior(*VersionBD, *VersionMinima)) {
    error = "La base de datos no está actualizada.\r\nVersión actual: " + VersionBD->ComoTexto() +
            ".\r\nVersión necesaria: " + VersionMinima->ComoTexto();
    return false;
  }
  return true;
}
