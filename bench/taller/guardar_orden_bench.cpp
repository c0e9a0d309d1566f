// The repair-order save of the clients (SaveOrdenReparacionJSON) with validation,
// beside the raw writes of the same rows through Firebird's OO API, for two
// orders: the large one, 20 jobs each with 10 lines of each kind (800 lines, 200
// of them raw materials out of warehouse 01), and a small one, 3 jobs each with 5
// lines of each kind (60 lines, 15 raw materials):
//   the service  SaveOrdenReparacionJSON over HTTP on loopback, one new
//                connection per call as the clients make them: the order as the
//                clients read it and send it back, "VALIDAR_ORDENES" true (booked),
//                each step under a number of its own in the order's series;
//   the SQL      on one open attachment, one transaction per save, in a series
//                of its own: the header (booked), the jobs, the lines and, per raw
//                material, its stock update; committed.
// Each step runs one save of each, one right after the other, then another save
// beside the statements of one save captured before the run and replayed alone
// (reads and writes in one transaction, rolled back; the captured order's rows
// removed once, untimed, so that its inserts can run again). The program prints
// the times per 1,000 lines and the ratios, the statements each ran and the
// process's private memory over the saves. With TAVENOR_BENCH_TEXTOS set, it
// prints the texts of each captured save on the error output (the fixed reads).
//
// Needs the test command's Firebird settings (TAVENOR_FB_PASSWORD,
// TAVENOR_TEST_DB_DIR).
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "bench/support/banco_servicio.h"
#include "bench/support/sentencias_capturadas.h"
#include "bench/taller/orden_banco.h"
#include "business/production/orden_reparacion.h"
#include "json/orden_reparacion_json.h"

namespace {

using json = nlohmann::ordered_json;

constexpr const char* kEmpresa = "GUARDARORDEN";

// An order's size and the series its saves (the service's) and its raw inserts
// (the baseline's) are numbered in.
struct TCaso {
  const char* nombre;
  int serieServicio, serieBase;
  int trabajos, porTipo;
  int Lineas() const { return trabajos * porTipo * 4; }
};
constexpr TCaso kGrande{"SaveOrdenReparacionJSON of 20 jobs x 40 lines (200 raw materials), validated", 5, 6,
                        orden_banco::kTrabajos, orden_banco::kPorTipo};
constexpr TCaso kPequena{"SaveOrdenReparacionJSON of 3 jobs x 20 lines (15 raw materials), validated", 7, 8, 3, 5};

TBancoServicio& Entorno() {
  static TBancoServicio banco("bench_guardar_orden", kEmpresa, [](TEntornoServicio& e, const std::string& empresa) {
    for (const std::string& fila : orden_banco::SentenciasTaller()) e.Ejecutar(empresa, {fila});
    for (const int serie : {6, 7, 8})
      e.Ejecutar(empresa, {"INSERT INTO SERIE (SERIE_, SIGORDENREPARACION) VALUES (" + std::to_string(serie) + ", 1)"});
  });
  return banco;
}

// The case's order number 1 of its service's series, stored once, as
// GetOrdenesReparacionJSON answers it, with the save's flags: what a client sends back.
const json& Plantilla(const TCaso& caso) {
  static std::map<const TCaso*, json> plantillas;
  auto [it, nueva] = plantillas.try_emplace(&caso);
  if (nueva) {
    TConexionEmpresa c(Entorno());
    orden_banco::GuardarOrden(c, caso.serieServicio, 1, caso.trabajos, caso.porTipo);
    c.t.StartTransaction();
    TOrdenReparacion o;
    o.GetSerie().Datos().Serie = caso.serieServicio;
    o.Datos().Numero = 1;
    o.Consultar(c.query);
    json j = OrdenReparacionToJSON(o, c.query);
    c.t.Commit();
    if (!j.contains("anticipos")) j["anticipos"] = json::array();
    j["serie_definitiva"] = "false";
    j["VALIDAR_ORDENES"] = "true";
    it->second = std::move(j);
  }
  return it->second;
}

std::string Orden(const TCaso& caso, int numero) {
  json j = Plantilla(caso);
  j["documento_"] = std::to_string(numero);
  return j.dump();
}

bool Guardada(const std::string& respuesta, int numero) {
  const json r = json::parse(respuesta);
  return r.at("result").at(0) == "VALIDADO" && r.at("result").at(1) == numero;
}

// The rows of the order numbered `n` in the baseline's series, committed; the
// statements run.
int InsercionCruda(TConexionCruda& c, const TCaso& caso, int n) {
  const std::vector<std::string> clave = {"24", std::to_string(caso.serieBase), std::to_string(n)};
  Firebird::ITransaction* tra = c.Iniciar();
  c.Preparada("INSERT INTO ORDEN_REPARACION (TIPO_, SERIE_, NUMERO_, CLIENTE_, FECHA, ALMACENDESTINO_, NUMLINEAS, "
              "STOCK, TIMEUPDATE) VALUES (?, ?, ?, 901, CURRENT_TIMESTAMP, '01', ?, 'S', CURRENT_TIMESTAMP)")
      .Escribir(tra, {clave[0], clave[1], clave[2], std::to_string(caso.trabajos)});
  const int sentencias = 1 + orden_banco::InsertarTrabajos(c, tra, clave, true, caso.trabajos, caso.porTipo);
  c.Confirmar(tra);
  return sentencias;
}

// Removes the rows of the service's order `numero` (a replay of its save's
// inserts would meet them). Its stock moves stay: the article holds plenty.
void BorrarOrden(TConexionEmpresa& c, const TCaso& caso, int numero) {
  const std::string clave = "TIPO_ = 24 AND SERIE_ = " + std::to_string(caso.serieServicio) + " AND NUMERO_ = " +
                            std::to_string(numero);
  for (const char* tabla : {"ORDEN_TRABAJO_MAQ", "ORDEN_TRABAJO_MO", "ORDEN_TRABAJO_OT", "LINEASALIDA",
                            "ORDEN_TRABAJO", "ORDEN_REPARACION"})
    c.Ejecutar(std::string("DELETE FROM ") + tabla + " WHERE " + clave);
}

void GuardarOrden(benchmark::State& state, const TCaso& caso) {
  TBancoServicio& b = Entorno();
  TConexionCruda crudo(b.Entorno(), kEmpresa);
  static int numero = 2;
  // A thread's first call pays for its stack and arena: as many calls as threads first.
  for (int i = 0; i < b.Hilos(); ++i, ++numero) {
    const std::string r = b.Post("SaveOrdenReparacionJSON", Orden(caso, numero));
    if (!Guardada(r, numero)) {
      state.SkipWithError(r.substr(0, 300).c_str());
      return;
    }
    InsercionCruda(crudo, caso, numero);
  }
  const int capturada = numero++;
  std::string respuesta;
  const TSentenciasCapturadas propias =
      TSentenciasCapturadas::Capturar([&] { respuesta = b.Post("SaveOrdenReparacionJSON", Orden(caso, capturada)); });
  if (std::getenv("TAVENOR_BENCH_TEXTOS") != nullptr)
    std::fprintf(stderr, "%s: %zu statements\n%s\n", caso.nombre, propias.Cantidad(), propias.Textos().c_str());
  if (!Guardada(respuesta, capturada)) {
    state.SkipWithError(respuesta.substr(0, 300).c_str());
    return;
  }
  {
    TConexionEmpresa c(b);
    BorrarOrden(c, caso, capturada);
  }
  TReproduccion reproduccion(b.Entorno().Servidor());
  TMedidaIntercalada medida, frenteAPropias;
  std::int64_t pasos = 0;
  bool fallo = false;
  for (auto _ : state) {
    for (TMedidaIntercalada* m : {&medida, &frenteAPropias}) {
      const int n = numero++;
      const std::string orden = Orden(caso, n);
      m->Servicio([&] { respuesta = b.Post("SaveOrdenReparacionJSON", orden); });
      if (m == &medida)
        m->Base([&] { return InsercionCruda(crudo, caso, n); });
      else
        m->Base([&] { return reproduccion.Reproducir(propias, false); });
      fallo = fallo || !Guardada(respuesta, n);
    }
    ++pasos;
  }
  if (fallo) state.SkipWithError("a save failed");
  const double lineas = static_cast<double>(pasos) * caso.Lineas() / 1000.0;
  medida.Informar(state, caso.nombre, lineas, "1,000 lines");
  frenteAPropias.Informar(state, std::string(caso.nombre) + " beside its own statements replayed", lineas,
                          "1,000 lines");
}

void BM_GuardarOrden(benchmark::State& state) { GuardarOrden(state, kGrande); }
void BM_GuardarOrdenPequena(benchmark::State& state) { GuardarOrden(state, kPequena); }

BENCHMARK(BM_GuardarOrden)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
BENCHMARK(BM_GuardarOrdenPequena)->Unit(benchmark::kMillisecond)->Iterations(40)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return EjecutarBancos(argc, argv, "bench_guardar_orden", {}, [] {
    Entorno();
    Plantilla(kGrande);
    Plantilla(kPequena);
  });
}
