// The actions of one customer with 1,000 actions (GetAccionesJSON), beside the
// set-based SQL of the same answer through Firebird's OO API:
//   the service  GetAccionesJSON over HTTP on loopback, one new connection per
//                call as the clients make them;
//   the SQL      on one open attachment, in a read-only transaction per call as
//                the service's reads: the customer's action rows whole, then the
//                channels, states and employees they name (one statement each)
//                and their linked documents (one per 256 actions), each statement
//                prepared once, every row fetched and its texts decoded; no JSON.
// First a call on each of the server's worker threads, unmeasured (a thread's
// first call pays for the first pages of its stack and malloc arena). Then each
// step runs one call of each, one right after the other, so that both meet the
// same load of the machine (the client reads each answer into a body it keeps,
// as the baselines keep their buffers: what the service is timed for is not the
// client's fresh pages); then a second call beside the statements one call of
// the service runs, captured and replayed alone (sentencias_capturadas.h). The
// program prints the times and ratio of each pair, the
// statements each ran per call, the process's private memory before and after the
// first calls and after the measured ones (the service runs in this process: a
// call that kept what it loaded would show there), and each part of a call's time
// beyond its SQL measured alone.
//
// Needs the test command's Firebird settings (TAVENOR_FB_PASSWORD,
// TAVENOR_TEST_DB_DIR).
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "bench/support/banco_servicio.h"
#include "bench/support/sentencias_capturadas.h"
#include "business/core/consulta.h"
#include "business/parties/carga_acciones.h"
#include "json/crm_json.h"
#include "methods/entradas.h"
#include "platform/db/ibx.h"
#include "platform/remote/json_writer.h"
#include "tests/support/company_database.h"

namespace {

using json = nlohmann::ordered_json;

constexpr const char* kEmpresa = "ACCIONES";
constexpr int kAcciones = 1000;
constexpr int kCliente = 1;
constexpr std::size_t kPorLista = 256;

// Actions 10000… of customer 1: three channels, four origin employees, a parent
// and a linked document each.
TBancoServicio& Entorno() {
  static TBancoServicio banco("bench_acciones", kEmpresa, [](TEntornoServicio& e, const std::string& empresa) {
    e.Ejecutar(empresa, {
        "EXECUTE BLOCK AS DECLARE I INTEGER = 10000; BEGIN WHILE (I < " + std::to_string(10000 + kAcciones) +
        ") DO BEGIN "
        "INSERT INTO CERM_ACCION (ACCION_, CANAL_, ESTADO_, EMPLEADO_ORIGEN_, EMPLEADO_DESTINO_, CLIENTE_, "
        "SUBCUENTA_, ACCION_PADRE_, ASUNTO, DESCRIPCION, FECHA_ALTA, FECHA_PREVISTA_INI, FECHA_PREVISTA_FIN, "
        "MEDIDA_RESOL, VALIDADO, TIMEUPDATE) VALUES (:I, DECODE(MOD(:I, 3), 0, 'VIS', 1, 'TEL', 'MAIL'), 'PTE', "
        "'0' || (MOD(:I, 4) + 1), '02', " + std::to_string(kCliente) +
        ", 1, 1, 'Visita ' || :I, 'Revisión', '2024-01-01 09:00:00', '2024-02-01 10:00:00', "
        "'2024-02-01 11:00:00', 'H', 'N', '2024-01-01 09:00:00'); "
        "INSERT INTO CERM_ACC_SAL_ALM (ACCION_, TIPO_, SERIE_, NUMERO_) VALUES (:I, 10, 1, :I); "
        "I = I + 1; END END"});
  });
  return banco;
}

// The distinct non-empty values of a column.
std::vector<std::string> Distintos(const std::vector<std::string>& valores) {
  std::set<std::string> distintos(valores.begin(), valores.end());
  distintos.erase("");
  return {distintos.begin(), distintos.end()};
}

// The set-based SQL of the answer; returns the statements it ran.
int SqlDeLaRespuesta(TConexionCruda& c) {
  Firebird::ITransaction* tra = c.IniciarLectura();
  TConexionCruda::TSentencia& acciones =
      c.Preparada("SELECT CA.* FROM CERM_ACCION CA WHERE CLIENTE_ = ? ORDER BY ACCION_ ASC");
  std::vector<std::vector<std::string>> columnas;
  acciones.Ejecutar(tra, {std::to_string(kCliente)},
                    {acciones.Columna("ACCION_"), acciones.Columna("CANAL_"), acciones.Columna("ESTADO_"),
                     acciones.Columna("EMPLEADO_ORIGEN_"), acciones.Columna("EMPLEADO_DESTINO_")},
                    columnas);
  int sentencias = 1;
  std::vector<std::string> empleados = columnas[3];
  empleados.insert(empleados.end(), columnas[4].begin(), columnas[4].end());
  const std::pair<const char*, std::vector<std::string>> maestros[] = {
      {"SELECT * FROM CERM_CANAL WHERE CANAL_ IN (", Distintos(columnas[1])},
      {"SELECT * FROM CERM_ESTADO WHERE ESTADO_ IN (", Distintos(columnas[2])},
      {"SELECT VENDEDOR_ FROM VENDEDOR WHERE VENDEDOR_ IN (", Distintos(empleados)},
  };
  for (const auto& [sql, codigos] : maestros) {
    if (codigos.empty()) continue;
    c.Preparada(sql + TConexionCruda::Marcas(codigos.size()) + ")").Ejecutar(tra, codigos);
    ++sentencias;
  }
  const std::vector<std::string>& numeros = columnas[0];
  TConexionCruda::TSentencia& documentos = c.Preparada(
      "SELECT ACCION_, TIPO_, SERIE_, NUMERO_ FROM CERM_ACC_SAL_ALM WHERE ACCION_ IN (" +
      TConexionCruda::Marcas(kPorLista) + ")");
  for (std::size_t desde = 0; desde < numeros.size(); desde += kPorLista) {
    std::vector<std::string> lista(numeros.begin() + static_cast<std::ptrdiff_t>(desde),
                                   numeros.begin() + static_cast<std::ptrdiff_t>(std::min(numeros.size(), desde + kPorLista)));
    lista.resize(kPorLista, lista.back());
    documentos.Ejecutar(tra, lista);
    ++sentencias;
  }
  c.Confirmar(tra);
  return sentencias;
}

double Milisegundos(const std::function<void()>& f, int veces) {
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < veces; ++i) f();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() / veces;
}

// Where a call's time goes beyond its SQL, each part timed alone (20 times) in
// this process, as the method does it: the page loaded through the database
// layer and the business objects, its mapping to the list of written elements,
// the answer's serialization, the freeing of both, and a call whose answer is
// small (connection, frame, session).
void Desglose(TBancoServicio& b) {
  constexpr int kVeces = 20;
  TIBDatabase bd;
  AbrirBaseDatos(bd, b.Entorno().Servidor(), b.Entorno().FicheroEmpresa(kEmpresa));
  TIBTransaction t(&bd);
  TIBSQL sql(&bd, &t);
  const TConsulta lista("SELECT CA.* FROM CERM_ACCION CA WHERE CLIENTE_= " + std::to_string(kCliente) +
                        " ORDER BY ACCION_ ASC");
  std::unique_ptr<TPaginaAcciones> pagina;
  const double carga = Milisegundos([&] {
    t.StartTransaction();
    pagina = std::make_unique<TPaginaAcciones>();
    lista.Ejecutar(sql);
    pagina->LeerFilas(sql);
    pagina->CargarRelacionados(sql);
    t.Commit();
  }, kVeces);
  json mapeada;
  const double mapeo = Milisegundos([&] {
    mapeada = json::array();
    for (std::size_t i = 0; i < pagina->Tamano(); ++i)
      mapeada.push_back(AccionEscritaJSON(pagina->Accion(i), pagina->Documentos(i)));
  }, kVeces);
  const json respuesta = {{"result", json::array({"", mapeada})}};
  const double escritura = Milisegundos([&] { benchmark::DoNotOptimize(WriteJson(respuesta)); }, kVeces);
  double liberacion = 0;
  for (int i = 0; i < kVeces; ++i) {
    json copia = mapeada;
    t.StartTransaction();
    auto otra = std::make_unique<TPaginaAcciones>();
    lista.Ejecutar(sql);
    otra->LeerFilas(sql);
    otra->CargarRelacionados(sql);
    t.Commit();
    liberacion += Milisegundos([&] {
      copia = json();
      otra.reset();
    }, 1) / kVeces;
  }
  // The method's way: each element written once into the text the answer goes
  // out in, freed as the sent answer is.
  std::size_t bytes = 0;
  const auto escribir = [&](std::string& texto) {
    TListaJSON escrita;
    escrita.Enlazar(texto, 768);
    escrita.EscribirTextos(pagina->Tamano(), [&](std::string& t, std::size_t i) {
      EscribirAccionTexto(t, pagina->Accion(i), pagina->Documentos(i));
    });
    bytes = texto.size() - 768 + 1;
    benchmark::DoNotOptimize(texto.data());
  };
  const double unaVez = Milisegundos([&] {
    std::string texto;
    escribir(texto);
  }, kVeces);
  // The same into one block kept from time to time: its pages already touched,
  // what the writing costs without the first touch of a fresh mapping.
  std::string guardado;
  escribir(guardado);
  const double enCaliente = Milisegundos([&] { escribir(guardado); }, kVeces);
  const double pequena = Milisegundos([&] { b.Llamar("GetCanalesCRMJSON", json::array()); }, kVeces);
  std::printf("GetAccionesJSON of 1,000 actions, its parts alone: the page through the database layer %.2f ms, "
              "its mapping %.2f ms, serializing the answer's %zu bytes %.2f ms, freeing the page and the answer "
              "%.2f ms; a call with a small answer %.2f ms; the list's %zu bytes written once where the answer "
              "goes out (mapping and serializing in one) %.2f ms, into a block whose pages were touched before %.2f ms\n",
              carga, mapeo, WriteJson(respuesta).size(), escritura, liberacion, pequena, bytes, unaVez, enCaliente);
}

void BM_Acciones(benchmark::State& state) {
  TBancoServicio& b = Entorno();
  TConexionCruda conexion(b.Entorno(), kEmpresa);
  const json entradas = {kCliente, "", "", "1899-12-30 00:00:00.000", "N"};
  const std::uint64_t frio = MemoriaPrivadaKb();
  const std::string respuesta = b.Llamar("GetAccionesJSON", entradas);
  const json primera = json::parse(respuesta);
  // The demo's own actions of the customer besides the 1,000.
  if (primera.at("result").at(0) != "" || primera.at("result").at(1).size() < kAcciones) {
    state.SkipWithError(respuesta.substr(0, 200).c_str());
    return;
  }
  for (int i = 1; i < b.Hilos(); ++i) b.Llamar("GetAccionesJSON", entradas);
  std::printf("GetAccionesJSON of 1,000 actions: private memory (KB) before the first call %llu, after a call on "
              "each of the server's %d threads %llu\n",
              static_cast<unsigned long long>(frio), b.Hilos(), static_cast<unsigned long long>(MemoriaPrivadaKb()));
  // The call's own statements, replayed alone on attachments that stay open.
  const TSentenciasCapturadas propias =
      TSentenciasCapturadas::Capturar([&] { b.Llamar("GetAccionesJSON", entradas); });
  TReproduccion reproduccion(b.Entorno().Servidor());
  TMedidaIntercalada medida, frenteAPropias;
  std::int64_t llamadas = 0;
  for (auto _ : state) {
    const std::string* r = nullptr;
    medida.Servicio([&] { r = &b.LlamarEnCuerpoGuardado("GetAccionesJSON", entradas); });
    medida.Base([&] { return SqlDeLaRespuesta(conexion); });
    if (*r != respuesta) state.SkipWithError("the service's answer changed between calls");
    frenteAPropias.Servicio([&] { b.LlamarEnCuerpoGuardado("GetAccionesJSON", entradas); });
    frenteAPropias.Base([&] { return reproduccion.Reproducir(propias); });
    ++llamadas;
  }
  medida.Informar(state, "GetAccionesJSON of 1,000 actions", static_cast<double>(llamadas), "call");
  frenteAPropias.Informar(state, "GetAccionesJSON of 1,000 actions beside its own statements replayed",
                          static_cast<double>(llamadas), "call");
  Desglose(b);
}

BENCHMARK(BM_Acciones)->Unit(benchmark::kMillisecond)->Iterations(100)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return EjecutarBancos(argc, argv, "bench_acciones", {}, [] { Entorno(); }); }
