// The production-report save of the clients (SaveParteFabricacionJSON) with
// validation, beside the raw writes of the same rows through Firebird's OO API:
//   the service  SaveParteFabricacionJSON over HTTP on loopback, one new
//                connection per call as the clients make them, a report of 20
//                processes x 20 raw materials (SIMPLE out of 01) and 3 finished
//                products (PRODUCTO into 02), "VALIDAR_FABRICACIONES" true, each
//                step under a number of its own;
//   the SQL      on one open attachment, one transaction per save: the header
//                (booked), the 20 process rows, the 400 raw-material lines and
//                the 3 product lines, per line its stock update, and the
//                product's cost, committed.
// Each step runs one save of each, one right after the other. The program prints
// their times and ratio, the statements each ran per save and the process's
// private memory over the saves.
//
// Needs the test command's Firebird settings (TAVENOR_FB_PASSWORD,
// TAVENOR_TEST_DB_DIR).
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "bench/support/banco_servicio.h"

namespace {

using json = nlohmann::ordered_json;

constexpr const char* kEmpresa = "GUARDARPARTE";
constexpr int kProcesos = 20;
constexpr int kPorProceso = 20;
constexpr int kProductos = 3;
// The service saves in series 5, the raw writes go to series 6.
constexpr int kSerieServicio = 5;
constexpr int kSerieBase = 6;

TBancoServicio& Entorno() {
  static TBancoServicio banco("bench_guardar_parte", kEmpresa, [](TEntornoServicio& e, const std::string& empresa) {
    e.Ejecutar(empresa, {"INSERT INTO SERIE (SERIE_, SIGPARTEFABRICACION) VALUES (5, 1)",
                         "INSERT INTO SERIE (SERIE_, SIGPARTEFABRICACION) VALUES (6, 1)"});
    for (const std::string& sentencia : SentenciasFabricacion()) e.Ejecutar(empresa, {sentencia});
    e.Ejecutar(empresa,
               {"INSERT INTO PROCESOFABRICACION (PROCESOFABRICACION_, DESCRIPCION) "
                "SELECT FIRST 20 ROW_NUMBER() OVER (), 'Paso' FROM RDB$RELATIONS",
                "INSERT INTO ARTALMACEN (ARTICULO_, ALMACEN_, STOCK) SELECT ARTICULO_, ALMACEN_, 1000000 FROM "
                "ARTICULO CROSS JOIN ALMACEN"});
  });
  return banco;
}

std::string Parte(int numero) {
  json procesos = json::array();
  for (int p = 1; p <= kProcesos; ++p) {
    json materias = json::array();
    for (int i = 0; i < kPorProceso; ++i)
      materias.push_back({{"id_", "SIMPLE"}, {"concepto", "Materia " + std::to_string(i)}, {"almacen_", "01"},
                          {"cantidad", "1"}, {"coste_ud", "10"}});
    procesos.push_back({{"proceso_", std::to_string(p)}, {"coste", "200"}, {"observaciones", ""},
                        {"lineas_materia_prima", std::move(materias)}, {"lineas_mano_obra", json::array()},
                        {"lineas_maquinaria", json::array()}, {"lineas_otros_items", json::array()}});
  }
  json productos = json::array();
  for (int k = 0; k < kProductos; ++k)
    productos.push_back({{"articulo_", "PRODUCTO"}, {"concepto", "Producto"}, {"cantidad", "10"},
                         {"imputacion_coste", k == 0 ? "100" : "0"}});
  const json parte = {{"serie_", std::to_string(kSerieServicio)},
                      {"documento_", std::to_string(numero)},
                      {"cliente_", "0"},
                      {"vendedor_", "01"},
                      {"almacen_origen_", "01"},
                      {"almacen_destino_", "02"},
                      {"fecha", "10/04/2024 09:00:00"},
                      {"referencia", "Lote"},
                      {"observaciones", ""},
                      {"coste", "4000"},
                      {"doc_serie_", "-1"},
                      {"partes_proceso", std::move(procesos)},
                      {"lineas_producto_terminado", std::move(productos)},
                      {"timeupdate", "10/04/2024 12:00:00"},
                      {"serie_definitiva", "false"},
                      {"VALIDAR_FABRICACIONES", "true"}};
  return parte.dump();
}

bool Guardado(const std::string& respuesta, int numero) {
  const json r = json::parse(respuesta);
  return r.at("result").at(0) == "VALIDADO" && r.at("result").at(1) == numero;
}

// The rows of the report numbered `n` in the baseline's series; the statements run.
int InsercionCruda(TConexionCruda& c, int n) {
  const std::string s = std::to_string(kSerieBase);
  const std::string numero = std::to_string(n);
  Firebird::ITransaction* tra = c.Iniciar();
  int sentencias = 0;
  const auto escribir = [&](const std::string& sql, const std::vector<std::string>& p) {
    c.Preparada(sql).Escribir(tra, p);
    ++sentencias;
  };
  escribir("INSERT INTO PARTEALMACEN (TIPO_, SERIE_, NUMERO_, FECHA, ALMACENORIGEN_, ALMACENDESTINO_, NUMLINEAS, "
           "STOCK, REFERENCIA, VENDEDOR_, COSTETOTAL, OBSERVACIONES, TIMEUPDATE) VALUES (22, ?, ?, "
           "'2024-04-10 09:00:00', '01', '02', 3, 'S', 'Lote', '01', 4000, '', '2024-04-10 12:00:00')",
           {s, numero});
  int linea = 0;
  for (int p = 1; p <= kProcesos; ++p) {
    const std::string proceso = std::to_string(p);
    escribir("INSERT INTO PARTE_PROCESO (TIPO_, SERIE_, NUMERO_, PROCESOFABRICACION_, COSTETOTAL, OBSERVACIONES) "
             "VALUES (22, ?, ?, ?, 200, '')",
             {s, numero, proceso});
    for (int i = 0; i < kPorProceso; ++i) {
      escribir("INSERT INTO LINEASALIDA (TIPO_, SERIE_, NUMERO_, NUM_LIN, ARTICULO_, MAGNITUD_, ALMACEN_, "
               "CONCEPTO, CANTIDAD, PRECIO, IMPORTETOTAL, PROCESOFABRICACION_) VALUES (22, ?, ?, ?, 'SIMPLE', "
               "'UD', '01', ?, 1, 10, 10, ?)",
               {s, numero, std::to_string(++linea), "Materia " + std::to_string(i), proceso});
      escribir("UPDATE ARTALMACEN SET STOCK = STOCK - 1 WHERE ARTICULO_ = 'SIMPLE' AND ALMACEN_ = '01'", {});
    }
  }
  for (int k = 1; k <= kProductos; ++k) {
    escribir("INSERT INTO LINEAENTRADA (TIPO_, SERIE_, NUMERO_, NUM_LIN, ARTICULO_, MAGNITUD_, ALMACEN_, CONCEPTO, "
             "CANTIDAD, PRECIO) VALUES (22, ?, ?, ?, 'PRODUCTO', 'UD', '02', 'Producto', 10, ?)",
             {s, numero, std::to_string(k), k == 1 ? "400" : "0"});
    escribir("UPDATE ARTALMACEN SET STOCK = STOCK + 10 WHERE ARTICULO_ = 'PRODUCTO' AND ALMACEN_ = '02'", {});
  }
  escribir("UPDATE ARTICULO SET PRECIOCOSTE = 400 WHERE ARTICULO_ = 'PRODUCTO'", {});
  c.Confirmar(tra);
  return sentencias;
}

void BM_GuardarParte(benchmark::State& state) {
  TBancoServicio& b = Entorno();
  TConexionCruda crudo(b.Entorno(), kEmpresa);
  static int numero = 1;
  // A thread's first call pays for its stack and arena: as many calls as threads first.
  for (int i = 0; i < b.Hilos(); ++i, ++numero) {
    const std::string r = b.Post("SaveParteFabricacionJSON", Parte(numero));
    if (!Guardado(r, numero)) {
      state.SkipWithError(r.substr(0, 300).c_str());
      return;
    }
    InsercionCruda(crudo, numero);
  }
  bool fallo = false;
  MedirIntercalado(state, "SaveParteFabricacionJSON of 20 x 20 raw materials and 3 products, validated", 1, "save",
                   [&](TMedidaIntercalada& medida) {
                     const int n = numero++;
                     const std::string parte = Parte(n);
                     std::string respuesta;
                     medida.Servicio([&] { respuesta = b.Post("SaveParteFabricacionJSON", parte); });
                     medida.Base([&] { return InsercionCruda(crudo, n); });
                     fallo = fallo || !Guardado(respuesta, n);
                   });
  if (fallo) state.SkipWithError("a save failed");
}

BENCHMARK(BM_GuardarParte)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return EjecutarBancos(argc, argv, "bench_guardar_parte", {}, [] { Entorno(); });
}
