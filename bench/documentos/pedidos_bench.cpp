// The sales documents of one day of 1,000 orders, 1,000 delivery notes and 200
// quotes of 10 lines, each document of its own customer (GetPedidosVentaDatosJSON,
// GetAlbaranesVentaJSON with pages of 1,000 notes, GetPresupuestosVentaJSON),
// beside the SQL of the same loads through Firebird's OO API:
//   the service  the day method over HTTP on loopback, one new connection per
//                call as the clients make them;
//   the SQL      on one open attachment, in a read-only transaction per call: the
//                day's headers, the lines of the whole day and the advances of
//                the day (one statement each), every row fetched and its texts
//                decoded; no JSON.
// Each step runs one call of each, one right after the other (5 steps). The
// program prints their times and ratio, the statements each ran per call (the
// service's do not grow with the documents nor with their customers: a day of
// more than one slice of 64 reads each table once, the objects its headers name
// and its lines' offers once for the day) and the process's private memory
// over the calls.
// Each step of a day read beside its own statements then runs the call once more
// beside those statements replayed alone (captured from one call, replayed on
// attachments that stay open; bench/support/sentencias_capturadas.h): the 1,000
// orders, the 1,000 and the 200 notes (customers 100000 to 100199), the 200
// quotes. Then 200 of the day's orders the same way, 100 times in a row, with
// the private memory after each tenth call. Last, small days of 5 to 12 orders
// in turn beside their set-based SQL.
// With TAVENOR_BENCH_POR_SENTENCIA set (to the characters of each text to
// print, 240 by default), each of those calls first prints its statements
// replayed alone, costliest first, and the set-based SQL's time.
//
// Needs the test command's Firebird settings (TAVENOR_FB_PASSWORD,
// TAVENOR_TEST_DB_DIR).
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/support/banco_servicio.h"
#include "bench/support/sentencias_capturadas.h"

namespace {

using json = nlohmann::ordered_json;

constexpr const char* kEmpresa = "PEDIDOS";
constexpr int kPedidos = 1000;
constexpr int kLineas = 10;
constexpr int kPresupuestos = 200;

// On 2024-05-01, of customer 100000 + n: order 9/1/(10000 + n) and delivery note
// 10/1/(10000 + n) for n < 1,000, quote 8/1/(10000 + n) (nothing served) for
// n < 200, 10 lines of BP1 each.
TBancoServicio& Entorno() {
  static TBancoServicio banco("bench_pedidos", kEmpresa, [](TEntornoServicio& e, const std::string& empresa) {
    const auto documento = [](int tipo) {
      const std::string t = std::to_string(tipo);
      return std::string("INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_, FECHA, CLIENTE_, NOMCLI, ALMACEN_, "
             "VENDEDOR_, TOTALBASE, SUBTOTAL, TOTALIVA, TOTAL, NUMLINEAS") + (tipo == 8 ? ", SERVIDO" : "") + ") VALUES (" +
             t + ", 1, :I, '2024-05-01 10:00:00', 90000 + :I, 'Bar', '01', '01', 100, 100, 21, 121, " +
             std::to_string(kLineas) + (tipo == 8 ? ", 0" : "") + "); "
             "L = 0; WHILE (L < " + std::to_string(kLineas) + ") DO BEGIN "
             "INSERT INTO LINEASALIDA (TIPO_, SERIE_, NUMERO_, NUM_LIN, ARTICULO_, IVA_, ALMACEN_, CONCEPTO, "
             "CANTIDAD, PRECIO, BASE, IVA, IMPORTEIVA, IMPORTETOTAL) VALUES (" + t +
             ", 1, :I, :L, 'BP1', 21, '01', 'Aceite ' || :L, 1, 10, 10, 21, 2.1, 10); L = L + 1; END ";
    };
    e.Ejecutar(empresa, {
        "INSERT INTO IVA (IVA_, IVA, REC) VALUES (21, 21, 5.2)",
        "INSERT INTO ALMACEN (ALMACEN_, NOMBRE) VALUES ('01', 'Central')",
        "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, IVACOMPRA_) VALUES ('BP1', 'Aceite', 21, 21)",
        "EXECUTE BLOCK AS DECLARE I INTEGER = 10000; DECLARE L INTEGER; BEGIN WHILE (I < " +
            std::to_string(10000 + kPedidos) + ") DO BEGIN "
            "INSERT INTO CLIENTE (CLIENTE_, NOMBRE) VALUES (90000 + :I, 'Bar ' || :I); " +
            documento(9) + documento(10) + "IF (I < " + std::to_string(10000 + kPresupuestos) + ") THEN BEGIN " +
            documento(8) + "END I = I + 1; END END"});
  });
  return banco;
}

// A kind's day method: its document type, the inputs it takes after the day's
// filter, and the condition its headers add.
struct TClaseDia {
  const char* metodo;
  int tipo;
  nlohmann::ordered_json extra;
  const char* condicion;
};
const TClaseDia kPedidosDia{"GetPedidosVentaDatosJSON", 9, json::array({json::object(), ""}), ""};
const TClaseDia kAlbaranesDia{"GetAlbaranesVentaJSON", 10, json::array({0, ""}), ""};
const TClaseDia kPresupuestosDia{"GetPresupuestosVentaJSON", 8, json::array({""}), "AND SA.SERVIDO = 0 "};

// The SQL of the day's documents of kind `k` of customers `desde` to `hasta`.
int SqlDeLaRespuesta(TConexionCruda& c, const TClaseDia& k, const std::string& desde, const std::string& hasta) {
  const std::string dia = " FROM SALIDAALMACEN SA LEFT JOIN CLIENTE C ON C.CLIENTE_ = SA.CLIENTE_ WHERE SA.TIPO_ = " +
                          std::to_string(k.tipo) + " " + k.condicion +
                          "AND C.CLIENTE_ >= ? AND C.CLIENTE_ <= ? AND CAST(SA.FECHA AS DATE) = ?";
  Firebird::ITransaction* tra = c.IniciarLectura();
  const std::vector<std::string> p{desde, hasta, "2024-05-01"};
  c.Preparada("SELECT SA.*" + dia).Ejecutar(tra, p);
  c.Preparada("SELECT L.* FROM LINEASALIDA L JOIN (SELECT SA.TIPO_, SA.SERIE_, SA.NUMEROSALIDA_" + dia +
              ") D ON L.TIPO_ = D.TIPO_ AND L.SERIE_ = D.SERIE_ AND L.NUMERO_ = D.NUMEROSALIDA_ "
              "ORDER BY L.NUMERO_, L.NUM_LIN")
      .Ejecutar(tra, p);
  c.Preparada("SELECT V.* FROM VTOANTICOBRO V JOIN (SELECT SA.TIPO_, SA.SERIE_, SA.NUMEROSALIDA_" + dia +
              ") D ON V.TIPO_ = D.TIPO_ AND V.SERIE_ = D.SERIE_ AND V.NUMEROSALIDA_ = D.NUMEROSALIDA_")
      .Ejecutar(tra, p);
  c.Confirmar(tra);
  return 3;
}

// The inputs of kind `k`'s day method for the day's documents of customers
// `desde` to `hasta`.
json Entradas(const TClaseDia& k, int desde, int hasta) {
  json entradas = {desde, hasta, "", "", "2024-05-01 00:00:00.000", "", ""};
  for (const json& e : k.extra) entradas.push_back(e);
  return entradas;
}

// The day's documents of kind `k` of customers `desde` to `hasta` (`documentos`
// of them), one call of the service and its SQL per step; with `conPropias`,
// another call beside its own statements replayed.
void DiaDeDocumentos(benchmark::State& state, const TClaseDia& k, int desde, int hasta, int documentos,
                     const std::string& nombre, bool conPropias) {
  TBancoServicio& b = Entorno();
  // A page of notes holds the whole day.
  b.Entorno().Datos().IniServicio().WriteInteger("Exportacion datos", "NumDocs", kPedidos);
  TConexionCruda conexion(b.Entorno(), kEmpresa);
  const json entradas = Entradas(k, desde, hasta);
  const auto t0 = std::chrono::steady_clock::now();
  const std::string respuesta = b.Llamar(k.metodo, entradas);
  std::printf("%s of %d documents: first call %.0f ms, %zu bytes\n", k.metodo, documentos,
              std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count(),
              respuesta.size());
  const json primera = json::parse(respuesta);
  if (primera.at("result").at(0) != "" || primera.at("result").at(1).size() != static_cast<std::size_t>(documentos)) {
    state.SkipWithError(respuesta.substr(0, 200).c_str());
    return;
  }
  TSentenciasCapturadas propias;
  if (conPropias) propias = TSentenciasCapturadas::Capturar([&] { b.Llamar(k.metodo, entradas); });
  TReproduccion reproduccion(b.Entorno().Servidor());
  if (const char* ancho = std::getenv("TAVENOR_BENCH_POR_SENTENCIA"); conPropias && ancho != nullptr) {
    std::printf("%s: its statements replayed alone, costliest first\n", nombre.c_str());
    reproduccion.ImprimirPorSentencia(propias, 9, std::atoi(ancho) > 0 ? static_cast<std::size_t>(std::atoi(ancho)) : 240);
    std::vector<double> ms;
    for (int i = 0; i < 9; ++i) {
      const auto t0 = std::chrono::steady_clock::now();
      SqlDeLaRespuesta(conexion, k, std::to_string(desde), std::to_string(hasta));
      ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(ms.begin(), ms.end());
    std::printf("  %8.2f ms the set-based SQL (median of 9)\n", ms[4]);
  }
  TMedidaIntercalada medida, frenteAPropias;
  std::int64_t llamadas = 0;
  for (auto _ : state) {
    std::string r;
    medida.Servicio([&] { r = b.Llamar(k.metodo, entradas); });
    medida.Base([&] { return SqlDeLaRespuesta(conexion, k, std::to_string(desde), std::to_string(hasta)); });
    if (r != respuesta) state.SkipWithError("the service's answer changed between calls");
    if (conPropias) {
      frenteAPropias.Servicio([&] { b.Llamar(k.metodo, entradas); });
      frenteAPropias.Base([&] { return reproduccion.Reproducir(propias); });
    }
    ++llamadas;
  }
  medida.Informar(state, nombre, static_cast<double>(llamadas), "call");
  if (conPropias)
    frenteAPropias.Informar(state, nombre + " beside its own statements replayed", static_cast<double>(llamadas),
                            "call");
}

void BM_Pedidos(benchmark::State& state) {
  DiaDeDocumentos(state, kPedidosDia, 0, 999999, kPedidos, "GetPedidosVentaDatosJSON of 1,000 orders of 10 lines",
                  true);
}

BENCHMARK(BM_Pedidos)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_Albaranes(benchmark::State& state) {
  DiaDeDocumentos(state, kAlbaranesDia, 0, 999999, kPedidos, "GetAlbaranesVentaJSON of 1,000 notes of 10 lines",
                  true);
}

BENCHMARK(BM_Albaranes)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_AlbaranesDoscientos(benchmark::State& state) {
  DiaDeDocumentos(state, kAlbaranesDia, 100000, 100199, 200, "GetAlbaranesVentaJSON of 200 notes of 10 lines", true);
}

BENCHMARK(BM_AlbaranesDoscientos)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_Presupuestos(benchmark::State& state) {
  DiaDeDocumentos(state, kPresupuestosDia, 0, 999999, kPresupuestos,
                  "GetPresupuestosVentaJSON of 200 quotes of 10 lines", true);
}

BENCHMARK(BM_Presupuestos)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// Small days in turn, of 5 to 12 orders each (customers 100000 to 100000 + n - 1),
// beside their set-based SQL: pages of other sizes read by the same few
// statement texts, each prepared once on the attachment that runs it.
void BM_PedidosPocos(benchmark::State& state) {
  TBancoServicio& b = Entorno();
  TConexionCruda conexion(b.Entorno(), kEmpresa);
  TMedidaIntercalada medida;
  std::int64_t llamadas = 0;
  for (auto _ : state) {
    for (int n = 5; n <= 12; ++n) {
      const int hasta = 100000 + n - 1;
      std::string r;
      medida.Servicio([&] { r = b.Llamar(kPedidosDia.metodo, Entradas(kPedidosDia, 100000, hasta)); });
      medida.Base([&] { return SqlDeLaRespuesta(conexion, kPedidosDia, "100000", std::to_string(hasta)); });
      if (json::parse(r).at("result").at(1).size() != static_cast<std::size_t>(n))
        state.SkipWithError(r.substr(0, 200).c_str());
      ++llamadas;
    }
  }
  medida.Informar(state, "GetPedidosVentaDatosJSON of 5 to 12 orders of 10 lines in turn", static_cast<double>(llamadas),
                  "call");
}

BENCHMARK(BM_PedidosPocos)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

// 200 of the day's orders (customers 100000 to 100199) read 100 times in a row:
// the private memory after each call shows whether what a call took stays.
void BM_PedidosDoscientos(benchmark::State& state) {
  DiaDeDocumentos(state, kPedidosDia, 100000, 100199, 200, "GetPedidosVentaDatosJSON of 200 orders of 10 lines",
                  false);
}

BENCHMARK(BM_PedidosDoscientos)->Unit(benchmark::kMillisecond)->Iterations(100)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return EjecutarBancos(argc, argv, "bench_pedidos", {}, [] { Entorno(); }); }
