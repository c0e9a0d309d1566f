// The notice mail: what the save and update methods queue with AnadirAMail is
// mailed, as one plain-text message, each time the mail timer ticks.
//
// TEnvioAvisos owns the queue (service/aviso_mail_cola.h) and the send. Tick()
// starts a regular send as a background task and returns at once; a tick that
// comes while a send still runs is skipped (two sends never overlap, so the same
// lines are never mailed twice). The settings are read at every send, never
// cached. An SMTP failure keeps the queue for the next send and is logged once
// ("Error enviando mensaje: …" at level 0) until a send succeeds again.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "platform/net/http_client.h"
#include "platform/net/smtp_client.h"
#include "service/aviso_mail_cola.h"

class TIniFile;
class TTavenorServerData;

inline constexpr const char* kAsuntoAvisos = "Nuevos datos procedentes de Tavenor";
inline constexpr const char* kCabeceraAvisos = "Se han recibido los siguientes datos desde Tavenor:";
inline constexpr const char* kTextoPruebaAvisos = "Envio de correo configurado correctamente.";
inline constexpr const char* kRemitenteAvisos = "Tavenor Server";

// Section "Email avisos" of Quenvar.ini (written by the control panel).
struct TAjustesMailAvisos {
  bool HabilitarEnvio = false;
  std::string Destinatarios;  // one recipient: address and display name alike
  std::string DirRemitente;
  std::string SMTP;
  int SMTPPort = 0;
  std::string Usuario;
  std::string PasswordUUE;  // as stored; decoded when a mail is built
  bool TLS = false;
  int SSL = 3;
  bool Autenticacion = false;
  std::int64_t Cantidad = 0;  // the sending interval: Cantidad of Medida
  int Medida = 0;             // 0 minutes, 1 hours, 2 days (any other: minutes)
};
// Missing keys take the defaults of service/ajustes_defecto.h (or empty, false).
TAjustesMailAvisos LeerAjustesMailAvisos(const TIniFile& ini);
// The time between two sends.
std::chrono::milliseconds IntervaloAvisos(const TAjustesMailAvisos& ajustes);

// The SMTP settings of a send: when "TLS", implicit TLS on port 465 and STARTTLS
// on any other port, its minimum version from
// "SSL" (never below TLS 1.2), AUTH LOGIN when "Usuario" is set (only when the
// server offers it if "Autenticacion"), the password UUE-decoded (raises
// EConvertError when it is not UUE), time-outs and extra CA from `red`.
TSmtpSettings AjustesSmtpAvisos(const TAjustesMailAvisos& ajustes, const TNetSettings& red);

// The level-0 line for a failed send, from the SMTP host and the error text.
std::string MensajeErrorMailAvisos(const std::string& hostSmtp, const std::string& error);

// The log of the send: `log` takes main-log lines (user "Sistema", database "-"),
// `debug` the debug lines (level 2, empty user and database). Defaults:
// EscribirLog and EscribirLogDebug.
// `fallo`, when set, reports a failed send in place of the level-0 line of
// MensajeErrorMailAvisos (the control panel's build adds the Gmail sign-in).
struct TRegistroAvisos {
  std::function<void(int nivel, const std::string& mensaje)> log;
  std::function<void(const std::string& mensaje)> debug;
  std::function<void(const std::string& hostSmtp, const std::string& error)> fallo;
};

class TEnvioAvisos {
 public:
  // `ficheroMail`: the queue file (empty: nothing is ever queued or sent).
  // `leerAjustes` is called at every send. `smtp` must outlive this object.
  TEnvioAvisos(std::string ficheroMail, std::function<TAjustesMailAvisos()> leerAjustes,
               TNetSettings red = {}, const ISmtpClient* smtp = nullptr, TRegistroAvisos registro = {});
  // Stops (see Detener).
  ~TEnvioAvisos();
  TEnvioAvisos(const TEnvioAvisos&) = delete;
  TEnvioAvisos& operator=(const TEnvioAvisos&) = delete;

  // Queues one notice line (UTF-8). Never raises and never waits for a send.
  void Anadir(std::string_view texto) noexcept;

  // Timer tick: starts a regular send in the background. Returns at once; false
  // when a send was still running (this turn is skipped) or after Detener.
  bool Tick() { return EnviarCorreo(false); }
  // `prueba` mails the fixed test text whatever the queue and "HabilitarEnvio".
  bool EnviarCorreo(bool prueba);

  // Waits for the running send, if any (at most its network time-outs).
  void Esperar();
  // Refuses further sends and waits for the running one. Appends still work.
  void Detener();

  bool Enviando() const { return enviando_; }
  bool ErrorMailNotificado() const { return errorNotificado_; }
  TColaAvisos& Cola() { return cola_; }

  // One send on the calling thread: the body of the background task.
  void Enviar(bool prueba);

 private:
  void Log(int nivel, const std::string& mensaje) const;
  void Debug(const std::string& mensaje) const;

  TColaAvisos cola_;
  std::function<TAjustesMailAvisos()> leerAjustes_;
  TNetSettings red_;
  TSmtpClient smtpReal_;
  const ISmtpClient* smtp_;
  TRegistroAvisos registro_;

  std::atomic<bool> errorNotificado_{false};
  std::atomic<bool> enviando_{false};
  std::mutex mutex_;
  std::condition_variable terminado_;
  bool detenido_ = false;
  std::thread tarea_;
};

// The process's sender over the server data module: queue file FicheroMail,
// settings from its Quenvar.ini at every send.
std::unique_ptr<TEnvioAvisos> CrearEnvioAvisos(const TTavenorServerData& data, TNetSettings red = {});

// The sender AnadirAMail uses (null: notices are dropped). Not owned.
void SetEnvioAvisos(TEnvioAvisos* envio);
// Queues a notice with the installed sender; never raises.
void AnadirAMail(std::string_view texto) noexcept;
