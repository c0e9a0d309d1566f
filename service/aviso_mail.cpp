/*
 * Mails the queued notices from a background thread, one run at a time. EnviarCorreo starts the
 * run; Enviar reads the settings, takes the queue's text, sends it and confirms the queue only
 * after the send succeeded. Under mutex_, enviando_ marks a run in progress and detenido_ refuses
 * new ones after Detener. A global pointer lets other code add notices without knowing the sender;
 * it must be cleared before that sender is destroyed.
 */
#include "service/aviso_mail.h"

#include <algorithm>
#include <chrono>
#include <shared_mutex>

#include "platform/rtl/ini_file.h"
#include "platform/rtl/log.h"
#include "platform/rtl/uue.h"
#include "service/ajustes_defecto.h"
#include "service/tavenor_server_data.h"

namespace {

constexpr const char* kSeccion = "Email avisos";

std::string Lower(std::string text) {
  // tolower is defined only for unsigned char values and EOF, and the bytes of an accented letter
  // may be negative as plain char.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

TSmtpMail MailAvisos(const TAjustesMailAvisos& ajustes, const std::string& contenido) {
  TSmtpMail mail;
  mail.FromName = kRemitenteAvisos;
  mail.FromAddress = ajustes.DirRemitente;
  mail.ToName = ajustes.Destinatarios;
  mail.ToAddress = ajustes.Destinatarios;
  mail.Subject = kAsuntoAvisos;
  mail.Body = std::string(kCabeceraAvisos) + "\r\n \r\n" + contenido;
  return mail;
}

}  // namespace

TAjustesMailAvisos LeerAjustesMailAvisos(const TIniFile& ini) {
  TAjustesMailAvisos a;
  a.HabilitarEnvio = ini.ReadBool(kSeccion, "HabilitarEnvio", false);
  a.Destinatarios = ini.ReadString(kSeccion, "Destinatarios", "");
  a.DirRemitente = ini.ReadString(kSeccion, "DirRemitente", "");
  a.SMTP = ini.ReadString(kSeccion, "SMTP", "");
  a.SMTPPort = ini.ReadInteger(kSeccion, "SMTPPort", ajustes_defecto::kSMTPPort);
  a.Usuario = ini.ReadString(kSeccion, "Usuario", "");
  // Kept in its encoded form here; AjustesSmtpAvisos decodes it when a mail is about to go.
  a.PasswordUUE = ini.ReadString(kSeccion, "Password", "");
  a.TLS = ini.ReadBool(kSeccion, "TLS", false);
  a.SSL = ini.ReadInteger(kSeccion, "SSL", ajustes_defecto::kSSL);
  a.Autenticacion = ini.ReadBool(kSeccion, "Autenticacion", false);
  a.Cantidad = ini.ReadInteger(kSeccion, "Cantidad", ajustes_defecto::kCantidad);
  a.Medida = ini.ReadInteger(kSeccion, "Medida", ajustes_defecto::kMedida);
  return a;
}

std::chrono::milliseconds IntervaloAvisos(const TAjustesMailAvisos& ajustes) {
  // Milliseconds in one unit. Any value other than 1 or 2 counts as minutes, so the default of 30
  // with unit 0 gives 30 * 60,000 = 1,800,000.
  const std::int64_t unidad = ajustes.Medida == 1 ? 3'600'000 : ajustes.Medida == 2 ? 86'400'000 : 60'000;
  return std::chrono::milliseconds(ajustes.Cantidad * unidad);
}

TSmtpSettings AjustesSmtpAvisos(const TAjustesMailAvisos& ajustes, const TNetSettings& red) {
  TSmtpSettings smtp;
  smtp.Host = ajustes.SMTP;
  smtp.Port = ajustes.SMTPPort;
  smtp.Net = red;
  // "TLS" on port 465 is implicit TLS: a server there never answers STARTTLS.
  smtp.ImplicitTls = ajustes.TLS && ajustes.SMTPPort == 465;
  // At most one of the two modes is on: with TLS set, port 587 uses STARTTLS and port 465 does
  // not; without TLS both stay off.
  smtp.StartTls = ajustes.TLS && !smtp.ImplicitTls;
  // Takes the greater of the two minimums, so this setting can raise the general one but not lower
  // it.
  if (ajustes.TLS) smtp.Net.MinTls = std::max(red.MinTls, TlsMinimaDesdeMetodoSSL(ajustes.SSL));
  smtp.User = ajustes.Usuario;
  smtp.Password = DecodeUUE(ajustes.PasswordUUE);
  // Without a user there is no login, whatever Autenticacion says.
  if (ajustes.Usuario.empty())
    smtp.Login = TSmtpLogin::None;
  else
    smtp.Login = ajustes.Autenticacion ? TSmtpLogin::IfOffered : TSmtpLogin::Always;
  return smtp;
}

std::string MensajeErrorMailAvisos(const std::string& hostSmtp, const std::string& error) {
  // Both texts are put in lower case, so the fragments searched for below must be written in lower
  // case too. The last message still shows the error as it came.
  const std::string host = Lower(hostSmtp);
  const std::string texto = Lower(error);
  if (host.find(".gmail.") != std::string::npos &&
      texto.find("<https://accounts.google.com/signin/") != std::string::npos)
    return "Debe loguearse con su cuenta de GMail";
  if (texto.find("access violation") != std::string::npos)
    return "Error enviando mensaje por mail. Se volverá a intentar en unos minutos.";
  return "Error enviando mensaje: " + error;
}

// Without a client the sender uses its own smtpReal_. A client passed in is not owned and must
// outlive the sender.
TEnvioAvisos::TEnvioAvisos(std::string ficheroMail, std::function<TAjustesMailAvisos()> leerAjustes,
                           TNetSettings red, const ISmtpClient* smtp, TRegistroAvisos registro)
    : cola_(std::move(ficheroMail)),
      leerAjustes_(std::move(leerAjustes)),
      red_(std::move(red)),
      smtp_(smtp ? smtp : &smtpReal_),
      registro_(std::move(registro)) {}

// Destroying a std::thread that is still joinable ends the process, so the run is joined first. A
// second Detener finds no thread and does nothing more.
TEnvioAvisos::~TEnvioAvisos() { Detener(); }

void TEnvioAvisos::Anadir(std::string_view texto) noexcept { cola_.Anadir(texto); }

bool TEnvioAvisos::EnviarCorreo(bool prueba) {
  std::lock_guard lock(mutex_);
  // A test is refused as well while another run is in progress.
  if (detenido_ || enviando_) return false;
  // A finished thread stays joinable, and assigning over it would end the process. Joining with
  // mutex_ held cannot block for long: the run clears enviando_ under the same mutex, so once it
  // reads false the run needs the mutex no more.
  if (tarea_.joinable()) tarea_.join();  // finished: it cleared enviando_
  // Set before the thread starts, so that an Esperar right after this call waits for the run.
  enviando_ = true;
  tarea_ = std::thread([this, prueba] {
    Enviar(prueba);
    // The mutex is taken only after sending, so a slow server does not hold up callers of
    // EnviarCorreo.
    std::lock_guard done(mutex_);
    enviando_ = false;
    terminado_.notify_all();
  });
  return true;
}

void TEnvioAvisos::Esperar() {
  std::unique_lock lock(mutex_);
  // Returns at once when no run is in progress. It leaves the thread unjoined, for the next
  // EnviarCorreo or Detener.
  terminado_.wait(lock, [this] { return !enviando_; });
}

void TEnvioAvisos::Detener() {
  std::thread tarea;
  {
    std::lock_guard lock(mutex_);
    detenido_ = true;
    // The thread is moved out under the lock but joined outside it: the run needs mutex_ to
    // finish, and joining with it held would deadlock.
    tarea = std::move(tarea_);
  }
  if (tarea.joinable()) tarea.join();
}

void TEnvioAvisos::Log(int nivel, const std::string& mensaje) const {
  if (registro_.log)
    registro_.log(nivel, mensaje);
  else
    EscribirLog(nivel, "Sistema", "-", mensaje);
}

void TEnvioAvisos::Debug(const std::string& mensaje) const {
  if (registro_.debug)
    registro_.debug(mensaje);
  else
    EscribirLogDebug(TNivelLog::Informacion, "", "", mensaje);
}

void TEnvioAvisos::Enviar(bool prueba) {
  Debug("Mail Init");
  try {
    Debug("Mail Var Init");
    // Asked for on every run, so changed settings apply from the next one.
    const TAjustesMailAvisos ajustes = leerAjustes_();
    std::uintmax_t tamano = 0;
    bool hayCola = false;
    if (prueba) {
      Debug("Mail Test");
    } else {
      Debug("Mail No Test");
      hayCola = cola_.Existe();
      if (hayCola) {
        Debug("Mail File Exists");
        tamano = cola_.Tamano();
        Debug("Mail Size " + std::to_string(tamano));
      }
    }
    bool enviado = false;
    // A test goes out even with sending disabled, and as it never looks at the queue, `tamano`
    // stays 0 and the waiting notices are left alone.
    if ((ajustes.HabilitarEnvio && tamano > 0) || prueba) {
      Debug("Mail Send Init");
      Debug("Mail Send Var Init");
      if (!errorNotificado_) Log(2, "Enviando mail");
      try {
        Debug("Mail IdMessage Init");
        TSmtpMail mail = MailAvisos(ajustes, prueba ? std::string(kTextoPruebaAvisos) : cola_.Tomar());
        Debug("Mail IdMessage Filled");
        Debug("Mail Dest Filled");
        Debug("Mail From Filled");
        TSmtpSettings smtp = AjustesSmtpAvisos(ajustes, red_);
        Debug("Mail IdSMTP Filled");
        smtp_->Send(smtp, mail);
        Log(2, "Mensaje de aviso enviado");
        if (!prueba) {
          // Makes the next failure be reported again.
          errorNotificado_ = false;
          enviado = true;
        }
      } catch (const std::exception& e) {
        Debug(std::string("Mail Error ") + e.what());
        if (!errorNotificado_) {
          if (registro_.fallo)
            registro_.fallo(ajustes.SMTP, e.what());
          else
            Log(0, MensajeErrorMailAvisos(ajustes.SMTP, e.what()));
        }
        // After a failed run, later failures reach only the debug log until a normal run succeeds.
        // A test leaves the flag as it is.
        if (!prueba) errorNotificado_ = true;
      }
    }
    Debug("Mail Fin");
    if (hayCola) {
      // The queue holds no handle between its moves; the lines still mark the
      // release of the file this run found, where the debug log expects them.
      Debug("Mail HFile Close");
      Debug("Mail HFile Delete");
      // After a failed send the queue is not confirmed.
      if (enviado) {
        Debug("Mail Send Delete");
        if (!cola_.Confirmar()) {
          // One more attempt after a second; the wait holds up only this background thread. If it
          // fails too, the log says so and the run ends normally.
          std::this_thread::sleep_for(std::chrono::seconds(1));
          if (!cola_.Confirmar()) Log(2, "El fichero no se ha podido borrar");
        }
        Debug("Mail Send Delete OK");
      }
    }
    Debug("Mail Terminado");
  } catch (const std::exception& e) {
    Debug(std::string("Mail Error General ") + e.what());
    Log(0, std::string("Error generando mail ") + e.what());
  }
}

std::unique_ptr<TEnvioAvisos> CrearEnvioAvisos(const TTavenorServerData& data, TNetSettings red) {
  // The ini object holds only its path; a copy keeps the sender independent of
  // the data module's lifetime.
  auto ini = std::make_shared<TIniFile>(data.IniServicio().FileName());
  // The lambda shares the ini object, which keeps it copyable, as std::function requires.
  return std::make_unique<TEnvioAvisos>(
      data.FicheroMail, [ini] { return LeerAjustesMailAvisos(*ini); }, std::move(red));
}

namespace {
std::shared_mutex gEnvioMutex;
// Not owned. Null means that notices are dropped.
TEnvioAvisos* gEnvio = nullptr;
}  // namespace

void SetEnvioAvisos(TEnvioAvisos* envio) {
  // The exclusive lock waits for calls of AnadirAMail in progress, so once this returns none of
  // them still uses the former sender.
  std::unique_lock lock(gEnvioMutex);
  gEnvio = envio;
}

void AnadirAMail(std::string_view texto) noexcept {
  try {
    // A shared lock lets several threads add at once, so the sender's Anadir has to cope with
    // concurrent calls.
    std::shared_lock lock(gEnvioMutex);
    if (gEnvio) gEnvio->Anadir(texto);
  } catch (...) {
    // A notice must never fail the save that queued it.
  }
}
