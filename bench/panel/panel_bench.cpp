// The control panel's two heavy paths, each beside a baseline measured in the same
// run:
//  - the log list over a 2,000,000-byte and a 200 MB log: the refresh (recount)
//    and filling one screen of 40 rows through the model, against raw preads of the
//    same 40 records ("ratio" = model time / raw time); "rss_growth_kb" shows that
//    the model holds no records;
//  - a 200 MB installer streamed from a local HTTPS server and verified against its
//    signature, against a raw read of the same bytes from disk ("ratio" = raw rate
//    / download rate), with the growth of the resident memory during the transfer.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QGuiApplication>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "panel/actualizacion.h"
#include "panel/lector_log.h"
#include "panel/modelo_log.h"
#include "platform/net/http_client.h"
#include "platform/os/process_memory.h"
#include "service/log_file.h"
#include "tests/panel/orvel_falso.h"
#include "tests/support/test_certificates.h"

extern char** environ;

namespace fs = std::filesystem;
using TReloj = std::chrono::steady_clock;

namespace {

const fs::path kCarpeta = fs::temp_directory_path() / ("tavenor_panel_bench_" + std::to_string(::getpid()));

std::int64_t RssKb() {
  const auto m = ReadProcessMemory();
  return m ? static_cast<std::int64_t>(m->PrivateKb()) : 0;
}

// A log of `bytes` (whole records) made once.
std::string Log(std::uint64_t bytes) {
  fs::create_directories(kCarpeta);
  const fs::path fichero = kCarpeta / ("log_" + std::to_string(bytes) + ".log");
  if (!fs::exists(fichero)) {
    std::ofstream out(fichero, std::ios::binary);
    const std::string registro = BuildLogRecord(Now(), 3, "Sistema", "EMPRESA DEMO", "Exportados 120 registros, sin errores");
    for (std::uint64_t n = 0; n < bytes / kLogRecordSize; ++n) out << registro;
  }
  return fichero.string();
}

double RawScreen(const TLectorLog& lector, std::int64_t primera, int veces) {
  const auto inicio = TReloj::now();
  char registro[kLogRecordSize];
  for (int v = 0; v < veces; ++v)
    for (std::int64_t f = primera; f < primera + 40; ++f) {
      const ssize_t n = ::pread(lector.Descriptor(), registro, sizeof registro, static_cast<off_t>(f * kLogRecordSize));
      benchmark::DoNotOptimize(n);
    }
  return std::chrono::duration<double>(TReloj::now() - inicio).count();
}

void BM_LogModelScreen(benchmark::State& state) {
  const TLectorLog lector(Log(static_cast<std::uint64_t>(state.range(0))));
  TModeloLog modelo(lector);
  const std::int64_t rss = RssKb();
  modelo.Refrescar();
  const int filas = modelo.rowCount();
  int veces = 0;
  const auto inicio = TReloj::now();
  for (auto _ : state) {
    modelo.Refrescar();  // a new record arrived: the view repaints the last screen
    for (int f = filas - 40; f < filas; ++f)
      for (int c = 0; c < TModeloLog::NumColumnas; ++c)
        for (int rol : {Qt::DisplayRole, Qt::DecorationRole}) benchmark::DoNotOptimize(modelo.data(modelo.index(f, c), rol));
    ++veces;
  }
  const double modeloSeg = std::chrono::duration<double>(TReloj::now() - inicio).count();
  const double rawSeg = RawScreen(lector, filas - 40, veces);
  state.counters["rows"] = filas;
  state.counters["ratio"] = rawSeg > 0 ? modeloSeg / rawSeg : 0;
  state.counters["rss_growth_kb"] = static_cast<double>(RssKb() - rss);
}
BENCHMARK(BM_LogModelScreen)->Arg(2'000'000)->Arg(200'000'000)->Unit(benchmark::kMicrosecond);

void BM_LogModelRefresh(benchmark::State& state) {
  const TLectorLog lector(Log(static_cast<std::uint64_t>(state.range(0))));
  TModeloLog modelo(lector);
  int veces = 0;
  const auto inicio = TReloj::now();
  for (auto _ : state) {
    modelo.Refrescar();
    benchmark::DoNotOptimize(modelo.rowCount());
    ++veces;
  }
  const double modeloSeg = std::chrono::duration<double>(TReloj::now() - inicio).count();
  state.counters["ratio"] = modeloSeg / std::max(1e-9, RawScreen(lector, 0, veces));
}
BENCHMARK(BM_LogModelRefresh)->Arg(2'000'000)->Arg(200'000'000)->Unit(benchmark::kMicrosecond);

// The installer is served by "openssl s_server -WWW" in a process of its own, so
// the memory measured is the panel's alone.
class TServidorFicheros {
 public:
  TServidorFicheros(const fs::path& carpeta, const TTestCertificates& ca) {
    puerto_ = static_cast<unsigned short>(20000 + ::getpid() % 20000);
    const std::string aceptar = "127.0.0.1:" + std::to_string(puerto_);
    std::vector<std::string> args{"openssl", "s_server", "-quiet", "-accept", aceptar, "-cert",
                                  ca.ServerCertFile(), "-key", ca.ServerKeyFile(), "-WWW"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t acciones;
    posix_spawn_file_actions_init(&acciones);
    posix_spawn_file_actions_addchdir_np(&acciones, carpeta.c_str());
    posix_spawnp(&pid_, "openssl", &acciones, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&acciones);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
  ~TServidorFicheros() {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  std::string Base() const { return "https://127.0.0.1:" + std::to_string(puerto_); }

 private:
  pid_t pid_ = -1;
  unsigned short puerto_ = 0;
};

void BM_InstallerDownload(benchmark::State& state) {
  TTestCertificates ca;
  TClaveFirma clave;
  const fs::path servidos = kCarpeta / "servidos";
  fs::create_directories(servidos);
  {
    const std::string contenido(static_cast<std::size_t>(state.range(0)), 'i');
    std::ofstream(servidos / "setup.exe", std::ios::binary) << contenido;
    std::ofstream(servidos / "setup.exe.sig", std::ios::binary) << clave.Firmar(contenido);
  }
  TServidorFicheros servidor(servidos, ca);
  TNetSettings red;
  red.ExtraCAFile = ca.CAFile();
  TActualizacion a;
  a.urlInstalacion = servidor.Base() + "/setup.exe";
  a.major = 7, a.minor = 2;
  std::string salida;
  std::int64_t crecimiento = 0;
  for (auto _ : state) {
    TDescarga d;
    d.carpeta = (kCarpeta / "updates").string();
    d.clavePublica = clave.Publica();
    d.red = &red;
    d.estado = [](const std::string&, int) {};
    const std::int64_t rss = RssKb();
    std::int64_t pico = rss;
    d.progreso = [&](std::int64_t, std::int64_t) { pico = std::max(pico, RssKb()); };
    if (!Descargar(a, d, salida)) state.SkipWithError("download failed");
    crecimiento = std::max(crecimiento, pico - rss);
  }
  // Baseline: reading the same bytes back from disk.
  const auto inicio = TReloj::now();
  std::ifstream in(salida, std::ios::binary);
  std::vector<char> bloque(1 << 16);
  while (in.read(bloque.data(), static_cast<std::streamsize>(bloque.size())) || in.gcount() > 0) benchmark::DoNotOptimize(bloque[0]);
  const double rawSeg = std::chrono::duration<double>(TReloj::now() - inicio).count();
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
  state.counters["raw_read_MBps"] = static_cast<double>(state.range(0)) / 1048576.0 / rawSeg;
  state.counters["rss_growth_kb"] = static_cast<double>(crecimiento);
}
BENCHMARK(BM_InstallerDownload)->Arg(200 * 1024 * 1024)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
  // The level icons are pictures: the model needs a GUI application (offscreen will do).
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  fs::remove_all(kCarpeta, ec);
  return 0;
}
