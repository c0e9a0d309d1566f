// The control panel's test mail: the service's notice sender (service/aviso_mail.h)
// running one test send per press of "Probar envío", each on a worker thread of
// its own, so two presses give two mails. The panel's build adds the Gmail
// sign-in handling to the classification of a failed send.
#pragma once

#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

class TEnvioAvisos;
class TTavenorServerData;

// The sign-in address of a Gmail refusal: when the host holds ".gmail." and the
// message (any letter case) holds "<https://accounts.google.com/signin/", the
// text from that address up to the ">" of the first "> please" after it; empty
// when no "> please" follows. nullopt when the refusal is not of that kind.
std::optional<std::string> DireccionInicioSesionGmail(const std::string& host, const std::string& error);

// The address as it may be opened: control characters removed, then only an
// https address on accounts.google.com whose path begins "/signin/". nullopt
// otherwise (another host, "javascript:", an empty text...).
std::optional<std::string> DireccionAbrible(const std::string& direccion);

class TCorreoPanel {
 public:
  // `abrir` opens an address on the panel's main thread (it is called from the
  // send's thread). The module must outlive the object.
  TCorreoPanel(const TTavenorServerData& datos, std::function<void(const std::string&)> abrir);
  // Joins the sends still running.
  ~TCorreoPanel();
  TCorreoPanel(const TCorreoPanel&) = delete;
  TCorreoPanel& operator=(const TCorreoPanel&) = delete;

  // Starts one test send with the settings of the file as it is now; returns at
  // once. Raises std::system_error when no thread can be created.
  void EnviarPrueba();
  // Blocks until every send started so far has ended.
  void Esperar();

  // The panel's classification of a failed send (the Gmail sign-in, or the
  // service's level-0 line).
  void ClasificarFallo(const std::string& host, const std::string& error) const;

 private:

  std::function<void(const std::string&)> FAbrir;
  std::unique_ptr<TEnvioAvisos> FEnvio;
  std::mutex FMutex;
  std::list<std::thread> FHilos;
};
