// A repair order of 20 jobs, each with 10 lines of each kind (800 lines), beside
// its raw SQL, each step running the service's call and then its baseline so
// that both meet the same load:
//
//   Consultar  the order's load, 1,000 times, beside the same reads through
//              Firebird's API (TConexionCruda): the header, the series, customer
//              and warehouse rows, the advances, the jobs' select, and per job its
//              four line selects (the loaders' own texts) and its article, per raw
//              material its article and the pack check; the private memory after
//              each load is in the report; then, 100 times, the load beside
//              its own statements replayed alone (captured from one load, replayed
//              on an attachment that stays open; bench/support/sentencias_capturadas.h);
//   Modificar  of the order, locked and loaded untimed, beside the raw deletes of
//              its child rows, the header's update and the inserts of its jobs and
//              lines; both sides roll back untimed.
//
// Each reports, per 1,000 lines, its time and its baseline's, their ratio and the
// statements of each.
//
// Needs the test command's Firebird settings (TAVENOR_FB_PASSWORD,
// TAVENOR_TEST_DB_DIR): bench/support/tres_pasadas.sh runs it three times.
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/banco_servicio.h"
#include "bench/support/sentencias_capturadas.h"
#include "bench/taller/orden_banco.h"
#include "business/production/orden_reparacion.h"
#include "business/production/trabajo_reparacion.h"
#include "platform/db/ibx.h"

namespace {

constexpr const char* kEmpresa = "TALLER";
using orden_banco::kLineas;
using orden_banco::kTrabajos;
constexpr int kSerie = 5;

TBancoServicio& Entorno() {
  static TBancoServicio banco("bench_taller", kEmpresa, [](TEntornoServicio& e, const std::string& empresa) {
    for (const std::string& fila : orden_banco::SentenciasTaller()) e.Ejecutar(empresa, {fila});
  });
  return banco;
}

struct TConexion : TConexionEmpresa {
  TConexion() : TConexionEmpresa(Entorno()) {}
};

std::unique_ptr<TOrdenReparacion> Clave() {
  auto o = std::make_unique<TOrdenReparacion>();
  o->GetSerie().Datos().Serie = kSerie;
  o->Datos().Numero = 1;
  return o;
}

// The stored order 5/1, written once.
void Orden() {
  static const bool hecha = [] {
    TConexion c;
    orden_banco::GuardarOrden(c, kSerie, 1);
    return true;
  }();
  (void)hecha;
}

// Runs `paso` on every iteration, then reports per 1,000 lines.
void Medir(benchmark::State& state, const char* nombre, const std::function<void(TMedidaIntercalada&)>& paso) {
  MedirIntercalado(state, nombre, kLineas / 1000.0, "1,000 lines", paso);
}

// Loading -------------------------------------------------------------------------------------

const char* kSelectsLineas[] = {
    "SELECT * FROM LINEASALIDA L LEFT OUTER JOIN VAL_PROP_LIN_SAL V ON (L.TIPO_=V.TIPO_ AND L.SERIE_=V.SERIE_ AND "
    "L.NUMERO_=V.NUMERO_ AND L.NUM_LIN=V.NUM_LIN) LEFT OUTER JOIN ALMACEN A ON A.ALMACEN_=L.ALMACEN_ WHERE L.TIPO_ = ? "
    "AND L.SERIE_ = ? AND L.NUMERO_ = ? AND L.TRABAJO_ = ? ORDER BY L.NUM_LIN, V.RDB$DB_KEY",
    "SELECT * FROM ORDEN_TRABAJO_MO T LEFT OUTER JOIN VENDEDOR V ON T.VENDEDOR_=V.VENDEDOR_ WHERE T.TIPO_ = ? AND "
    "T.SERIE_ = ? AND T.NUMERO_ = ? AND T.TRABAJO_ = ? ORDER BY T.NUMLIN NULLS LAST, T.RDB$DB_KEY",
    "SELECT * FROM ORDEN_TRABAJO_MAQ T LEFT OUTER JOIN MAQUINA Q ON T.MAQUINA_=Q.MAQUINA_ LEFT OUTER JOIN MAGNITUD M "
    "ON Q.MAGNITUD_=M.MAGNITUD_ WHERE T.TIPO_ = ? AND T.SERIE_ = ? AND T.NUMERO_ = ? AND T.TRABAJO_ = ? ORDER BY "
    "T.NUMLIN NULLS LAST, T.RDB$DB_KEY",
    "SELECT * FROM ORDEN_TRABAJO_OT T LEFT OUTER JOIN ITEMPROCESOVARIOS I ON "
    "T.ITEMPROCESOVARIOS_=I.ITEMPROCESOVARIOS_ LEFT OUTER JOIN MAGNITUD M ON I.MAGNITUD_=M.MAGNITUD_ WHERE T.TIPO_ = ? "
    "AND T.SERIE_ = ? AND T.NUMERO_ = ? AND T.TRABAJO_ = ? ORDER BY T.NUMLIN NULLS LAST, T.RDB$DB_KEY"};

int ConsultarCrudo(TConexionCruda& crudo, benchmark::State& state) {
  const std::string serie = std::to_string(kSerie);
  const std::vector<std::string> clave = {"24", serie, "1"};
  auto& cabecera = crudo.Preparada("SELECT * FROM ORDEN_REPARACION WHERE TIPO_=? AND SERIE_ = ? AND NUMERO_ = ?");
  auto& series = crudo.Preparada("SELECT * FROM SERIE WHERE SERIE_ = ?");
  auto& cliente = crudo.Preparada("SELECT * FROM CLIENTE WHERE CLIENTE_ = ?");
  auto& almacen = crudo.Preparada("SELECT * FROM ALMACEN WHERE ALMACEN_ = ?");
  auto& anticipos = crudo.Preparada(
      "SELECT V.*, C.* FROM VENCIMIENTO V JOIN VTOANTICOBRO C ON V.VENCIMIENTO_=C.VENCIMIENTO_ WHERE C.TIPO_=? AND "
      "C.SERIE_=? AND C.NUMEROSALIDA_=?");
  auto& trabajos = crudo.Preparada(
      "SELECT TOR.*, T.DESCRIPCION, T.ARTICULO_, T.ACTIVO FROM ORDEN_TRABAJO TOR LEFT JOIN TRABAJO_REPARACION T ON "
      "TOR.TRABAJO_=T.TRABAJO_ WHERE TOR.TIPO_=? AND TOR.SERIE_=? AND TOR.NUMERO_=? ORDER BY TOR.NUMLIN NULLS LAST, "
      "TOR.RDB$DB_KEY");
  auto& articulo = crudo.Preparada("SELECT * FROM ARTICULO WHERE ARTICULO_ = ?");
  auto& esPack = crudo.Preparada("SELECT PACK_ FROM PACK WHERE PACK_ = ?");
  std::vector<TConexionCruda::TSentencia*> lineas;
  for (const char* texto : kSelectsLineas) lineas.push_back(&crudo.Preparada(texto));
  Firebird::ITransaction* tra = crudo.IniciarLectura();
  int sentencias = 0;
  cabecera.Ejecutar(tra, clave);
  series.Ejecutar(tra, {serie});
  cliente.Ejecutar(tra, {"901"});
  almacen.Ejecutar(tra, {"01"});
  anticipos.Ejecutar(tra, clave);
  std::vector<std::string> codigos;
  trabajos.Ejecutar(tra, clave, trabajos.Columna("TRABAJO_"), &codigos);
  sentencias += 6;
  int leidas = 0;
  for (const std::string& codigo : codigos) {
    std::vector<std::string> conTrabajo = clave;
    conTrabajo.push_back(codigo);
    std::vector<std::string> articulos;
    leidas += lineas[0]->Ejecutar(tra, conTrabajo, lineas[0]->Columna("ARTICULO_"), &articulos);
    for (const std::string& a : articulos) {
      articulo.Ejecutar(tra, {a});
      esPack.Ejecutar(tra, {a});
      sentencias += 2;
    }
    for (std::size_t k = 1; k < lineas.size(); ++k) leidas += lineas[k]->Ejecutar(tra, conTrabajo);
    articulo.Ejecutar(tra, {"MO"});
    sentencias += 5;
  }
  crudo.Confirmar(tra);
  if (leidas != kLineas) state.SkipWithError("raw: not loaded");
  return sentencias;
}

int LineasDe(const TOrdenReparacion& o) {
  int n = 0;
  for (const auto& t : o.Trabajos())
    n += t->LineasMateriaPrima().GetCount() + t->LineasMaquinaria().GetCount() + t->LineasManoObra().GetCount() +
         t->LineasOtros().GetCount();
  return n;
}

void BM_Consultar(benchmark::State& state) {
  Orden();
  TConexion c;
  TConexionCruda crudo(Entorno().Entorno(), kEmpresa);
  Medir(state, "Consultar of a 20-job, 800-line order", [&](TMedidaIntercalada& medida) {
    c.t.StartTransaction();
    medida.Servicio([&] {
      auto o = Clave();
      if (o->Consultar(c.query) != 1 || LineasDe(*o) != kLineas) state.SkipWithError("not loaded");
    });
    c.t.Commit();
    medida.Base([&] { return ConsultarCrudo(crudo, state); });
  });
}

void BM_ConsultarFrenteAPropias(benchmark::State& state) {
  Orden();
  TConexion c;
  const auto consultar = [&] {
    c.t.StartTransaction();
    auto o = Clave();
    if (o->Consultar(c.query) != 1 || LineasDe(*o) != kLineas) state.SkipWithError("not loaded");
    c.t.Commit();
  };
  consultar();
  const TSentenciasCapturadas propias = TSentenciasCapturadas::Capturar(consultar);
  TReproduccion reproduccion(Entorno().Entorno().Servidor());
  Medir(state, "Consultar of a 20-job, 800-line order beside its own statements replayed",
        [&](TMedidaIntercalada& medida) {
          medida.Servicio(consultar);
          medida.Base([&] { return reproduccion.Reproducir(propias); });
        });
}

// Saving --------------------------------------------------------------------------------------

// The raw writes of an update: the child rows deleted, the header updated, every
// job and line inserted again. Runs in `tra`; returns the statements run.
int ModificarCrudo(TConexionCruda& crudo, Firebird::ITransaction* tra) {
  const std::vector<std::string> clave = {"24", std::to_string(kSerie), "1"};
  int sentencias = 0;
  for (const char* tabla : {"VAL_PROP_LIN_SAL", "LINEASALIDA", "ORDEN_TRABAJO_MO", "ORDEN_TRABAJO_MAQ",
                            "ORDEN_TRABAJO_OT", "ORDEN_TRABAJO"}) {
    crudo.Preparada(std::string("DELETE FROM ") + tabla + " WHERE TIPO_=? AND SERIE_=? AND NUMERO_=?")
        .Escribir(tra, clave);
    ++sentencias;
  }
  crudo.Preparada("UPDATE ORDEN_REPARACION SET NUMLINEAS = ?, VENTATOTAL = ?, TIMEUPDATE = CURRENT_TIMESTAMP "
                  "WHERE TIPO_=? AND SERIE_=? AND NUMERO_=?")
      .Escribir(tra, {std::to_string(kTrabajos), "1", clave[0], clave[1], clave[2]});
  return sentencias + 1 + orden_banco::InsertarTrabajos(crudo, tra, clave, false);
}

void BM_Modificar(benchmark::State& state) {
  Orden();
  TConexion c;
  TConexionCruda crudo(Entorno().Entorno(), kEmpresa);
  Medir(state, "Modificar of a 20-job, 800-line order", [&](TMedidaIntercalada& medida) {
    c.t.StartTransaction();
    auto o = Clave();
    if (o->Bloquear(c.query) != 1) state.SkipWithError("not stored");
    medida.Servicio([&] {
      if (o->Modificar(c.sql) != 1) state.SkipWithError("not saved");
    });
    c.t.Rollback();
    Firebird::ITransaction* tra = crudo.Iniciar();
    medida.Base([&] { return ModificarCrudo(crudo, tra); });
    crudo.Deshacer(tra);
  });
}

// 1,000 loads: the service's private memory after the first, every tenth and the
// last is in the report.
BENCHMARK(BM_Consultar)->Unit(benchmark::kMillisecond)->Iterations(1000)->UseRealTime();
BENCHMARK(BM_ConsultarFrenteAPropias)->Unit(benchmark::kMillisecond)->Iterations(100)->UseRealTime();
BENCHMARK(BM_Modificar)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return EjecutarBancos(argc, argv, "bench_taller", {}, [] {
    Entorno();
    Orden();
  });
}
