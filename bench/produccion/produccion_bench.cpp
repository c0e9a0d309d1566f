// The production reads as the clients call them, over HTTP, beside the raw SQL of
// the same loads through Firebird's API (TConexionCruda), each step running the
// call and then its baseline so that both meet the same load:
//
//   Partes    GetPartesFabricacionJSON for a day of 200 reports, each of 5
//             processes x 10 raw materials (every other one a two-value
//             breakdown) with a labour line, and 3 finished products;
//   Formulas  GetFormulasFabricacionJSON over 500 formulas, each a product line
//             and a step of 2 raw materials.
//
// The baseline reads the rows the page load reads, set-based as it is: the day's
// list, the headers, the products or product lines, the steps, their raw
// materials, their three cost-line tables and the attachments, each one SELECT
// bound by the day. Each reports, per page (a day, or the formula list), its
// time and its baseline's, their ratio, the statements of each and the
// process's private memory from call to call. Each step then runs the call once
// more beside its own statements replayed alone (captured from one call,
// replayed on attachments that stay open; bench/support/sentencias_capturadas.h);
// with TAVENOR_BENCH_POR_SENTENCIA set (to the characters of each text to print,
// 240 by default), each first prints those statements replayed alone, costliest
// first.
//
// Needs the test command's Firebird settings (TAVENOR_FB_PASSWORD,
// TAVENOR_TEST_DB_DIR): bench/support/tres_pasadas.sh runs it three times.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/banco_servicio.h"
#include "bench/support/sentencias_capturadas.h"
#include "business/catalogue/almacen.h"
#include "business/catalogue/desglose.h"
#include "business/production/formula_fabricacion.h"
#include "business/production/parte_fabricacion.h"
#include "platform/db/ibx.h"
#include "methods/server_methods.h"
#include "platform/os/process_memory.h"
#include "platform/remote/heap.h"
#include "platform/remote/remote_server.h"
#include "tests/methods/cliente_http.h"
#include "tests/service/cifrado_cliente.h"
#include "platform/rtl/datetime.h"
#include "service/tavenor_service.h"

namespace {

constexpr const char* kEmpresa = "PRODUCCION";
constexpr int kPartes = 200;
constexpr int kProcesos = 5;
constexpr int kPorProceso = 10;
constexpr int kProductos = 3;
constexpr int kFormulas = 500;

TBancoServicio& Entorno() {
  static TBancoServicio banco("bench_produccion", kEmpresa, [](TEntornoServicio& e, const std::string& empresa) {
    for (const std::string& sentencia : SentenciasFabricacion()) e.Ejecutar(empresa, {sentencia});
    e.Ejecutar(empresa,
               {"INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION, ORDEN) VALUES ('COLOR', 'ROJO', 'ROJO', 1)",
                "INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION, ORDEN) VALUES ('COLOR', 'AZUL', 'AZUL', 2)",
                "INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION, ORDEN) VALUES ('TALLA', 'S', 'S', 1)",
                "INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION, ORDEN) VALUES ('TALLA', 'M', 'M', 2)",
                "INSERT INTO PROCESOFABRICACION (PROCESOFABRICACION_, DESCRIPCION) "
                "SELECT FIRST 5 ROW_NUMBER() OVER (), 'Paso' FROM RDB$RELATIONS"});
  });
  return banco;
}

const TDateTime kDia = EncodeDateTime({2024, 6, 1, 10, 0, 0, 0});

// The reports and formulas, written once through the business objects.
void Documentos() {
  static const bool hecho = [] {
    TConexionEmpresa c(Entorno());
    c.t.StartTransaction();
    for (int n = 1; n <= kPartes; ++n) {
      TParteFabricacion p;
      p.GetSerie().Datos().Serie = 1;
      p.Datos().Numero = n;
      p.Datos().Fecha = kDia;
      p.GetVendedor().DatosUsuario().Vendedor = "01";
      p.GetAlmacen().Datos().Almacen = "01";
      p.GetAlmacenDestino().Datos().Almacen = "02";
      for (int k = 0; k < kProductos; ++k) {
        TLineaProductoTerminado& producto = p.NuevoProducto();
        producto.GetArticulo().Datos().Articulo = "PRODUCTO";
        producto.Datos().Cantidad = 10;
        producto.Datos().ImputacionCoste = 100.0 / kProductos;
      }
      for (int s = 1; s <= kProcesos; ++s) {
        TProceso& proceso = p.NuevoProceso();
        proceso.SetProcesoFabricacion(s);
        for (int i = 0; i < kPorProceso; ++i) {
          TLineaMateriaPrima& l = proceso.NuevaLineaMateriaPrima();
          l.GetArticulo().Datos().Articulo = i % 2 == 1 ? "CAMISA" : "SIMPLE";
          l.Datos().Cantidad = 1 + i % 5;
          l.Datos().Precio = 3.5;
          if (i % 2 == 1) l.GetArticulo().GetDesgloses().Agregar(DesgloseColorTalla(1 + (i / 2) % 2));
        }
        TLineaManoObra& mo = proceso.NuevaLineaManoObra();
        mo.Datos().Cantidad = 2;
        mo.GetOperario().DatosUsuario().Vendedor = "01";
      }
      p.Guardar(c.sql);
    }
    for (int n = 1; n <= kFormulas; ++n) {
      TFormulaFabricacion f;
      f.GetSerie().Datos().Serie = 1;
      f.Datos().Numero = n;
      f.Datos().Fecha = kDia;
      TLineaFormula& producto = f.NuevaLinea();
      producto.GetArticulo().Datos().Articulo = "PRODUCTO";
      producto.Datos().Cantidad = 1;
      producto.Datos().ImputacionCoste = 100;
      TProceso& proceso = f.NuevoProceso();
      proceso.SetProcesoFabricacion(1);
      for (int i = 0; i < 2; ++i) {
        TLineaFormula& l = proceso.NuevaLineaFormula();
        l.GetArticulo().Datos().Articulo = "SIMPLE";
        l.Datos().Cantidad = 2;
      }
      f.Guardar(c.sql);
    }
    c.t.Commit();
    return true;
  }();
  (void)hecho;
}

// The rows the report page reads, each table once for the day.
int PartesCrudo(TConexionCruda& crudo) {
  const std::string dia = " PA.TIPO_ = 22 AND PA.STOCK != 'S' AND CAST(PA.FECHA AS DATE) = '2024-06-01'";
  const std::string de = " JOIN PARTEALMACEN PA ON PA.TIPO_ = L.TIPO_ AND PA.SERIE_ = L.SERIE_ AND PA.NUMERO_ = L.NUMERO_ ";
  const std::vector<std::string> sentencias = {
      "SELECT TIPO_, SERIE_, NUMERO_, FECHA FROM PARTEALMACEN PA WHERE" + dia,
      "SELECT * FROM PARTEALMACEN PA WHERE" + dia,
      "SELECT L.*, V.PROPIEDAD_, V.DESGLOSE_, V.VALOR_, V.VALOR_LIN FROM LINEAENTRADA L" + de +
          "LEFT JOIN VAL_PROP_LIN_ENT V ON L.TIPO_=V.TIPO_ AND L.SERIE_=V.SERIE_ AND L.NUMERO_=V.NUMERO_ AND "
          "L.NUM_LIN=V.NUM_LIN WHERE" + dia + " ORDER BY L.SERIE_, L.NUMERO_, L.NUM_LIN",
      "SELECT L.*, P.DESCRIPCION FROM PARTE_PROCESO L" + de +
          "LEFT JOIN PROCESOFABRICACION P ON P.PROCESOFABRICACION_ = L.PROCESOFABRICACION_ WHERE" + dia,
      "SELECT L.*, V.PROPIEDAD_, V.DESGLOSE_, V.VALOR_, V.VALOR_LIN, A.FACTORCOMPRA FROM LINEASALIDA L" + de +
          "LEFT JOIN ARTICULO A ON A.ARTICULO_ = L.ARTICULO_ "
          "LEFT JOIN VAL_PROP_LIN_SAL V ON L.TIPO_=V.TIPO_ AND L.SERIE_=V.SERIE_ AND L.NUMERO_=V.NUMERO_ AND "
          "L.NUM_LIN=V.NUM_LIN WHERE" + dia + " ORDER BY L.SERIE_, L.NUMERO_, L.NUM_LIN",
      "SELECT L.*, V.NOMBRE FROM PARTE_PROCESO_MO L" + de + "LEFT JOIN VENDEDOR V ON V.VENDEDOR_ = L.VENDEDOR_ WHERE" +
          dia,
      "SELECT L.* FROM PARTE_PROCESO_MA L" + de + "WHERE" + dia,
      "SELECT L.* FROM PARTE_PROCESO_OT L" + de + "WHERE" + dia,
      "SELECT L.* FROM FICHERO_PARTEALMACEN L" + de + "WHERE" + dia,
  };
  for (const std::string& s : sentencias) crudo.Pagina(s);
  return static_cast<int>(sentencias.size());
}

int FormulasCrudo(TConexionCruda& crudo) {
  const std::string dia = " CAST(FF.FECHA AS DATE) > '1899-01-01'";
  const std::string de = " JOIN FORMULAFABRICACION FF ON FF.SERIE_ = L.SERIE_ AND FF.NUMERO_ = L.NUMERO_ ";
  const std::vector<std::string> sentencias = {
      "SELECT SERIE_, NUMERO_, FECHA FROM FORMULAFABRICACION FF WHERE" + dia,
      "SELECT * FROM FORMULAFABRICACION FF WHERE" + dia,
      "SELECT L.*, V.PROPIEDAD_, V.DESGLOSE_, V.VALOR_, V.VALOR_LIN FROM LINEAFORMULA L" + de +
          "LEFT JOIN VAL_PROP_LIN_FRM V ON L.TIPO_=V.TIPO_ AND L.SERIE_=V.SERIE_ AND L.NUMERO_=V.NUMERO_ AND "
          "L.NUM_LIN=V.NUM_LIN WHERE" + dia + " ORDER BY L.SERIE_, L.NUMERO_, L.NUM_LIN",
      "SELECT L.*, P.DESCRIPCION FROM FORMULA_PROCESO L" + de +
          "LEFT JOIN PROCESOFABRICACION P ON P.PROCESOFABRICACION_ = L.PROCESOFABRICACION_ WHERE" + dia,
      "SELECT L.* FROM FORMULA_PROCESO_MO L" + de + "WHERE" + dia,
      "SELECT L.* FROM FORMULA_PROCESO_MA L" + de + "WHERE" + dia,
      "SELECT L.* FROM FORMULA_PROCESO_OT L" + de + "WHERE" + dia,
  };
  for (const std::string& s : sentencias) crudo.Pagina(s);
  return static_cast<int>(sentencias.size());
}

void Medir(benchmark::State& state, const char* nombre, const char* metodo, const nlohmann::ordered_json& datos,
           std::size_t elementos, const std::function<int(TConexionCruda&)>& base) {
  Documentos();
  TConexionCruda crudo(Entorno().Entorno(), kEmpresa);
  const nlohmann::ordered_json entradas = nlohmann::ordered_json::array({datos});
  const std::string primera = Entorno().Llamar(metodo, entradas);
  const TSentenciasCapturadas propias = TSentenciasCapturadas::Capturar([&] { Entorno().Llamar(metodo, entradas); });
  TReproduccion reproduccion(Entorno().Entorno().Servidor());
  if (const char* ancho = std::getenv("TAVENOR_BENCH_POR_SENTENCIA"); ancho != nullptr) {
    std::printf("%s: its statements replayed alone, costliest first\n", nombre);
    reproduccion.ImprimirPorSentencia(propias, 9, std::atoi(ancho) > 0 ? static_cast<std::size_t>(std::atoi(ancho)) : 240);
  }
  TMedidaIntercalada medida, frenteAPropias;
  std::int64_t paginas = 0;
  for (auto _ : state) {
    std::string respuesta;
    // The call alone: its peak is the service's and the answer it sends.
    medida.Servicio([&] { respuesta = Entorno().Llamar(metodo, entradas); });
    const auto r = nlohmann::ordered_json::parse(respuesta);
    if (r.at("result").at(0) != "" || r["result"][1].size() != elementos) state.SkipWithError(r.dump().substr(0, 300).c_str());
    if (respuesta != primera) state.SkipWithError("the service's answer changed between calls");
    medida.Base([&] { return base(crudo); });
    frenteAPropias.Servicio([&] { respuesta = Entorno().Llamar(metodo, entradas); });
    frenteAPropias.Base([&] { return reproduccion.Reproducir(propias); });
    if (respuesta != primera) state.SkipWithError("the service's answer changed between calls");
    ++paginas;
  }
  medida.Informar(state, nombre, static_cast<double>(paginas), "page");
  frenteAPropias.Informar(state, std::string(nombre) + " beside its own statements replayed",
                          static_cast<double>(paginas), "page");
  std::printf("%s: an answer of %zu bytes\n", nombre, primera.size());
}

void BM_Partes(benchmark::State& state) {
  Medir(state, "GetPartesFabricacionJSON, a day of 200 reports", "GetPartesFabricacionJSON",
        {{"FIELD_FECHA", "01/06/2024"}}, kPartes, PartesCrudo);
}

void BM_Formulas(benchmark::State& state) {
  Medir(state, "GetFormulasFabricacionJSON over 500 formulas", "GetFormulasFabricacionJSON", nlohmann::ordered_json::object(),
        kFormulas, FormulasCrudo);
}

// `clientes` clients read the day of 200 reports at once, each on its own
// connection and session, three times each; beside them a thread samples the
// process's private memory every 5 ms. The server is the service's for MaxMem
// 500: its request memory sized from 500,000 KB and the process at rest as the
// service does, every client its own (they share the loopback address, as
// phones would not).
// Reports the highest sample over the memory before the calls, the peak the
// memory watch reads at its next tick, the request memory and the most of it
// charged at once, and how many calls were answered and how many refused for
// memory.
void BM_PartesALaVez(benchmark::State& state) {
  constexpr std::int32_t kMaxMemKb = 500000;
  Documentos();
  heap::ReturnFreeMemory();
  RemoteServerSettings ajustes;
  ajustes.bind_address = "127.0.0.1";
  ajustes.port = 0;
  ajustes.request_memory = MemoriaPeticiones(kMaxMemKb, static_cast<std::int64_t>(MemoriaPrivadaKb()), 0);
  ajustes.request_memory_share = 100;
  RemoteServer servidor(CrearTablaMetodos(Entorno().Entorno().Datos()), ajustes);
  servidor.Start();
  const std::string login = nlohmann::ordered_json{{"FIELD_BD", kEmpresa},
                                                   {"FIELD_LOGIN", "ana"},
                                                   {"FIELD_PASS", CifrarComoCliente("ana123")}}
                                .dump();
  const int clientes = static_cast<int>(state.range(0));
  std::vector<std::unique_ptr<TClienteHttp>> conexiones;
  for (int i = 0; i < clientes; ++i) {
    conexiones.push_back(std::make_unique<TClienteHttp>(servidor.Port()));
    if (conexiones.back()->Post("LoginBDJSON", login).cuerpo != R"({"result":["",true]})")
      state.SkipWithError("login refused");
  }
  const std::string cuerpo =
      nlohmann::ordered_json{{"_parameters", nlohmann::ordered_json::array({nlohmann::ordered_json::object(),
                                                                            {{"FIELD_FECHA", "01/06/2024"}}})}}
          .dump();
  for (auto _ : state) {
    heap::ReturnFreeMemory();
    ResetPeakMemory();
    const std::uint64_t antes = MemoriaPrivadaKb();
    std::atomic<bool> fin{false};
    std::atomic<std::uint64_t> pico{antes};
    std::size_t cargada = 0;  // the most request memory charged at once
    std::thread muestreo([&] {
      while (!fin) {
        pico = std::max<std::uint64_t>(pico, MemoriaPrivadaKb());
        cargada = std::max(cargada, servidor.RequestMemoryInUse());
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    });
    std::atomic<int> respondidas{0}, rechazadas{0}, fallidas{0};
    std::mutex mutex;
    std::string primerFallo;
    std::vector<std::thread> hilos;
    for (int i = 0; i < clientes; ++i)
      hilos.emplace_back([&, i] {
        for (int vez = 0; vez < 3; ++vez) {
          std::string texto;
          try {
            texto = conexiones[i]->Post("GetPartesFabricacionJSON", cuerpo).cuerpo;
          } catch (const std::exception& e) {
            texto = std::string("no answer: ") + e.what();  // the client's time-out
          }
          // The reports are counted, not kept: the clients' trees would weigh more
          // than the service they share the process with.
          std::size_t partes = 0;
          const auto r = nlohmann::ordered_json::parse(
              texto,
              [&](int profundidad, nlohmann::ordered_json::parse_event_t suceso, nlohmann::ordered_json&) {
                if (profundidad == 3 && suceso == nlohmann::ordered_json::parse_event_t::object_start) ++partes;
                return profundidad < 3;
              },
              false);
          const bool conResultado = r.is_object() && r.contains("result");
          const std::string error = conResultado ? r["result"][0].get<std::string>() : texto.substr(0, 200);
          if (conResultado && error.empty() && partes == static_cast<std::size_t>(kPartes)) {
            ++respondidas;
          } else if (error.find("memoria") != std::string::npos) {
            ++rechazadas;
          } else {
            ++fallidas;
            std::lock_guard bloqueo(mutex);
            if (primerFallo.empty()) primerFallo = error;
          }
        }
      });
    for (std::thread& h : hilos) h.join();
    fin = true;
    muestreo.join();
    const std::optional<TProcessMemory> vigilante = ReadProcessMemory();
    std::printf("%d clients at once: private memory %llu KB before, %llu KB at the highest sample (+%llu KB), "
                "%llu KB the watch's peak; request memory %zu KB, %zu KB of it charged at most; "
                "%d answered, %d refused for memory, %d failed\n",
                clientes, static_cast<unsigned long long>(antes), static_cast<unsigned long long>(pico.load()),
                static_cast<unsigned long long>(pico.load() - antes),
                static_cast<unsigned long long>(vigilante ? vigilante->PeakPrivateKb() : 0),
                servidor.RequestMemory() / 1024, cargada / 1024, respondidas.load(), rechazadas.load(), fallidas.load());
    if (!primerFallo.empty()) std::printf("first failure: %s\n", primerFallo.c_str());
  }
}

BENCHMARK(BM_Partes)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();
BENCHMARK(BM_PartesALaVez)->Arg(3)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_Formulas)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return EjecutarBancos(argc, argv, "bench_produccion", {}, [] { Documentos(); });
}
