// The invoice save of the handheld clients (SaveFacturaJSON) with 50 lines, beside
// the raw inserts of the same rows through Firebird's OO API:
//   the service  SaveFacturaJSON over HTTP on loopback, one new connection per
//                call as the clients make them, both numbers 0 (the series numbers
//                note and invoice);
//   the SQL      on one open attachment, one transaction per save: the note's
//                header and 50 lines, 50 stock updates, the invoice row, its one
//                instalment with its collection row, the note's link, both
//                counters and the customer's balance, committed.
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

constexpr const char* kEmpresa = "FACTURAS";
constexpr int kLineas = 50;

// Series 7 for the service, 8 for the raw inserts; BP1 with stock in 01.
TBancoServicio& Entorno() {
  static TBancoServicio banco("bench_facturas", kEmpresa, [](TEntornoServicio& e, const std::string& empresa) {
    e.Ejecutar(empresa, {
        "INSERT INTO IVA (IVA_, IVA, REC) VALUES (21, 21, 5.2)",
        "INSERT INTO ALMACEN (ALMACEN_, NOMBRE) VALUES ('01', 'Central')",
        "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, IVACOMPRA_) VALUES ('BP1', 'Aceite', 21, 21)",
        "INSERT INTO ARTALMACEN (ALMACEN_, ARTICULO_, STOCK) VALUES ('01', 'BP1', 100000)",
        "INSERT INTO SERIE (SERIE_, DESCRIPCION, SIGUIENTEFACTURA, SIGALBARANVENTA) VALUES (7, 'Terminal', 1, 1)",
        "INSERT INTO SERIE (SERIE_, DESCRIPCION, SIGUIENTEFACTURA, SIGALBARANVENTA) VALUES (8, 'Base', 1, 1)"});
  });
  return banco;
}

std::string Factura() {
  json lineas = json::array();
  for (int i = 0; i < kLineas; ++i)
    lineas.push_back({{"articulo_", "BP1"}, {"concepto", "Aceite " + std::to_string(i)}, {"cantidad", "1"},
                      {"precio", "10"}, {"iva_", "21"}, {"por_iva", "21"}, {"por_rec", "0"}, {"imp_iva", "0"},
                      {"por_dto", "0"}, {"imp_dto", "0"}, {"imp_rec", "0"}, {"imp_tasas", "0"}, {"base", "0"},
                      {"total", "0"}, {"observaciones", ""}, {"tipo_", "0"}});
  const json f = {{"cliente_", "1"},     {"vendedor_", "01"},  {"serie_", "7"},         {"formapago_", "0"},
                  {"formaenvio_", "1"},  {"almacen_", "01"},   {"observaciones", ""},   {"referencia", ""},
                  {"fecha", "01/05/2024 10:00:00"}, {"cobrado", "N"}, {"imp_iva", "0"}, {"imp_rec", "0"},
                  {"por_dto", "0"},      {"imp_dto", "0"},     {"imp_tasas", "0"},      {"base", "0"},
                  {"subtotal", "0"},     {"total", "0"},       {"anticipo", "0"},       {"lineas_documento", lineas},
                  {"anticipos", json::array()}, {"documento_", "0"}, {"documento_fac", "0"}, {"crear_tarifas", "false"}};
  return f.dump();
}

// The rows of one save, numbered `n` in series 8; the statements run.
int InsercionCruda(TConexionCruda& c, int n) {
  const std::string numero = std::to_string(n);
  Firebird::ITransaction* tra = c.Iniciar();
  int sentencias = 0;
  const auto escribir = [&](const std::string& sql, const std::vector<std::string>& p) {
    c.Preparada(sql).Escribir(tra, p);
    ++sentencias;
  };
  escribir("INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_, FECHA, CLIENTE_, NOMCLI, ALMACEN_, VENDEDOR_, "
           "TOTALBASE, SUBTOTAL, TOTALIVA, TOTAL, NUMLINEAS, STOCK) VALUES (10, 8, ?, '2024-05-01 10:00:00', 1, "
           "'Bar', '01', '01', 500, 500, 105, 605, 50, 'S')",
           {numero});
  for (int l = 0; l < kLineas; ++l) {
    escribir("INSERT INTO LINEASALIDA (TIPO_, SERIE_, NUMERO_, NUM_LIN, ARTICULO_, IVA_, ALMACEN_, CONCEPTO, "
             "CANTIDAD, PRECIO, BASE, IVA, IMPORTEIVA, IMPORTETOTAL) VALUES (10, 8, ?, ?, 'BP1', 21, '01', ?, 1, "
             "10, 10, 21, 2.1, 12.1)",
             {numero, std::to_string(l), "Aceite " + std::to_string(l)});
    escribir("UPDATE ARTALMACEN SET STOCK = STOCK - 1 WHERE ARTICULO_ = 'BP1' AND ALMACEN_ = '01'", {});
  }
  escribir("INSERT INTO FACTURA (SERIE_, FACTURA_, FECHA, FECHACIERRE, CLIENTE_, NOMCLI, BASE, SUBTOTAL, "
           "IMPORTETOTAL, FDIRECTA) VALUES (8, ?, '2024-05-01 10:00:00', '2024-05-01 10:00:00', 1, 'Bar', 500, 500, "
           "605, 1)",
           {numero});
  escribir("UPDATE SALIDAALMACEN SET SERIEFAC_ = 8, NUMEROFAC_ = ?, FECHAFAC = '2024-05-01 10:00:00', "
           "FACTURADO = 'S', FINALIZADO = 'S' WHERE TIPO_ = 10 AND SERIE_ = 8 AND NUMEROSALIDA_ = ?",
           {numero, numero});
  escribir("INSERT INTO VENCIMIENTO (VENCIMIENTO_, TIPO, FECHA, CONCEPTO, IMPORTE) VALUES (?, 'C', '2024-05-01', "
           "'Vto.', 605)",
           {std::to_string(800000 + n)});
  escribir("INSERT INTO VENCIMIENTOCOBRO (VENCIMIENTO_, CLIENTE_, SERIE_, FACTURA_, NUMERO) VALUES (?, 1, 8, ?, 1)",
           {std::to_string(800000 + n), numero});
  escribir("UPDATE SERIE SET SIGUIENTEFACTURA = ?, SIGALBARANVENTA = ? WHERE SERIE_ = 8",
           {std::to_string(n + 1), std::to_string(n + 1)});
  escribir("UPDATE CLIENTE SET DEBE = DEBE + 605, SALDO = SALDO + 605 WHERE CLIENTE_ = 1", {});
  c.Confirmar(tra);
  return sentencias;
}

void BM_Facturas(benchmark::State& state) {
  TBancoServicio& b = Entorno();
  TConexionCruda conexion(b.Entorno(), kEmpresa);
  const std::string factura = Factura();
  const json primera = json::parse(b.Post("SaveFacturaJSON", factura));
  if (primera.at("result").at(0) != "" || primera.at("result").at(1).get<int>() <= 0) {
    state.SkipWithError(primera.dump().substr(0, 200).c_str());
    return;
  }
  TMedidaIntercalada medida;
  std::int64_t guardados = 0;
  int numero = 1;
  for (auto _ : state) {
    std::string r;
    medida.Servicio([&] { r = b.Post("SaveFacturaJSON", factura); });
    medida.Base([&] { return InsercionCruda(conexion, numero++); });
    if (json::parse(r).at("result").at(1).get<int>() <= 0) state.SkipWithError(r.substr(0, 200).c_str());
    ++guardados;
  }
  medida.Informar(state, "SaveFacturaJSON of 50 lines, one client", static_cast<double>(guardados), "save");
}

BENCHMARK(BM_Facturas)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return EjecutarBancos(argc, argv, "bench_facturas", {}, [] { Entorno(); }); }
