// The repair-order save of the clients (SaveOrdenReparacionJSON) with validation,
// beside the raw writes of the same rows through Firebird's OO API:
//   the service  SaveOrdenReparacionJSON over HTTP on loopback, one new
//                connection per call as the clients make them: an order of 20
//                jobs, each with 10 lines of each kind (800 lines, 200 of them raw
//                materials out of warehouse 01), as the clients read it and send
//                it back, "VALIDAR_ORDENES" true, each step under a number of its
//                own in series 5;
//   the SQL      on one open attachment, one transaction per save, in series 6:
//                the header (booked), the 20 jobs, the 800 lines and, per raw
//                material, its stock update; committed.
// Each step runs one save of each, one right after the other, then another save
// beside the statements of one save captured before the run and replayed alone
// (reads and writes in one transaction, rolled back; the captured order's rows
// removed once, untimed, so that its inserts can run again). The program prints
// the times per 1,000 lines and the ratios, the statements each ran and the
// process's private memory over the saves.
//
// Needs the test command's Firebird settings (TAVENOR_FB_PASSWORD,
// TAVENOR_TEST_DB_DIR).
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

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
constexpr int kSerieServicio = 5;
constexpr int kSerieBase = 6;

TBancoServicio& Entorno() {
  static TBancoServicio banco("bench_guardar_orden", kEmpresa, [](TEntornoServicio& e, const std::string& empresa) {
    for (const std::string& fila : orden_banco::SentenciasTaller()) e.Ejecutar(empresa, {fila});
    e.Ejecutar(empresa, {"INSERT INTO SERIE (SERIE_, SIGORDENREPARACION) VALUES (6, 1)"});
  });
  return banco;
}

// The order 5/1, stored once, as GetOrdenesReparacionJSON answers it, with the
// save's flags: what a client sends back.
const json& Plantilla() {
  static const json plantilla = [] {
    TConexionEmpresa c(Entorno());
    orden_banco::GuardarOrden(c, kSerieServicio, 1);
    c.t.StartTransaction();
    TOrdenReparacion o;
    o.GetSerie().Datos().Serie = kSerieServicio;
    o.Datos().Numero = 1;
    o.Consultar(c.query);
    json j = OrdenReparacionToJSON(o, c.query);
    c.t.Commit();
    if (!j.contains("anticipos")) j["anticipos"] = json::array();
    j["serie_definitiva"] = "false";
    j["VALIDAR_ORDENES"] = "true";
    return j;
  }();
  return plantilla;
}

std::string Orden(int numero) {
  json j = Plantilla();
  j["documento_"] = std::to_string(numero);
  return j.dump();
}

bool Guardada(const std::string& respuesta, int numero) {
  const json r = json::parse(respuesta);
  return r.at("result").at(0) == "VALIDADO" && r.at("result").at(1) == numero;
}

// The rows of the order numbered `n` in the baseline's series, committed; the
// statements run.
int InsercionCruda(TConexionCruda& c, int n) {
  const std::vector<std::string> clave = {"24", std::to_string(kSerieBase), std::to_string(n)};
  Firebird::ITransaction* tra = c.Iniciar();
  c.Preparada("INSERT INTO ORDEN_REPARACION (TIPO_, SERIE_, NUMERO_, CLIENTE_, FECHA, ALMACENDESTINO_, NUMLINEAS, "
              "STOCK, TIMEUPDATE) VALUES (?, ?, ?, 901, CURRENT_TIMESTAMP, '01', 20, 'S', CURRENT_TIMESTAMP)")
      .Escribir(tra, clave);
  const int sentencias = 1 + orden_banco::InsertarTrabajos(c, tra, clave, true);
  c.Confirmar(tra);
  return sentencias;
}

// Removes the rows of the service's order `numero` (a replay of its save's
// inserts would meet them). Its stock moves stay: the article holds plenty.
void BorrarOrden(TConexionEmpresa& c, int numero) {
  const std::string clave = "TIPO_ = 24 AND SERIE_ = " + std::to_string(kSerieServicio) + " AND NUMERO_ = " +
                            std::to_string(numero);
  for (const char* tabla : {"ORDEN_TRABAJO_MAQ", "ORDEN_TRABAJO_MO", "ORDEN_TRABAJO_OT", "LINEASALIDA",
                            "ORDEN_TRABAJO", "ORDEN_REPARACION"})
    c.Ejecutar(std::string("DELETE FROM ") + tabla + " WHERE " + clave);
}

void BM_GuardarOrden(benchmark::State& state) {
  TBancoServicio& b = Entorno();
  TConexionCruda crudo(b.Entorno(), kEmpresa);
  static int numero = 2;
  // A thread's first call pays for its stack and arena: as many calls as threads first.
  for (int i = 0; i < b.Hilos(); ++i, ++numero) {
    const std::string r = b.Post("SaveOrdenReparacionJSON", Orden(numero));
    if (!Guardada(r, numero)) {
      state.SkipWithError(r.substr(0, 300).c_str());
      return;
    }
    InsercionCruda(crudo, numero);
  }
  const int capturada = numero++;
  std::string respuesta;
  const TSentenciasCapturadas propias =
      TSentenciasCapturadas::Capturar([&] { respuesta = b.Post("SaveOrdenReparacionJSON", Orden(capturada)); });
  if (!Guardada(respuesta, capturada)) {
    state.SkipWithError(respuesta.substr(0, 300).c_str());
    return;
  }
  {
    TConexionEmpresa c(b);
    BorrarOrden(c, capturada);
  }
  TReproduccion reproduccion(b.Entorno().Servidor());
  TMedidaIntercalada medida, frenteAPropias;
  std::int64_t pasos = 0;
  bool fallo = false;
  for (auto _ : state) {
    for (TMedidaIntercalada* m : {&medida, &frenteAPropias}) {
      const int n = numero++;
      const std::string orden = Orden(n);
      m->Servicio([&] { respuesta = b.Post("SaveOrdenReparacionJSON", orden); });
      if (m == &medida)
        m->Base([&] { return InsercionCruda(crudo, n); });
      else
        m->Base([&] { return reproduccion.Reproducir(propias, false); });
      fallo = fallo || !Guardada(respuesta, n);
    }
    ++pasos;
  }
  if (fallo) state.SkipWithError("a save failed");
  const char* nombre = "SaveOrdenReparacionJSON of 20 jobs x 40 lines (200 raw materials), validated";
  const double lineas = static_cast<double>(pasos) * orden_banco::kLineas / 1000.0;
  medida.Informar(state, nombre, lineas, "1,000 lines");
  frenteAPropias.Informar(state, std::string(nombre) + " beside its own statements replayed", lineas, "1,000 lines");
}

BENCHMARK(BM_GuardarOrden)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return EjecutarBancos(argc, argv, "bench_guardar_orden", {}, [] {
    Entorno();
    Plantilla();
  });
}
