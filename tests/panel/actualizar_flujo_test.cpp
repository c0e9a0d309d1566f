// The update flows through the main window's actions, the question dialog and the
// About window.
#include "panel/form_actualizar.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>

#include "panel/orvel_cliente.h"
#include "panel/splash.h"
#include "panel/version_servicio.h"
#include "platform/net/http_client.h"
#include "platform/os/pe_version_writer.h"
#include "platform/rtl/datetime_text.h"
#include "platform/rtl/ini_file.h"
#include "tests/panel/orvel_falso.h"
#include "tests/panel/panel_fixture.h"
#include "tests/platform/os/temp_dir.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

constexpr const char* kOfertaNueva =
    "fecha=01/02/2026,\"urlInstalacion=%1/f/setup.exe\",urlInstruccionesInstalacion=,major=7,minor=2,release=0,build=15";

// Answers the modal windows that come up: `accion` is called with each new one
// and returns true once it has dealt with it.
class TModales {
 public:
  // A test blocks inside trigger() or a dialog's own loop while the window is up. The timer still
  // fires in that nested loop, so the action can click buttons from there. The object has to
  // outlive the blocking call.
  explicit TModales(std::function<bool(QWidget*)> accion) : accion_(std::move(accion)) {
    QObject::connect(&reloj_, &QTimer::timeout, [this] {
      QWidget* modal = QApplication::activeModalWidget();
      if (modal != nullptr && accion_(modal)) ++atendidos_;
    });
    // The action runs at every tick while a modal window is active, so a window that stays open is
    // handed over again 30 ms later. Actions must therefore bear repeated calls for the same
    // window, and can return false simply to wait.
    reloj_.start(30);
  }
  int Atendidos() const { return atendidos_; }

 private:
  std::function<bool(QWidget*)> accion_;
  QTimer reloj_;
  int atendidos_ = 0;
};

// Takes column 2 of the top-level rows, in display order, so that a whole run can be compared with
// one expected list.
QStringList Filas(const TFActualizar& f) {
  QStringList filas;
  for (int i = 0; i < f.lvStatus->topLevelItemCount(); ++i) filas << f.lvStatus->topLevelItem(i)->text(2);
  return filas;
}

// The panel with its system database open and an update service beside it.
struct TPanelActualizable {
  TEntornoPanelPrueba e;
  TOrvelFalso orvel;
  TClaveFirma clave;
  // Declared last and so destroyed first, while the environment, the fake service and the key it
  // was set up with still exist.
  std::unique_ptr<TFTavenorInterface> ventana;

  // `antes` runs before anything else is written and before the window exists, so it can change
  // the files the panel starts from. Changes made after construction only affect later checks.
  explicit TPanelActualizable(const std::string& nombre, TIntervalosPanel intervalos = Intervalos(),
                              const std::function<void(TEntornoPanelPrueba&)>& antes = {})
      : e(nombre) {
    if (antes) antes(e);
    orvel.Ajustes(e.Servicio().Programa(), "ClavePublica=" + clave.Publica() + "\r\nCliente=5\r\n");
    orvel.Responder("GetDatosAPP", "codigo=7,\"nombre=Tavenor Server\"");
    // The signature is made over exactly these bytes. The file and its .sig have to come from the
    // same string, or the download would not match its signature.
    const std::string contenido(100 * 1024, 'i');
    orvel.Fichero("/f/setup.exe", {200, {}, contenido});
    orvel.Fichero("/f/setup.exe.sig", {200, {}, clave.Firmar(contenido)});
    ventana = e.CrearVentana(intervalos);
    // Together with the one-hour `estado` interval, this keeps periodic status checks out of the
    // flows under test.
    ventana->TimerStatusControl->stop();
  }
  // The fixture's fast intervals, except for the status one. Tests that need the update timer
  // shorten `actualizacion` on top of this.
  static TIntervalosPanel Intervalos() {
    TIntervalosPanel i = TEntornoPanelPrueba::Rapidos();
    i.estado = std::chrono::hours(1);
    return i;
  }
  // The lock is held both for opening and for reading the name back. ASSERT_FALSE leaves only this
  // function: the calling test goes on after a failure here.
  void AbrirSistema() {
    std::lock_guard bloqueo(e.Datos().BloqueoBDSistema());
    e.Datos().AbrirBDSistema();
    ASSERT_FALSE(e.Datos().NombreBDSistema().empty());
  }
  std::string Oferta(const char* plantilla = kOfertaNueva) const {
    return QString::fromUtf8(plantilla).arg(QString::fromStdString(orvel.Base())).toStdString();
  }
};

// Each case alters a configured panel, triggers the menu action and lets TModales play the user.
// What is then checked is the form's rows, its result, the log, the requests received and the
// files left on disk.
TEST(FlujoActualizacion, InteractiveChecksThroughTheMenu) {
  struct TCaso {
    const char* nombre;
    std::function<void(TPanelActualizable&)> preparar;
    int respuesta;  // to the question: 6, 7, or 0 when none is expected
    // Empty means the rows are not compared, as in the two cases where the question is answered.
    QStringList filas;
    int resultado;
  };
  const TCaso casos[] = {
      {"not configured", [](TPanelActualizable& p) { fs::remove(p.e.Servicio().Programa() / "orvel.ini"); }, 0,
       {"Buscando actualizaciones para el cliente 0 ...",
        "El servicio de actualizaciones Orvel no está configurado (HostName o URL de orvel.ini)."},
       QDialog::Rejected},
      {"no service", [](TPanelActualizable& p) { p.orvel.SondasFallidas(1000); }, 0,
       {"Buscando actualizaciones para el cliente 5 ...", "Comprobando conexión a Internet ...",
        "¡No se puede conectar con el servicio de actualizaciones Orvel!"},
       QDialog::Rejected},
      {"up to date",
       [](TPanelActualizable& p) {
         // All four parts equal the running version, which has to count as "not newer": the flow
         // ends with its rows and asks no question.
         const TVersion& v = p.e.Datos().VersionServicio;  // the panel's own version
         p.orvel.Responder("GetActualizaciones", "fecha=01/02/2026,major=" + std::to_string(v.major) + ",minor=" +
                                                     std::to_string(v.minor) + ",release=" + std::to_string(v.release) +
                                                     ",build=" + std::to_string(v.build));
       }, 0,
       {"Buscando actualizaciones para el cliente 5 ...", "Comprobando conexión a Internet ...",
        "Conectando con el servicio web Orvel Cloud ...", "Buscando actualizaciones disponibles para Tavenor Server ...",
        "La aplicación está al día:", "No hay actualizaciones más recientes"},
       QDialog::Rejected},
      {"nothing offered", [](TPanelActualizable& p) { p.orvel.Responder("GetDatosAPP", ""); }, 0,
       {"Buscando actualizaciones para el cliente 5 ...", "Comprobando conexión a Internet ...",
        "Conectando con el servicio web Orvel Cloud ...", "Buscando actualizaciones disponibles para  ...",
        "No hay actualizaciones disponibles"},
       QDialog::Rejected},
      {"a 500 with an error body", [](TPanelActualizable& p) {
         // The text of the body's "error" field, not the status code, is what becomes the last
         // row.
         p.orvel.Fallar("GetActualizaciones", 500, "{\"error\":\"sin servicio\"}");
       }, 0,
       {"Buscando actualizaciones para el cliente 5 ...", "Comprobando conexión a Internet ...",
        "Conectando con el servicio web Orvel Cloud ...", "Buscando actualizaciones disponibles para Tavenor Server ...",
        "sin servicio"},
       QDialog::Rejected},
      {"newer, answered 7", [](TPanelActualizable& p) { p.orvel.Responder("GetActualizaciones", p.Oferta()); }, 7, {},
       QDialog::Rejected},
      {"newer, answered 6", [](TPanelActualizable& p) { p.orvel.Responder("GetActualizaciones", p.Oferta()); }, 6, {},
       QDialog::Accepted},
  };
  for (const TCaso& c : casos) {
    SCOPED_TRACE(c.nombre);
    // The case's index, 0 to 6, gives each panel an environment name of its own: upd_0, upd_1 and
    // so on.
    TPanelActualizable p(std::string("upd_") + std::to_string(&c - casos));
    p.AbrirSistema();
    // Runs after the defaults are in place, so an answer set here replaces the one given by the
    // constructor, and removing orvel.ini leaves client 0 in the first row.
    c.preparar(p);
    QStringList filas;
    // -1 is neither Rejected (0) nor Accepted (1), so a form that never finishes fails the
    // comparison in every case.
    int preguntas = 0, resultado = -1;
    // Follows how the form ends, whichever of its windows is seen first.
    auto seguir = [&resultado](TFActualizar* forma) {
      // Called at each tick, so the property marks a form already connected. Without it every tick
      // would add another connection to `finished`.
      if (forma == nullptr || forma->property("seguida").toBool()) return;
      forma->setProperty("seguida", true);
      QObject::connect(forma, &QDialog::finished, [&resultado](int r) { resultado = r; });
    };
    TModales modales([&](QWidget* w) {
      // While the question is up it is the active modal window, and the form is its parent.
      // Following the parent here covers the case where the question appears before any tick has
      // seen the form alone.
      if (auto* pregunta = qobject_cast<TFYesNoDialog*>(w)) {
        seguir(qobject_cast<TFActualizar*>(pregunta->parentWidget()));
        ++preguntas;
        (c.respuesta == 6 ? pregunta->OKBtn : pregunta->CancelBtn)->click();
        return true;
      }
      if (auto* forma = qobject_cast<TFActualizar*>(w)) {
        seguir(forma);
        // Returning false leaves the form alone until a later tick, either because its flow is
        // still running or because a question is expected and the form then ends by itself.
        if (!forma->FlujoFinalizado() || c.respuesta != 0) return false;
        // The rows are copied before reject(), while the form is still there to be read. Closing
        // it is what lets trigger() return in the cases without a question.
        filas = Filas(*forma);
        forma->reject();
        return true;
      }
      return false;
    });
    // Returns only once the form has closed, so everything below reads a finished flow.
    p.ventana->acActualizacion->trigger();
    EXPECT_EQ(resultado, c.resultado);
    if (!c.filas.isEmpty()) {
      EXPECT_EQ(filas, c.filas);
    }
    EXPECT_EQ(preguntas, c.respuesta != 0 ? 1 : 0);
    const std::string log = p.e.Log();
    EXPECT_NE(log.find("Buscando actualizaciones..."), std::string::npos);
    EXPECT_NE(log.find("Búsqueda de actualizaciones finalizada."), std::string::npos);
    // The name joins the downloaded file's base name, "setup", with the four offered version
    // parts.
    const fs::path instalador = fs::path(p.e.Paths().AppFolder("Varenko Lomvera/VKupdates/Quenvar")) / "setup 7.2.0.15.exe";
    if (std::string(c.nombre) == "not configured") {
      EXPECT_TRUE(p.orvel.Peticiones().empty()) << "nothing tried";
    }
    if (c.respuesta == 6) {
      EXPECT_TRUE(fs::exists(instalador));
      // An accepted update is reported to the service exactly once.
      EXPECT_EQ(p.orvel.Cuantas("/datasnap/rest/TOrvel/InsertLOG/"), 1u);
      bool registro = false;
      // %3A%3A is "::" percent-encoded. The installer's address follows it, encoded as well, since
      // its slashes and colon would otherwise be read as part of the request's own path.
      for (const auto& r : p.orvel.Peticiones())
        registro = registro || r.Uri.find("sendUpdate%3A%3A" + PercentEncode(p.orvel.Base() + "/f/setup.exe")) != std::string::npos;
      EXPECT_TRUE(registro);
      // What gets opened is the folder that holds the installer, once, and not the installer
      // itself.
      EXPECT_EQ(p.e.Opener().Abiertos(), std::vector<std::string>{instalador.parent_path().string()});
      EXPECT_TRUE(p.ventana->isEnabled());  // the panel keeps running
    } else {
      EXPECT_FALSE(fs::exists(instalador));
      // The installer and its signature both live under /f/, so zero here means that neither was
      // requested.
      EXPECT_EQ(p.orvel.Cuantas("/f/"), 0u);
    }
    // Lastcheck records that the service was reached, not that the check went well: the 500 case
    // and the refused offer write it too. Only the two cases that never get through leave it out.
    const bool sinServicio = std::string(c.nombre) == "no service" || std::string(c.nombre) == "not configured";
    EXPECT_EQ(p.e.Datos().IniServicio().ValueExists("Quenvar", "Lastcheck"), !sinServicio);
  }
}

TEST(FlujoActualizacion, AnAnswerThatDoesNotConvertEndsInTheErrorBoxAndStillWritesLastcheck) {
  TPanelActualizable p("upd_convert");
  p.AbrirSistema();
  // "siete" cannot be read as a number, so the failure comes while converting the answer, after
  // the service has already replied.
  p.orvel.Responder("GetActualizaciones", "fecha=01/02/2026,major=siete,minor=2,release=0,build=15");
  QString caja;
  TModales modales([&](QWidget* w) {
    // The box comes up over the form and must be accepted first. The form is then closed by the
    // branch below on a later tick, once its flow has finished.
    if (auto* m = qobject_cast<QMessageBox*>(w)) {
      caja = m->text();
      m->accept();
      return true;
    }
    if (auto* forma = qobject_cast<TFActualizar*>(w); forma && forma->FlujoFinalizado()) {
      forma->reject();
      return true;
    }
    return false;
  });
  p.ventana->acActualizacion->trigger();
  EXPECT_FALSE(caja.isEmpty());
  EXPECT_TRUE(p.e.Datos().IniServicio().ValueExists("Quenvar", "Lastcheck"));
}

TEST(FlujoActualizacion, SilentCheckAsksOnceAndErrorsReachTheLog) {
  TPanelActualizable p("upd_silencio");
  p.AbrirSistema();
  // The silent check asks GetActualizaciones2, while the interactive one asks GetActualizaciones.
  // Both give the same offer, so the form opened after the silent check finds it again.
  p.orvel.Responder("GetActualizaciones2", p.Oferta());
  p.orvel.Responder("GetActualizaciones", p.Oferta());
  int preguntas = 0;
  int resultado = -1;
  TModales modales([&](QWidget* w) {
    if (auto* pregunta = qobject_cast<TFYesNoDialog*>(w)) {
      // The silent check asks from the form that is then shown.
      if (auto* forma = qobject_cast<TFActualizar*>(pregunta->parentWidget()))
        QObject::connect(forma, &QDialog::finished, [&resultado](int r) { resultado = r; });
      ++preguntas;
      // Answers 6, which takes the flow through the download to Accepted.
      pregunta->OKBtn->click();
      return true;
    }
    return false;
  });
  p.ventana->BuscarActualizaciones(true);
  EXPECT_EQ(preguntas, 1);  // the shown form downloads without asking again
  EXPECT_EQ(resultado, QDialog::Accepted);
  EXPECT_EQ(p.orvel.Cuantas("/datasnap/rest/TOrvel/GetActualizaciones2/Quenvar/5/"), 1u);
  EXPECT_EQ(p.orvel.Cuantas("/datasnap/rest/TOrvel/InsertLOG/"), 1u);

  // The silent check's error reaches BuscarActualizaciones and its log line.
  p.orvel.Fallar("GetActualizaciones2", 500, "{\"error\":\"caido\"}");
  // The same panel checks again, now against the failing method. The error's own text, "caido",
  // has to end the log line.
  p.ventana->BuscarActualizaciones(true);
  EXPECT_NE(p.e.Log().find(", 0, Sistema, -, Error buscando actualización: caido"), std::string::npos) << p.e.Log();
}

// AbrirSistema() is never called here: opening the database is part of what the timer has to do.
// The first panel lives in its own block, so its timer is gone before the second one starts.
TEST(FlujoActualizacion, TheTimerOpensTheSystemDatabaseAndRunsTheSilentCheck) {
  TIntervalosPanel rapido = TPanelActualizable::Intervalos();
  rapido.actualizacion = 300ms;
  {
    TPanelActualizable p("upd_timer", rapido);
    // An empty answer offers nothing, so no question comes up and no TModales is needed.
    p.orvel.Responder("GetActualizaciones2", "");
    ASSERT_TRUE(p.e.EsperarLog("Búsqueda de actualizaciones finalizada.", 20s)) << p.e.Log();
    EXPECT_NE(p.e.Log().find(", 2, Sistema, GUI, Conectando para buscar actualizaciones..."), std::string::npos);
    EXPECT_FALSE(p.e.Datos().NombreBDSistema().empty());
    EXPECT_EQ(p.orvel.Cuantas("/datasnap/rest/TOrvel/GetActualizaciones2/"), 1u);
  }
  // The system database unreachable: no check; a later "Buscar actualización"
  // writes its two lines alone.
  TPanelActualizable p("upd_sin_bd", rapido, [](TEntornoPanelPrueba& e) {
    // Truncating replaces the whole file. As this runs through `antes`, the panel is created with
    // the unreachable server and folder already in place.
    std::ofstream(e.Servicio().Datos() / "HOLV.ini", std::ios::trunc)
        << "[Sistema]\r\nIPServidor=127.0.0.1\r\nPortServidor=1\r\nRutaBD=/nowhere\r\n";
  });
  ASSERT_TRUE(p.e.EsperarLog("Conectando para buscar actualizaciones...", 20s));
  // A line that must not appear cannot be waited for, so a wrongly started check gets half a
  // second to show itself in the log.
  QTest::qWait(500);
  EXPECT_EQ(p.e.Log().find("Buscando actualizaciones..."), std::string::npos);
  p.ventana->acActualizacion->trigger();
  EXPECT_NE(p.e.Log().find("Buscando actualizaciones..."), std::string::npos);
  EXPECT_NE(p.e.Log().find("Búsqueda de actualizaciones finalizada."), std::string::npos);
  // Covers both the timer's attempt and the menu action: without the database, neither sends a
  // request.
  EXPECT_TRUE(p.orvel.Peticiones().empty());
}

TEST(FlujoActualizacion, CheckBoxStartsAsDebeComprobarSays) {
  TTempDir dir;
  TIniFile ini(dir.Path("Quenvar.ini"));
  // One reading of the clock serves both the stored dates and DebeComprobar(), so the ages stay at
  // 60 and 61 days however long the cases take.
  const TDateTime ahora = Now();
  struct TCaso {
    const char* nombre;
    std::function<void()> preparar;
    bool marcada;
  };
  const TCaso casos[] = {
      {"missing", [] {}, true},
      {"true", [&] { ini.WriteBool("General", "Quenvar", true); }, true},
      {"false, 60 days ago", [&] {
         // The limit lies between this case and the next: a box left unticked stays so at 60 days,
         // and is ticked again at 61.
         ini.WriteBool("General", "Quenvar", false);
         ini.WriteDateTime("Quenvar", "Lastcheck", ahora - 60);
       }, false},
      {"false, 61 days ago", [&] {
         ini.WriteBool("General", "Quenvar", false);
         ini.WriteDateTime("Quenvar", "Lastcheck", ahora - 61);
       }, true},
  };
  TOpenerGrabador opener;
  TClienteOrvel cliente(dir.Path("") + "/");
  const TVistaPaths paths({dir.Path("user"), dir.Path("common"), "", ""});
  for (const TCaso& c : casos) {
    SCOPED_TRACE(c.nombre);
    // The cases share one file, and the form writes to it when it starts ticked. Without clearing
    // both sections, that true would carry over into the next case.
    ini.EraseSection("General");
    ini.EraseSection("Quenvar");
    c.preparar();
    EXPECT_EQ(DebeComprobar(ini, "Quenvar", ahora), c.marcada);
    std::string salida;
    TFActualizar forma(&ini, {"Quenvar", TVersion(7, 1, 0, 0)}, cliente, paths, salida, opener);
    EXPECT_EQ(forma.cbCheckOnStart->isChecked(), c.marcada);
    EXPECT_FALSE(forma.cbCheckOnStart->isHidden());
    // Ticked from code: true is written from then on.
    if (c.marcada) {
      // The default given is false, so true can only come from a value stored in the file.
      EXPECT_TRUE(ini.ReadBool("General", "Quenvar", false));
    }
  }
  std::string salida;
  // With no ini file there is nowhere to keep the choice, so the box is hidden.
  TFActualizar sinFichero(nullptr, {"Quenvar", TVersion(7, 1, 0, 0)}, cliente, paths, salida, opener);
  EXPECT_TRUE(sinFichero.cbCheckOnStart->isHidden());
}

TEST(DialogoPregunta, NotesAreTextAndOnlyWebLinksOpen) {
  TOrvelFalso orvel;
  orvel.Fichero("/notas.html",
                {200, {}, "<html><body><h1>Novedades 7.2</h1><script>document.write('ejecutado')</script>"
                          "<img src=\"" + orvel.Base() + "/imagen.png\"><img src=\"file:///etc/passwd\">"
                          "<a href=\"javascript:alert(1)\">js</a><a href=\"file:///etc/passwd\">f</a>"
                          "<a href=\"https://notas.example/mas\">mas</a></body></html>", "text/html"});
  TNetSettings red;
  // The notes are fetched from the fake service, whose certificate authority has to be given to
  // the dialog's network settings.
  red.ExtraCAFile = orvel.CA();
  TOpenerGrabador opener;
  TActualizacion a;
  a.urlInstruccionesInstalacion = orvel.Base() + "/notas.html";
  int respuesta = -1;
  {
    TFYesNoDialog dialogo(red, opener);
    TModales modales([&](QWidget* w) {
      if (w != &dialogo) return false;
      EXPECT_TRUE(dialogo.WebBrowser1->toPlainText().contains("Novedades 7.2"));
      // The word occurs only inside the script, so its absence shows that the script was neither
      // run nor printed as text.
      EXPECT_FALSE(dialogo.WebBrowser1->toPlainText().contains("ejecutado"));
      EXPECT_FALSE(dialogo.lbURLDocumento->isHidden());
      // The signal is emitted directly, so the result does not depend on where the links are laid
      // out. Of the four, only the https one may reach the opener; "/etc/passwd" has no scheme at
      // all.
      for (const char* enlace : {"javascript:alert(1)", "file:///etc/passwd", "/etc/passwd", "https://notas.example/mas"})
        emit dialogo.WebBrowser1->anchorClicked(QUrl(QString::fromLatin1(enlace)));
      // The label opens the notes' own address. Coming after the links, it is second in the
      // expected list.
      QTest::mouseClick(dialogo.lbURLDocumento, Qt::LeftButton);
      // Escape has to give the same answer as the cancel button, 7.
      QTest::keyClick(&dialogo, Qt::Key_Escape);
      return true;
    });
    respuesta = dialogo.MostrarDialogo(a, "¿Desea descargar la actualización?", "Actualizaciones");
  }
  EXPECT_EQ(respuesta, 7);
  EXPECT_EQ(opener.Abiertos(), (std::vector<std::string>{"https://notas.example/mas", a.urlInstruccionesInstalacion}));
  EXPECT_EQ(orvel.Cuantas("/imagen.png"), 0u);  // nothing remote loads

  // Without notes the labels are hidden; "Actualizar" answers 6.
  a.urlInstruccionesInstalacion.clear();
  TFYesNoDialog sinNotas(red, opener);
  // The first TModales ended with its block, so only this one handles the second dialog.
  TModales modales([&](QWidget* w) {
    if (w != &sinNotas) return false;
    EXPECT_TRUE(sinNotas.lbURLDocumento->isHidden());
    EXPECT_TRUE(sinNotas.lbNovedades->isHidden());
    sinNotas.OKBtn->click();
    return true;
  });
  EXPECT_EQ(sinNotas.MostrarDialogo(a, "?", "t"), 6);
}

TEST(AcercaDe, VersionsCaptionLinkAndPicture) {
  TEntornoPanelPrueba e("acerca");
  TTempDir dir;
  // Writes an executable with the given WWW value and loads its version data. The hash of the
  // address goes into the file name, so each address gets its own file.
  auto Info = [&](const std::string& www) {
    const std::string fichero = dir.Path("gui_" + std::to_string(std::hash<std::string>{}(www)) + ".exe");
    WriteVersionExe(fichero, MakeVersionRecord(*TVersionNumber::Parse("7.1.0.0"), *TVersionNumber::Parse("7.1.0.3"),
                                               {*TVersionTranslation::Parse("0C0A04E4")},
                                               {{"CompanyName", "Varenko Software"}, {"ProductName", "Quenvar"},
                                                {"ProductVersion", "7.1.0.3"}, {"LegalCopyright", "(c) Varenko"},
                                                {"Telefono", "900 000 000"}, {"WWW", www}}));
    auto info = std::make_unique<TAppVersionInfo>();
    info->SetFileName(fichero);
    info->SetEnabled(true);
    return info;
  };
  const auto info = Info("https://soporte.example/");
  // The service has to be running before its version is asked for, hence the wait for its start
  // line in the log.
  e.Servicio().Arrancar();
  ASSERT_TRUE(e.EsperarLog("Tavenor Server se ha iniciado", 30s));
  const std::string servicio = LeerVersionServicio(e.Control());
  EXPECT_EQ(servicio, PROJECT_VERSION_TEXT);

  // Splash.bmp goes to the current folder, which is shared by the whole process. It is moved to
  // the temporary folder for this block and put back afterwards for the other tests.
  const fs::path previa = fs::current_path();
  fs::current_path(dir.Path(""));
  {
    TFSplash acerca(*info, servicio, e.Opener(), true);
    EXPECT_EQ(acerca.windowTitle(), "Varenko Software - Quenvar -> Acerca");
    EXPECT_EQ(acerca.lbGUIVersion->text(), "Interface ver.: 7.1.0.3");
    EXPECT_EQ(acerca.lbSVCVersion->text().toStdString(), "Servicio ver.: " + servicio);
    EXPECT_EQ(acerca.LabelTelefono->text(), "900 000 000");
    EXPECT_EQ(acerca.LabelLegalCopyright->text(), "(c) Varenko");
    EXPECT_FALSE(acerca.LabelWWW->isHidden());
    // Every showing writes Splash.bmp.
    for (int vez = 0; vez < 2; ++vez) {
      // Removed before each showing, so the file found afterwards was written by that one.
      fs::remove("Splash.bmp");
      // Queued before MostrarAcerca() blocks, so it runs inside the window's loop, waits until the
      // window is visible and closes it at the end.
      QTimer::singleShot(0, [&] {
        Esperar([&] { return acerca.isVisible(); });
        EXPECT_FALSE(acerca.btnCerrar->isHidden());
        // Press and release on the link opens it; releasing outside opens nothing.
        QTest::mousePress(acerca.LabelWWW, Qt::LeftButton);
        // (-20, -20) lies outside the label, so this release must open nothing.
        QTest::mouseRelease(acerca.LabelWWW, Qt::LeftButton, {}, QPoint(-20, -20));
        QTest::mouseClick(acerca.LabelWWW, Qt::LeftButton);
        acerca.btnCerrar->click();
      });
      acerca.MostrarAcerca();
      EXPECT_TRUE(fs::exists("Splash.bmp"));
      EXPECT_TRUE(acerca.btnCerrar->isHidden());
    }
  }
  fs::current_path(previa);
  // Two entries, one from the full click in each of the two showings.
  EXPECT_EQ(e.Opener().Abiertos(), (std::vector<std::string>{"https://soporte.example/", "https://soporte.example/"}));

  // An empty or non-web address shows no link and opens nothing; without a service
  // nothing follows the prefix.
  for (const std::string www : {"", "file:///etc/passwd", "javascript:alert(1)"}) {
    const auto otra = Info(www);
    TOpenerGrabador opener;
    TFSplash acerca(*otra, "", opener, false);
    EXPECT_EQ(acerca.lbSVCVersion->text(), "Servicio ver.: ");
    acerca.show();
    EXPECT_TRUE(acerca.LabelWWW->isHidden()) << www;
    // The click is sent to the hidden label all the same, so the opener must stay empty whatever
    // the label's visibility.
    QTest::mouseClick(acerca.LabelWWW, Qt::LeftButton);
    EXPECT_TRUE(opener.Abiertos().empty()) << www;
  }
}

}  // namespace
