// The sales saves of the handheld clients with 50 lines:
//   the invoice (SaveFacturaJSON) from one client and from 16 at once (each on a
//   series of its own, as the terminals of a company have), beside the raw
//   inserts of the same rows through Firebird's OO API (for 16: 16 attachments
//   at once):
//     the service  SaveFacturaJSON over HTTP on loopback, one new connection per
//                  call as the clients make them, both numbers 0 (the series
//                  numbers note and invoice);
//     the SQL      on one open attachment, one transaction per save: the note's
//                  header and 50 lines, 50 stock updates, the invoice row, its
//                  one instalment with its collection row, the note's link, both
//                  counters and the customer's balance, committed;
//   the invoice from one client and the order (SavePedidoJSON, 50 lines of 50
//   articles) each beside the statements of one save of its own captured before
//   the run and replayed alone (reads and writes in one transaction, rolled
//   back; the captured document's rows removed once, untimed, so that its
//   inserts can run again).
// Each step runs one save and its baseline, one right after the other. The
// program prints their times and ratio, the statements each ran per save and the
// process's private memory over the saves.
//
// Needs the test command's Firebird settings (TAVENOR_FB_PASSWORD,
// TAVENOR_TEST_DB_DIR).
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/banco_servicio.h"
#include "bench/support/sentencias_capturadas.h"
#include "tests/methods/cliente_http.h"

namespace {

using json = nlohmann::ordered_json;

constexpr const char* kEmpresa = "FACTURAS";
constexpr int kLineas = 50;
constexpr int kClientes = 16;
// Client i saves in series 100+i for customer 9000+i with article BPi; the raw
// inserts of client i go to series 200+i, same customer and article. Nothing
// two clients write is shared but the header rows they read.
constexpr int kSerieServicio = 100;
constexpr int kSerieBase = 200;
constexpr int kArticulosPedido = 50;  // the order's articles PA1 to PA50

// The clients' series, customers and articles, the articles with stock in 01.
TBancoServicio& Entorno() {
  static TBancoServicio banco("bench_facturas", kEmpresa, [](TEntornoServicio& e, const std::string& empresa) {
    e.Ejecutar(empresa, {
        "INSERT INTO IVA (IVA_, IVA, REC) VALUES (21, 21, 5.2)",
        "INSERT INTO ALMACEN (ALMACEN_, NOMBRE) VALUES ('01', 'Central')",
        "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < " + std::to_string(kClientes) +
            ") DO BEGIN "
            "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, IVACOMPRA_) VALUES ('BP' || :I, 'Aceite', 21, 21); "
            "INSERT INTO ARTALMACEN (ALMACEN_, ARTICULO_, STOCK) VALUES ('01', 'BP' || :I, 100000); "
            "INSERT INTO CLIENTE (CLIENTE_, NOMBRE, ACTIVO) VALUES (9000 + :I, 'Bar ' || :I, 'S'); "
            "INSERT INTO SERIE (SERIE_, DESCRIPCION, SIGUIENTEFACTURA, SIGALBARANVENTA, SIGPEDIDOVENTA) VALUES (" +
            std::to_string(kSerieServicio) + " + :I, 'Terminal', 1, 1, 1); "
            "INSERT INTO SERIE (SERIE_, DESCRIPCION, SIGUIENTEFACTURA, SIGALBARANVENTA) VALUES (" +
            std::to_string(kSerieBase) + " + :I, 'Base', 1, 1); I = I + 1; END END",
        "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= " + std::to_string(kArticulosPedido) +
            ") DO BEGIN INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, IVACOMPRA_) VALUES ('PA' || :I, 'Vino', 21, "
            "21); I = I + 1; END END"});
  });
  return banco;
}

// Client i's document of kLineas lines: each of article BPi, or with `pedido` of
// the articles PA1 to PA50 one a line; dated `segundo` seconds after 10:00 on
// 1 May 2024 (an order of the same date and total would be a resend).
std::string Documento(int i, bool pedido, int segundo = 0) {
  char fecha[32];
  std::snprintf(fecha, sizeof fecha, "01/05/2024 %02d:%02d:%02d", 10 + segundo / 3600, segundo / 60 % 60, segundo % 60);
  json lineas = json::array();
  for (int l = 0; l < kLineas; ++l)
    lineas.push_back({{"articulo_", pedido ? "PA" + std::to_string(l % kArticulosPedido + 1) : "BP" + std::to_string(i)},
                      {"concepto", "Aceite " + std::to_string(l)}, {"cantidad", "1"},
                      {"precio", "10"}, {"iva_", "21"}, {"por_iva", "21"}, {"por_rec", "0"}, {"imp_iva", "0"},
                      {"por_dto", "0"}, {"imp_dto", "0"}, {"imp_rec", "0"}, {"imp_tasas", "0"}, {"base", "0"},
                      {"total", "0"}, {"observaciones", ""}, {"tipo_", "0"}});
  const json f = {{"cliente_", std::to_string(9000 + i)}, {"vendedor_", "01"}, {"serie_", std::to_string(kSerieServicio + i)},         {"formapago_", "0"},
                  {"formaenvio_", "1"},  {"almacen_", "01"},   {"observaciones", ""},   {"referencia", ""},
                  {"fecha", fecha}, {"cobrado", "N"}, {"imp_iva", "0"}, {"imp_rec", "0"},
                  {"por_dto", "0"},      {"imp_dto", "0"},     {"imp_tasas", "0"},      {"base", "0"},
                  {"subtotal", "0"},     {"total", "0"},       {"anticipo", "0"},       {"lineas_documento", lineas},
                  {"anticipos", json::array()}, {"documento_", "0"}, {"documento_fac", "0"}, {"crear_tarifas", "false"}};
  return f.dump();
}

// Client i's invoice on a date of its own: one of the same date and total would
// be a resend of the first, which writes nothing.
std::string Factura(int i) {
  static std::atomic<int> segundo{0};
  return Documento(i, false, ++segundo);
}

// The rows of client i's save numbered `n`; the statements run.
int InsercionCruda(TConexionCruda& c, int i, int n) {
  const std::string numero = std::to_string(n);
  const std::string s = std::to_string(kSerieBase + i);
  const std::string cliente = std::to_string(9000 + i);
  const std::string articulo = "BP" + std::to_string(i);
  Firebird::ITransaction* tra = c.Iniciar();
  int sentencias = 0;
  const auto escribir = [&](const std::string& sql, const std::vector<std::string>& p) {
    c.Preparada(sql).Escribir(tra, p);
    ++sentencias;
  };
  escribir("INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_, FECHA, CLIENTE_, NOMCLI, ALMACEN_, VENDEDOR_, "
           "TOTALBASE, SUBTOTAL, TOTALIVA, TOTAL, NUMLINEAS, STOCK) VALUES (10, ?, ?, '2024-05-01 10:00:00', ?, "
           "'Bar', '01', '01', 500, 500, 105, 605, 50, 'S')",
           {s, numero, cliente});
  for (int l = 0; l < kLineas; ++l) {
    escribir("INSERT INTO LINEASALIDA (TIPO_, SERIE_, NUMERO_, NUM_LIN, ARTICULO_, IVA_, ALMACEN_, CONCEPTO, "
             "CANTIDAD, PRECIO, BASE, IVA, IMPORTEIVA, IMPORTETOTAL) VALUES (10, ?, ?, ?, ?, 21, '01', ?, 1, "
             "10, 10, 21, 2.1, 12.1)",
             {s, numero, std::to_string(l), articulo, "Aceite " + std::to_string(l)});
    escribir("UPDATE ARTALMACEN SET STOCK = STOCK - 1 WHERE ARTICULO_ = ? AND ALMACEN_ = '01'", {articulo});
  }
  escribir("INSERT INTO FACTURA (SERIE_, FACTURA_, FECHA, FECHACIERRE, CLIENTE_, NOMCLI, BASE, SUBTOTAL, "
           "IMPORTETOTAL, FDIRECTA) VALUES (?, ?, '2024-05-01 10:00:00', '2024-05-01 10:00:00', ?, 'Bar', 500, 500, "
           "605, 1)",
           {s, numero, cliente});
  escribir("UPDATE SALIDAALMACEN SET SERIEFAC_ = ?, NUMEROFAC_ = ?, FECHAFAC = '2024-05-01 10:00:00', "
           "FACTURADO = 'S', FINALIZADO = 'S' WHERE TIPO_ = 10 AND SERIE_ = ? AND NUMEROSALIDA_ = ?",
           {s, numero, s, numero});
  escribir("INSERT INTO VENCIMIENTO (VENCIMIENTO_, TIPO, FECHA, CONCEPTO, IMPORTE) VALUES (?, 'C', '2024-05-01', "
           "'Vto.', 605)",
           {std::to_string((kSerieBase + i) * 100000 + n)});
  escribir("INSERT INTO VENCIMIENTOCOBRO (VENCIMIENTO_, CLIENTE_, SERIE_, FACTURA_, NUMERO) VALUES (?, ?, ?, ?, 1)",
           {std::to_string((kSerieBase + i) * 100000 + n), cliente, s, numero});
  escribir("UPDATE SERIE SET SIGUIENTEFACTURA = ?, SIGALBARANVENTA = ? WHERE SERIE_ = ?",
           {std::to_string(n + 1), std::to_string(n + 1), s});
  escribir("UPDATE CLIENTE SET DEBE = DEBE + 605, SALDO = SALDO + 605 WHERE CLIENTE_ = ?", {cliente});
  c.Confirmar(tra);
  return sentencias;
}

// The number a save answered, 0 when it failed.
int Guardada(const std::string& respuesta) {
  const json r = json::parse(respuesta);
  return r.at("result").at(0) == "" ? r.at("result").at(1).get<int>() : 0;
}

// `clientes` saves at once per step, each client on its series; the service's
// first call of each client is made before the measure.
void Medir(benchmark::State& state, int clientes, const char* nombre) {
  TBancoServicio& b = Entorno();
  std::vector<std::unique_ptr<TClienteHttp>> http;
  std::vector<std::unique_ptr<TConexionCruda>> crudas;
  std::vector<std::string> facturas;
  static int numeroBase = 1;
  for (int i = 0; i < clientes; ++i) {
    http.push_back(b.NuevoCliente());
    crudas.push_back(std::make_unique<TConexionCruda>(b.Entorno(), kEmpresa));
    facturas.push_back(Factura(i));
    const std::string r = http[i]->Post("SaveFacturaJSON", facturas[i]).cuerpo;
    if (Guardada(r) == 0) {
      state.SkipWithError(r.substr(0, 200).c_str());
      return;
    }
  }
  TMedidaIntercalada medida;
  std::int64_t guardados = 0;
  bool fallo = false;
  for (auto _ : state) {
    std::vector<std::string> respuestas(clientes);
    for (int i = 0; i < clientes; ++i) facturas[i] = Factura(i);
    medida.Servicio([&] {
      std::vector<std::thread> hilos;
      for (int i = 0; i < clientes; ++i)
        hilos.emplace_back([&, i] { respuestas[i] = http[i]->Post("SaveFacturaJSON", facturas[i]).cuerpo; });
      for (std::thread& h : hilos) h.join();
    });
    const int n = numeroBase++;
    medida.Base([&] {
      std::vector<int> sentencias(clientes);
      std::vector<std::thread> hilos;
      for (int i = 0; i < clientes; ++i)
        hilos.emplace_back([&, i] { sentencias[i] = InsercionCruda(*crudas[i], i, n); });
      for (std::thread& h : hilos) h.join();
      int total = 0;
      for (int x : sentencias) total += x;
      return total;
    });
    for (const std::string& r : respuestas) fallo = fallo || Guardada(r) == 0;
    guardados += clientes;
  }
  if (fallo) state.SkipWithError("a save failed");
  medida.Informar(state, nombre, static_cast<double>(guardados), "save");
}

void BM_Facturas_UnCliente(benchmark::State& state) { Medir(state, 1, "SaveFacturaJSON of 50 lines, one client"); }
void BM_Facturas_16Clientes(benchmark::State& state) {
  Medir(state, kClientes, "SaveFacturaJSON of 50 lines, 16 clients at once");
}

// The CPU seconds the whole process (the service's threads and the client's) has used.
double CpuProceso() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Client 0's saves through `metodo` of the documents `documento(paso)`, each beside
// the statements of the save of `documento(0)` replayed; `borrar` removes the rows
// of that save, numbered as it answered, before the run.
void FrenteAPropias(benchmark::State& state, const char* nombre, const char* metodo,
                    const std::function<std::string(int)>& documento,
                    const std::function<void(TConexionEmpresa&, int)>& borrar) {
  TBancoServicio& b = Entorno();
  std::string r = b.Post(metodo, documento(1));
  if (Guardada(r) == 0) {
    state.SkipWithError(r.substr(0, 200).c_str());
    return;
  }
  const TSentenciasCapturadas propias = TSentenciasCapturadas::Capturar([&] { r = b.Post(metodo, documento(0)); });
  if (std::getenv("TAVENOR_BENCH_TEXTOS") != nullptr) std::fputs(propias.Textos().c_str(), stderr);
  if (const int capturada = Guardada(r); capturada > 0) {
    TConexionEmpresa c(b);
    borrar(c, capturada);
  } else {
    state.SkipWithError(r.substr(0, 200).c_str());
    return;
  }
  TReproduccion reproduccion(b.Entorno().Servidor());
  TMedidaIntercalada medida;
  std::int64_t guardados = 0;
  bool fallo = false;
  double cpuServicio = 0, cpuBase = 0;  // the process's CPU seconds in each part
  for (auto _ : state) {
    const std::string enviado = documento(static_cast<int>(guardados) + 2);
    medida.Servicio([&] {
      const double antes = CpuProceso();
      r = b.Post(metodo, enviado);
      cpuServicio += CpuProceso() - antes;
    });
    medida.Base([&] {
      const double antes = CpuProceso();
      const int sentencias = reproduccion.Reproducir(propias, false);
      cpuBase += CpuProceso() - antes;
      return sentencias;
    });
    fallo = fallo || Guardada(r) == 0;
    ++guardados;
  }
  if (fallo) state.SkipWithError("a save failed");
  const std::string titulo = std::string(nombre) + " beside its own statements replayed";
  medida.Informar(state, titulo, static_cast<double>(guardados), "save");
  if (guardados > 0)
    std::printf("%s: process CPU per save: servicio %.2f ms, replay %.2f ms\n", titulo.c_str(),
                1000 * cpuServicio / static_cast<double>(guardados), 1000 * cpuBase / static_cast<double>(guardados));
}

void BM_Facturas_FrenteAPropias(benchmark::State& state) {
  FrenteAPropias(state, "SaveFacturaJSON of 50 lines, one client", "SaveFacturaJSON",
                 [](int) { return Factura(0); },
                 [](TConexionEmpresa& c, int numero) {
                   const std::string serie = std::to_string(kSerieServicio);
                   const std::string n = std::to_string(numero);
                   const std::string nota = "SERIEFAC_ = " + serie + " AND NUMEROFAC_ = " + n;
                   c.Ejecutar("DELETE FROM LINEASALIDA L WHERE EXISTS (SELECT 1 FROM SALIDAALMACEN S WHERE "
                              "S.TIPO_ = L.TIPO_ AND S.SERIE_ = L.SERIE_ AND S.NUMEROSALIDA_ = L.NUMERO_ AND S." +
                              nota + ")");
                   c.Ejecutar("DELETE FROM SALIDAALMACEN WHERE " + nota);
                   c.Ejecutar("DELETE FROM FACTURA WHERE SERIE_ = " + serie + " AND FACTURA_ = " + n);
                 });
}

void BM_Pedidos_FrenteAPropias(benchmark::State& state) {
  FrenteAPropias(state, "SavePedidoJSON of 50 lines of 50 articles", "SavePedidoJSON",
                 [](int paso) { return Documento(0, true, paso); },
                 [](TConexionEmpresa& c, int numero) {
                   const std::string clave = " WHERE SERIE_ = " + std::to_string(kSerieServicio) + " AND ";
                   const std::string n = std::to_string(numero);
                   c.Ejecutar("DELETE FROM LINEASALIDA" + clave + "TIPO_ = 9 AND NUMERO_ = " + n);
                   c.Ejecutar("DELETE FROM SALIDAALMACEN" + clave + "TIPO_ = 9 AND NUMEROSALIDA_ = " + n);
                 });
}

// Whether the memory the saves leave behind levels off.
void BM_Facturas_Memoria(benchmark::State& state) {
  TBancoServicio& b = Entorno();
  for (auto _ : state)
    MemoriaTrasCienVeces("SaveFacturaJSON of 50 lines", [&] {
      if (Guardada(b.Post("SaveFacturaJSON", Factura(0))) == 0) state.SkipWithError("a save failed");
    });
}

BENCHMARK(BM_Facturas_UnCliente)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();
BENCHMARK(BM_Facturas_16Clientes)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_Facturas_FrenteAPropias)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();
BENCHMARK(BM_Pedidos_FrenteAPropias)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();
BENCHMARK(BM_Facturas_Memoria)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return EjecutarBancos(argc, argv, "bench_facturas", {}, [] { Entorno(); }); }
