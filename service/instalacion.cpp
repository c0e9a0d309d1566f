/*
 * Works out what an installation needs from where the running program lies, then prepares the
 * machine for it. The account comes first because the folders and key are handed over to its ids,
 * and the unit is written last, so a failure on the way leaves no new unit behind. An existing
 * account or folder is kept, which lets the installation be run again.
 */
#include "service/instalacion.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>

#include "business/config/carpeta_erp.h"
#include "platform/os/app_version_info.h"
#include "platform/os/process_table.h"
#include "platform/os/special_folders.h"
#include "platform/os/systemd_unit.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kNombreVisible = "Tavenor";
constexpr const char* kDescripcion = "Servicio de Varenko Software para conexión con Holvane ERP";
constexpr const char* kNombreERPDefecto = "Holvane ERP";
constexpr auto kEsperaOrden = std::chrono::seconds(30);
// Room for the default connection cap (MaxConexiones) and what the service opens
// besides; a larger cap needs a larger limit here (the README says how).
constexpr unsigned kFicherosAbiertos = 65536;

// Waits for the command up to kEsperaOrden. The error names only the first word, such as
// "groupadd", not its arguments.
void Ejecutar(TCommandRunner& runner, const std::vector<std::string>& orden) {
  const TCommandResult resultado = runner.Run(orden, kEsperaOrden);
  if (!resultado.Succeeded()) throw std::runtime_error("Ha fallado la orden " + orden.front());
}

// lchown changes a symbolic link itself and not the file it points to, which matters for the walk
// through the data folder.
void Entregar(const fs::path& ruta, uid_t uid, gid_t gid) {
  if (::lchown(ruta.c_str(), uid, gid) != 0)
    throw std::runtime_error("No se puede entregar " + ruta.string() + ": " + std::strerror(errno));
}

}  // namespace

TInstalacion InstalacionDelProceso() {
  TInstalacion i;
  TProcessTable procesos;
  i.programa = procesos.OwnExecutable().path;
  const fs::path carpeta = fs::path(i.programa).parent_path();
  TAppVersionInfo erp;
  erp.SetFileName((carpeta / "Holvane_ERP.exe").string());
  erp.SetEnabled(true);
  // The ERP's file description names the data folder; the fixed name stands in when the
  // description comes back empty.
  const std::string nombreERP = erp.GetFileDescription().empty() ? kNombreERPDefecto : erp.GetFileDescription();
  i.carpetaDatos = VistaPaths().CommonAppFolder(SubcarpetaAplicacion(nombreERP));
  i.claveCertificado = (carpeta / "Cert" / "tavenor_server.key").string();
  i.appDataComun = VistaPaths().GetCommonAppDataPath();
  for (const char* sistema : {"/etc/systemd/system", "/lib/systemd/system", "/usr/lib/systemd/system"}) {
    // With the error code, a folder that is missing or cannot be opened gives an empty walk
    // instead of an exception, so the other folders are still searched.
    std::error_code ec;
    for (const auto& entrada : fs::directory_iterator(sistema, ec)) {
      const std::string nombre = entrada.path().filename().string();
      // Accepts "firebird3.0.service" but not the template "firebird@.service", which cannot be
      // started without an instance name. The search in the list keeps a unit found in several of
      // the folders from being added twice, as happens where /lib is a link to /usr/lib.
      if (nombre.starts_with("firebird") && nombre.ends_with(".service") && nombre.find('@') == std::string::npos &&
          std::find(i.unidadesBaseDatos.begin(), i.unidadesBaseDatos.end(), nombre) == i.unidadesBaseDatos.end())
        i.unidadesBaseDatos.push_back(nombre);
    }
  }
  return i;
}

// Must run with root's rights, since it creates accounts and gives files to another user.
fs::path InstalarServicio(const TInstalacion& instalacion, TCommandRunner& runner, const fs::path& carpetaUnidad,
                          std::ostream& informe) {
  if (::getgrnam(kUsuarioServicio) == nullptr) {
    Ejecutar(runner, {"groupadd", "--system", kUsuarioServicio});
    informe << "Grupo " << kUsuarioServicio << " creado\n";
  }
  // The group has to exist by now, because --gid refers to it by name.
  if (::getpwnam(kUsuarioServicio) == nullptr) {
    Ejecutar(runner, {"useradd", "--system", "--gid", kUsuarioServicio, "--no-create-home", "--home-dir", "/nonexistent",
                      "--shell", "/usr/sbin/nologin", "--comment", kNombreVisible, kUsuarioServicio});
    informe << "Usuario " << kUsuarioServicio << " creado\n";
  }
  // Looked up again because the ids of an account just created are known only now. They are copied
  // below, as the returned records lie in storage that later lookups may overwrite.
  const passwd* usuario = ::getpwnam(kUsuarioServicio);
  const group* grupo = ::getgrnam(kUsuarioServicio);
  if (usuario == nullptr || grupo == nullptr) throw std::runtime_error("No existe el usuario del servicio");
  const uid_t uid = usuario->pw_uid;
  const gid_t gid = grupo->gr_gid;

  const fs::path datos = instalacion.carpetaDatos;
  for (const fs::path& carpeta : {datos, datos / "Log", datos / "Temp"}) {
    // The error code is not examined: what counts is whether the folder is there afterwards, so
    // one that already existed passes too.
    std::error_code ec;
    fs::create_directories(carpeta, ec);
    if (!fs::is_directory(carpeta)) throw std::runtime_error("No se puede crear la carpeta " + carpeta.string());
  }
  // Runs after Log and Temp are made, so the walk below hands those over as well. Mode 0750 gives
  // the owner full access, lets the group read and enter, and shuts out everyone else.
  Entregar(datos, uid, gid);
  ::chmod(datos.c_str(), 0750);
  for (const auto& entrada : fs::recursive_directory_iterator(datos)) Entregar(entrada.path(), uid, gid);
  informe << "Carpeta de datos " << datos.string() << " entregada a " << kUsuarioServicio << "\n";
  // The key is optional: without the file this step is skipped and the installation goes on.
  if (fs::exists(instalacion.claveCertificado)) {
    Entregar(instalacion.claveCertificado, uid, gid);
    ::chmod(instalacion.claveCertificado.c_str(), 0600);
    informe << "Clave " << instalacion.claveCertificado << " entregada a " << kUsuarioServicio << "\n";
  }

  TSystemdUnit unidad;
  unidad.name = "tavenor";
  unidad.displayName = kNombreVisible;
  unidad.description = kDescripcion;
  unidad.executable = instalacion.programa;
  unidad.after = instalacion.unidadesBaseDatos;
  unidad.user = kUsuarioServicio;
  unidad.group = kUsuarioServicio;
  unidad.writablePaths = {datos.string()};
  unidad.openFiles = kFicherosAbiertos;
  // Passes on the application-data root found at installation, so that it does not depend on the
  // service account's surroundings. That account's home is /nonexistent, hence a data home of its
  // own, /var/lib/tavenor.
  unidad.environment = {{"TAVENOR_COMMON_APPDATA", instalacion.appDataComun},
                        {"XDG_DATA_HOME", "/var/lib/" + unidad.name}};
  const fs::path fichero = WriteSystemdUnit(unidad, carpetaUnidad);
  informe << "Unidad escrita en " << fichero.string() << "\n";
  return fichero;
}
