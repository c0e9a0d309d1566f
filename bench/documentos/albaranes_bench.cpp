// Delivery notes page by page and the notes behind 1,000 collected invoices,
// beside the SQL of the same loads through Firebird's OO API:
//   the service  GetAlbaranesVentaJSON (pages of "NumDocs" 50 over a day of 10,000
//                notes of 10 lines, each step the next page) and
//                GetDocumentosVentaDeCobrosJSON (1,000 references), over HTTP on
//                loopback, one new connection per call as the clients make them;
//   the SQL      on one open attachment, in a read-only transaction per call: the
//                page's (or the invoices') headers, their lines and advances, one
//                statement each, every row fetched and its texts decoded; no JSON.
// The program prints times, their ratio, the statements per call (the service
// loads the notes set-based, a slice of 64 at a time: headers, lines, advances
// and attachments one statement each per slice, so a page's count does not grow
// with its notes) and the process's private memory from call to call.
//
// Needs the test command's Firebird settings (TAVENOR_FB_PASSWORD,
// TAVENOR_TEST_DB_DIR).
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <exception>
#include <string>

#include "bench/support/banco_servicio.h"

namespace {

using json = nlohmann::ordered_json;

constexpr const char* kEmpresa = "ALBARANES";
constexpr int kNotas = 10000;
constexpr int kLineas = 10;
constexpr int kFacturas = 1000;

// Notes 10/1/10000… of customer 1 on 2024-05-01, 10 lines each; the first 1,000
// invoiced, each on its own invoice 1/(its number).
TBancoServicio& Entorno() {
  static TBancoServicio banco("bench_albaranes", kEmpresa, [](TEntornoServicio& e, const std::string& empresa) {
    e.Ejecutar(empresa, {
        "INSERT INTO IVA (IVA_, IVA, REC) VALUES (21, 21, 5.2)",
        "INSERT INTO ALMACEN (ALMACEN_, NOMBRE) VALUES ('01', 'Central')",
        "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, IVACOMPRA_) VALUES ('BA1', 'Aceite', 21, 21)",
        "EXECUTE BLOCK AS DECLARE I INTEGER = 10000; DECLARE L INTEGER; BEGIN WHILE (I < " +
            std::to_string(10000 + kNotas) +
            ") DO BEGIN "
            "INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_, FECHA, CLIENTE_, NOMCLI, ALMACEN_, VENDEDOR_, "
            "TOTALBASE, SUBTOTAL, TOTALIVA, TOTAL, NUMLINEAS, FACTURADO, SERIEFAC_, NUMEROFAC_, FECHAFAC) VALUES "
            "(10, 1, :I, '2024-05-01 10:00:00', 1, 'Bar', '01', '01', 100, 100, 21, 121, " +
            std::to_string(kLineas) + ", IIF(:I < " + std::to_string(10000 + kFacturas) +
            ", 'S', 'N'), IIF(:I < " + std::to_string(10000 + kFacturas) + ", 1, NULL), IIF(:I < " +
            std::to_string(10000 + kFacturas) + ", :I, NULL), '2024-05-02 10:00:00'); "
            "L = 0; WHILE (L < " + std::to_string(kLineas) + ") DO BEGIN "
            "INSERT INTO LINEASALIDA (TIPO_, SERIE_, NUMERO_, NUM_LIN, ARTICULO_, IVA_, ALMACEN_, CONCEPTO, CANTIDAD, "
            "PRECIO, BASE, IVA, IMPORTEIVA, IMPORTETOTAL) VALUES (10, 1, :I, :L, 'BA1', 21, '01', 'Aceite ' || :L, 1, "
            "10, 10, 21, 2.1, 10); L = L + 1; END "
            "I = I + 1; END END"});
  });
  return banco;
}

// The headers, lines and advances of the notes `filtro` selects (a condition on SA).
int SqlDeNotas(TConexionCruda& c, const std::string& cabeza, const std::string& filtro) {
  Firebird::ITransaction* tra = c.IniciarLectura();
  c.Preparada(cabeza + " SA.* FROM SALIDAALMACEN SA " + filtro).Ejecutar(tra, {});
  const std::string notas = "(" + cabeza + " SA.TIPO_, SA.SERIE_, SA.NUMEROSALIDA_ FROM SALIDAALMACEN SA " + filtro + ") D";
  c.Preparada("SELECT L.* FROM LINEASALIDA L JOIN " + notas +
              " ON L.TIPO_ = D.TIPO_ AND L.SERIE_ = D.SERIE_ AND L.NUMERO_ = D.NUMEROSALIDA_ ORDER BY L.NUMERO_, L.NUM_LIN")
      .Ejecutar(tra, {});
  c.Preparada("SELECT V.* FROM VTOANTICOBRO V JOIN " + notas +
              " ON V.TIPO_ = D.TIPO_ AND V.SERIE_ = D.SERIE_ AND V.NUMEROSALIDA_ = D.NUMEROSALIDA_")
      .Ejecutar(tra, {});
  c.Confirmar(tra);
  return 3;
}

void BM_PaginasAlbaranes(benchmark::State& state) {
  TBancoServicio& b = Entorno();
  TConexionCruda conexion(b.Entorno(), kEmpresa);
  TMedidaIntercalada medida;
  std::int64_t pagina = 0;
  for (auto _ : state) {
    const json entradas = {0, 999999, "", "", "2024-05-01 00:00:00.000", "", "", pagina, ""};
    std::string r;
    medida.Servicio([&] { r = b.Llamar("GetAlbaranesVentaJSON", entradas); });
    medida.Base([&] {
      return SqlDeNotas(conexion, "SELECT FIRST 50 SKIP " + std::to_string(pagina * 50),
                        "WHERE SA.TIPO_ = 10 AND CAST(SA.FECHA AS DATE) = '2024-05-01' "
                        "ORDER BY SA.SERIE_, SA.NUMEROSALIDA_");
    });
    if (json::parse(r).at("result").at(1).size() != 50) state.SkipWithError(r.substr(0, 200).c_str());
    ++pagina;
  }
  medida.Informar(state, "GetAlbaranesVentaJSON, a page of 50 notes of 10 lines", static_cast<double>(pagina),
                  "page");
}

void BM_AlbaranesDeCobros(benchmark::State& state) {
  TBancoServicio& b = Entorno();
  TConexionCruda conexion(b.Entorno(), kEmpresa);
  std::string facturas;
  for (int i = 0; i < kFacturas; ++i) facturas += (i ? "," : "") + std::string("A0001/") + std::to_string(10000 + i);
  TMedidaIntercalada medida;
  std::int64_t llamadas = 0;
  for (auto _ : state) {
    std::string r;
    try {
      medida.Servicio([&] { r = b.Llamar("GetDocumentosVentaDeCobrosJSON", json::array({facturas})); });
    } catch (const std::exception& e) {
      state.SkipWithError((std::string("the service did not answer: ") + e.what()).c_str());
      return;
    }
    medida.Base([&] {
      return SqlDeNotas(conexion, "SELECT",
                        "WHERE SA.FACTURADO = 'S' AND SA.SERIEFAC_ = 1 AND SA.NUMEROFAC_ BETWEEN 10000 AND " +
                            std::to_string(10000 + kFacturas - 1));
    });
    if (json::parse(r).at("result").at(1).size() != kFacturas) state.SkipWithError(r.substr(0, 200).c_str());
    ++llamadas;
  }
  medida.Informar(state, "GetDocumentosVentaDeCobrosJSON of 1,000 references", static_cast<double>(llamadas),
                  "call");
}

BENCHMARK(BM_PaginasAlbaranes)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_AlbaranesDeCobros)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return EjecutarBancos(argc, argv, "bench_albaranes", {}, [] { Entorno(); }); }
