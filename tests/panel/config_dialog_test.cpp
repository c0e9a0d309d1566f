// The configuration dialog on a real Quenvar.ini in a temporary data folder.
#include "panel/config_dialog.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <fstream>

#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/Net/ServerSocket.h>

#include "panel/ajustes_panel.h"
#include "panel/correo_panel.h"
#include "panel/ip_publica_panel.h"
#include "platform/rtl/base64.h"
#include "platform/rtl/ini_file.h"
#include "platform/rtl/uue.h"
#include "platform/rtl/win1252.h"
#include "service/ajustes_defecto.h"
#include "service/aviso_mail.h"
#include "service/dyndns.h"
#include "tests/panel/panel_fixture.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// fromStdString reads its argument as UTF-8 and toStdString gives UTF-8 back, so accented literals
// can be compared on either side of the dialog.
QString Q(const std::string& s) { return QString::fromStdString(s); }

// Binary mode keeps the bytes as they are on disk, so two readings compare equal only if nothing
// in the file changed. A file that cannot be opened gives an empty string, and log text still has
// to be converted from Windows-1252 by the caller.
std::string LeerFichero(const fs::path& fichero) {
  std::ifstream f(fichero, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// Without a file every control shows what the service itself uses for a missing
// key, and a save of any other setting writes those values.
TEST(ConfigDialog, WithoutAFileEveryControlShowsAndWritesTheServicesOwnDefaults) {
  TEntornoPanelPrueba e("cfg_defectos");
  // The removal comes before the settings are read and before the dialog is built, so both sides
  // start from missing keys and have to fall back on their defaults.
  fs::remove(e.Datos().IniServicio().FileName());
  const TAjustesMailAvisos servicio = LeerAjustesMailAvisos(e.Datos().IniServicio());
  TDialogoPrueba d(e);
  TFTavenorConfig& c = d.dialogo;
  namespace def = ajustes_defecto;
  // Each box has two expected values. The first comes from the service's constants or reader and
  // catches a dialog that drifts from the service; the second is a literal and catches a change of
  // the service default itself, which the first alone would follow silently.
  struct Fila {
    QLineEdit* caja;
    std::string servicio;  // what the service reads for the missing key
    const char* texto;     // and its text, spelled out
  };
  const Fila cajas[] = {
      {c.edHttpPort, std::to_string(def::kHttpPort), "8084"},
      {c.edMaxMBDoc, std::to_string(def::kMaxMBDoc), "5"},
      {c.edMaxMem, std::to_string(def::kMaxMem), "500"},
      {c.edNumClientes, std::to_string(def::kNumClientes), "100"},
      {c.edNumArticulos, std::to_string(def::kNumArticulos), "100"},
      {c.edNumDocumentos, std::to_string(def::kNumDocs), "50"},
      {c.edNumItems, std::to_string(def::kNumItems), "500"},
      {c.ednoipHost, "", ""},
      {c.ednoipUsuario, "", ""},
      {c.ednoipPassword, "", ""},
      {c.edCantidadRepeticion, std::to_string(servicio.Cantidad), "30"},
      {c.edDestinatarios, servicio.Destinatarios, ""},
      {c.edRemitente, "", ""},
      {c.edDirRemitente, servicio.DirRemitente, ""},
      {c.edSMTP, servicio.SMTP, ""},
      {c.edUsuario, servicio.Usuario, ""},
      {c.edPassword, servicio.PasswordUUE, ""},
      {c.edPuerto, std::to_string(servicio.SMTPPort), "587"},
  };
  for (const Fila& f : cajas) {
    const std::string nombre = f.caja->objectName().toStdString();
    EXPECT_EQ(f.caja->text().toStdString(), f.servicio) << nombre;
    EXPECT_EQ(f.servicio, f.texto) << nombre;
  }
  EXPECT_EQ(c.cbhttps->isChecked(), def::kHttps);
  EXPECT_EQ(c.cbEnvioMail->isChecked(), servicio.HabilitarEnvio);
  EXPECT_EQ(c.cbTLS->isChecked(), servicio.TLS);
  EXPECT_EQ(c.cbAutenticacion->isChecked(), servicio.Autenticacion);
  // The mail, TLS and authentication boxes were compared with the service just above; this pins
  // their default to unticked as well. The https box is left out because its default is checked
  // against kHttps alone.
  for (QCheckBox* b : {c.cbnoip, c.cbEnvioMail, c.cbMostrarNombreComercial, c.cbTLS, c.cbAutenticacion})
    EXPECT_FALSE(b->isChecked()) << b->objectName().toStdString();
  EXPECT_EQ(c.cbMedidaRepeticion->currentIndex(), servicio.Medida);
  EXPECT_EQ(c.cbMedidaRepeticion->currentText(), "Minutos");
  EXPECT_EQ(c.cbVersionSSL->currentIndex(), servicio.SSL);
  EXPECT_EQ(c.cbVersionSSL->currentText(), "TLSv1");
  EXPECT_EQ(c.edPassword->echoMode(), QLineEdit::Password);
  // Filling the controls from the settings must not count as an edit, so a dialog that has just
  // been opened offers nothing to save.
  EXPECT_FALSE(c.acAccept->isEnabled());

  // Saving another setting keeps the service's interval and sender.
  c.edHttpPort->setText("8085");
  // Only the port was edited, yet the interval and sender keys must appear in the file: a save
  // writes the untouched controls too.
  c.acAccept->trigger();
  const TIniFile& ini = e.Datos().IniServicio();
  EXPECT_EQ(ini.ReadString("Email avisos", "Cantidad", ""), "30");
  EXPECT_EQ(ini.ReadString("Email avisos", "Medida", ""), "0");
  // The fallback "x" tells a key stored with an empty value from a key that is absent, which would
  // read back as "x".
  EXPECT_EQ(ini.ReadString("Email avisos", "DirRemitente", "x"), "");
  // Cantidad 30 with Medida 0, the entry shown as "Minutos", has to come out of the service's own
  // calculation as 30 minutes.
  EXPECT_EQ(IntervaloAvisos(LeerAjustesMailAvisos(ini)), std::chrono::minutes(30));
}

TEST(ConfigDialog, EveryKeyRoundTripsThroughAceptar) {
  TEntornoPanelPrueba e("cfg_ida_vuelta");
  TIniFile& ini = e.Datos().IniServicio();
  {
    TDialogoPrueba d(e);
    TFTavenorConfig& c = d.dialogo;
    EXPECT_FALSE(c.btAceptar->isEnabled());  // nothing changed yet
    // This is the first edit, made before any text box is touched, so the button can only have
    // been enabled by the combo box.
    c.cbVersionSSL->setCurrentIndex(5);      // changing only the SSL version enables it
    EXPECT_TRUE(c.btAceptar->isEnabled());
    c.edHttpPort->setText("9001");
    c.cbhttps->setChecked(false);
    c.edMaxMBDoc->setText("7");
    // 2000 is the highest memory value the dialog accepts; the refusal test below shows 2001 being
    // turned down.
    c.edMaxMem->setText("2000");
    // The four export limits get different numbers, 11 to 14, so that two boxes swapped between
    // keys would show up in the table below.
    c.edNumItems->setText("11");
    c.edNumClientes->setText("12");
    c.edNumArticulos->setText("13");
    c.edNumDocumentos->setText("14");
    c.cbnoip->setChecked(true);
    c.ednoipHost->setText("casa.example.org");
    c.ednoipUsuario->setText("cuenta");
    c.ednoipPassword->setText("clave-noip");
    c.edDestinatarios->setText("a@b.c; d@e.f");
    c.edRemitente->setText("Tienda");
    c.edDirRemitente->setText("tienda@b.c");
    c.edSMTP->setText("smtp.b.c");
    // The port is filled in before TLS is ticked further down. Ticking TLS replaces an empty port
    // only, so 2525 must still be there when the dialog saves.
    c.edPuerto->setText("2525");
    c.edUsuario->setText("u");
    c.edPassword->setText("clave-mail");
    c.cbTLS->setChecked(true);
    c.cbAutenticacion->setChecked(true);
    c.edCantidadRepeticion->setText("45");
    c.cbMedidaRepeticion->setCurrentIndex(2);
    c.cbEnvioMail->setChecked(true);
    c.cbMostrarNombreComercial->setChecked(true);
    c.acAccept->trigger();
    EXPECT_EQ(c.result(), QDialog::Accepted);
  }
  // The expected values are the raw texts in the file: a tick box is stored as "1" or "0" and a
  // list as its index, such as "2" for Medida. The two passwords are not in the table because they
  // are stored encoded, and they are compared after decoding.
  const std::pair<std::pair<const char*, const char*>, const char*> claves[] = {
      {{"DataSnap Server", "HttpPort"}, "9001"},     {{"DataSnap Server", "Habilitar https"}, "0"},
      {{"DataSnap Server", "MaxMBDoc"}, "7"},        {{"DataSnap Server", "MaxMem"}, "2000"},
      {{"Exportacion datos", "NumItems"}, "11"},     {{"Exportacion datos", "NumClientes"}, "12"},
      {{"Exportacion datos", "NumArticulos"}, "13"}, {{"Exportacion datos", "NumDocs"}, "14"},
      {{"No-Ip", "HabilitarNoIp"}, "1"},             {{"No-Ip", "Host"}, "casa.example.org"},
      {{"No-Ip", "Usuario"}, "cuenta"},              {{"Email avisos", "Destinatarios"}, "a@b.c; d@e.f"},
      {{"Email avisos", "Remitente"}, "Tienda"},     {{"Email avisos", "DirRemitente"}, "tienda@b.c"},
      {{"Email avisos", "SMTP"}, "smtp.b.c"},        {{"Email avisos", "SMTPPort"}, "2525"},
      {{"Email avisos", "Usuario"}, "u"},            {{"Email avisos", "TLS"}, "1"},
      {{"Email avisos", "SSL"}, "5"},                {{"Email avisos", "Autenticacion"}, "1"},
      {{"Email avisos", "Cantidad"}, "45"},          {{"Email avisos", "Medida"}, "2"},
      {{"Email avisos", "HabilitarEnvio"}, "1"},     {{"Email avisos", "MostrarNombreComercial"}, "1"},
  };
  // The fallback "?" is not an expected value anywhere in the table, so a key that was never
  // written fails instead of passing by chance.
  for (const auto& [clave, valor] : claves)
    EXPECT_EQ(ini.ReadString(clave.first, clave.second, "?"), valor) << clave.first << "/" << clave.second;
  EXPECT_EQ(DecodeUUE(ini.ReadString("No-Ip", "Password", "")), "clave-noip");
  EXPECT_EQ(DecodeUUE(ini.ReadString("Email avisos", "Password", "")), "clave-mail");
  // The table's write order.
  EXPECT_EQ(ini.ReadSection("Exportacion datos"),
            (std::vector<std::string>{"NumItems", "NumClientes", "NumArticulos", "NumDocs"}));

  // A second dialog, built after the first has been destroyed, has to get its values from the
  // stored settings, and it starts with nothing to accept.
  TDialogoPrueba d(e);
  EXPECT_EQ(d.dialogo.edHttpPort->text(), "9001");
  EXPECT_EQ(d.dialogo.ednoipPassword->text(), "clave-noip");
  EXPECT_EQ(d.dialogo.edPassword->text(), "clave-mail");
  EXPECT_EQ(d.dialogo.cbMedidaRepeticion->currentIndex(), 2);
  EXPECT_EQ(d.dialogo.cbVersionSSL->currentIndex(), 5);
  EXPECT_FALSE(d.dialogo.acAccept->isEnabled());
}

TEST(ConfigDialog, ARefusedSaveWritesNothingAndKeepsTheDialogOpen) {
  // caja is the Qt object name of a box, looked up with findChild, so it must match the name the
  // dialog gives that box. mensaje is the exact text of the message box, or nullptr when the save
  // must go through.
  struct TCaso {
    const char* caja;
    const char* texto;
    const char* mensaje;  // nullptr: written
  };
  // The memory limit is inclusive at both ends tested: 0 and 2000 are written and 2001 is refused.
  // The other two cases are texts that are not integers; the empty one appears in its message as a
  // pair of quotes with nothing between them.
  const TCaso casos[] = {
      {"edMaxMem", "2000", nullptr},
      {"edMaxMem", "0", nullptr},
      {"edMaxMem", "2001", "La memoria a utilizar no puede pasar de 2GB"},
      {"edHttpPort", "", "'' no es un valor entero válido"},
      {"edCantidadRepeticion", "x1", "'x1' no es un valor entero válido"},
  };
  for (const TCaso& c : casos) {
    SCOPED_TRACE(std::string(c.caja) + "=" + c.texto);
    TEntornoPanelPrueba e("cfg_rechazo");
    const std::string antes = LeerFichero(e.Datos().IniServicio().FileName());
    TDialogoPrueba d(e);
    // A valid edit goes along with the tested one. On a refusal it must not reach the file, which
    // shows that nothing is written before all checks pass, and it must still be in its box
    // afterwards.
    d.dialogo.edNumItems->setText("321");
    d.dialogo.findChild<QLineEdit*>(c.caja)->setText(c.texto);
    // The responder has to exist before the action is triggered, because a modal message box would
    // hold up trigger() until somebody answers it. Cases that expect no message use the short
    // wait.
    TRespuestaModal caja(c.mensaje ? 20s : 1s);
    d.dialogo.acAccept->trigger();
    if (c.mensaje) {
      EXPECT_EQ(caja.Texto().toStdString(), c.mensaje);
      EXPECT_EQ(LeerFichero(e.Datos().IniServicio().FileName()), antes);
      EXPECT_TRUE(d.dialogo.isVisible());
      EXPECT_EQ(d.dialogo.edNumItems->text(), "321");
      EXPECT_TRUE(d.dialogo.Modificado());
    } else {
      // Both accepted cases edit edMaxMem, so the key is fixed here. An accepted case for another
      // box would need its own key.
      EXPECT_EQ(e.Datos().IniServicio().ReadString("DataSnap Server", "MaxMem", ""), c.texto);
      EXPECT_EQ(d.dialogo.result(), QDialog::Accepted);
    }
  }
}

TEST(ConfigDialog, TlsPortRuleAndValuesOutsideTheLists) {
  TEntornoPanelPrueba e("cfg_tls");
  TIniFile& ini = e.Datos().IniServicio();
  {
    // An empty stored port is not the same as a missing one: the missing key shows 587, while the
    // empty value shows an empty box.
    ini.WriteString("Email avisos", "SMTPPort", "");
    TDialogoPrueba d(e);
    TFTavenorConfig& c = d.dialogo;
    EXPECT_EQ(c.edPuerto->text(), "");
    // Ticking TLS fills an empty port with 465. Unticking does not take it away again, and a port
    // that is already there, such as 25, survives the next tick.
    c.cbTLS->setChecked(true);
    EXPECT_EQ(c.edPuerto->text(), "465");
    c.cbTLS->setChecked(false);
    EXPECT_EQ(c.edPuerto->text(), "465");
    c.edPuerto->setText("25");
    c.cbTLS->setChecked(true);
    EXPECT_EQ(c.edPuerto->text(), "25");
  }
  // Stored empty with TLS on: the port shows 465. Medida 5 and SSL 9 show no
  // selection and are written back unchanged.
  ini.WriteString("Email avisos", "SMTPPort", "");
  ini.WriteBool("Email avisos", "TLS", true);
  ini.WriteInteger("Email avisos", "Medida", 5);
  ini.WriteInteger("Email avisos", "SSL", 9);
  TDialogoPrueba d(e);
  EXPECT_EQ(d.dialogo.edPuerto->text(), "465");
  EXPECT_EQ(d.dialogo.cbMedidaRepeticion->currentIndex(), -1);
  EXPECT_EQ(d.dialogo.cbVersionSSL->currentIndex(), -1);
  // Any edit will do here. Without one acAccept stays disabled, and triggering a disabled action
  // does nothing, so the write-back would not be exercised.
  d.dialogo.edSMTP->setText("x");
  d.dialogo.acAccept->trigger();
  // The fallback -7 differs both from the stored numbers and from -1, the index of a list with no
  // selection. Writing that index over the stored value, or dropping the key, would therefore
  // fail.
  EXPECT_EQ(ini.ReadInteger("Email avisos", "Medida", -7), 5);
  EXPECT_EQ(ini.ReadInteger("Email avisos", "SSL", -7), 9);
}

TEST(ConfigDialog, AwkwardTextsRoundTripAndNeverSplitALine) {
  TEntornoPanelPrueba e("cfg_textos");
  // 60 * 1024 is 61440 characters, more than the 32767 a QLineEdit takes by default, so this case
  // also depends on the dialog allowing longer text.
  const std::string largo(60 * 1024, 'x');
  // Each pair is the text typed and the text expected after reopening. The euro sign exists in
  // Windows-1252 and survives, the Chinese character does not and comes back as "?", and a line
  // break comes back as a space.
  const std::pair<std::string, std::string> casos[] = {
      {"a=b", "a=b"},  {"[s]", "[s]"},      {";no comment", ";no comment"}, {"\"q\" 'r'", "\"q\" 'r'"},
      {"año €", "año €"}, {"中", "?"},       {largo, largo},                {"una\nlínea", "una línea"},
  };
  for (const auto& [escrito, leido] : casos) {
    SCOPED_TRACE(escrito.substr(0, 20));
    {
      TDialogoPrueba d(e);
      d.dialogo.edDestinatarios->setText(Q(escrito));
      d.dialogo.edRemitente->setText("fin");
      d.dialogo.acAccept->trigger();
      // Stops here if the save failed; otherwise the reopened dialog would show the previous
      // case's values and the failure would be misleading.
      ASSERT_EQ(d.dialogo.result(), QDialog::Accepted);
    }
    TDialogoPrueba d(e);
    EXPECT_EQ(d.dialogo.edDestinatarios->text().toStdString(), leido);
    EXPECT_EQ(d.dialogo.edRemitente->text(), "fin");  // the next key was not swallowed
  }
}

TEST(ConfigDialog, PasswordsAreReadBackByTheDialogAndTheServiceAndNeverLogged) {
  TEntornoPanelPrueba e("cfg_claves");
  TIniFile& ini = e.Datos().IniServicio();
  // The first three passwords grow by one byte each. Uuencoding works on groups of three bytes, so
  // between them they leave every possible remainder. The colon, the at sign and the equals sign
  // are there because they have a meaning in credentials, addresses and ini lines.
  for (const std::string clave : {"a:b@c=ñ", "a:b@c=ñx", "a:b@c=ñxy", "ñ", ":@=ñ:@=ñ:@="}) {
    SCOPED_TRACE(clave);
    {
      TDialogoPrueba d(e);
      d.dialogo.edUsuario->setText("buzon");
      d.dialogo.edPassword->setText(Q(clave));
      d.dialogo.ednoipUsuario->setText("cuenta");
      d.dialogo.ednoipPassword->setText(Q(clave));
      d.dialogo.acAccept->trigger();
    }
    TDialogoPrueba d(e);
    EXPECT_EQ(d.dialogo.edPassword->text().toStdString(), clave);
    EXPECT_EQ(d.dialogo.ednoipPassword->text().toStdString(), clave);
    // The service's own decoding: the mail settings and the No-IP request.
    EXPECT_EQ(AjustesSmtpAvisos(LeerAjustesMailAvisos(ini), {}).Password, clave);
    const THttpRequest peticion =
        PeticionNoIp({"https://x/nic/update", "h", "cuenta", ini.ReadString("No-Ip", "Password", "")}, "");
    ASSERT_EQ(peticion.Headers[0].first, "Authorization");
    // substr(6) drops the six characters of "Basic ". The user name ends at the first colon, so
    // the colons inside the password must come through untouched.
    EXPECT_EQ(DecodeBase64(peticion.Headers[0].second.substr(6)), "cuenta:" + clave);
    EXPECT_EQ(peticion.Url.find(clave), std::string::npos);
  }
  // The logs are converted to UTF-8 before the search. The text looked for is the common beginning
  // of the first three passwords, so one search covers them.
  for (const std::string& log : {e.Datos().FicheroLog(), e.Datos().FicheroLogDebug()}) {
    const std::string texto = Win1252ToUtf8(LeerFichero(log));
    EXPECT_EQ(texto.find("a:b@c="), std::string::npos) << log;
  }
}

TEST(ConfigDialog, ASecondWriterOfAnotherSectionLosesNothing) {
  TEntornoPanelPrueba e("cfg_dos_procesos");
  const std::string fichero = e.Datos().IniServicio().FileName();
  const pid_t hijo = ::fork();
  // The child works on its own TIniFile and leaves through _exit, which runs no destructors or
  // exit handlers. The environment and test state it inherited from the parent are therefore
  // neither torn down nor reported twice.
  if (hijo == 0) {
    TIniFile otro(fichero);
    for (int i = 0; i < 200; ++i) otro.WriteInteger("Otro proceso", "Clave" + std::to_string(i), i);
    ::_exit(0);
  }
  // Ten saves run while the child is writing, storing 100 to 109 in turn, so the last value
  // expected in the file is 109.
  for (int i = 0; i < 10; ++i) {
    TDialogoPrueba d(e);
    d.dialogo.edNumItems->setText(QString::number(100 + i));
    d.dialogo.acAccept->trigger();
  }
  int estado = 0;
  // The child must have finished before the file is read again, or some of its 200 keys could
  // still be on their way.
  ASSERT_EQ(::waitpid(hijo, &estado, 0), hijo);
  // A new object reads the file from disk, so the checks do not depend on what the environment's
  // own TIniFile holds in memory.
  const TIniFile ini(fichero);
  for (int i = 0; i < 200; ++i) EXPECT_EQ(ini.ReadInteger("Otro proceso", "Clave" + std::to_string(i), -1), i);
  EXPECT_EQ(ini.ReadInteger("Exportacion datos", "NumItems", -1), 109);
  EXPECT_FALSE(ini.ReadString("Firebird", "Usuario", "").empty());  // what the test wrote first is there too
}

TEST(ConfigDialog, SettingsSavedInTheDialogAreTakenByTheServiceAtItsStart) {
  TEntornoPanelPrueba e("cfg_servicio", true);
  // Binding to port 0 lets the system choose a free port. The socket closes when the lambda
  // returns, which leaves the port for the service to bind.
  const unsigned short nuevo = [] {
    Poco::Net::ServerSocket libre(Poco::Net::SocketAddress("127.0.0.1", 0));
    return libre.address().port();
  }();
  {
    TDialogoPrueba d(e);
    d.dialogo.edHttpPort->setText(QString::number(nuevo));
    d.dialogo.cbhttps->setChecked(false);
    d.dialogo.acAccept->trigger();
  }
  // The window is created only after the dialog has saved and closed, so the service finds the new
  // port and plain HTTP in its settings when it starts.
  auto ventana = e.CrearVentana();
  ASSERT_TRUE(Esperar([&] { return ventana->UltimoEstado() == 4; }, 30s)) << e.Log();
  ASSERT_TRUE(e.EsperarLog("Tavenor Server se ha iniciado en el puerto " + std::to_string(nuevo), 30s)) << e.Log();
  EXPECT_TRUE(ventana->TextoEstado().endsWith(QStringLiteral("http://%1:%2").arg(Q(e.Datos().IniServicio().ReadString("DataSnap Server", "HttpIp", ""))).arg(nuevo)));
  // The service answers Conectado over plain HTTP on the new port.
  std::string respuesta;
  // A failed connection is caught and reported as "not yet", so Esperar can try again. Its result
  // is not checked: if it gives up without any answer, respuesta stays empty and the comparison
  // below fails.
  Esperar([&] {
    try {
      Poco::Net::HTTPClientSession c("127.0.0.1", nuevo);
      Poco::Net::HTTPRequest peticion("GET", "/datasnap/rest/THolvaneTavenorServerMethods/Conectado/");
      c.sendRequest(peticion);
      Poco::Net::HTTPResponse r;
      std::istream& in = c.receiveResponse(r);
      respuesta.assign(std::istreambuf_iterator<char>(in), {});
      return true;
    } catch (const Poco::Exception&) {
      return false;
    }
  });
  EXPECT_EQ(respuesta, "{\"result\":[true]}");
}

}  // namespace
