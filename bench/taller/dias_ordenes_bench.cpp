// GetFechasOrdenesReparacionJSON as a client posts it over HTTP, beside its
// statement run through Firebird's API in the same run: 20,000 repair orders of
// 400 customers over 500 days, the customers on ten routes (half of them with a
// sub-account on another), asked for the days of three routes and two series
// from the first day on; and the same with a list of 300 routes (bound as one
// text) beside the raw statement with that list as one wide text.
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

constexpr const char* kEmpresa = "DIASOR";

TBancoServicio& Entorno() {
  static TBancoServicio banco("bench_dias_ordenes", kEmpresa, [](TEntornoServicio& e, const std::string& empresa) {
    e.Ejecutar(empresa, {
        "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 400) DO BEGIN "
        "INSERT INTO CLIENTE (CLIENTE_, NOMBRE, RUTA_) VALUES (5000 + :I, 'Cliente', 'R' || MOD(:I, 10)); "
        "IF (MOD(:I, 2) = 0) THEN INSERT INTO SUBCUENTA (CLIENTE_, NUMERO, DESCRIPCION, RUTA_) "
        "VALUES (5000 + :I, 1, 'Sub', 'S' || MOD(:I, 7)); I = I + 1; END END",
        "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 20000) DO BEGIN "
        "INSERT INTO ORDEN_REPARACION (TIPO_, SERIE_, NUMERO_, CLIENTE_, FECHA, FINALIZADA) VALUES "
        "(24, MOD(:I, 4) + 1, 100000 + :I, 5001 + MOD(:I, 400), "
        "DATEADD(MOD(:I, 500) DAY TO TIMESTAMP '2025-01-01 09:30:00'), IIF(MOD(:I, 3) = 0, 'S', 'N')); "
        "I = I + 1; END END",
    });
  });
  return banco;
}

constexpr const char* kDesde = "2025-01-01 00:00:00.000";

std::string Rutas(int n) {
  std::string r;
  for (int i = 0; i < n; ++i) r += (i ? "," : "") + std::string("Z") + std::to_string(i);
  return r + ",R1,r2,S3";
}

// The service's statement, each client value a parameter.
std::string SentenciaCruda(bool larga) {
  std::string sql =
      "SELECT DISTINCT CAST(OREP.FECHA AS DATE) AS FECHA FROM ORDEN_REPARACION OREP "
      "LEFT JOIN CLIENTE C ON C.CLIENTE_ = OREP.CLIENTE_ WHERE OREP.TIPO_= 24 "
      "AND C.CLIENTE_>=? AND C.CLIENTE_<=? AND OREP.FINALIZADA != 'S' AND ( 1=0 ";
  if (larga) {
    // The list as one wide text (the raw client's simplest binding of it).
    const std::string en = " IN UPPER(CAST(? AS VARCHAR(8000)))) > 0";
    sql += " OR POSITION(ASCII_CHAR(31) || UPPER(C.RUTA_) || ASCII_CHAR(31)" + en +
           " OR EXISTS (SELECT 1 FROM SUBCUENTA S WHERE S.CLIENTE_=C.CLIENTE_ AND "
           "POSITION(ASCII_CHAR(31) || UPPER(S.RUTA_) || ASCII_CHAR(31)" + en + ")";
  } else {
    for (int i = 0; i < 3; ++i)
      sql += " OR UPPER(C.RUTA_)=UPPER(?) OR UPPER(?) IN (SELECT UPPER(RUTA_) FROM SUBCUENTA S "
             "WHERE S.CLIENTE_=C.CLIENTE_)";
  }
  return sql + " ) AND ( 1=0 OR OREP.SERIE_=? OR OREP.SERIE_=? ) AND CAST(OREP.FECHA AS DATE) >= ?";
}

std::vector<std::string> ParametrosCrudos(bool larga) {
  std::vector<std::string> p = {"0", "999999"};
  if (larga) {
    std::string lista = "\x1F";
    for (int i = 0; i < 300; ++i) lista += "Z" + std::to_string(i) + "\x1F";
    lista += "R1\x1Fr2\x1FS3\x1F";
    p.push_back(lista);
    p.push_back(lista);
  } else {
    for (const char* r : {"R1", "r2", "S3"}) {
      p.push_back(r);
      p.push_back(r);
    }
  }
  for (const char* s : {"1", "2", "2025-01-01"}) p.push_back(s);
  return p;
}

void Medir(benchmark::State& state, int rutas, const char* nombre) {
  TBancoServicio& b = Entorno();
  TConexionCruda conexion(b.Entorno(), kEmpresa);
  const bool larga = rutas > 0;
  const json entradas = {0, 999999, Rutas(rutas), kDesde, "1,2", "N"};
  const std::string sql = SentenciaCruda(larga);
  const std::vector<std::string> parametros = ParametrosCrudos(larga);
  std::size_t dias = 0;
  for (int i = 0; i < b.Hilos(); ++i) b.Llamar("GetFechasOrdenesReparacionJSON", entradas);
  MedirIntercalado(state, nombre, 1, "call", [&](TMedidaIntercalada& m) {
    m.Servicio([&] {
      const json r = json::parse(b.Llamar("GetFechasOrdenesReparacionJSON", entradas));
      dias = r.at("result").at(1).size();
    });
    m.Base([&] {
      Firebird::ITransaction* tra = conexion.IniciarLectura();
      const int filas = conexion.Preparada(sql).Ejecutar(tra, parametros);
      conexion.Confirmar(tra);
      if (static_cast<std::size_t>(filas) != dias)
        state.SkipWithError(("the service answers " + std::to_string(dias) + " days, the SQL " +
                             std::to_string(filas)).c_str());
      return 1;
    });
  });
}

void BM_Dias(benchmark::State& state) { Medir(state, 0, "GetFechasOrdenesReparacionJSON, 3 routes, 2 series"); }
void BM_DiasListaLarga(benchmark::State& state) {
  Medir(state, 300, "GetFechasOrdenesReparacionJSON, 303 routes, 2 series");
}

BENCHMARK(BM_Dias)->Unit(benchmark::kMillisecond)->Iterations(60)->UseRealTime();
BENCHMARK(BM_DiasListaLarga)->Unit(benchmark::kMillisecond)->Iterations(60)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return EjecutarBancos(argc, argv, "bench_dias_ordenes", {}, [] { Entorno(); });
}
