/*
 * Builds the service's shared state in a fixed order: the versions come first, because they give
 * the data folder's name and the code of the ERP's settings file; then the folders, the service's
 * settings and the logs; then the pool and the system database's address. Opening the system
 * database creates a storage, a transaction and a query on one connection, and closing it frees
 * them from the dependent end, both under the re-entrant lock. Failures to open are recorded under
 * a second lock, which is taken inside the first.
 */
#include "service/tavenor_server_data.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "business/config/carpeta_erp.h"
#include "business/config/config_almacen.h"
#include "service/ajustes_defecto.h"
#include "service/google_link.h"
#include "service/google_settings.h"
#include "service/google_token_store.h"
#include "service/lista_empresas.h"
#include "platform/rtl/log.h"
#include "platform/rtl/text_helpers.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kFicheroERP = "Holvane_ERP.exe";
constexpr const char* kFicheroBDSistema = "ZOVOREVURO.SISTEMA.FDB";
constexpr std::intptr_t kGdsErrorES = 335544344;  // I/O error: a missing database file
// While the system database stays down, its failure line goes to the main log
// once in this time.
constexpr auto kIntervaloAvisoBDSistema = std::chrono::minutes(1);

std::atomic<TTavenorServerData*> g_actual{nullptr};

// The answer comes from looking at the path afterwards, because create_directories also returns
// false for a folder that already existed. The error_code overloads turn a file system failure
// into false.
bool CrearCarpeta(const std::string& carpeta) {
  std::error_code ec;
  fs::create_directories(carpeta, ec);
  return fs::is_directory(carpeta, ec);
}

TScramblerSettings LeerCifrado(const TIniFile& ini) {
  TScramblerSettings s;
  // The cast keeps the low 16 bits of the setting: 65537 acts as 1.
  s.seed = static_cast<std::uint16_t>(ini.ReadInteger("Cifrado", "Semilla", s.seed));
  s.token1 = ini.ReadString("Cifrado", "Token1", s.token1);
  s.token2 = ini.ReadString("Cifrado", "Token2", s.token2);
  s.token3 = ini.ReadString("Cifrado", "Token3", s.token3);
  return s;
}

TAjustesPool LeerAjustesPool(const TIniFile& ini) {
  TAjustesPool a;
  // A setting of 0 or less becomes 1; without the clamp a negative number would turn into a huge
  // size_t.
  a.maximoPorBase = static_cast<std::size_t>(
      std::max(1, ini.ReadInteger("Firebird", "ConexionesPorBase", static_cast<int>(a.maximoPorBase))));
  a.esperaMaxima = std::chrono::milliseconds(ini.ReadInteger("Firebird", "EsperaConexion", 15000));
  a.inactividadMaxima = std::chrono::milliseconds(ini.ReadInteger("Firebird", "InactividadConexion", 300000));
  return a;
}

// [Debug] "MaxMBCopiasLog": the disk the dated copies of the logs may take.
std::uint64_t LeerLimiteCopias(const TIniFile& ini) {
  const std::int64_t megas = ini.ReadInteger("Debug", "MaxMBCopiasLog", 1024);
  // Megabytes to bytes: 1024 gives 1073741824. Zero and negative settings both give 0.
  return megas <= 0 ? 0 : static_cast<std::uint64_t>(megas) << 20;
}

TAdminBD LeerAdminBD(const TIniFile& ini) {
  TAdminBD a;
  a.usuario = ini.ReadString("Firebird", "Usuario", a.usuario);
  a.password = ini.ReadString("Firebird", "Password", a.password);
  a.charset = ini.ReadString("Firebird", "Charset", a.charset);
  a.timeoutConexion = std::chrono::milliseconds(
      ini.ReadInteger("Firebird", "TimeoutConexion", static_cast<int>(a.timeoutConexion.count())));
  a.timeoutSentencia = std::chrono::milliseconds(
      ini.ReadInteger("Firebird", "TimeoutSentencia", static_cast<int>(a.timeoutSentencia.count())));
  return a;
}

}  // namespace

TUbicacionServicio TUbicacionServicio::DelProceso() {
  std::error_code ec;
  // The link names the running executable whatever the working directory is. When it can't be
  // read, the working directory itself is used.
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  std::string carpeta = ec ? std::string("./") : exe.parent_path().string();
  if (carpeta.empty() || carpeta.back() != '/') carpeta += '/';
  return {carpeta, &VistaPaths()};
}

void TAdminBD::Aplicar(TIBDatabase& bd) const {
  bd.SetUserName(usuario);
  bd.SetPassword(password);
  bd.SetCharacterSet(charset);
  bd.SetConnectTimeout(timeoutConexion);
  bd.SetRequestTimeout(timeoutSentencia);
}

TTavenorServerData::TTavenorServerData(TUbicacionServicio ubicacion, TModoDatos modo, const TClock& reloj)
    : RutaPrograma(std::move(ubicacion.rutaPrograma)), FModo(modo), FReloj(reloj), FTranSIS(&FBDSistema) {
  // File names are appended to RutaPrograma by plain concatenation, so the slash must be there
  // before the next line.
  if (!RutaPrograma.empty() && RutaPrograma.back() != '/') RutaPrograma += '/';
  const std::string rutaERP = RutaPrograma + kFicheroERP;
  FVersionInfo.SetEnabled(true);
  if (!fs::exists(rutaERP)) {
    EscribirLog(TNivelLog::Error, "Sistema", "-", kMensajeSinERP);
    throw ESinERP();
  }
  LeerVersiones();
  PrepararCarpetas(ubicacion.paths != nullptr ? *ubicacion.paths : VistaPaths());
  LeerAjustes();
  if (FModo == TModoDatos::Panel) return;

  std::lock_guard bloqueo(FBloqueoBDSistema);
  // A database error here does not stop construction: it leaves FNombreBDSistema empty, and the
  // Google link is still built.
  AbrirBDSistema();
  CerrarBDSistema();
  FGoogle = std::make_unique<TGoogleLink>(LeerAjustesGoogle(*FIniServicio), GoogleTokenStoreOf(*this), FReloj);
}

TTavenorServerData::~TTavenorServerData() {
  // The process-wide pointer is cleared only while it still names this module; a replacement that
  // is already in place must stay.
  if (TavenorServerData() == this) SetTavenorServerData(nullptr);
  std::lock_guard bloqueo(FBloqueoBDSistema);
  // The query goes before the transaction it runs in. FConfigAlmacen keeps a raw pointer to the
  // storage and is destroyed after it, so it is unplugged first.
  FQSistema.reset();
  FTranSistema.reset();
  if (FConfigAlmacen) FConfigAlmacen->SetStorageSistema(nullptr);
  FAPPStorage.reset();
  FBDSistema.Close();
}

// The database object receives a raw pointer to the pool and a callback that captures this module,
// so the module must outlive its use of either.
void TTavenorServerData::PrepararConexion(TIBDatabase& bd, const std::string& nombre) {
  bd.SetDatabaseName(nombre);
  FAdminBD.Aplicar(bd);
  bd.SetPool(FPool.get());
  // Read when a save waits, so that a change applies to the next save and a call
  // that waits for no lock reads no file.
  bd.SetEsperaBloqueo([this] {
    return std::chrono::milliseconds(
        std::max(0, FIniServicio->ReadInteger("Firebird", "EsperaSerie", static_cast<int>(kEsperaSerie.count()))));
  });
}

void TTavenorServerData::InformarFalloBDSistema(const EIBError& e) {
  EscribirLogDebug(TNivelLog::Informacion, "", "",
                   e.HasGdsCode(kGdsErrorES) ? "Error abriendo BD de sistema: No existe la base de datos de sistema"
                                             : std::string("Error abriendo BD de sistema: ") + kFicheroBDSistema);
  // Calls on several threads may fail at once, so the error text and the time of the last line
  // change together under this lock. The text is replaced at each failure, the main log line is
  // not: after a line at second 0, failures at 20 and 59 add none, and one at 60 writes again.
  std::lock_guard aviso(FBloqueoAviso);
  FErrorBDSistema = e.what();
  const TClock::SteadyPoint ahora = FReloj.Steady();
  if (!FAvisoBDSistema || ahora - *FAvisoBDSistema >= kIntervaloAvisoBDSistema) {
    FAvisoBDSistema = ahora;
    EscribirLog(TNivelLog::Error, "Sistema", "-", "No se puede abrir la BD de sistema: " + FErrorBDSistema);
  }
}

void TTavenorServerData::LeerVersiones() {
  VersionServicio.major = static_cast<int>(FVersionInfo.GetProductVersionMajor());
  VersionServicio.minor = static_cast<int>(FVersionInfo.GetProductVersionMinor());
  VersionServicio.release = static_cast<int>(FVersionInfo.GetProductVersionRelease());
  VersionServicio.build = static_cast<int>(FVersionInfo.GetProductVersionBuild());
  // An exception while reading a text is stored instead of thrown, so construction goes on and
  // only the code that asks for Valor() meets it.
  const auto leer = [this](TTextoVersion& destino, std::string_view nombre) {
    try {
      destino.texto = FVersionInfo.QueryStringValue(nombre);
    } catch (...) {
      destino.error = std::current_exception();
    }
  };
  leer(ProductoVersionInfo, "ProductName");
  leer(VersionMinimaBD, "DBMinVersion");

  FMainAppVersionInfo.SetEnabled(false);
  FMainAppVersionInfo.SetFileName(RutaPrograma + kFicheroERP);
  FMainAppVersionInfo.SetEnabled(true);
  // An executable without these entries keeps the defaults rather than naming the
  // settings file ".ini" or the data folder after nothing.
  const std::string producto = UpperCase(FMainAppVersionInfo.GetProductName());
  // The first four characters in upper case: a product name "Abcdef" gives "ABCD", and the ERP's
  // settings file is then ABCD.ini. A shorter name is taken whole.
  if (!producto.empty()) CodigoERP = producto.substr(0, 4);
  const std::string descripcion = FMainAppVersionInfo.GetFileDescription();
  if (!descripcion.empty()) NombreERP = descripcion;
  VersionERP.major = static_cast<int>(FMainAppVersionInfo.GetProductVersionMajor());
  VersionERP.minor = static_cast<int>(FMainAppVersionInfo.GetProductVersionMinor());
  VersionERP.release = static_cast<int>(FMainAppVersionInfo.GetProductVersionRelease());
  VersionERP.build = 0;
}

// Needs NombreERP from LeerVersiones. The settings file is opened before the logs because the
// debug switch and the limit on log copies come from it.
void TTavenorServerData::PrepararCarpetas(const TVistaPaths& paths) {
  const std::string sub = SubcarpetaAplicacion(NombreERP);
  paths.AsegurarSubcarpeta(sub);
  CarpetaDatos = paths.CommonAppFolder(sub);
  CarpetaLog = CarpetaDatos + "/Log";
  CarpetaTemp = CarpetaDatos + "/Temp";
  CrearCarpeta(CarpetaLog);
  FIniServicio = std::make_unique<TIniFile>(CarpetaDatos + "/" + CodigoProducto + ".ini");
  ModoDebug = FIniServicio->ReadBool("Debug", "Debug", false);
  FLogs = std::make_unique<TServerLogs>(CarpetaLog, CodigoProducto, ModoDebug, FReloj,
                                        FModo == TModoDatos::Panel ? kLogSinRotacion : kLogMaxSize,
                                        LeerLimiteCopias(*FIniServicio));
  if (CrearCarpeta(CarpetaTemp)) {
    FicheroMail = CarpetaTemp + "/temp_mail_tavenor.eml";
  } else {
    EscribirLog(TNivelLog::Error, "Sistema", "-", "No se ha podido crear la carpeta " + CarpetaTemp + ". Debe crearla manualmente.");
  }
}

bool TTavenorServerData::ReintentarBDSistema() {
  // Held from the new settings to the final test, so no other holder of the lock sees a
  // half-changed address or replaces the name. The calls below take it again, which needs the
  // re-entrant type.
  std::lock_guard bloqueo(FBloqueoBDSistema);
  IPServidor = Trim(FConfigAlmacen->GetIPServidor());
  RutaBD = Trim(FConfigAlmacen->GetRutaBD());
  PortServidor = FConfigAlmacen->GetPortServidor();
  AbrirBDSistema();
  CerrarBDSistema();
  // A failed open empties the name, and so does a close that raises; either one gives false.
  return !FNombreBDSistema.empty();
}

void TTavenorServerData::LeerAjustes() {
  FAdminBD = LeerAdminBD(*FIniServicio);
  // Must exist before the first AbrirBDSistema, since PrepararConexion hands its pointer to the
  // connection.
  FPool = std::make_unique<TPoolConexiones>(LeerAjustesPool(*FIniServicio), FReloj);
  FEmpresas = std::make_unique<TListaEmpresas>(
      std::chrono::milliseconds(FIniServicio->ReadInteger("Firebird", "VigenciaEmpresas", 30000)), FReloj);
  FScrambler = TPasswordScrambler(LeerCifrado(*FIniServicio));
  MemoriaMaxima = FIniServicio->ReadInteger("DataSnap Server", "MaxMem", ajustes_defecto::kMaxMem) * 1000;

  RutaIniERP = CarpetaDatos + "/" + CodigoERP + ".ini";
  // Starts without the system CONFIG storage, which AbrirBDSistema plugs in later: the address of
  // that database has to be known before it can be opened.
  FConfigAlmacen = std::make_unique<TConfigAlmacen>(RutaIniERP, nullptr, nullptr);
  IPServidor = Trim(FConfigAlmacen->GetIPServidor());
  RutaBD = Trim(FConfigAlmacen->GetRutaBD());
  PortServidor = FConfigAlmacen->GetPortServidor();
}

std::string NombreBDSistemaERP(const std::string& servidor, std::int32_t puerto, const std::string& rutaBD) {
  // One "/" anywhere in the folder selects it; otherwise "\" is used, also for an empty folder.
  // With server "srv1", port 3050 and folder "C:\Datos" the result is
  // "srv1/3050:C:\Datos\ZOVOREVURO.SISTEMA.FDB"; a folder that already ends in the separator gets
  // no second one.
  const char separador = rutaBD.find('/') != std::string::npos ? '/' : '\\';
  std::string ruta(Trim(rutaBD));
  if (ruta.empty() || ruta.back() != separador) ruta += separador;
  ruta += kFicheroBDSistema;
  const std::string ip(Trim(servidor));
  if (ip.empty() || ip == "0.0.0.0") return ruta;
  return ip + "/" + std::to_string(puerto) + ":" + ruta;
}

std::string TTavenorServerData::NombreConexionSistema() const {
  return NombreBDSistemaERP(IPServidor, PortServidor, RutaBD);
}

void TTavenorServerData::AbrirBDSistema() {
  std::lock_guard bloqueo(FBloqueoBDSistema);
  try {
    const std::string nombre = NombreConexionSistema();
    FBDSistema.Close();
    PrepararConexion(FBDSistema, nombre);
    FBDSistema.Open();
    FAPPStorage = std::make_unique<TAppDBStorage>(FBDSistema, FTranSIS);
    // Follows the assignment directly, because on a reopening that assignment frees the storage
    // the configuration was still pointing to.
    FConfigAlmacen->SetStorageSistema(FAPPStorage.get());
    if (FModo == TModoDatos::Servicio) EscribirLog(TNivelLog::Informacion, "Sistema", "-", "Cargando configuración BDSistema");
    FTranSistema = std::make_unique<TIBTransaction>(&FBDSistema);
    FQSistema = std::make_unique<TIBQuery>(&FBDSistema, FTranSistema.get());
    // Set only after every step above has succeeded; a database error in any of them empties it in
    // the handler. Exceptions of other types pass to the caller.
    FNombreBDSistema = nombre;
    std::lock_guard aviso(FBloqueoAviso);
    FErrorBDSistema.clear();
    // Forgetting the last line's time lets the next failure reach the main log at once, even
    // within the same minute.
    FAvisoBDSistema.reset();
  } catch (const EIBError& e) {
    FNombreBDSistema.clear();
    InformarFalloBDSistema(e);
  }
}

std::string TTavenorServerData::UltimoErrorBDSistema() const {
  std::lock_guard bloqueo(FBloqueoAviso);
  // Returns a copy made under the lock, as another thread may replace the text at any moment.
  return FErrorBDSistema;
}

void TTavenorServerData::CerrarBDSistema() {
  std::lock_guard bloqueo(FBloqueoBDSistema);
  try {
    // Dependents go first: query, transaction, the configuration's pointer, storage, connection. A
    // clean close keeps FNombreBDSistema as the mark of a successful open.
    FQSistema.reset();
    FTranSistema.reset();
    FConfigAlmacen->SetStorageSistema(nullptr);
    FAPPStorage.reset();
    FBDSistema.Close();
  } catch (const std::exception& e) {
    FNombreBDSistema.clear();
    EscribirLog(TNivelLog::Error, "Sistema", "-", std::string("Error cerrando BD Sistema: ") + e.what());
  }
  EscribirLog(TNivelLog::Informacion, "Sistema", "-", "BD Sistema cerrada");
}

std::string TTavenorServerData::Encriptar(std::string_view texto, std::uint16_t semilla) const {
  return FScrambler.Encriptar(texto, semilla);
}

std::string TTavenorServerData::Desencriptar(std::string_view texto, std::uint16_t semilla) const {
  return FScrambler.Desencriptar(texto, semilla);
}

// Time-outs absent from the section keep the defaults of TNetSettings, so a job's section needs
// only what differs.
TNetSettings TTavenorServerData::AjustesRed(const std::string& seccion) const {
  TNetSettings red;
  red.ExtraCAFile = FIniServicio->ReadString(seccion, "FicheroCA", "");
  red.ConnectTimeout = std::chrono::milliseconds(
      FIniServicio->ReadInteger(seccion, "TimeoutConexion", static_cast<int>(red.ConnectTimeout.count())));
  red.ReadTimeout = std::chrono::milliseconds(
      FIniServicio->ReadInteger(seccion, "TimeoutLectura", static_cast<int>(red.ReadTimeout.count())));
  return red;
}

std::string TTavenorServerData::MascaraDecimales() const {
  // With NDecimales 2 the mask is ",0.00;-,0.00"; 0 or a negative value adds no zeros and gives
  // ",0.;-,0.".
  const std::string ceros(static_cast<std::size_t>(std::max<int>(0, FConfigAlmacen->NDecimales)), '0');
  return ",0." + ceros + ";-,0." + ceros;
}

TTavenorServerData* TavenorServerData() { return g_actual.load(); }

// Stores the pointer without taking ownership: the previous module is not freed, and whoever built
// the new one must keep it alive.
void SetTavenorServerData(TTavenorServerData* data) { g_actual.store(data); }
