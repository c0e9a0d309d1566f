// GetReferenciasSalidaJSON as a client posts it over HTTP, beside its statement
// run through Firebird's API in the same run: 4,000 orders of 400 customers over
// 20 days, 5 lines each and one reference per line (1,000 references a day), the
// customers on ten routes (half of them with a sub-account on another) and three
// sellers; asked for one day's references of three routes, two series and two
// sellers. Each step runs one call of each, one right after the other; the
// program prints their times and ratio and the statements each ran per call.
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

constexpr const char* kEmpresa = "REFSAL";

TBancoServicio& Entorno() {
  static TBancoServicio banco("bench_referencias_salida", kEmpresa, [](TEntornoServicio& e,
                                                                       const std::string& empresa) {
    e.Ejecutar(empresa, {
        "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 400) DO BEGIN "
        "INSERT INTO CLIENTE (CLIENTE_, NOMBRE, RUTA_, VENDEDOR_CLI) VALUES (5000 + :I, 'Cliente', "
        "'R' || MOD(:I, 10), '0' || MOD(:I, 3)); "
        "IF (MOD(:I, 2) = 0) THEN INSERT INTO SUBCUENTA (CLIENTE_, NUMERO, DESCRIPCION, RUTA_) "
        "VALUES (5000 + :I, 1, 'Sub', 'S' || MOD(:I, 7)); I = I + 1; END END",
        "EXECUTE BLOCK AS DECLARE I INTEGER = 1; DECLARE L INTEGER; BEGIN WHILE (I <= 4000) DO BEGIN "
        "INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_, CLIENTE_, FECHA, ALMACEN_, VENDEDOR_) VALUES "
        "(9, MOD(:I, 4) + 1, 100000 + :I, 5001 + MOD(:I, 400), "
        "DATEADD(MOD(:I, 20) DAY TO TIMESTAMP '2025-01-01 09:30:00'), '01', '01'); "
        "L = 0; WHILE (L < 5) DO BEGIN "
        "INSERT INTO LINEASALIDA (TIPO_, SERIE_, NUMERO_, NUM_LIN, ARTICULO_, CANTIDAD) VALUES "
        "(9, MOD(:I, 4) + 1, 100000 + :I, :L, 'A00001', 1); "
        "INSERT INTO REFERENCIASSALIDA (TIPO_, SERIE_, NUMERO_, NUM_LIN, TIPO_REF, SERIE_REF, NUMERO_REF, "
        "NUM_LIN_REF, ES, ES_REF) VALUES (9, MOD(:I, 4) + 1, 100000 + :I, :L, 8, 1, 200000 + :I, :L, 'S', 'S'); "
        "L = L + 1; END I = I + 1; END END",
    });
  });
  return banco;
}

constexpr const char* kDia = "2025-01-06 00:00:00.000";

// The service's statement, each client value a parameter.
std::string SentenciaCruda() {
  std::string sql =
      "SELECT RF.TIPO_, RF.SERIE_, RF.NUMERO_, RF.NUM_LIN, RF.TIPO_REF, RF.SERIE_REF, RF.NUMERO_REF, "
      "RF.NUM_LIN_REF, RF.ES, RF.ES_REF FROM REFERENCIASSALIDA RF "
      "LEFT JOIN SALIDAALMACEN SA ON SA.TIPO_=RF.TIPO_ AND SA.SERIE_=RF.SERIE_ AND SA.NUMEROSALIDA_=RF.NUMERO_ "
      "LEFT JOIN LINEASALIDA LS ON LS.TIPO_=RF.TIPO_ AND LS.SERIE_=RF.SERIE_ AND LS.NUMERO_=RF.NUMERO_ "
      "AND LS.NUM_LIN=RF.NUM_LIN LEFT JOIN CLIENTE C ON SA.CLIENTE_=C.CLIENTE_ "
      "WHERE RF.TIPO_=? AND C.CLIENTE_>=? AND C.CLIENTE_<=? AND ( 1=0 ";
  for (int i = 0; i < 3; ++i)
    sql += " OR UPPER(C.RUTA_)=UPPER(?) OR UPPER(?) IN (SELECT UPPER(RUTA_) FROM SUBCUENTA S "
           "WHERE S.CLIENTE_=C.CLIENTE_)";
  return sql +
         " ) AND ( 1=0 OR SA.SERIE_=? OR SA.SERIE_=? ) AND ( 1=0 OR UPPER(C.VENDEDOR_CLI)=UPPER(?) "
         "OR UPPER(C.VENDEDOR_CLI)=UPPER(?) ) AND CAST(SA.FECHA AS DATE) = ?";
}

std::vector<std::string> ParametrosCrudos() {
  std::vector<std::string> p = {"9", "0", "999999"};
  for (const char* r : {"R1", "r2", "S3"}) {
    p.push_back(r);
    p.push_back(r);
  }
  for (const char* v : {"1", "2", "01", "02", "2025-01-06"}) p.push_back(v);
  return p;
}

void BM_Referencias(benchmark::State& state) {
  TBancoServicio& b = Entorno();
  TConexionCruda conexion(b.Entorno(), kEmpresa);
  const json entradas = {9, 0, 999999, "R1,r2,S3", "01,02", kDia, "1,2", ""};
  const std::string sql = SentenciaCruda();
  const std::vector<std::string> parametros = ParametrosCrudos();
  std::size_t filas = 0;
  for (int i = 0; i < b.Hilos(); ++i) b.Llamar("GetReferenciasSalidaJSON", entradas);
  MedirIntercalado(state, "GetReferenciasSalidaJSON, 3 routes, 2 series, 2 sellers", 1, "call",
                   [&](TMedidaIntercalada& m) {
                     m.Servicio([&] {
                       const json r = json::parse(b.Llamar("GetReferenciasSalidaJSON", entradas));
                       filas = r.at("result").at(1).size();
                     });
                     m.Base([&] {
                       Firebird::ITransaction* tra = conexion.IniciarLectura();
                       const int crudas = conexion.Preparada(sql).Ejecutar(tra, parametros);
                       conexion.Confirmar(tra);
                       if (filas == 0 || static_cast<std::size_t>(crudas) != filas)
                         state.SkipWithError(("the service answers " + std::to_string(filas) +
                                              " references, the SQL " + std::to_string(crudas))
                                                 .c_str());
                       return 1;
                     });
                   });
}

BENCHMARK(BM_Referencias)->Unit(benchmark::kMillisecond)->Iterations(60)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return EjecutarBancos(argc, argv, "bench_referencias_salida", {}, [] { Entorno(); });
}
