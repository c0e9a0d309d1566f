/*
 * Runs test mails on background threads and turns a failed send into log lines. The sender reports
 * a failure through the `fallo` callback to ClasificarFallo, which logs the service's message or,
 * for a Gmail sign-in refusal, extracts the address, checks it and passes it to FAbrir. FMutex
 * guards only the list of threads.
 */
#include "panel/correo_panel.h"

#include <algorithm>

#include "platform/rtl/ini_file.h"
#include "platform/rtl/log.h"
#include "service/aviso_mail.h"
#include "service/tavenor_server_data.h"

namespace {

constexpr std::string_view kInicioSesion = "<https://accounts.google.com/signin/";
constexpr std::string_view kCuentas = "https://accounts.google.com/signin/";

std::string Minusculas(std::string texto) {
  std::transform(texto.begin(), texto.end(), texto.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return texto;
}

void Log0(const std::string& mensaje) { EscribirLog(TNivelLog::Error, "Sistema", "-", mensaje); }

}  // namespace

std::optional<std::string> DireccionInicioSesionGmail(const std::string& host, const std::string& error) {
  const std::string texto = Minusculas(error);
  const auto inicio = texto.find(kInicioSesion);
  if (Minusculas(host).find(".gmail.") == std::string::npos || inicio == std::string::npos) return std::nullopt;
  const auto desde = inicio + 1;
  const auto fin = texto.find("> please", desde);
  if (fin == std::string::npos) return std::string();
  // Positions found in the lower-case copy are valid in `error`, since lowering works byte by
  // byte, so the address keeps its original letter case.
  return error.substr(desde, fin - desde);
}

std::optional<std::string> DireccionAbrible(const std::string& direccion) {
  std::string limpia;
  for (const char c : direccion)
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) limpia += c;
  // One control character refuses the whole address: with a tab inside, `limpia` is one byte
  // shorter.
  if (limpia.size() != direccion.size()) return std::nullopt;
  if (Minusculas(limpia.substr(0, kCuentas.size())) != kCuentas) return std::nullopt;
  if (limpia.find_first_of(" \"'<>\\`") != std::string::npos) return std::nullopt;
  return limpia;
}

TCorreoPanel::TCorreoPanel(const TTavenorServerData& datos, std::function<void(const std::string&)> abrir)
    : FAbrir(std::move(abrir)) {
  auto ini = std::make_shared<TIniFile>(datos.IniServicio().FileName());
  TRegistroAvisos registro;
  registro.fallo = [this](const std::string& host, const std::string& error) { ClasificarFallo(host, error); };
  FEnvio = std::make_unique<TEnvioAvisos>(
      datos.FicheroMail, [ini] { return LeerAjustesMailAvisos(*ini); }, datos.AjustesRed("Email avisos"), nullptr,
      std::move(registro));
}

// The threads use FEnvio and, through `fallo`, this object, so they must end before the members
// are destroyed.
TCorreoPanel::~TCorreoPanel() { Esperar(); }

void TCorreoPanel::EnviarPrueba() {
  std::lock_guard lock(FMutex);
  FHilos.emplace_back([this] { FEnvio->Enviar(true); });
}

void TCorreoPanel::Esperar() {
  // The list is emptied under the lock and joined outside it, so EnviarPrueba is not blocked
  // meanwhile; a send started during the wait is not waited for.
  std::list<std::thread> hilos;
  {
    std::lock_guard lock(FMutex);
    hilos.swap(FHilos);
  }
  for (std::thread& h : hilos) h.join();
}

void TCorreoPanel::ClasificarFallo(const std::string& host, const std::string& error) const {
  const auto direccion = DireccionInicioSesionGmail(host, error);
  if (!direccion) {
    Log0(MensajeErrorMailAvisos(host, error));
    return;
  }
  Log0("Debe loguearse con su cuenta de GMail");
  if (const auto abrible = DireccionAbrible(*direccion)) FAbrir(*abrible);
  Log0("Accesa al apartado de 'Inicio de sesión y seguridad'");
  Log0("y habiliite la opción 'Permitir el acceso de aplicaciones menos seguras'");
}
