// The configuration dialog's network work: the immediate No-IP update, the mail
// autoconfiguration, the public address and the test mail, against local servers.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <thread>

#include "panel/config_dialog.h"
#include "panel/correo_panel.h"
#include "panel/ip_publica_panel.h"
#include "platform/rtl/base64.h"
#include "platform/net/smtp_client.h"
#include "platform/rtl/ini_file.h"
#include "service/aviso_mail.h"
#include "tests/panel/panel_fixture.h"
#include "tests/support/local_http_server.h"
#include "tests/support/local_smtp_server.h"
#include "tests/support/test_certificates.h"

using namespace std::chrono_literals;

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

TEST(ConfigRed, ImmediateNoIpUpdateGivesEachOutcomesText) {
  TTestCertificates ca;
  TLocalHttpsServer servidor(ca);
  TEntornoPanelPrueba e("red_noip");
  TIniFile& ini = e.Datos().IniServicio();
  // Both the update address and the CA file come from the ini, which is how the dialog is led to
  // the local server. Without the matching CA the handshake fails, as the last part of this test
  // shows.
  ini.WriteString("No-Ip", "UrlNoIp", servidor.BaseUrl() + "/nic/update");
  ini.WriteString("No-Ip", "FicheroCA", ca.CAFile());
  struct TCaso {
    int estado;
    const char* cuerpo;
    std::string texto;
  };
  // The body decides the text for 200 and also for 302, while 401 and 500 are reported by their
  // status. "nochg" wins even after "good", and the line end after an address is dropped from the
  // message.
  const TCaso casos[] = {
      {200, "nochg 1.2.3.4", "Servidor No-ip actualizado: La IP no ha cambiado."},
      {200, "good 1.2.3.4\r\n", "Servidor No-ip actualizado: La IP ha cambiado a 1.2.3.4"},
      {200, "badauth", "Servidor No-ip no actualizado.  Error badauth"},
      {200, "good nochg 5.6.7.8", "Servidor No-ip actualizado: La IP no ha cambiado."},
      {401, "", "Error actualizando ip: HTTP 401 Unauthorized"},
      {302, "moved", "No se ha podido actualizar la IP. Error: moved"},
      {500, "", "Error actualizando ip: HTTP 500 Internal Server Error"},
  };
  TDialogoPrueba d(e);
  // The space, ampersand, equals sign and hash would each change the meaning of a query string if
  // they were sent as typed.
  d.dialogo.ednoipHost->setText("mi casa&x=1#y");
  d.dialogo.ednoipUsuario->setText("cuenta");
  d.dialogo.ednoipPassword->setText("se:creta");
  for (const TCaso& c : casos) {
    SCOPED_TRACE(c.cuerpo);
    // The reply is queued and the responder created before the click, because the request and its
    // message box both run from it.
    servidor.Enqueue({c.estado, {}, c.cuerpo});
    TRespuestaModal caja;
    d.dialogo.btnoip->click();
    EXPECT_EQ(caja.Texto().toStdString(), c.texto);
  }
  // The account travels in the header alone; the host cannot add a parameter.
  const auto peticiones = servidor.Requests();
  ASSERT_EQ(peticiones.size(), std::size(casos));
  // Encoded, the host stays a single parameter: the space becomes %20, & becomes %26, = becomes
  // %3D and # becomes %23. myip is sent empty.
  EXPECT_EQ(peticiones[0].Uri, "/nic/update?hostname=mi%20casa%26x%3D1%23y&myip=");
  EXPECT_EQ(peticiones[0].Header("Authorization"), "Basic " + EncodeBase64("cuenta:se:creta"));
  // The fallback comes back, so the key does not exist: the update works with what is typed in the
  // boxes and saves none of it.
  EXPECT_EQ(ini.ReadString("No-Ip", "Host", "sin guardar"), "sin guardar");  // nothing written

  // No server, and a server whose certificate is not trusted.
  ini.WriteString("No-Ip", "UrlNoIp", "https://127.0.0.1:1/nic/update");
  TRespuestaModal sinServidor;
  d.dialogo.btnoip->click();
  EXPECT_TRUE(sinServidor.Texto().startsWith("Error actualizando ip: "));
  // This server's certificate comes from a second authority, while FicheroCA still names the
  // first. The empty request list shows that the connection ended before the account was sent.
  TTestCertificates otra;
  TLocalHttpsServer ajeno(otra);
  ini.WriteString("No-Ip", "UrlNoIp", ajeno.BaseUrl() + "/nic/update");
  TRespuestaModal noConfiable;
  d.dialogo.btnoip->click();
  EXPECT_TRUE(noConfiable.Texto().startsWith("Error actualizando ip: "));
  EXPECT_TRUE(ajeno.Requests().empty());
  for (const std::string& log : {e.Log()}) EXPECT_EQ(log.find("se:creta"), std::string::npos);
}

TEST(ConfigRed, MailAutoconfigurationFillsTheBoxesFromTheFirstOutgoingServer) {
  TTestCertificates ca;
  TLocalHttpsServer servidor(ca);
  TEntornoPanelPrueba e("red_autoconfig");
  TIniFile& ini = e.Datos().IniServicio();
  ini.WriteString("Email avisos", "UrlAutoconfiguracion", servidor.BaseUrl() + "/v1.1/");
  ini.WriteString("Email avisos", "FicheroCA", ca.CAFile());
  // Builds a provider description with an incoming server first and two outgoing ones after it.
  // Only smtp.x is the right answer: imap.x would mean the wrong kind of server and otro.x the
  // wrong outgoing one.
  auto xml = [](const std::string& tipo, const std::string& puerto, const std::string& usuario) {
    return "<?xml version=\"1.0\"?><clientConfig version=\"1.1\"><emailProvider id=\"x\">"
           "<incomingServer type=\"imap\"><hostname>imap.x</hostname></incomingServer>"
           "<outgoingServer type=\"smtp\"><hostname>smtp.x</hostname><port>" + puerto + "</port><socketType>" + tipo +
           "</socketType><username>" + usuario + "</username></outgoingServer>"
           "<outgoingServer type=\"smtp\"><hostname>otro.x</hostname><port>1</port></outgoingServer>"
           "</emailProvider></clientConfig>";
  };
  // The fields after respuesta are the contents expected in the dialog afterwards. "previo" and
  // "99" are the values typed before the click, so they stand for a box that was left alone.
  struct TCaso {
    const char* nombre;
    std::string remitente;
    TScriptedReply respuesta;
    std::string host, puerto, usuario;
    bool tls;
    std::string estado;  // "" hidden
  };
  // The placeholders become the whole sender address or the part before the at sign; any other
  // user name leaves the box alone. The socket type is case-sensitive, so "starttls" does not tick
  // TLS. A document can also be applied in part: with no outgoing server the host is emptied, and
  // with port "abc" the host is filled but port, user and TLS stay as they were.
  const TCaso casos[] = {
      {"SSL 465", "ventas@x.es", {200, {}, xml("SSL", "465", "%EMAILADDRESS%")}, "smtp.x", "465", "ventas@x.es", true, ""},
      {"STARTTLS 587", "ventas@x.es", {200, {}, xml("STARTTLS", "587", "%EMAILLOCALPART%")}, "smtp.x", "587", "ventas", true, ""},
      {"plain", "ventas@x.es", {200, {}, xml("plain", "25", "fijo")}, "smtp.x", "25", "previo", false, ""},
      {"starttls lower case", "ventas@x.es", {200, {}, xml("starttls", "587", "fijo")}, "smtp.x", "587", "previo", false, ""},
      {"404", "ventas@x.es", {404, {}, ""}, "previo", "99", "previo", false, "Dominio no encontrado"},
      {"500", "ventas@x.es", {500, {}, ""}, "previo", "99", "previo", false, "HTTP/1.1 500 Internal Server Error"},
      {"no at sign", "ventas.x.es", {}, "previo", "99", "previo", false, "Dominio incorrecto.\nRevise dirección remitente."},
      {"no outgoing server", "a@x", {200, {}, "<clientConfig><emailProvider/></clientConfig>"}, "", "99", "previo", false,
       "HTTP/1.1 200 OK"},
      {"port not a number", "a@x", {200, {}, xml("SSL", "abc", "fijo")}, "smtp.x", "99", "previo", false, "HTTP/1.1 200 OK"},
      {"a DTD", "a@x",
       {200, {}, "<?xml version=\"1.0\"?><!DOCTYPE c [<!ENTITY e SYSTEM \"" + servidor.BaseUrl() + "/fuera\">]><clientConfig>&e;</clientConfig>"},
       "previo", "99", "previo", false, "HTTP/1.1 200 OK"},
  };
  for (const TCaso& c : casos) {
    SCOPED_TRACE(c.nombre);
    // No case accepts the dialog, so nothing is saved and every case starts from the same ini.
    TDialogoPrueba d(e);
    d.dialogo.edSMTP->setText("previo");
    d.dialogo.edPuerto->setText("99");
    d.dialogo.edUsuario->setText("previo");
    d.dialogo.cbTLS->setChecked(false);
    d.dialogo.edDirRemitente->setText(Q(c.remitente));
    // A reply is queued only when a request is expected. A sender without an at sign sends none,
    // and a reply left in the queue would be served to the next case.
    if (c.respuesta.Status != 0 && c.remitente.find('@') != std::string::npos) servidor.Enqueue(c.respuesta);
    d.dialogo.btSMTPAutoconfig->click();
    EXPECT_EQ(d.dialogo.edSMTP->text().toStdString(), c.host);
    EXPECT_EQ(d.dialogo.edPuerto->text().toStdString(), c.puerto);
    EXPECT_EQ(d.dialogo.edUsuario->text().toStdString(), c.usuario);
    EXPECT_EQ(d.dialogo.cbTLS->isChecked(), c.tls);
    // isHidden looks at the label's own state, so the result does not depend on whether the window
    // around it is on screen.
    EXPECT_EQ(!d.dialogo.lbSMTPEstado->isHidden(), !c.estado.empty());
    if (!c.estado.empty()) {
      EXPECT_EQ(d.dialogo.lbSMTPEstado->text().toStdString(), c.estado);
    }
  }
  for (const auto& p : servidor.Requests()) EXPECT_NE(p.Uri, "/fuera");  // the entity was not fetched

  // Domains arrive as one encoded segment. (The local server, Poco's, takes
  // request lines up to 16 KiB: the long domain stays below that.)
  const std::string dominios[] = {"x/../y", "x?z", "x#z", "a..b", std::string(15 * 1024, 'd')};
  for (const std::string& dominio : dominios) {
    // With a 404 no box is filled; these cases are only about the address that reaches the server.
    servidor.Enqueue({404, {}, ""});
    TDialogoPrueba d(e);
    d.dialogo.edDirRemitente->setText(Q("a@" + dominio));
    d.dialogo.btSMTPAutoconfig->click();
  }
  const auto peticiones = servidor.Requests();
  // Guards the subtraction below: with fewer requests than domains the unsigned result would wrap
  // round to a huge index.
  ASSERT_GE(peticiones.size(), std::size(dominios));
  // The list still holds the requests of the earlier cases, so the five domains are counted from
  // its end.
  const std::size_t primero = peticiones.size() - std::size(dominios);
  // The slashes arrive as %2F, so "x/../y" remains one path segment and cannot climb out of
  // /v1.1/. Dots need no encoding and arrive unchanged.
  EXPECT_EQ(peticiones[primero].Uri, "/v1.1/x%2F..%2Fy");
  EXPECT_EQ(peticiones[primero + 1].Uri, "/v1.1/x%3Fz");
  EXPECT_EQ(peticiones[primero + 2].Uri, "/v1.1/x%23z");
  EXPECT_EQ(peticiones[primero + 3].Uri, "/v1.1/a..b");
  EXPECT_EQ(peticiones[primero + 4].Uri, "/v1.1/" + std::string(15 * 1024, 'd'));

  // An untrusted certificate: the client's message, nothing filled.
  TTestCertificates otra;
  TLocalHttpsServer ajeno(otra);
  // FicheroCA still points to the first authority, so this server is refused during the handshake.
  ini.WriteString("Email avisos", "UrlAutoconfiguracion", ajeno.BaseUrl() + "/v1.1/");
  TDialogoPrueba d(e);
  d.dialogo.edSMTP->setText("previo");
  d.dialogo.edDirRemitente->setText("a@x");
  d.dialogo.btSMTPAutoconfig->click();
  EXPECT_EQ(d.dialogo.edSMTP->text(), "previo");
  EXPECT_TRUE(d.dialogo.lbSMTPEstado->text().contains("https://127.0.0.1")) << d.dialogo.lbSMTPEstado->text().toStdString();
}

TEST(ConfigRed, PublicAddressReachesTheCaptionOnlyWhileTheDialogIsOpen) {
  TTestCertificates ca;
  TLocalHttpsServer eco(ca);
  TEntornoPanelPrueba e("red_ip");
  TIniFile& ini = e.Datos().IniServicio();
  ini.WriteString("No-Ip", "UrlServicioIP", eco.BaseUrl());
  ini.WriteString("No-Ip", "FicheroCA", ca.CAFile());
  // A handler answers every request in the same way, so nothing has to be queued for each dialog
  // that opens.
  eco.SetHandler([](const TRecordedRequest&) { return TScriptedReply{200, {}, "{\"result\":[\"1.2.3.4\"]}", "application/json"}; });
  {
    TDialogoPrueba d(e);
    // The title is filled in after the dialog is already open, so the test has to wait for it
    // instead of reading it at once.
    EXPECT_TRUE(Esperar([&] { return d.dialogo.pnNoIp->title().endsWith("IP Pública(1.2.3.4)"); }));
    EXPECT_EQ(d.dialogo.pnNoIp->title(), "Mantenimiento IP dinámica (no-ip) - IP Pública(1.2.3.4)");
  }
  // Closed before the answer: nothing happens, nothing breaks.
  eco.SetHandler([](const TRecordedRequest&) {
    // The delay keeps the answer pending until well after the dialog below has been destroyed.
    std::this_thread::sleep_for(500ms);
    return TScriptedReply{200, {}, "{\"result\":[\"5.6.7.8\"]}", "application/json"};
  });
  // Both panels are declared outside the inner block so that they outlive the dialog, which only
  // borrows them. The pending lookup therefore still has somewhere to deliver its answer.
  TCorreoPanel correo(e.Datos(), [](const std::string&) {});
  TIPPublicaPanel ip(e.Datos());
  {
    // The dialog is built and destroyed without being shown. The address checked below proves that
    // construction alone is enough to start the lookup.
    TFTavenorConfig dialogo(e.Datos(), correo, ip);
  }
  // Runs the event loop for twice the server's delay, long enough for the late answer to arrive
  // and be handled.
  QTest::qWait(1000);
  // The answer still reaches the shared data although the caption it was meant for no longer
  // exists.
  EXPECT_EQ(e.Datos().IPPublica, "5.6.7.8");
  // Without an echo address there is no request.
  ini.WriteString("No-Ip", "UrlServicioIP", "");
  // The server would answer any request, so the only proof that none was sent is that its count
  // does not move.
  const std::size_t antes = eco.Requests().size();
  {
    TDialogoPrueba d(e);
    QTest::qWait(300);
    EXPECT_EQ(d.dialogo.pnNoIp->title(), "Mantenimiento IP dinámica (no-ip)");
  }
  EXPECT_EQ(eco.Requests().size(), antes);
}

TEST(ConfigRed, TestMailGoesOutWithTheSettingsOfTheDialog) {
  TTestCertificates ca;
  TLocalSmtpServer starttls{TSmtpServerOptions(&ca)};
  TEntornoPanelPrueba e("red_correo");
  TIniFile& ini = e.Datos().IniServicio();
  ini.WriteString("Email avisos", "FicheroCA", ca.CAFile());
  TDialogoPrueba d(e);
  TFTavenorConfig& c = d.dialogo;
  c.edSMTP->setText("127.0.0.1");
  c.edPuerto->setText(QString::number(starttls.Port()));
  c.cbTLS->setChecked(true);
  c.edDestinatarios->setText("uno@x.es; dos@x.es");
  c.edDirRemitente->setText("panel@x.es");
  c.cbEnvioMail->setChecked(false);  // the test mail goes all the same
  // The press saves the boxes first and then sends with the saved settings. click() can return
  // while the mail is still on its way, hence the waits before the server and the log are looked
  // at.
  c.btProbar->click();
  d.correo.Esperar();
  ASSERT_TRUE(starttls.WaitForReceived(1, 10s)) << e.Log();
  const TSmtpReceived recibido = starttls.Received()[0];
  EXPECT_TRUE(recibido.OverTls);
  EXPECT_EQ(recibido.RcptTo, "uno@x.es; dos@x.es");
  const TDecodedMail mail = DecodeMail(recibido.Data);
  EXPECT_EQ(mail.Body, "Se han recibido los siguientes datos desde Tavenor:\r\n \r\nEnvio de correo configurado correctamente.\r\n");
  EXPECT_NE(e.Log().find("Enviando mail"), std::string::npos);
  EXPECT_NE(e.Log().find("Mensaje de aviso enviado"), std::string::npos);

  // Two quick presses: two whole mails.
  c.btProbar->click();
  c.btProbar->click();
  d.correo.Esperar();
  // The server's count is cumulative: one mail from the first press and two from these make three.
  EXPECT_TRUE(starttls.WaitForReceived(3, 10s));

  // TLS off with SSL set uses no TLS.
  TLocalSmtpServer claro;
  ini.WriteInteger("Email avisos", "SSL", 5);
  c.cbTLS->setChecked(false);
  c.edPuerto->setText(QString::number(claro.Port()));
  c.btProbar->click();
  d.correo.Esperar();
  ASSERT_TRUE(claro.WaitForReceived(1, 10s)) << e.Log();
  EXPECT_FALSE(claro.Received()[0].OverTls);

  // An empty host, and a server that is not there.
  for (const QString& host : {QString(), QStringLiteral("127.0.0.1")}) {
    // The port is 1 in both rounds, so the second one fails for lack of a listener and the first
    // for lack of a host.
    c.edSMTP->setText(host);
    c.edPuerto->setText("1");
    c.btProbar->click();
    d.correo.Esperar();
  }
  const std::string log = e.Log();
  std::size_t errores = 0;
  // Counts the matches by searching again one character after each hit. Exactly two are expected,
  // so the earlier mails must not have logged an error either.
  for (auto at = log.find("Error enviando mensaje: "); at != std::string::npos; at = log.find("Error enviando mensaje: ", at + 1))
    ++errores;
  EXPECT_EQ(errores, 2u);

  // A refused save starts no mail.
  const std::size_t antes = claro.Received().size();
  // The working server is put back first, so that only the refused memory value can explain why no
  // mail arrives.
  c.edSMTP->setText("127.0.0.1");
  c.edPuerto->setText(QString::number(claro.Port()));
  c.edMaxMem->setText("2001");
  TRespuestaModal caja;
  c.btProbar->click();
  EXPECT_EQ(caja.Texto(), "La memoria a utilizar no puede pasar de 2GB");
  d.correo.Esperar();
  // Gives a mail sent by mistake time to reach the server before the count is compared.
  QTest::qWait(300);
  EXPECT_EQ(claro.Received().size(), antes);
}

TEST(ConfigRed, SendErrorsAreClassifiedAndOnlyTheSignInPageOpens) {
  TEntornoPanelPrueba e("red_gmail");
  e.CrearDatos();
  const std::string inicio = "https://accounts.google.com/signin/continue?sarp=1&scc=1";
  // host and error go into the classification; abiertos are the addresses that must be opened, in
  // order, and lineas the texts that must appear in the log.
  struct TCaso {
    const char* nombre;
    std::string host, error;
    std::vector<std::string> abiertos;
    std::vector<std::string> lineas;
  };
  const std::string aviso = "Debe loguearse con su cuenta de GMail";
  const std::string pista1 = "Accesa al apartado de 'Inicio de sesión y seguridad'";
  const std::string pista2 = "y habiliite la opción 'Permitir el acceso de aplicaciones menos seguras'";
  // The host name is compared without regard to case. A page opens only for a Gmail host whose
  // error holds a well-formed sign-in address in angle brackets followed by "please"; a second
  // address, a quote or a line break inside the brackets stops it. In the look-alike case the real
  // host name is only a prefix, so the error is logged as an ordinary one. An access violation is
  // replaced by a general text about trying again.
  const TCaso casos[] = {
      {"gmail sign-in", "smtp.gmail.com", "534-5.7.9 Please log in via your web browser <" + inicio + "> Please log in", {inicio},
       {aviso, pista1, pista2}},
      {"upper case", "SMTP.GMAIL.COM", "534 <HTTPS://ACCOUNTS.GOOGLE.COM/SIGNIN/X> PLEASE", {"HTTPS://ACCOUNTS.GOOGLE.COM/SIGNIN/X"},
       {aviso, pista1, pista2}},
      {"not gmail", "smtp.x.es", "534 <" + inicio + "> please", {}, {"Error enviando mensaje: 534 <" + inicio + "> please"}},
      {"another host", "smtp.gmail.com", "534 <https://accounts.google.com/signin/ https://evil.example/> please", {},
       {aviso, pista1, pista2}},
      {"look-alike host", "smtp.gmail.com", "534 <https://accounts.google.com.evil.example/signin/> please", {},
       {"Error enviando mensaje: 534 <https://accounts.google.com.evil.example/signin/> please"}},
      {"javascript", "smtp.gmail.com", "534 <https://accounts.google.com/signin/\"javascript:alert(1)> please", {}, {aviso}},
      {"javascript address", "smtp.gmail.com", "534 <javascript:alert(1)> please", {},
       {"Error enviando mensaje: 534 <javascript:alert(1)> please"}},
      {"control characters", "smtp.gmail.com", "534 <https://accounts.google.com/signin/a\r\nb> please", {}, {aviso}},
      {"no please", "smtp.gmail.com", "534 <" + inicio + ">", {}, {aviso}},
      {"access violation", "smtp.x.es", "Access violation at address 0", {},
       {"Error enviando mensaje por mail. Se volverá a intentar en unos minutos."}},
  };
  for (const TCaso& c : casos) {
    SCOPED_TRACE(c.nombre);
    std::vector<std::string> abiertos;
    // The callback records the addresses instead of opening a browser, so the test can compare
    // exactly what would have been opened.
    TCorreoPanel correo(e.Datos(), [&abiertos](const std::string& d) { abiertos.push_back(d); });
    // The log keeps growing from case to case. Remembering its size lets the checks look only at
    // what this case added.
    const std::size_t antes = e.Log().size();
    correo.ClasificarFallo(c.host, c.error);
    EXPECT_EQ(abiertos, c.abiertos);
    const std::string nuevo = e.Log().substr(antes);
    // The fixed fields in front of the text make sure that it starts the message column and is not
    // just found somewhere inside a longer message.
    for (const std::string& linea : c.lineas) EXPECT_NE(nuevo.find(", 0, Sistema, -, " + linea), std::string::npos) << linea;
  }
}

TEST(ConfigRed, TlsOnPort465IsImplicitTls) {
  TAjustesMailAvisos ajustes;
  ajustes.TLS = true;
  // The port alone chooses the kind of TLS: 465 gives implicit TLS, while 587 and 25 give
  // STARTTLS. The two flags are always opposite here, so a connection never asks for both.
  for (const auto& [puerto, implicito] : {std::pair{465, true}, {587, false}, {25, false}}) {
    ajustes.SMTPPort = puerto;
    const TSmtpSettings smtp = AjustesSmtpAvisos(ajustes, {});
    EXPECT_EQ(smtp.ImplicitTls, implicito) << puerto;
    EXPECT_EQ(smtp.StartTls, !implicito) << puerto;
  }
  // The client then speaks TLS from the first byte.
  TTestCertificates ca;
  // With the second option set, the server expects the TLS handshake at once, so a client that
  // waited for a plain greeting would get nowhere.
  TLocalSmtpServer servidor{TSmtpServerOptions(&ca, true)};
  TSmtpSettings smtp;
  smtp.Host = "127.0.0.1";
  smtp.Port = servidor.Port();
  smtp.ImplicitTls = true;
  // The test authority is not among the system's own, so the client has to be given its file to
  // accept the server's certificate.
  smtp.Net.ExtraCAFile = ca.CAFile();
  TSmtpClient().Send(smtp, {"Tavenor Server", "panel@x.es", "a@x.es", "a@x.es", "Asunto", "Cuerpo"});
  ASSERT_TRUE(servidor.WaitForReceived(1, 10s));
  EXPECT_TRUE(servidor.Received()[0].OverTls);
  // If the server has recorded a session, its ClearText must be empty, meaning that no SMTP
  // command went out before the encryption started.
  EXPECT_TRUE(servidor.Sessions().empty() || servidor.Sessions()[0].ClearText.empty());
}

}  // namespace
