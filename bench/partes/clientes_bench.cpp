// The customer list of the field clients (GetClientesJSON_V2), page by page over
// 10,000 customers of route R01 that each have a sub-account, a contact and a
// vehicle, 100 customers a page, beside the set-based SQL of the same answer
// through Firebird's OO API:
//   the service  GetClientesJSON_V2 over HTTP on loopback, one new connection per
//                call as the clients make them;
//   the SQL      on one open attachment, in a read-only transaction per page as
//                the service's reads: the page's numbers (its own text, as each
//                page's is), then the customers' rows with the joins of the
//                single load, their provinces, countries and sellers, and their
//                contacts', sub-accounts' and vehicles' keys, one statement each,
//                every row fetched and its texts decoded; no JSON.
// A first walk of every page, unmeasured, also gives each of the server's worker
// threads a call (a thread's first call pays for the first pages of its stack and
// malloc arena). Then each step runs one page of each, one right after the other,
// so that both meet the same load of the machine; every page is walked twice, up
// to the empty one. The program prints their times per page and ratio, the
// statements each ran per page and the process's private memory before and after
// the first walk and after the measured pages (the service runs in this process:
// a page that kept what it loaded would show there).
//
// Needs the test command's Firebird settings (TAVENOR_FB_PASSWORD,
// TAVENOR_TEST_DB_DIR).
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <set>
#include <string>
#include <vector>

#include "bench/support/banco_servicio.h"
#include "business/parties/cliente.h"

namespace {

using json = nlohmann::ordered_json;

constexpr const char* kEmpresa = "CLIENTES";
constexpr int kClientes = 10000;
constexpr int kPagina = 100;

TBancoServicio& Entorno() {
  static TBancoServicio banco("bench_clientes", kEmpresa, [](TEntornoServicio& e, const std::string& empresa) {
    e.Ejecutar(empresa, {
        "EXECUTE BLOCK AS DECLARE I INTEGER = 100000; BEGIN WHILE (I < " + std::to_string(100000 + kClientes) +
        ") DO BEGIN "
        "INSERT INTO CLIENTE (CLIENTE_, NOMBRE, NIF, DIRECCION, POBLACION, PROVINCIA_, PAIS_, RUTA_, ACTIVO, "
        "VENDEDOR_CLI, DTO, SALDO, LONGITUD, LATITUD) VALUES (:I, 'Cliente ' || :I, 'B' || :I, 'Calle ' || :I, "
        "'Málaga', 29, 724, 'R01', 'S', '0' || (MOD(:I, 4) + 1), 2.5, 100.25, -4.42, 36.72); "
        "INSERT INTO SUBCUENTA (CLIENTE_, NUMERO, DESCRIPCION, RUTA_) VALUES (:I, 1, 'Local', 'R01'); "
        "INSERT INTO CONTACTOCLI (CLIENTE_, NUMEROCONT_, CONTACTO_NOMBRE) VALUES (:I, 1, 'Contacto'); "
        "INSERT INTO AUTOMOVIL (MATRICULA_, CLIENTE_, MODELO) VALUES ('M' || :I, :I, 'Furgoneta'); "
        "I = I + 1; END END"});
    e.Datos().IniServicio().WriteInteger("Exportacion datos", "NumClientes", kPagina);
  });
  return banco;
}

std::vector<std::string> Distintos(const std::vector<std::string>& valores) {
  const std::set<std::string> distintos(valores.begin(), valores.end());
  return {distintos.begin(), distintos.end()};
}

// The set-based SQL of page `pagina`; returns the statements it ran and leaves
// the page's customers in `clientes`.
int SqlDeLaPagina(TConexionCruda& c, int pagina, std::size_t& clientes) {
  Firebird::ITransaction* tra = c.IniciarLectura();
  std::vector<std::string> numeros;
  c.Preparar("SELECT FIRST " + std::to_string(kPagina) + " SKIP " + std::to_string(kPagina * pagina) +
             " DISTINCT(C.CLIENTE_) FROM CLIENTE C LEFT OUTER JOIN SUBCUENTA S ON S.CLIENTE_=C.CLIENTE_ "
             "WHERE C.CLIENTE_>=? AND C.CLIENTE_<=? AND C.ACTIVO <> 'N' AND ( (UPPER(C.RUTA_)=UPPER(CAST(? AS "
             "VARCHAR(3))) OR UPPER(S.RUTA_)=UPPER(CAST(? AS VARCHAR(3)))) ) ORDER BY C.CLIENTE_")
      ->Ejecutar(tra, {"100000", "199999", "R01", "R01"}, 0, &numeros);
  int sentencias = 1;
  clientes = numeros.size();
  if (!numeros.empty()) {
    const std::string lista = TConexionCruda::Marcas(numeros.size()) + ")";
    TConexionCruda::TSentencia& filas = c.Preparada(
        TCliente::SqlFila("GC.GRUPO_CLIENTE_, GC.DESC_GRUPO_CLIENTE") + "WHERE C.CLIENTE_ IN (" + lista);
    std::vector<std::vector<std::string>> columnas;
    filas.Ejecutar(tra, numeros, {filas.Columna("PROVINCIA_"), filas.Columna("PAIS_"), filas.Columna("VENDEDOR_CLI")},
                   columnas);
    ++sentencias;
    const std::pair<const char*, std::vector<std::string>> porCodigo[] = {
        {"SELECT PROVINCIA_, PAIS_ FROM PROVINCIA WHERE PROVINCIA_ IN (", Distintos(columnas[0])},
        {"SELECT PAIS_ FROM PAIS WHERE PAIS_ IN (", Distintos(columnas[1])},
        {"SELECT VENDEDOR_ FROM VENDEDOR WHERE VENDEDOR_ IN (", Distintos(columnas[2])},
        {"SELECT CLIENTE_, NUMEROCONT_ FROM CONTACTOCLI WHERE CLIENTE_ IN (", numeros},
        {"SELECT CLIENTE_, NUMERO FROM SUBCUENTA WHERE CLIENTE_ IN (", numeros},
        {"SELECT CLIENTE_, MATRICULA_ FROM AUTOMOVIL WHERE CLIENTE_ IN (", numeros},
    };
    for (const auto& [sql, codigos] : porCodigo) {
      c.Preparada(sql + TConexionCruda::Marcas(codigos.size()) + ")").Ejecutar(tra, codigos);
      ++sentencias;
    }
  }
  c.Confirmar(tra);
  return sentencias;
}

json Pagina(TBancoServicio& b, int pagina) {
  return json::parse(b.Llamar("GetClientesJSON_V2", {100000, 199999, "R01", "", pagina, ""})).at("result").at(1);
}

void BM_Clientes(benchmark::State& state) {
  TBancoServicio& b = Entorno();
  TConexionCruda conexion(b.Entorno(), kEmpresa);
  // Every page once, and at least a call on each of the server's threads, first.
  const std::uint64_t frio = MemoriaPrivadaKb();
  for (int pagina = 0;; ++pagina)
    if (Pagina(b, pagina).empty() && pagina + 1 >= b.Hilos()) break;
  std::printf("GetClientesJSON_V2, 100 customers a page: private memory (KB) before the first page %llu, after "
              "every page and a call on each of the server's %d threads %llu\n",
              static_cast<unsigned long long>(frio), b.Hilos(), static_cast<unsigned long long>(MemoriaPrivadaKb()));
  TMedidaIntercalada medida;
  std::int64_t paginas = 0;
  for (auto _ : state) {
    for (int pagina = 0;; ++pagina) {
      std::string respuesta;
      std::size_t clientes = 0;
      medida.Servicio([&] { respuesta = b.Llamar("GetClientesJSON_V2", {100000, 199999, "R01", "", pagina, ""}); });
      medida.Base([&] { return SqlDeLaPagina(conexion, pagina, clientes); });
      ++paginas;
      const json lista = json::parse(respuesta).at("result").at(1);
      if (lista.size() != clientes) {
        state.SkipWithError(("page " + std::to_string(pagina) + ": " + respuesta.substr(0, 200)).c_str());
        return;
      }
      if (clientes == 0) break;
    }
  }
  medida.Informar(state, "GetClientesJSON_V2, 100 customers a page", static_cast<double>(paginas), "page");
}

BENCHMARK(BM_Clientes)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return EjecutarBancos(argc, argv, "bench_clientes", {}, [] { Entorno(); }); }
