/*
 * Tests the notice mailer end to end. Notices are appended to a queue file in Windows-1252, a tick
 * hands the queue to a background send, and the mail is checked as a local SMTP server received it
 * or as a stub client recorded it. The fixture gives each test its own folder, ini file and queue,
 * and the sender reads its settings from that ini through a callback. Because sends run in the
 * background, a test ticks and then waits before it looks at files, logs or mails. The last tests
 * check settings and error texts without sending.
 */
#include "service/aviso_mail.h"

#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/rtl/ini_file.h"
#include "platform/rtl/uue.h"
#include "tests/support/local_smtp_server.h"
#include "tests/support/test_certificates.h"

namespace fs = std::filesystem;

namespace {

using namespace std::chrono_literals;

// Starts each mail body, before the queued lines; its second line holds a single space.
const std::string kCabecera = "Se han recibido los siguientes datos desde Tavenor:\r\n \r\n";

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The temporary stream closes at the end of the statement, so the bytes are written out before the
// function returns. Binary mode keeps CRLF and single-byte characters as given.
void WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// What the sender logged, in order.
class TLogRecorder {
 public:
  // The callbacks capture this recorder, so it must outlive the sender that uses them. Main lines
  // get their level in front: level 2 with "Enviando mail" is kept as "2 Enviando mail".
  TRegistroAvisos Registro() {
    return {[this](int nivel, const std::string& m) { Add(std::to_string(nivel) + " " + m, main_); },
            [this](const std::string& m) { Add(m, debug_); }, nullptr};
  }
  std::vector<std::string> Main() const {
    std::lock_guard lock(mutex_);
    return main_;
  }
  std::vector<std::string> Debug() const {
    std::lock_guard lock(mutex_);
    return debug_;
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    main_.clear();
    debug_.clear();
  }

 private:
  // `to` is one of the two lists below. It is passed by reference and changed under the lock,
  // since the sender may log from its own thread while a test reads.
  void Add(std::string line, std::vector<std::string>& to) {
    std::lock_guard lock(mutex_);
    to.push_back(std::move(line));
  }
  mutable std::mutex mutex_;
  std::vector<std::string> main_;
  std::vector<std::string> debug_;
};

// An SMTP client that holds each send until released, to see sends from outside,
// and keeps each mail's body exactly as the sender built it.
class THeldSmtp : public ISmtpClient {
 public:
  // Records the body and announces it before blocking, so WaitForSends wakes while the send is
  // still in progress. The release flag is never reset: after Release, later sends return at once.
  void Send(const TSmtpSettings&, const TSmtpMail& mail) const override {
    std::unique_lock lock(mutex_);
    bodies_.push_back(mail.Body);
    cv_.notify_all();
    // Waiting gives up the mutex, which lets Release, Count and Bodies take it during a held send.
    cv_.wait(lock, [this] { return released_; });
  }
  // There is no time limit here: if fewer than n sends ever start, the test hangs.
  void WaitForSends(std::size_t n) const {
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [&] { return bodies_.size() >= n; });
  }
  void Release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    cv_.notify_all();
  }
  std::size_t Count() const {
    std::lock_guard lock(mutex_);
    return bodies_.size();
  }
  std::vector<std::string> Bodies() const {
    std::lock_guard lock(mutex_);
    return bodies_;
  }

 private:
  mutable std::mutex mutex_;
  // Serves both waits, senders waiting for release and tests waiting for a count, hence
  // notify_all. These members are mutable because the interface's Send is const.
  mutable std::condition_variable cv_;
  mutable std::vector<std::string> bodies_;
  bool released_ = false;
};

class AvisoMailTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name together keep tests that run in parallel processes out of each
    // other's files.
    dir_ = fs::temp_directory_path() / ("aviso_mail_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A folder left by an earlier process with the same id would otherwise show up as queued
    // notices.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    ini_ = std::make_unique<TIniFile>((dir_ / "Quenvar.ini").string());
    cola_ = dir_ / "temp_mail_tavenor.eml";
  }
  void TearDown() override {
    // The sender goes first, because its queue file lies in the folder removed next.
    envio_.reset();
    fs::remove_all(dir_);
  }

  // May be called again in mid-test, as the sender picks up the new values on its next run. Tests
  // with a stub client pass port 25, to which nothing connects.
  void Configurar(unsigned short port, bool habilitar = true) {
    ini_->WriteBool("Email avisos", "HabilitarEnvio", habilitar);
    ini_->WriteString("Email avisos", "Destinatarios", "avisos@example.test");
    ini_->WriteString("Email avisos", "DirRemitente", "tavenor@example.test");
    ini_->WriteString("Email avisos", "SMTP", "127.0.0.1");
    ini_->WriteInteger("Email avisos", "SMTPPort", port);
  }

  // Replaces the fixture's sender and returns the new one. A null `smtp` lets the sender use its
  // own network client. A stub is a local of the test and dies before TearDown resets the sender,
  // so the test must finish its sends with Esperar or Detener.
  TEnvioAvisos& Envio(TNetSettings red = {}, const ISmtpClient* smtp = nullptr) {
    red.ConnectTimeout = 5s;
    red.ReadTimeout = 5s;
    std::string iniPath = ini_->FileName();
    // The callback copies the path and opens the file anew at each call, so the background run
    // shares no TIniFile object with the test.
    envio_ = std::make_unique<TEnvioAvisos>(
        cola_.string(), [iniPath] { return LeerAjustesMailAvisos(TIniFile(iniPath)); }, red, smtp,
        log_.Registro());
    return *envio_;
  }

  // Tick returns true when it has started a run, even if that run then finds nothing to mail. A
  // failed ASSERT leaves just this helper, not the calling test.
  void TickAndWait() {
    ASSERT_TRUE(envio_->Tick());
    envio_->Esperar();
  }

  static std::vector<std::string> Bodies(const TLocalSmtpServer& server) {
    std::vector<std::string> bodies;
    for (const auto& m : server.Received()) bodies.push_back(DecodeMail(m.Data).Body);
    return bodies;
  }

  fs::path dir_;
  fs::path cola_;
  std::unique_ptr<TIniFile> ini_;
  TLogRecorder log_;
  std::unique_ptr<TEnvioAvisos> envio_;
};

TEST_F(AvisoMailTest, TickMailsTheQueuedNoticesAsOneMessage) {
  TLocalSmtpServer server;
  Configurar(server.Port());
  TEnvioAvisos& envio = Envio();
  envio.Anadir("Pedido 12 de Ñandú, S.L.");
  envio.Anadir("Albarán 3: 10 € ✓");
  // In Windows-1252 Ñ is D1 and € is 80, while ✓ has no code and becomes "?". The literal is split
  // after \xD1 because the "a" that follows would be read as one more hex digit.
  EXPECT_EQ(ReadBytes(cola_), "Pedido 12 de \xD1" "and\xFA, S.L.\r\nAlbar\xE1n 3: 10 \x80 ?\r\n");

  TickAndWait();

  auto received = server.Received();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].MailFrom, "tavenor@example.test");
  EXPECT_EQ(received[0].RcptTo, "avisos@example.test");
  TDecodedMail mail = DecodeMail(received[0].Data);
  EXPECT_EQ(mail.From, "Tavenor Server <tavenor@example.test>");
  EXPECT_EQ(mail.To, "\"avisos@example.test\" <avisos@example.test>");
  EXPECT_EQ(mail.Subject, "Nuevos datos procedentes de Tavenor");
  EXPECT_EQ(mail.Body, kCabecera + "Pedido 12 de Ñandú, S.L.\r\nAlbarán 3: 10 € ?\r\n");
  EXPECT_EQ(log_.Main(), (std::vector<std::string>{"2 Enviando mail", "2 Mensaje de aviso enviado"}));
  // The size 45 is the file's byte count: 24 characters plus CRLF for the first notice and 17 plus
  // CRLF for the second, 26 + 19.
  EXPECT_EQ(log_.Debug(),
            (std::vector<std::string>{"Mail Init", "Mail Var Init", "Mail No Test", "Mail File Exists", "Mail Size 45",
                                      "Mail Send Init", "Mail Send Var Init", "Mail IdMessage Init",
                                      "Mail IdMessage Filled", "Mail Dest Filled", "Mail From Filled",
                                      "Mail IdSMTP Filled", "Mail Fin", "Mail HFile Close", "Mail HFile Delete",
                                      "Mail Send Delete", "Mail Send Delete OK", "Mail Terminado"}));
  EXPECT_FALSE(fs::exists(cola_));
  EXPECT_FALSE(fs::exists(envio.Cola().FicheroEnvio()));
  EXPECT_FALSE(envio.ErrorMailNotificado());
}

TEST_F(AvisoMailTest, NothingIsSentWithoutQueueOrWhenDisabled) {
  TLocalSmtpServer server;
  Configurar(server.Port());
  TEnvioAvisos& envio = Envio();
  TickAndWait();
  // Without a queue file the trace goes from "Mail No Test" straight to "Mail Fin", with no file
  // or send steps.
  EXPECT_EQ(log_.Debug(),
            (std::vector<std::string>{"Mail Init", "Mail Var Init", "Mail No Test", "Mail Fin", "Mail Terminado"}));
  EXPECT_TRUE(log_.Main().empty());

  // Rewriting the ini switches off the sender that already exists. The notice is still queued and
  // stays there, and Tick still returns true.
  Configurar(server.Port(), false);
  envio.Anadir("uno");
  TickAndWait();
  EXPECT_TRUE(server.Received().empty());
  EXPECT_EQ(ReadBytes(cola_), "uno\r\n");
}

TEST_F(AvisoMailTest, AnEmptyQueueFileSendsNothingAndStays) {
  TLocalSmtpServer server;
  Configurar(server.Port());
  WriteBytes(cola_, "");
  TEnvioAvisos& envio = Envio();
  TickAndWait();
  EXPECT_TRUE(server.Received().empty());
  EXPECT_TRUE(log_.Main().empty());
  // The trace has "Mail HFile Delete" although the queue file is still there afterwards, so that
  // line is no proof that the queue was deleted.
  EXPECT_EQ(log_.Debug(), (std::vector<std::string>{"Mail Init", "Mail Var Init", "Mail No Test", "Mail File Exists",
                                                    "Mail Size 0", "Mail Fin", "Mail HFile Close",
                                                    "Mail HFile Delete", "Mail Terminado"}));
  EXPECT_TRUE(fs::exists(cola_));
  EXPECT_EQ(ReadBytes(cola_), "");
  EXPECT_FALSE(fs::exists(envio.Cola().FicheroEnvio()));
}

TEST_F(AvisoMailTest, TestMailIgnoresTheSwitchAndLeavesTheQueue) {
  // With sending switched off and one notice queued, the mail can come only from the test flag,
  // and its fixed text shows that the queue was not mailed.
  Configurar(25, false);
  THeldSmtp smtp;
  // Released in advance, so Send records the body and returns without blocking.
  smtp.Release();
  TEnvioAvisos& envio = Envio({}, &smtp);
  envio.Anadir("pendiente");
  ASSERT_TRUE(envio.EnviarCorreo(true));
  envio.Esperar();
  // The text ends the body: no line break of its own after it.
  EXPECT_EQ(smtp.Bodies(), std::vector<std::string>{kCabecera + "Envio de correo configurado correctamente."});
  EXPECT_EQ(log_.Debug(), (std::vector<std::string>{"Mail Init", "Mail Var Init", "Mail Test", "Mail Send Init",
                                                    "Mail Send Var Init", "Mail IdMessage Init",
                                                    "Mail IdMessage Filled", "Mail Dest Filled", "Mail From Filled",
                                                    "Mail IdSMTP Filled", "Mail Fin", "Mail Terminado"}));
  EXPECT_EQ(ReadBytes(cola_), "pendiente\r\n");
  EXPECT_FALSE(fs::exists(envio.Cola().FicheroEnvio()));
}

TEST_F(AvisoMailTest, FailedSendLogsOnceKeepsTheQueueAndTheNextSuccessMailsAllInOrder) {
  TLocalSmtpServer server;
  server.SetMailFromReply("550 5.7.1 Relaying denied");
  Configurar(server.Port());
  TEnvioAvisos& envio = Envio();
  envio.Anadir("uno");
  TickAndWait();
  auto lines = log_.Main();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "2 Enviando mail");
  EXPECT_TRUE(lines[1].starts_with("0 Error enviando mensaje: ")) << lines[1];
  EXPECT_NE(lines[1].find("550 5.7.1 Relaying denied"), std::string::npos) << lines[1];
  EXPECT_TRUE(envio.ErrorMailNotificado());

  log_.Clear();
  envio.Anadir("dos");
  TickAndWait();
  // While ErrorMailNotificado is set, a repeated failure adds neither the attempt nor the error to
  // the main log, so a long outage is reported once.
  EXPECT_TRUE(log_.Main().empty());

  // An empty reply puts the server back to accepting the sender.
  server.SetMailFromReply("");
  envio.Anadir("tres");
  TickAndWait();
  // "Enviando mail" is still left out because the flag was set when this run began. Success clears
  // it, so the next run logs both lines again.
  EXPECT_EQ(log_.Main(), std::vector<std::string>{"2 Mensaje de aviso enviado"});
  EXPECT_FALSE(envio.ErrorMailNotificado());

  log_.Clear();
  envio.Anadir("cuatro");
  TickAndWait();
  EXPECT_EQ(log_.Main(), (std::vector<std::string>{"2 Enviando mail", "2 Mensaje de aviso enviado"}));
  // Lines of failed runs are kept and joined by later ones: the first delivered mail holds uno,
  // dos and tres in order, the second cuatro alone.
  EXPECT_EQ(Bodies(server), (std::vector<std::string>{kCabecera + "uno\r\ndos\r\ntres\r\n", kCabecera + "cuatro\r\n"}));
}

TEST_F(AvisoMailTest, UnreachableServerFailsTheSameWay) {
  unsigned short port;
  {
    // The server's lifetime ends with the block but its port number is kept, so the sender
    // connects where the server no longer listens.
    TLocalSmtpServer gone;
    port = gone.Port();
  }
  Configurar(port);
  TEnvioAvisos& envio = Envio();
  envio.Anadir("uno");
  TickAndWait();
  auto lines = log_.Main();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[1].starts_with("0 Error enviando mensaje: ")) << lines[1];
  // After a failure the lines wait in the send file, which the next run takes up first.
  EXPECT_EQ(ReadBytes(envio.Cola().FicheroEnvio()), "uno\r\n");
}

TEST_F(AvisoMailTest, StartTlsLoginWithTheStoredSettings) {
  TTestCertificates certs;
  TSmtpServerOptions options;
  options.StartTls = &certs;
  options.User = "avisos";
  options.Password = "clave secreta";
  TLocalSmtpServer server(options);
  Configurar(server.Port());
  ini_->WriteString("Email avisos", "Usuario", "avisos");
  // The ini keeps the password UU-encoded while the server expects the plain text, so the login
  // depends on the sender decoding it.
  ini_->WriteString("Email avisos", "Password", EncodeUUE("clave secreta"));
  ini_->WriteBool("Email avisos", "TLS", true);
  ini_->WriteInteger("Email avisos", "SSL", 1);
  ini_->WriteBool("Email avisos", "Autenticacion", true);
  TNetSettings red;
  // The client must be told of the test CA, or it would not accept the local server's certificate.
  red.ExtraCAFile = certs.CAFile();
  TEnvioAvisos& envio = Envio(red);
  envio.Anadir("seguro");
  TickAndWait();
  auto received = server.Received();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_TRUE(received[0].OverTls);
  EXPECT_EQ(received[0].AuthUser, "avisos");
  EXPECT_EQ(received[0].AuthPassword, "clave secreta");
  EXPECT_EQ(DecodeMail(received[0].Data).Body, kCabecera + "seguro\r\n");
}

TEST_F(AvisoMailTest, LinesLeftFromAnEarlierRunGoFirst) {
  TLocalSmtpServer server;
  Configurar(server.Port());
  // Imitates a run that ended before its send file was deleted. The byte E1 is á in Windows-1252.
  // The mail must follow the order of age: send file, queue file, then the new notice.
  WriteBytes(cola_.string() + ".enviando", "viejo \xE1\r\n");
  WriteBytes(cola_, "nuevo\r\n");
  TEnvioAvisos& envio = Envio();
  envio.Anadir("otro");
  TickAndWait();
  EXPECT_EQ(Bodies(server), std::vector<std::string>{kCabecera + "viejo á\r\nnuevo\r\notro\r\n"});
  EXPECT_FALSE(fs::exists(cola_));
  EXPECT_FALSE(fs::exists(envio.Cola().FicheroEnvio()));
}

TEST_F(AvisoMailTest, ConcurrentAppendsDuringSendsAreEachDeliveredOnce) {
  TLocalSmtpServer server;
  Configurar(server.Port());
  TEnvioAvisos& envio = Envio();
  constexpr int kThreads = 8;
  constexpr int kPerThread = 100;
  // Counts the threads still writing, so ticks go on for as long as notices arrive.
  std::atomic<int> writing{kThreads};
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t)
    writers.emplace_back([&, t] {
      for (int i = 0; i < kPerThread; ++i) envio.Anadir("aviso " + std::to_string(t) + "-" + std::to_string(i));
      --writing;
    });
  while (writing > 0) {
    // The result is ignored: false here means that the previous send is still running.
    envio.Tick();
    std::this_thread::sleep_for(2ms);
  }
  for (auto& w : writers) w.join();
  // Ends a run that may have started before the last appends; the tick after it mails whatever
  // that run left behind.
  envio.Esperar();
  TickAndWait();

  // A multiset keeps duplicates, so a notice delivered twice would push the size above 800 and its
  // own count above 1.
  std::multiset<std::string> seen;
  // The next number expected from each thread. Order is checked within a thread, not between
  // threads, whose lines may interleave.
  std::vector<int> next(kThreads, 0);
  for (const auto& body : Bodies(server)) {
    ASSERT_TRUE(body.starts_with(kCabecera));
    std::istringstream lines(body.substr(kCabecera.size()));
    std::string line;
    while (std::getline(lines, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      seen.insert(line);
      // "aviso " takes 6 characters: in "aviso 3-17" the dash is at 7, so one character from 6
      // gives thread 3 and the rest from 8 gives number 17.
      int t = std::stoi(line.substr(6, line.find('-') - 6));
      EXPECT_EQ(std::stoi(line.substr(line.find('-') + 1)), next[t]++) << "order of thread " << t;
    }
  }
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(kThreads * kPerThread));
  for (int t = 0; t < kThreads; ++t)
    for (int i = 0; i < kPerThread; ++i)
      EXPECT_EQ(seen.count("aviso " + std::to_string(t) + "-" + std::to_string(i)), 1u);
  EXPECT_FALSE(fs::exists(cola_));
}

TEST_F(AvisoMailTest, TicksDuringASendAreSkippedAndStopWaitsForIt) {
  Configurar(25);
  THeldSmtp smtp;
  TEnvioAvisos& envio = Envio({}, &smtp);
  envio.Anadir("uno");
  ASSERT_TRUE(envio.Tick());
  // Makes sure the background run is inside Send, so the checks below meet a send in progress.
  smtp.WaitForSends(1);
  EXPECT_TRUE(envio.Enviando());
  EXPECT_FALSE(envio.Tick());
  EXPECT_FALSE(envio.EnviarCorreo(true));
  envio.Anadir("dos");  // not held up by the running send
  // Detener blocks until the send ends, and the send ends only after Release. Calling it on this
  // thread before Release would hang the test.
  std::thread stopper([&] { envio.Detener(); });
  smtp.Release();
  stopper.join();
  EXPECT_FALSE(envio.Enviando());
  // A stopped sender starts no further runs, so "dos" stays in the queue and the count stays at 1.
  EXPECT_FALSE(envio.Tick());
  EXPECT_EQ(smtp.Count(), 1u);
  EXPECT_EQ(ReadBytes(cola_), "dos\r\n");
}

TEST_F(AvisoMailTest, AppendsNeverRaise) {
  TEnvioAvisos sinCarpeta("", [] { return TAjustesMailAvisos{}; }, {}, nullptr, log_.Registro());
  sinCarpeta.Anadir("perdido");
  ASSERT_TRUE(sinCarpeta.Tick());
  sinCarpeta.Esperar();
  EXPECT_TRUE(log_.Main().empty());

  // The folder "no" does not exist, so the queue file cannot be created; the test needs the append
  // to swallow that failure.
  TEnvioAvisos carpetaBorrada((dir_ / "no" / "existe.eml").string(), [] { return TAjustesMailAvisos{}; });
  carpetaBorrada.Anadir("perdido");

  SetEnvioAvisos(nullptr);
  AnadirAMail("sin envío instalado");
  TEnvioAvisos instalado(cola_.string(), [] { return TAjustesMailAvisos{}; });
  SetEnvioAvisos(&instalado);
  AnadirAMail("por la función");
  // Takes the global pointer away before `instalado` goes out of scope, so later callers do not
  // reach a destroyed object.
  SetEnvioAvisos(nullptr);
  EXPECT_EQ(ReadBytes(cola_), "por la funci\xF3n\r\n");
}

TEST(AvisoMailSettingsTest, StoredSettingsBecomeSmtpSettings) {
  const fs::path ini = fs::temp_directory_path() / ("aviso_ajustes_" + std::to_string(::getpid()) + ".ini");
  WriteBytes(ini, "[Email avisos]\r\nHabilitarEnvio=1\r\nDestinatarios=a@x.test; b@x.test\r\n"
                  "DirRemitente=t@x.test\r\nSMTP=smtp.x.test\r\nSMTPPort=587\r\nUsuario=u\r\n"
                  "Password=" + EncodeUUE("pw") + "\r\nTLS=1\r\nSSL=0\r\nAutenticacion=0\r\n");
  TAjustesMailAvisos a = LeerAjustesMailAvisos(TIniFile(ini.string()));
  fs::remove(ini);
  EXPECT_TRUE(a.HabilitarEnvio);
  EXPECT_EQ(a.Destinatarios, "a@x.test; b@x.test");
  TSmtpSettings smtp = AjustesSmtpAvisos(a, TNetSettings{});
  EXPECT_EQ(smtp.Host, "smtp.x.test");
  EXPECT_EQ(smtp.Port, 587);
  EXPECT_TRUE(smtp.StartTls);
  EXPECT_EQ(smtp.Net.MinTls, TTlsVersion::Tls1_2);
  EXPECT_EQ(smtp.Password, "pw");
  // The login mode follows from two settings: a user with Autenticacion off gives Always, with it
  // on IfOffered, and no user gives None.
  EXPECT_EQ(smtp.Login, TSmtpLogin::Always);
  a.Autenticacion = true;
  EXPECT_EQ(AjustesSmtpAvisos(a, {}).Login, TSmtpLogin::IfOffered);
  a.Usuario.clear();
  EXPECT_EQ(AjustesSmtpAvisos(a, {}).Login, TSmtpLogin::None);

  TAjustesMailAvisos vacio = LeerAjustesMailAvisos(TIniFile((fs::temp_directory_path() / "no-such.ini").string()));
  EXPECT_FALSE(vacio.HabilitarEnvio);
  EXPECT_EQ(vacio.SMTPPort, 587) << "the submission port, never 0";
  EXPECT_EQ(vacio.SSL, 3);
  EXPECT_EQ(IntervaloAvisos(vacio), std::chrono::minutes(30));
  vacio.Cantidad = 2;
  // Medida is the unit of Cantidad: 0 minutes, 1 hours, 2 days, and an unknown value such as 7
  // counts as minutes. With Cantidad 2 that makes 2, 120, 2880 and 2 minutes.
  for (const auto& [medida, intervalo] : {std::pair{0, std::chrono::minutes(2)}, std::pair{1, std::chrono::minutes(120)},
                                          std::pair{2, std::chrono::minutes(2 * 24 * 60)}, std::pair{7, std::chrono::minutes(2)}}) {
    vacio.Medida = medida;
    EXPECT_EQ(IntervaloAvisos(vacio), intervalo) << medida;
  }
}

TEST(AvisoMailSettingsTest, FailureLineFollowsTheErrorText) {
  struct TCase {
    const char* host;
    const char* error;
    const char* line;
  };
  // The login hint needs the Gmail host as well as the sign-in address in the error, both matched
  // without regard to case; the same address from another host gets the general line. An access
  // violation gets a fixed text that leaves out the error's own words.
  const TCase cases[] = {
      {"smtp.gmail.com", "534-5.7.14 <https://accounts.google.com/signin/continue?x> Please log in",
       "Debe loguearse con su cuenta de GMail"},
      {"smtp.GMAIL.com", "534 <HTTPS://Accounts.Google.com/SignIn/v2>", "Debe loguearse con su cuenta de GMail"},
      {"smtp.other.com", "534 <https://accounts.google.com/signin/x>",
       "Error enviando mensaje: 534 <https://accounts.google.com/signin/x>"},
      {"smtp.gmail.com", "Access Violation at address 0",
       "Error enviando mensaje por mail. Se volverá a intentar en unos minutos."},
      {"smtp.x.test", "Connection refused", "Error enviando mensaje: Connection refused"},
  };
  for (const auto& c : cases) EXPECT_EQ(MensajeErrorMailAvisos(c.host, c.error), c.line) << c.error;
}

}  // namespace
