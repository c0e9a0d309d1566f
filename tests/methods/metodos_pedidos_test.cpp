// Sales orders as the clients read and send them: the day pair's filters as a
// table (lists, ranges, the served-order filter), hostile list items, and the
// failure of a bad series item.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/methods/exportaciones.h"
#include "tests/service/log_capture.h"

namespace {

using json = nlohmann::ordered_json;
using V = std::vector<std::string>;

constexpr const char* kDesde = "2024-03-01 00:00:00.000";

class MetodosPedidosTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    entorno_ = new TEntornoServicio("metodos_pedidos");
    entorno_->AnadirEmpresa("PED");
    // 601 on route R01; 602 on X with a sub-account on r02; 603 on "R 3"; 604
    // without route. Orders: 1 not served, 2 served, 3 partly served, 6 served;
    // 4 before the first day, 5 of a customer that no longer exists, and a quote.
    entorno_->Ejecutar("PED", {
        "INSERT INTO CLIENTE (CLIENTE_, NOMBRE, RUTA_) VALUES (601, 'Uno', 'R01')",
        "INSERT INTO CLIENTE (CLIENTE_, NOMBRE, RUTA_) VALUES (602, 'Dos', 'X')",
        "INSERT INTO SUBCUENTA (CLIENTE_, NUMERO, DESCRIPCION, RUTA_) VALUES (602, 1, 'S1', 'r02')",
        "INSERT INTO CLIENTE (CLIENTE_, NOMBRE, RUTA_) VALUES (603, 'Tres', 'R 3')",
        "INSERT INTO CLIENTE (CLIENTE_, NOMBRE) VALUES (604, 'Cuatro')",
        "INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_, CLIENTE_, FECHA, ALMACEN_, VENDEDOR_, SERVIDO) "
        "VALUES (9, 1, 1, 601, '2024-03-01 10:00:00', 'A1', 'V1', 0)",
        "INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_, CLIENTE_, FECHA, ALMACEN_, VENDEDOR_, SERVIDO) "
        "VALUES (9, 2, 2, 602, '2024-03-01 17:00:00', 'A2', 'V2', 1)",
        "INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_, CLIENTE_, FECHA, ALMACEN_, VENDEDOR_, SERVIDO) "
        "VALUES (9, 1, 3, 603, '2024-03-02 09:00:00', 'A1', 'V1', 2)",
        "INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_, CLIENTE_, FECHA, ALMACEN_, VENDEDOR_, SERVIDO) "
        "VALUES (9, 1, 4, 601, '2024-02-28 10:00:00', 'A1', 'V1', 0)",
        "INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_, CLIENTE_, FECHA, ALMACEN_, VENDEDOR_, SERVIDO) "
        "VALUES (9, 1, 5, 699, '2024-03-05 10:00:00', 'A1', 'V1', 0)",
        "INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_, CLIENTE_, FECHA, ALMACEN_, VENDEDOR_, SERVIDO) "
        "VALUES (9, 3, 6, 604, '2024-03-03 23:59:59', 'a3', 'v3', 1)",
        "INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_, CLIENTE_, FECHA, ALMACEN_, VENDEDOR_, SERVIDO) "
        "VALUES (8, 1, 7, 601, '2024-03-04 10:00:00', 'A1', 'V1', 0)",
    });
    cliente_ = new TClienteExportaciones(*entorno_, "PED");
  }
  static void TearDownTestSuite() {
    delete cliente_;
    delete entorno_;
  }

  // The pair's inputs after the login object, `error` sent last unless `sinError`.
  struct TFiltro {
    int cliIni = 0, cliFin = 999999;
    std::string rutas, vendedores, series, almacenes;
    json datos = json::object();
  };
  static json Entradas(const TFiltro& f, const char* fecha, bool sinError = false) {
    json e = {f.cliIni, f.cliFin, f.rutas, f.vendedores, fecha, f.series, f.almacenes, f.datos};
    if (!sinError) e.push_back("lo que sea");
    return e;
  }
  static TExportado Llamar(const std::string& metodo, const json& entradas) { return cliente_->Llamar(metodo, entradas); }
  static V Fechas(const TExportado& r) {
    V fechas;
    for (const json& o : r.lista) fechas.push_back(o.at("fecha").get<std::string>());
    std::sort(fechas.begin(), fechas.end());
    return fechas;
  }

  static TEntornoServicio* entorno_;
  static TClienteExportaciones* cliente_;
};
TEntornoServicio* MetodosPedidosTest::entorno_ = nullptr;
TClienteExportaciones* MetodosPedidosTest::cliente_ = nullptr;

const char* const k01 = "01/03/2024 00:00:00";
const char* const k02 = "02/03/2024 00:00:00";
const char* const k03 = "03/03/2024 00:00:00";

TEST_F(MetodosPedidosTest, TheDateMethodAnswersEachDayOnceByTheFilters) {
  const std::string largo(60 * 1024, 'R');
  std::string muchas;
  while (muchas.size() < 60 * 1024) muchas += "R9,";
  struct Caso {
    const char* nombre;
    TFiltro filtro;
    V fechas;
  } casos[] = {
      {"no lists", {}, {k01, k02, k03}},
      {"comma", {.rutas = "R01,R02"}, {k01}},
      {"blank", {.rutas = "r01 R02"}, {k01}},
      {"quoted route with a blank", {.rutas = "\"R 3\""}, {k02}},
      {"carets dropped", {.rutas = "^R01^"}, {k01}},
      {"only a sub-account's route", {.rutas = "R02"}, {k01}},
      {"range reversed", {.cliIni = 700, .cliFin = 600}, {}},
      {"range", {.cliIni = 602, .cliFin = 603}, {k01, k02}},
      {"series", {.series = "2 3"}, {k01, k03}},
      {"warehouse without regard to case", {.almacenes = "a1"}, {k01, k02}},
      {"seller", {.vendedores = "V3"}, {k03}},
      {"served left out", {.datos = {{"FIELD_ELIMINAR", "S"}}}, {k01, k02}},
      {"served kept with N", {.datos = {{"FIELD_ELIMINAR", "N"}}}, {k01, k02, k03}},
      {"lower-case s is not S", {.datos = {{"FIELD_ELIMINAR", "s"}}}, {k01, k02, k03}},
      {"other keys only", {.datos = {{"FIELD_OTRO", "S"}}}, {k01, k02, k03}},
      {"no filter object", {.datos = nullptr}, {k01, k02, k03}},
      {"hostile route", {.rutas = "x') OR 1=1 --"}, {}},
      {"hostile warehouse", {.almacenes = "A1' OR '1'='1"}, {}},
      {"hostile seller", {.vendedores = "V1'OR'1'='1"}, {}},
      {"a line feed separates items", {.vendedores = "V9\nV3"}, {k03}},
      {"apostrophe route", {.rutas = "R'01"}, {}},
      {"60 KiB route", {.rutas = largo}, {}},
      {"60 KiB warehouse list", {.almacenes = muchas + "A2"}, {k01}},
      {"60 KiB seller list", {.vendedores = muchas + "v2"}, {k01}},
  };
  for (const Caso& c : casos) {
    const TExportado r = Llamar("GetFechasPedidosVentaDatosJSON", Entradas(c.filtro, kDesde));
    ASSERT_EQ(r.estado, 200) << c.nombre << r.cuerpo.dump().substr(0, 300);
    EXPECT_EQ(r.error, "") << c.nombre;
    EXPECT_EQ(Fechas(r), c.fechas) << c.nombre;
  }
  // Days before the first day wanted are left out; `error` may be left out.
  EXPECT_EQ(Fechas(Llamar("GetFechasPedidosVentaDatosJSON", Entradas({}, "2024-03-02 18:00:00.000", true))),
            (V{k02, k03}));
}

TEST_F(MetodosPedidosTest, ASeriesItemThatIsNoNumberFailsTheReadWithItsLine) {
  LogCapture log;
  for (const std::string series : {"1x", "1) OR (1=1"}) {
    const TExportado r = Llamar("GetFechasPedidosVentaDatosJSON", Entradas({.series = series}, kDesde));
    ASSERT_EQ(r.estado, 200) << r.cuerpo.dump();
    EXPECT_NE(r.error, "") << series;
    EXPECT_EQ(r.lista, json::array());
  }
  EXPECT_EQ(log.Count("Error exportando fechas de pedidos de venta: "), 2);
  // A list of thousands of series is bound whole and the connection stays sound.
  std::string muchas;
  for (int n = 100; muchas.size() < 60 * 1024; ++n) muchas += std::to_string(n) + ",";
  const TExportado r = Llamar("GetFechasPedidosVentaDatosJSON", Entradas({.series = muchas + "3"}, kDesde));
  EXPECT_EQ(r.error, "");
  EXPECT_EQ(Fechas(r), V{k03});
}

}  // namespace
