// The log viewer: fixture files, then the live log of the running service.
#include <gtest/gtest.h>
#include <signal.h>

#include <QIcon>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <thread>

#include "panel/iconos.h"
#include "panel/lector_log.h"
#include "panel/modelo_log.h"
#include "platform/rtl/log.h"
#include "platform/rtl/win1252.h"
#include "service/log_file.h"
#include "tests/panel/panel_fixture.h"
#include "tests/platform/os/temp_dir.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// A record as the writers lay it out, from raw Windows-1252 text.
std::string Registro(std::string texto) {
  // Pads with blanks, or cuts, to 498 bytes; with the line end each record has 500, which lets the
  // reader find record i at i × 500.
  texto.resize(498, ' ');
  return texto + "\r\n";
}

QString Celda(const TModeloLog& modelo, int fila, int columna) {
  return modelo.data(modelo.index(fila, columna), Qt::DisplayRole).toString();
}

// One call that the service logs: a seller list without a session.
constexpr const char* kLineaLlamada = "Usuario no válido. Sesión expirada.";
// Each call is refused for lack of a session and logs one line, so the tests can match the number
// of calls with the number of rows. The reply itself is not looked at.
void Llamada(const TServicioPrograma& s) {
  s.Post("/datasnap/rest/THolvaneTavenorServerMethods/%22GetVendedoresJSON%22/", "{\"_parameters\":[{},\"\"]}");
}

bool ConIcono(const TModeloLog& modelo, int fila) {
  return modelo.data(modelo.index(fila, TModeloLog::Icono), Qt::DecorationRole).isValid();
}

TEST(VisorLog, FixtureFilesAsTheListShowsThem) {
  TTempDir dir;
  struct TCaso {
    const char* nombre;
    std::string contenido;
    int filas;
    std::function<void(const TModeloLog&)> comprobar;
  };
  const std::string normal = Registro("01/02/2026 10:11:12, 3, Sistema, EMPRESA, Hecho");
  // A null check means that only the row count matters. In the second case 500 + 500 + 250 bytes
  // give 2 rows, as the unfinished tail is not shown.
  const TCaso casos[] = {
      {"empty file", "", 0, nullptr},
      {"1,250 bytes", normal + normal + std::string(250, 'x'), 2, nullptr},
      {"database (null), 0 and empty",
       Registro("d, 2,  u, (null), m") + Registro("d, 2,  u, 0, m") + Registro("d, 2,  u,  , m"), 3,
       [](const TModeloLog& m) {
         // "(null)", "0" and blanks all stand for no database and show as "-".
         for (int f = 0; f < 3; ++f) EXPECT_EQ(Celda(m, f, TModeloLog::BBDD), "-") << f;
       }},
      {"commas in the message", Registro("01/02/2026 10:11:12, 2, Sistema, -, uno, dos,, tres  "), 1,
       [](const TModeloLog& m) {
         // Only the first four commas separate fields, so the message keeps its own, even doubled
         // ones. The message loses its outer blanks, while the user keeps the leading one.
         EXPECT_EQ(Celda(m, 0, TModeloLog::Hora), "01/02/2026 10:11:12");
         EXPECT_EQ(Celda(m, 0, TModeloLog::Usuario), " Sistema");
         EXPECT_EQ(Celda(m, 0, TModeloLog::Mensaje), "uno, dos,, tres");
       }},
      {"level 4", Registro("d, 4, u, b, m"), 1,
       [](const TModeloLog& m) {
         // QIcon has no comparison, so the icons are drawn at 16 pixels and their images compared.
         const QIcon icono = qvariant_cast<QIcon>(m.data(m.index(0, TModeloLog::Icono), Qt::DecorationRole));
         EXPECT_EQ(icono.pixmap(16).toImage(), IconoNivel(4).pixmap(16).toImage());
       }},
      {"level not a number", Registro("d, x4, u, b, m"), 1,
       [](const TModeloLog& m) { EXPECT_FALSE(ConIcono(m, 0)); }},
      {"no commas and bytes outside Windows-1252", Registro("\x81\x8D\x8F\x90\x9D sin comas \xff") + normal, 2,
       [](const TModeloLog& m) {
         // Without commas the whole text lands in the first field and there is no level to give an
         // icon. The next record is still read correctly, because records are found by length and
         // not by content.
         EXPECT_FALSE(ConIcono(m, 0));
         EXPECT_TRUE(Celda(m, 0, TModeloLog::Hora).contains("sin comas"));
         EXPECT_EQ(Celda(m, 1, TModeloLog::Mensaje), "Hecho");
         EXPECT_EQ(Celda(m, 1, TModeloLog::BBDD), "EMPRESA");
       }},
  };
  for (const TCaso& c : casos) {
    SCOPED_TRACE(c.nombre);
    const std::string fichero = dir.Path("Quenvar.log");
    // The stream closes at the end of the statement, so the reader finds the whole case on file.
    std::ofstream(fichero, std::ios::binary | std::ios::trunc) << c.contenido;
    const TLectorLog lector(fichero);
    TModeloLog modelo(lector);
    modelo.Refrescar();
    ASSERT_EQ(modelo.rowCount(), c.filas);
    if (c.comprobar) c.comprobar(modelo);
  }
  EXPECT_THROW(TLectorLog(dir.Path("missing.log")), std::system_error);
  EXPECT_THROW(TLectorLog(dir.Path("")), std::system_error);  // a folder
}

bool UltimaFilaVisible(QTableView& vista) {
  const int ultima = vista.model()->rowCount() - 1;
  const QRect zona = vista.visualRect(vista.model()->index(ultima, 1));
  // The whole cell must lie inside the viewport; a partly hidden row does not count. An empty
  // model gives an invalid index and rectangle, and so false.
  return zona.isValid() && vista.viewport()->rect().contains(zona);
}

TEST(VisorLog, FollowsTheServicesLogWhileShownAndAfterItsRotation) {
  TEntornoPanelPrueba e("panel_visor");
  e.Servicio().Arrancar();
  ASSERT_TRUE(e.EsperarLog("Tavenor Server se ha iniciado", 30s)) << e.Log();
  auto ventana = e.CrearVentana();
  ventana->TimerStatusControl->stop();
  // Low enough that the 40 rows added below should not fit, so the last one is visible only if the
  // list has scrolled.
  ventana->resize(925, 400);
  ventana->show();
  TModeloLog& modelo = ventana->ModeloLog();
  const int antes = modelo.rowCount();
  ASSERT_GT(antes, 0);

  // The service writes: the rows are added at the end and the list scrolls there.
  for (int i = 0; i < 40; ++i) Llamada(e.Servicio());
  ASSERT_TRUE(Esperar([&] { return modelo.rowCount() >= antes + 40; }));
  EXPECT_TRUE(UltimaFilaVisible(*ventana->lvLog));
  EXPECT_EQ(Celda(modelo, modelo.rowCount() - 1, TModeloLog::Mensaje).toStdString(), kLineaLlamada);

  // Hidden: notifications are ignored; the next showing refreshes.
  ventana->hide();
  const int oculta = modelo.rowCount();
  Llamada(e.Servicio());
  // Gives a change notice time to arrive, so an unchanged count means it was ignored and not
  // merely late.
  QTest::qWait(500);
  EXPECT_EQ(modelo.rowCount(), oculta);
  ventana->show();
  // Checked without a wait: showing the window refreshes the list before show() returns.
  EXPECT_EQ(modelo.rowCount(), oculta + 1);

  // Rotation: a log above 2,000,000 bytes is copied by the service's next write,
  // and the list starts again from the copy notice.
  {
    std::ofstream relleno(e.Datos().FicheroLog(), std::ios::binary | std::ios::app);
    // Filling with whole records keeps the file aligned, and flushing each one lets file_size see
    // it. With 500-byte records and a limit of 2,000,000 the loop stops at 2,000,500.
    const std::string r = BuildLogRecord(Now(), 2, "Sistema", "-", "relleno");
    while (fs::file_size(e.Datos().FicheroLog()) <= kLogMaxSize) relleno << r, relleno.flush();
  }
  Llamada(e.Servicio());
  // The list held over 4,000 records' worth of log before, so fewer than 10 rows can only come
  // from the new file; the lower bound skips a moment when it is empty.
  ASSERT_TRUE(Esperar([&] { return modelo.rowCount() > 0 && modelo.rowCount() < 10; }));
  EXPECT_EQ(Celda(modelo, 0, TModeloLog::Mensaje), "Se ha realizado una copia del fichero de log");

  // The panel's own writer still appends to that same file.
  EscribirLog(2, "Sistema", "-", "tras la copia");
  ASSERT_TRUE(Esperar([&] { return Celda(modelo, modelo.rowCount() - 1, TModeloLog::Mensaje) == "tras la copia"; }));
}

TEST(VisorLog, PanelThreadsAndTheServiceAppendWholeRecords) {
  TEntornoPanelPrueba e("panel_concurrencia");
  e.Servicio().Arrancar();
  ASSERT_TRUE(e.EsperarLog("Tavenor Server se ha iniciado", 30s)) << e.Log();
  e.CrearDatos();
  // Gives 4 × 200 = 800 records from the panel and 300 from the service, all competing for the end
  // of one file.
  constexpr int kHilos = 4, kPorHilo = 200, kLlamadas = 300;
  std::vector<std::thread> hilos;
  for (int h = 0; h < kHilos; ++h)
    hilos.emplace_back([h] {
      for (int i = 0; i < kPorHilo; ++i) EscribirLog(2, "Sistema", "-", "panel " + std::to_string(h) + " " + std::to_string(i));
    });
  std::thread llamadas([&] {
    for (int i = 0; i < kLlamadas; ++i) Llamada(e.Servicio());
  });
  // Both kinds of writer must be finished before the file is read, or the exact counts below would
  // not hold.
  for (auto& h : hilos) h.join();
  llamadas.join();

  const TLectorLog lector(e.Datos().FicheroLog());
  // A remainder would mean that some record was written only in part.
  ASSERT_EQ(fs::file_size(e.Datos().FicheroLog()) % kLogRecordSize, 0u);
  int propios = 0, servicio = 0;
  for (std::int64_t i = 0; i < lector.Registros(); ++i) {
    const TFilaLog fila = lector.Leer(i);
    // A torn or shifted record would bring other text into the first field, which holds a date and
    // time of 19 characters.
    ASSERT_EQ(fila.hora.size(), 19u) << i;  // every record starts at a multiple of 500
    // Panel records are known by their message prefix and service records by the whole line.
    // Others, such as the start notice, pass the length check but are not counted.
    if (fila.mensaje.rfind("panel ", 0) == 0) {
      ++propios;
      EXPECT_EQ(fila.usuario, " Sistema");
      EXPECT_EQ(fila.bd, "-");
    } else if (fila.mensaje == kLineaLlamada) {
      ++servicio;
    }
  }
  EXPECT_EQ(propios, kHilos * kPorHilo);
  EXPECT_EQ(servicio, kLlamadas);
}

}  // namespace
