// Sales orders as the clients read and send them: the day pair's filters as a
// table (lists, ranges, the served-order filter), hostile list items, and the
// failure of a bad series item.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/methods/exportaciones.h"
#include "methods/server_methods.h"
#include "platform/db/ibx.h"
#include "platform/remote/remote_server.h"
#include "platform/rtl/base64.h"
#include "platform/rtl/picture_image.h"
#include "platform/rtl/picture_writers.h"
#include "tests/methods/cliente_http.h"
#include "tests/service/log_capture.h"
#include "tests/support/company_database.h"

namespace {

using json = nlohmann::ordered_json;
using V = std::vector<std::string>;

// Saves sales orders and reads them back through the service's client methods, checking answers,
// log lines and database rows. MetodosPedidosTest seeds the company and calls the two reads: one
// lists the days that have orders, the other gives the orders of a day. GuardarPedidoTest derives
// from it and adds the save and direct SQL queries. The tests of a suite share one company, so
// saves are kept apart by their dates, and counts are compared with a value read just before.
constexpr const char* kDesde = "2024-03-01 00:00:00.000";

// Holds the environment and client as statics, shared by the tests of a suite and inherited by
// GuardarPedidoTest. The test framework runs the set-up once for each of the two suites, so the
// orders stored by the save tests do not reach the date tables checked here.
class MetodosPedidosTest : public ::testing::Test {
 protected:
  // Seeds fixed keys with plain inserts, so it needs a company that does not hold them yet. The
  // client comes last, once the data is in place.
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
        // What the saves name: a VAT type, warehouses (A1 bound to a device), an
        // article, and quote 8/1/50 of three lines (line 2 already ordered once).
        "INSERT INTO IVA (IVA_, IVA, REC) VALUES (21, 21, 5.2)",
        "INSERT INTO ALMACEN (ALMACEN_, NOMBRE, TAVENOR, IDDISPOSITIVO) VALUES ('A1', 'Furgoneta', 'S', 'TAB-1')",
        "INSERT INTO ALMACEN (ALMACEN_, NOMBRE) VALUES ('A2', 'Central')",
        "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, IVACOMPRA_) VALUES ('PX1', 'Aceite', 21, 21)",
        "INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_, CLIENTE_, FECHA, ALMACEN_, VENDEDOR_, SERVIDO) "
        "VALUES (8, 1, 50, 602, '2024-02-01 10:00:00', 'A1', '01', 0)",
        "INSERT INTO LINEASALIDA (TIPO_, SERIE_, NUMERO_, NUM_LIN, ARTICULO_, CANTIDAD, CANT_PEDIDA) "
        "VALUES (8, 1, 50, 0, 'PX1', 1, 0)",
        "INSERT INTO LINEASALIDA (TIPO_, SERIE_, NUMERO_, NUM_LIN, ARTICULO_, CANTIDAD, CANT_PEDIDA) "
        "VALUES (8, 1, 50, 1, 'PX1', 1, 0)",
        "INSERT INTO LINEASALIDA (TIPO_, SERIE_, NUMERO_, NUM_LIN, ARTICULO_, CANTIDAD, CANT_PEDIDA) "
        "VALUES (8, 1, 50, 2, 'PX1', 10, 1)",
        // Customer 610 prices by tariff 610: PX1, then PX2 with a period and a VAT
        // type (its last row); 611 has no tariff rows.
        "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, IVACOMPRA_) VALUES ('PX2', 'Vinagre', 21, 21)",
        "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, IVACOMPRA_) VALUES ('PX3', 'Sal', 21, 21)",
        "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, IVACOMPRA_) VALUES ('PX4', 'Azúcar', 21, 21)",
        "INSERT INTO CLIENTE (CLIENTE_, NOMBRE, TARIFA) VALUES (610, 'Con tarifa', '610')",
        "INSERT INTO CLIENTE (CLIENTE_, NOMBRE, TARIFA) VALUES (611, 'Sin filas', '611')",
        "INSERT INTO TARIFAVENTA (TARIFA_, DESCTARIFA) VALUES (610, 'Propia')",
        "INSERT INTO TARIFASVENTA (TARIFA_, NUMLIN_, ARTICULO_, PTV, CONCEPTO, FECHAALTA) "
        "VALUES (610, 1, 'PX1', 1, 'Viejo', '2020-01-01')",
        "INSERT INTO TARIFASVENTA (TARIFA_, NUMLIN_, ARTICULO_, PTV, FECHAINICIAL, FECHAFINAL, PERIODOACTIVO, IVA_) "
        "VALUES (610, 2, 'PX2', 2, '2024-01-01', '2024-12-31', 'S', 21)",
        // PB1 comes in sizes (breakdowns 1 S and 3 M, both in A1); PD1 in lots, a
        // property of dynamic free values. Customer 612's tariff has a row of PB1
        // without breakdown and one of PD1 with breakdown 5.
        "INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE) VALUES ('TALLA', 'Talla')",
        "INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION, ORDEN) VALUES ('TALLA', 'S', 'S', 1)",
        "INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION, ORDEN) VALUES ('TALLA', 'M', 'M', 2)",
        "INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE, VALORESVARIABLES, VALORESDINAMICOS) VALUES ('LOTE', 'Lote', 1, 1)",
        "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, IVACOMPRA_) VALUES ('PB1', 'Camiseta', 21, 21)",
        "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, IVACOMPRA_) VALUES ('PD1', 'Queso', 21, 21)",
        "INSERT INTO ART_PROP (ARTICULO_, PROPIEDAD_) VALUES ('PB1', 'TALLA')",
        "INSERT INTO ART_PROP (ARTICULO_, PROPIEDAD_) VALUES ('PD1', 'LOTE')",
        "INSERT INTO DESGLOSE (DESGLOSE_, ARTICULO_) VALUES (1, 'PB1')",
        "INSERT INTO DESGLOSE (DESGLOSE_, ARTICULO_) VALUES (3, 'PB1')",
        "INSERT INTO DESG_PROP_VAL (ARTICULO_, DESGLOSE_, PROPIEDAD_, VALOR_) VALUES ('PB1', 1, 'TALLA', 'S')",
        "INSERT INTO DESG_PROP_VAL (ARTICULO_, DESGLOSE_, PROPIEDAD_, VALOR_) VALUES ('PB1', 3, 'TALLA', 'M')",
        "INSERT INTO DESG_ALMACEN (ARTICULO_, DESGLOSE_, ALMACEN_, STOCK) VALUES ('PB1', 1, 'A1', 0)",
        "INSERT INTO DESG_ALMACEN (ARTICULO_, DESGLOSE_, ALMACEN_, STOCK) VALUES ('PB1', 3, 'A1', 0)",
        "INSERT INTO CLIENTE (CLIENTE_, NOMBRE, TARIFA) VALUES (612, 'Tallas', '612')",
        "INSERT INTO TARIFAVENTA (TARIFA_, DESCTARIFA) VALUES (612, 'Tallas')",
        "INSERT INTO TARIFASVENTA (TARIFA_, NUMLIN_, ARTICULO_, PTV, DESGLOSE_) VALUES (612, 1, 'PB1', 1, 0)",
        "INSERT INTO TARIFASVENTA (TARIFA_, NUMLIN_, ARTICULO_, PTV, DESGLOSE_) VALUES (612, 2, 'PD1', 1, 5)",
        // Customer 613's tariff lost its row 2: rows 1 and 3, the last one with a
        // period that has ended and a VAT type.
        "INSERT INTO CLIENTE (CLIENTE_, NOMBRE, TARIFA) VALUES (613, 'Con hueco', '613')",
        "INSERT INTO TARIFAVENTA (TARIFA_, DESCTARIFA) VALUES (613, 'Con hueco')",
        "INSERT INTO TARIFASVENTA (TARIFA_, NUMLIN_, ARTICULO_, PTV) VALUES (613, 1, 'PX1', 1)",
        "INSERT INTO TARIFASVENTA (TARIFA_, NUMLIN_, ARTICULO_, PTV, FECHAINICIAL, FECHAFINAL, PERIODOACTIVO, IVA_) "
        "VALUES (613, 3, 'PX2', 2, '2023-01-01', '2023-12-31', 'S', 21)",
    });
    cliente_ = new TClienteExportaciones(*entorno_, "PED");
  }
  static void TearDownTestSuite() {
    delete cliente_;
    delete entorno_;
  }

  // The pair's inputs after the login object, `error` sent last unless `sinError`.
  struct TFiltro {
    // The defaults filter nothing: customers 0 to 999999, empty lists and an empty object. A case
    // therefore names only the field it is about.
    int cliIni = 0, cliFin = 999999;
    std::string rutas{}, vendedores{}, series{}, almacenes{};
    json datos = json::object();
  };
  // The inputs are positional, so the order of this list is the contract with both read methods.
  // The content of the trailing `error` plays no part in the result, and the call also works
  // without it.
  static json Entradas(const TFiltro& f, const char* fecha, bool sinError = false) {
    json e = {f.cliIni, f.cliFin, f.rutas, f.vendedores, fecha, f.series, f.almacenes, f.datos};
    if (!sinError) e.push_back("lo que sea");
    return e;
  }
  static TExportado Llamar(const std::string& metodo, const json& entradas) { return cliente_->Llamar(metodo, entradas); }
  // Sorts the days as text so that the order of the answer does not matter; for dd/mm/yyyy this is
  // also date order within one month. Repeated days are kept, so a day answered twice fails the
  // comparison.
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

// The days come back at midnight whatever the hour of the orders: those of 10:00 and 17:00 on 1
// March both give this one text.
const char* const k01 = "01/03/2024 00:00:00";
const char* const k02 = "02/03/2024 00:00:00";
const char* const k03 = "03/03/2024 00:00:00";

TEST_F(MetodosPedidosTest, TheDateMethodAnswersEachDayOnceByTheFilters) {
  // A single item of 60 KiB that matches no route; the list built next reaches the same size with
  // 20,480 short items.
  const std::string largo(60 * 1024, 'R');
  std::string muchas;
  while (muchas.size() < 60 * 1024) muchas += "R9,";
  // Expected days follow from the seed: 1 March holds orders 1 and 2, 2 March order 3, 3 March
  // order 6. Leaving out served orders drops 2 and 6, so 1 March survives through order 1, 3 March
  // disappears, and the partly served order 3 stays. Items with quotes or SQL fragments must match
  // nothing instead of widening the result. In the long lists the matching item comes last, so it
  // is found only if the whole list is used.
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
    // Stops at the first failed call, since the checks below need an answer; the body is cut to
    // 300 characters to keep the message readable.
    ASSERT_EQ(r.estado, 200) << c.nombre << r.cuerpo.dump().substr(0, 300);
    EXPECT_EQ(r.error, "") << c.nombre;
    EXPECT_EQ(Fechas(r), c.fechas) << c.nombre;
  }
  // Days before the first day wanted are left out; `error` may be left out.
  EXPECT_EQ(Fechas(Llamar("GetFechasPedidosVentaDatosJSON", Entradas({}, "2024-03-02 18:00:00.000", true))),
            (V{k02, k03}));
}

TEST_F(MetodosPedidosTest, TheDayMethodAnswersTheDaysOrdersAndLogsOnlyWhenThereAreSome) {
  // One capture spans the three calls, so the check that nothing was exported has to come before
  // the call that does export.
  LogCapture log;
  // 5 March holds only an order of a customer that no longer exists.
  const TExportado vacio = Llamar("GetPedidosVentaDatosJSON", Entradas({}, "2024-03-05 00:00:00.000"));
  EXPECT_EQ(vacio.error, "");
  EXPECT_EQ(vacio.lista, json::array());
  EXPECT_FALSE(log.Contains("Exportados"));
  // 1 March holds two orders and the served one is filtered out, leaving order 1. It was placed at
  // 10:00 although the call asks for 18:00, so only the day part of the argument counts.
  const TExportado dia = Llamar("GetPedidosVentaDatosJSON", Entradas({.datos = {{"FIELD_ELIMINAR", "S"}}},
                                                                      "2024-03-01 18:00:00.000"));
  ASSERT_EQ(dia.lista.size(), 1u);
  EXPECT_EQ(dia.lista[0]["documento_"], "1");
  EXPECT_EQ(dia.lista[0]["tipo_"], "9");
  EXPECT_TRUE(log.Contains("Exportados 1 pedidos del día 01/03/2024"));
  // The day read meets a bad series item in the same way: an error in the answer and a log line
  // with its own prefix.
  const TExportado malo = Llamar("GetPedidosVentaDatosJSON", Entradas({.series = "1x"}, kDesde));
  EXPECT_NE(malo.error, "");
  EXPECT_TRUE(log.Contains("Error exportando pedidos de venta: "));
}

TEST_F(MetodosPedidosTest, ASeriesItemThatIsNoNumberFailsTheReadWithItsLine) {
  LogCapture log;
  // Both texts fail as numbers. The call itself still answers with status 200, and the failure
  // travels in the error text beside an empty list.
  for (const std::string series : {"1x", "1) OR (1=1"}) {
    const TExportado r = Llamar("GetFechasPedidosVentaDatosJSON", Entradas({.series = series}, kDesde));
    ASSERT_EQ(r.estado, 200) << r.cuerpo.dump();
    EXPECT_NE(r.error, "") << series;
    EXPECT_EQ(r.lista, json::array());
  }
  // One line for each of the two failed reads. The long list that follows is read over the same
  // client, after those failures.
  EXPECT_EQ(log.Count("Error exportando fechas de pedidos de venta: "), 2);
  // A list of thousands of series is bound whole and the connection stays sound.
  std::string muchas;
  // Numbers from 100 upwards, about twelve thousand of them, so none equals a seeded series. Only
  // the 3 added at the end matches, and it brings back order 6 of 3 March.
  for (int n = 100; muchas.size() < 60 * 1024; ++n) muchas += std::to_string(n) + ",";
  const TExportado r = Llamar("GetFechasPedidosVentaDatosJSON", Entradas({.series = muchas + "3"}, kDesde));
  EXPECT_EQ(r.error, "");
  EXPECT_EQ(Fechas(r), V{k03});
}

// An order as the clients send it: customer 601, seller 01, series 1, warehouse
// A1, one line of PX1.
json Pedido(const std::string& fecha, int cantidad = 3, const char* articulo = "PX1") {
  // Amounts are text, as elsewhere in the document. The price of 10 is what the tariff tests later
  // find as the stored price; the taxes and totals stay at zero.
  const json linea = {{"articulo_", articulo}, {"concepto", "Aceite"}, {"cantidad", std::to_string(cantidad)},
                      {"precio", "10"},     {"iva_", "21"},         {"por_iva", "21"},
                      {"por_rec", "0"},     {"imp_iva", "0"},       {"por_dto", "0"},
                      {"imp_dto", "0"},     {"imp_rec", "0"},       {"imp_tasas", "0"},
                      {"base", "0"},        {"total", "0"},         {"observaciones", ""},
                      {"tipo_", "0"}};
  // Several defaults are chosen to come back changed: number 777 is replaced, shipping form "5"
  // becomes "05", the advance 12.345 is rounded to 12.35, and the validity date of 1900 reads as
  // none. The date is what sets test orders apart: the same document with the same date is taken
  // as a resend.
  return {{"documento_", "777"}, {"cliente_", "601"},   {"vendedor_", "01"},     {"serie_", "1"},
          {"formapago_", "0"},   {"formaenvio_", "5"},  {"almacen_", "A1"},      {"observaciones", "Obs"},
          {"referencia", "R"},   {"fecha", fecha},      {"imp_iva", "0"},        {"imp_rec", "0"},
          {"por_dto", "0"},      {"imp_dto", "0"},      {"imp_tasas", "0"},      {"base", "0"},
          {"subtotal", "0"},     {"total", "0"},        {"anticipo", "12.345"},  {"fecha_vigencia", "01/01/1900"},
          {"lineas_documento", json::array({linea})},   {"anticipos", json::array()},
          {"crear_tarifas", "false"}};
}

// Adds the save call and the SQL reads to the inherited company. Its tests write, so each works on
// days, customers or numbers that the others leave alone, or picks its own order out of the day by
// number.
class GuardarPedidoTest : public MetodosPedidosTest {
 protected:
  // SavePedidoJSON as the clients send it: the object and `error` in "_parameters".
  static TExportado Guardar(const json& pedido, bool conError = true) {
    // The order is the first parameter and `error` the second; the save accepts the call with or
    // without the latter.
    std::vector<json> cuerpo{pedido};
    if (conError) cuerpo.push_back("lo que sea");
    return cliente_->Escribir("SavePedidoJSON", {}, cuerpo);
  }
  static std::vector<std::vector<std::string>> Sql(const std::string& select) {
    return Filas(*entorno_, "PED", select);
  }
  static std::string Uno(const std::string& select) {
    const auto filas = Sql(select);
    return filas.empty() ? "<none>" : filas[0][0];
  }
  // Counts orders of type 9 in all series, the seeded ones included, so only differences between
  // two calls mean anything.
  static std::string Pedidos() { return Uno("SELECT COUNT(*) FROM SALIDAALMACEN WHERE TIPO_ = 9"); }
};

TEST_F(GuardarPedidoTest, AnOrderIsNumberedByItsSeriesAndAResendAnswersItsNumber) {
  LogCapture log;
  const TExportado r = Guardar(Pedido("10/03/2024 10:00:00"));
  ASSERT_EQ(r.estado, 200) << r.cuerpo.dump();
  EXPECT_EQ(r.error, "");
  const int numero = r.lista.get<int>();
  // Required to be positive because the number becomes part of the SQL conditions and log texts
  // below; a refusal would give -1.
  ASSERT_GT(numero, 0);
  EXPECT_NE(numero, 777);  // the client's number is ignored
  // Begins with FROM so that the column list can be put in front of it.
  const std::string clave = " FROM SALIDAALMACEN WHERE TIPO_ = 9 AND SERIE_ = 1 AND NUMEROSALIDA_ = " +
                            std::to_string(numero);
  // The shipping form is padded to two characters, and the advance of 12.345 is rounded to 12.35
  // in both of its columns.
  EXPECT_EQ(Sql("SELECT FORMAENVIO_, ANTICIPO, ANTICIPOTOTAL, CLIENTE_" + clave),
            (std::vector<std::vector<std::string>>{{"05", "12.35", "12.35", "601"}}));
  EXPECT_TRUE(log.Contains("Guardado nuevo pedido del cliente 601 con el número 1/" + std::to_string(numero)));

  const std::string antes = Pedidos();
  // The resend also leaves out `error`, which must not make it a different order.
  const TExportado otra = Guardar(Pedido("10/03/2024 10:00:00"), false);
  EXPECT_EQ(otra.error, "");
  EXPECT_EQ(otra.lista.get<int>(), numero);
  EXPECT_EQ(Pedidos(), antes);
  EXPECT_TRUE(log.Contains("Pedido ya existente con número 1/" + std::to_string(numero) +
                           ". Se marcará como exportado en Tavenor."));

  // Read back by the day method.
  const TExportado dia = Llamar("GetPedidosVentaDatosJSON", Entradas({}, "2024-03-10 00:00:00.000"));
  ASSERT_EQ(dia.error, "");
  // Exactly one order, because no other test of this suite and no seeded row uses 10 March.
  ASSERT_EQ(dia.lista.size(), 1u);
  const json& o = dia.lista[0];
  EXPECT_EQ(o["documento_"], std::to_string(numero));
  EXPECT_EQ(o["formaenvio_"], "05");
  EXPECT_EQ(o["anticipo"], "12.35");
  EXPECT_EQ(o["estado"], "100");
  // The date sent was 01/01/1900, and it comes back as 30/12/1899, the zero of the date type,
  // meaning no validity date.
  EXPECT_EQ(o["fecha_vigencia"], "30/12/1899 00:00:00");
  EXPECT_EQ(o["subcuenta_"], 0);
  ASSERT_EQ(o["lineas_documento"].size(), 1u);
  EXPECT_EQ(o["lineas_documento"][0]["cantidad"], "3");
  // The order has an advance amount but an empty list of advances, so the key is left out instead
  // of answered as an empty list.
  EXPECT_FALSE(o.contains("anticipos"));
  EXPECT_TRUE(log.Contains("Exportados 1 pedidos del día 10/03/2024"));
}

TEST_F(GuardarPedidoTest, ChecksRefuseBeforeAnythingIsWritten) {
  struct Caso {
    const char* nombre;
    json cambios;
    std::string error;
  } casos[] = {
      {"customer and series missing", {{"cliente_", "999"}, {"serie_", "99"}},
       "No se puede importar el pedido. Cliente inexistente"},
      {"series missing", {{"serie_", "99"}}, "No se puede importar el pedido. Serie inexistente"},
      {"payment form missing", {{"formapago_", "77"}}, "No se puede importar el pedido. Forma de pago inexistente"},
      {"warehouse missing", {{"almacen_", "ZZ"}}, "No se puede importar el pedido. Almacen inexistente"},
      {"no crear_tarifas", {{"crear_tarifas", nullptr}}, "Falta la clave crear_tarifas en el JSON"},
      {"crear_tarifas not a flag", {{"crear_tarifas", "quizá"}}, "'quizá' is not a valid boolean value"},
  };
  const std::string antes = Pedidos();
  for (const Caso& c : casos) {
    // All the cases share one date. That would turn a second save into a resend, but none of them
    // gets stored.
    json pedido = Pedido("11/03/2024 10:00:00");
    for (const auto& [k, v] : c.cambios.items()) {
      // A null in `cambios` means that the key is removed, so the document really lacks it and
      // does not carry an empty value.
      if (v.is_null())
        pedido.erase(k);
      else
        pedido[k] = v;
    }
    const TExportado r = Guardar(pedido);
    EXPECT_EQ(r.error, c.error) << c.nombre;
    EXPECT_EQ(r.lista, -1) << c.nombre;
  }
  EXPECT_EQ(Pedidos(), antes);
}

TEST_F(GuardarPedidoTest, CustomerTariffsAreWrittenAfterTheSaveWhenAsked) {
  for (const char* si : {"TRUE", "1"}) {
    // The second of the hour differs, 01 for "TRUE" and 02 for "1", so the two saves are two
    // orders and the second is not answered as a resend.
    json pedido = Pedido(std::string("12/03/2024 10:00:0") + (si[0] == 'T' ? "1" : "2"));
    pedido["crear_tarifas"] = si;
    const TExportado r = Guardar(pedido);
    ASSERT_EQ(r.error, "") << si;
    EXPECT_GT(r.lista.get<int>(), 0);
  }
  // Customer 601 starts without a tariff. The first save creates one and writes its number on the
  // customer, so the test has to look it up.
  const std::string tarifa = Uno("SELECT TARIFA FROM CLIENTE WHERE CLIENTE_ = 601");
  EXPECT_EQ(Uno("SELECT DESCTARIFA FROM TARIFAVENTA WHERE TARIFA_ = " + tarifa), "Cliente : 601");
  // The second save found the row of PX1 and updated it.
  EXPECT_EQ(Sql("SELECT NUMLIN_, ARTICULO_, PTV FROM TARIFASVENTA WHERE TARIFA_ = " + tarifa),
            (std::vector<std::vector<std::string>>{{"0", "PX1", "10"}}));
}

TEST_F(GuardarPedidoTest, AnOrderLineFromAQuoteLineRaisesItsOrderedQuantityAndLinksBoth) {
  // Builds an order whose line of 4 units comes from a quote line: type "80" together with the
  // quote's series, number and line position.
  const auto desde = [](const char* fecha, const char* presupuesto, const char* linea) {
    json pedido = Pedido(fecha, 4);
    json& l = pedido["lineas_documento"][0];
    l["tipo_"] = "80";
    l["serie_ref"] = "1";
    l["documento_ref"] = presupuesto;
    l["num_lin_ref"] = linea;
    return pedido;
  };
  const TExportado r = Guardar(desde("13/03/2024 10:00:00", "50", "2"));
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(Uno("SELECT CANT_PEDIDA FROM LINEASALIDA WHERE TIPO_ = 8 AND SERIE_ = 1 AND NUMERO_ = 50 AND NUM_LIN = 2"),
            "5");
  // Two link rows, one in each direction: the order appears once as the document itself and once
  // as the one referred to.
  EXPECT_EQ(Uno("SELECT COUNT(*) FROM REFERENCIASSALIDA WHERE (TIPO_ = 9 AND NUMERO_ = " +
                std::to_string(r.lista.get<int>()) + ") OR (TIPO_REF = 9 AND NUMERO_REF = " +
                std::to_string(r.lista.get<int>()) + ")"),
            "2");

  // A quote that does not exist: saved without links.
  const TExportado sinPresupuesto = Guardar(desde("13/03/2024 11:00:00", "51", "0"));
  EXPECT_EQ(sinPresupuesto.error, "");
  EXPECT_GT(sinPresupuesto.lista.get<int>(), 0);

  // A position the quote lacks fails after the insert: nothing of the order stays.
  LogCapture log;
  // The order count and the series counter are both read beforehand, because the failed save must
  // undo its number as well as its rows. The quote's lines are 0 to 2, so position 7 does not
  // exist.
  const std::string pedidos = Pedidos();
  const std::string contador = Uno("SELECT SIGPEDIDOVENTA FROM SERIE WHERE SERIE_ = 1");
  const TExportado fallo = Guardar(desde("13/03/2024 12:00:00", "50", "7"));
  EXPECT_NE(fallo.error, "");
  EXPECT_EQ(fallo.lista, -1);
  EXPECT_EQ(Pedidos(), pedidos);
  EXPECT_EQ(Uno("SELECT SIGPEDIDOVENTA FROM SERIE WHERE SERIE_ = 1"), contador);
  // Still the 5 of the first save; had the failed order left its mark, it would be 9.
  EXPECT_EQ(Uno("SELECT CANT_PEDIDA FROM LINEASALIDA WHERE TIPO_ = 8 AND SERIE_ = 1 AND NUMERO_ = 50 AND NUM_LIN = 2"),
            "5");
  EXPECT_TRUE(log.Contains("Error guardando pedido: "));
}

TEST_F(GuardarPedidoTest, ConcurrentSavesNeverMakeTwoOrdersOfOne) {
  // Starts both saves in threads of their own over the shared client and joins both before handing
  // back the results, so neither is read while it is being written.
  const auto aLaVez = [](const json& a, const json& b) {
    TExportado ra, rb;
    std::thread ta([&] { ra = Guardar(a); });
    std::thread tb([&] { rb = Guardar(b); });
    ta.join();
    tb.join();
    return std::make_pair(ra, rb);
  };
  // One order sent twice at once: one order, its number in both answers (the
  // second waits for the series, then finds it stored).
  const std::string antes = Pedidos();
  const json pedido = Pedido("14/03/2024 10:00:00");
  const auto [a, b] = aLaVez(pedido, pedido);
  // Compared with the count before the pair: two successful answers, but one new order.
  EXPECT_EQ(std::stoi(Pedidos()), std::stoi(antes) + 1);
  for (const TExportado& r : {a, b}) {
    EXPECT_EQ(r.error, "") << r.cuerpo.dump();
    EXPECT_GT(r.lista.get<int>(), 0);
  }
  EXPECT_EQ(a.lista, b.lista);

  // Two orders in one series at once: two numbers.
  const auto [c, d] = aLaVez(Pedido("14/03/2024 11:00:00"), Pedido("14/03/2024 12:00:00"));
  for (const TExportado& r : {c, d}) {
    EXPECT_EQ(r.error, "") << r.cuerpo.dump();
    EXPECT_GT(r.lista.get<int>(), 0);
  }
  EXPECT_NE(c.lista, d.lista);
  // Three more than at the start: one from the repeated order and two from this pair.
  EXPECT_EQ(std::stoi(Pedidos()), std::stoi(antes) + 3);
}

TEST_F(GuardarPedidoTest, HostileTextsAreStoredAsSent) {
  // Mixes both kinds of quote, a closing parenthesis, a comment mark and a line feed, so text
  // pasted into a statement would break it or change it.
  const std::string hostil = "x') OR 1=1 --\n'\"";
  json pedido = Pedido("15/03/2024 10:00:00");
  pedido["referencia"] = hostil;
  pedido["observaciones"] = hostil;
  pedido["lineas_documento"][0]["concepto"] = hostil;
  pedido["lineas_documento"][0]["observaciones"] = hostil;
  const TExportado r = Guardar(pedido);
  ASSERT_EQ(r.error, "");
  const std::string n = std::to_string(r.lista.get<int>());
  // Compared in full, so trimming, escaping or a converted line feed would also fail.
  EXPECT_EQ(Uno("SELECT REFERENCIA FROM SALIDAALMACEN WHERE TIPO_ = 9 AND SERIE_ = 1 AND NUMEROSALIDA_ = " + n), hostil);
  EXPECT_EQ(Uno("SELECT CONCEPTO FROM LINEASALIDA WHERE TIPO_ = 9 AND SERIE_ = 1 AND NUMERO_ = " + n), hostil);
  // Sent again, it is found by the duplicate check, text and all.
  EXPECT_EQ(Guardar(pedido).lista, r.lista);
}

TEST_F(GuardarPedidoTest, TariffRowsFollowTheLinesOfTheSavedOrder) {
  LogCapture log;
  // PX1 updates its row; PX3 and PX4 are added after the two rows, valid without
  // a period and with no VAT type of their own.
  json pedido = Pedido("16/03/2024 10:00:00", 2);
  pedido["cliente_"] = "610";
  pedido["crear_tarifas"] = "true";
  json px3 = pedido["lineas_documento"][0];
  px3["articulo_"] = "PX3";
  json px4 = px3;
  px4["articulo_"] = "PX4";
  pedido["lineas_documento"].push_back(px3);
  pedido["lineas_documento"].push_back(px4);
  ASSERT_EQ(Guardar(pedido).error, "");
  // PX1 keeps row 1, with its price going from 1 to 10, its concept from "Viejo" to "Aceite" and
  // its date set to today. PX2 is not in the order and stays as seeded. The new rows take the
  // article's name, "Sal" or "Azúcar", and not the line's "Aceite", and nothing of PX2's period or
  // VAT type.
  EXPECT_EQ(Sql("SELECT NUMLIN_, ARTICULO_, PTV, CONCEPTO, FECHAALTA, FECHAINICIAL, FECHAFINAL, PERIODOACTIVO, IVA_ "
                "FROM TARIFASVENTA WHERE TARIFA_ = 610 ORDER BY NUMLIN_"),
            (std::vector<std::vector<std::string>>{
                {"1", "PX1", "10", "Aceite", Uno("SELECT CURRENT_DATE FROM RDB$DATABASE"), "<null>", "<null>", "N",
                 "<null>"},
                {"2", "PX2", "2", "<null>", "<null>", "01/01/2024", "31/12/2024", "S", "21"},
                {"3", "PX3", "10", "Sal", Uno("SELECT CURRENT_DATE FROM RDB$DATABASE"), "<null>", "<null>", "N",
                 "<null>"},
                {"4", "PX4", "10", "Azúcar", Uno("SELECT CURRENT_DATE FROM RDB$DATABASE"), "<null>", "<null>", "N",
                 "<null>"}}));

  // Breakdowns: PB1 size M (3) does not match the row without breakdown and is
  // added with its breakdown and the line's concept; PD1 (dynamic values) matches
  // by article alone and is stored without breakdown.
  json tallas = Pedido("16/03/2024 10:30:00", 1, "PB1");
  tallas["cliente_"] = "612";
  tallas["crear_tarifas"] = "true";
  tallas["lineas_documento"][0]["concepto"] = "Camiseta M";
  tallas["lineas_documento"][0]["desglose_seleccionado"] = {
      {"desglose_", "3"}, {"valores", json::array({{{"propiedad_", "TALLA"}, {"valor", "M"}}})}};
  json queso = tallas["lineas_documento"][0];
  // The cheese line names lot L9 with breakdown 0, while the seeded row of PD1 has breakdown 5; it
  // must still find that row.
  queso["articulo_"] = "PD1";
  queso["concepto"] = "Queso curado";
  queso["desglose_seleccionado"] = {{"desglose_", "0"},
                                    {"valores", json::array({{{"propiedad_", "LOTE"}, {"valor", "L9"}}})}};
  tallas["lineas_documento"].push_back(queso);
  ASSERT_EQ(Guardar(tallas).error, "");
  // Row 1 keeps price 1, since it is PB1 without breakdown. Row 2 goes from price 1 to 10 and from
  // breakdown 5 to 0, with the article's name as concept. Row 3 is new and takes the line's own
  // "Camiseta M", because it belongs to one breakdown.
  EXPECT_EQ(Sql("SELECT NUMLIN_, ARTICULO_, PTV, COALESCE(DESGLOSE_, 0), CONCEPTO FROM TARIFASVENTA "
                "WHERE TARIFA_ = 612 ORDER BY NUMLIN_"),
            (std::vector<std::vector<std::string>>{{"1", "PB1", "1", "0", "<null>"},
                                                   {"2", "PD1", "10", "0", "Queso"},
                                                   {"3", "PB1", "10", "3", "Camiseta M"}}));

  // A customer whose row another transaction holds: the order stays saved, the
  // tariff write is rolled back whole with its line.
  const std::unique_ptr<TIBDatabase> otra = [] {
    // A connection of its own, so that its transaction competes with the service's for the same
    // row.
    auto bd = std::make_unique<TIBDatabase>();
    AbrirBaseDatos(*bd, entorno_->Servidor(), entorno_->FicheroEmpresa("PED"));
    return bd;
  }();
  TIBTransaction bloqueo(otra.get());
  bloqueo.StartTransaction();
  TIBSQL sql(otra.get(), &bloqueo);
  // Sets the name to itself: no data changes, but the uncommitted update holds the row until the
  // rollback below.
  sql.SQL().SetText("UPDATE CLIENTE SET NOMBRE = NOMBRE WHERE CLIENTE_ = 611");
  sql.ExecQuery();
  json otro = Pedido("16/03/2024 11:00:00");
  otro["cliente_"] = "611";
  otro["crear_tarifas"] = "true";
  // Sent while the row is held, so the order itself is stored and only the tariff step fails. The
  // lock is released before the checks.
  const TExportado r = Guardar(otro);
  bloqueo.Rollback();
  EXPECT_EQ(r.error, "");
  EXPECT_GT(r.lista.get<int>(), 0);
  EXPECT_TRUE(log.Contains("Error creando tarifas del cliente 611: "));
  // The customer still names tariff 611 as seeded, and no tariff header was left behind by the
  // attempt.
  EXPECT_EQ(Uno("SELECT TARIFA FROM CLIENTE WHERE CLIENTE_ = 611"), "611");
  EXPECT_EQ(Uno("SELECT COUNT(*) FROM TARIFAVENTA WHERE DESCTARIFA = 'Cliente : 611'"), "0");
}

// A tariff whose row 2 was deleted (rows 1 and 3): an order with an article the
// tariff lacks answers its number with no error, and its price is row 4, valid
// without a period and with no VAT type, whatever row 3 holds.
TEST_F(GuardarPedidoTest, ATariffWithAGapTakesTheNewPriceAfterItsHighestRow) {
  LogCapture log;
  json pedido = Pedido("17/03/2024 10:00:00", 2, "PX3");
  pedido["cliente_"] = "613";
  pedido["crear_tarifas"] = "true";
  const TExportado r = Guardar(pedido);
  EXPECT_EQ(r.error, "");
  EXPECT_GT(r.lista.get<int>(), 0);
  // A failed tariff write would not show in the answer, which stays without error, so the log has
  // to be checked as well.
  EXPECT_FALSE(log.Contains("Error creando tarifas del cliente 613"));
  // The new row is 4, one above the highest. Counting the two rows would give 3, which is taken.
  // Row 3 has an ended period and a VAT type, and row 4 must carry neither.
  EXPECT_EQ(Sql("SELECT NUMLIN_, ARTICULO_, PTV, FECHAINICIAL, FECHAFINAL, PERIODOACTIVO, IVA_ FROM TARIFASVENTA "
                "WHERE TARIFA_ = 613 ORDER BY NUMLIN_"),
            (std::vector<std::vector<std::string>>{{"1", "PX1", "1", "<null>", "<null>", "N", "<null>"},
                                                   {"3", "PX2", "2", "01/01/2023", "31/12/2023", "S", "21"},
                                                   {"4", "PX3", "10", "<null>", "<null>", "N", "<null>"}}));
}

// Two orders of one customer that ask for its tariff at once: each write locks
// the customer first, so both rows are stored, or one write is rolled back whole
// with its line; never two tariffs for the customer. Customer 614 has none yet,
// 615 a tariff with one row.
TEST_F(GuardarPedidoTest, TwoTariffWritesForOneCustomerAtOnce) {
  // These two customers are inserted here because no other test uses them; their tariffs start
  // from a known state.
  entorno_->Ejecutar("PED", {"INSERT INTO CLIENTE (CLIENTE_, NOMBRE) VALUES (614, 'Sin tarifa')",
                             "INSERT INTO CLIENTE (CLIENTE_, NOMBRE, TARIFA) VALUES (615, 'Con una', '615')",
                             "INSERT INTO TARIFAVENTA (TARIFA_, DESCTARIFA) VALUES (615, 'Una')",
                             "INSERT INTO TARIFASVENTA (TARIFA_, NUMLIN_, ARTICULO_, PTV) VALUES (615, 1, 'PX1', 1)"});
  for (const char* cliente : {"614", "615"}) {
    // A new capture for each customer, so a failure logged for 614 cannot be counted against 615.
    LogCapture log;
    // Each in a series of its own: one series numbers one save at a time.
    const auto pedido = [&](const char* serie, const char* articulo) {
      json p = Pedido("21/03/2024 10:00:00", 2, articulo);
      p["serie_"] = serie;
      p["cliente_"] = cliente;
      p["crear_tarifas"] = "true";
      return p;
    };
    // The second save goes through a client of its own, while the thread uses the shared one.
    TClienteExportaciones otro(*entorno_, "PED");
    TExportado a, b;
    std::thread t([&] { a = Guardar(pedido("1", "PX2")); });
    b = otro.Escribir("SavePedidoJSON", {}, std::vector<json>{pedido("2", "PX3"), ""});
    t.join();
    ASSERT_EQ(a.error, "") << a.cuerpo.dump();
    ASSERT_EQ(b.error, "") << b.cuerpo.dump();
    // Read after both saves: for 614 the number exists only once one of them has created the
    // tariff.
    const std::string tarifa = Uno(std::string("SELECT TARIFA FROM CLIENTE WHERE CLIENTE_ = ") + cliente);
    const auto articulos = Sql("SELECT ARTICULO_ FROM TARIFASVENTA WHERE TARIFA_ = " + tarifa +
                               " AND ARTICULO_ IN ('PX2', 'PX3') ORDER BY ARTICULO_");
    // Either outcome is accepted, and the log tells which one happened: with a failure line one of
    // the two articles is stored, without it both are.
    const bool fallida = log.Contains(std::string("Error creando tarifas del cliente ") + cliente + ": ");
    EXPECT_EQ(articulos.size(), fallida ? 1u : 2u) << cliente;
    // Customer 614 gets exactly one new header, however the two writes interleave; 615 gets none,
    // because its existing tariff is used.
    EXPECT_EQ(Uno(std::string("SELECT COUNT(*) FROM TARIFAVENTA WHERE DESCTARIFA = 'Cliente : ") + cliente + "'"),
              std::string(cliente) == "614" ? "1" : "0")
        << cliente;
    // The total must add up as well: 615 also has its seeded row of PX1, so with both articles
    // stored 614 has two rows and 615 three.
    EXPECT_EQ(Uno("SELECT COUNT(*) FROM TARIFASVENTA WHERE TARIFA_ = " + tarifa), std::string(cliente) == "614"
                                                                                     ? std::to_string(articulos.size())
                                                                                     : std::to_string(articulos.size() + 1))
        << cliente;
  }
}

TEST_F(GuardarPedidoTest, SignaturesValidityDatesAndSubAccountsBothWays) {
  LogCapture log;
  // Two opaque pixels, one black and one white, four bytes each: the smallest picture that still
  // has some content to encode.
  const TRgbaImage punto{2, 1, std::vector<std::uint8_t>{0, 0, 0, 255, 255, 255, 255, 255}};
  const std::string png = EncodeBase64(EncodePng(punto));
  const std::string jpeg = EncodeBase64(EncodeJpeg(punto));
  std::string partida = png;
  // Puts a line break inside the Base64 text, after eight characters. The signature read back must
  // equal the unbroken one.
  partida.insert(8, "\r\n");
  struct Caso {
    const char* nombre;
    json cambios;
    const char* firmaLeida;  // "png": the PNG sent; "convertida": another PNG; "": none
    const char* vigencia;
  } casos[] = {
      {"PNG", {{"firma", png}, {"contacto_firma", "0"}, {"fecha_firma", "16/03/2024 09:00:00"}}, "png",
       "30/12/1899 00:00:00"},
      {"JPEG", {{"firma", jpeg}, {"cliente_", "602"}, {"subcuenta_", 1}}, "convertida", "30/12/1899 00:00:00"},
      {"broken by CR LF", {{"firma", partida}, {"cliente_", "602"}, {"subcuenta_", "1"}}, "png", "30/12/1899 00:00:00"},
      {"invalid", {{"firma", "@@no es base64@@"}}, "", "30/12/1899 00:00:00"},
      {"1899", {{"fecha_vigencia", "31/12/1899 10:00:00"}}, "", "30/12/1899 00:00:00"},
      {"1900", {{"fecha_vigencia", "15/06/1900"}}, "", "30/12/1899 00:00:00"},
      {"1901", {{"fecha_vigencia", "01/01/1901"}}, "", "01/01/1901 00:00:00"},
  };
  int minuto = 0;
  for (const Caso& c : casos) {
    // Gives each case its own minute, 09:10 to 09:16, so none is answered as a resend of another.
    const std::string hora = std::to_string(10 + minuto++);
    json pedido = Pedido("17/03/2024 09:" + hora + ":00");
    for (const auto& [k, v] : c.cambios.items()) pedido[k] = v;
    const TExportado r = Guardar(pedido);
    ASSERT_EQ(r.error, "") << c.nombre;
    const TExportado dia = Llamar("GetPedidosVentaDatosJSON", Entradas({}, "2024-03-17 00:00:00.000"));
    // The day also holds the orders of earlier cases, so the right one is found by its number. The
    // pointer refers into `dia`, which lives until the end of this iteration.
    const json* leido = nullptr;
    for (const json& o : dia.lista)
      if (o["documento_"] == std::to_string(r.lista.get<int>())) leido = &o;
    ASSERT_NE(leido, nullptr) << c.nombre;
    const std::string firma = c.firmaLeida;
    if (firma.empty()) {
      EXPECT_FALSE(leido->contains("firma")) << c.nombre;
    } else {
      ASSERT_TRUE(leido->contains("firma")) << c.nombre;
      if (firma == "png") { EXPECT_EQ((*leido)["firma"], png) << c.nombre; }
      // Bytes 1 to 3 of a PNG file spell "PNG". This is the check that matters for the JPEG, which
      // comes back converted; a signature sent as PNG must also match exactly.
      EXPECT_EQ(DecodeBase64((*leido)["firma"].get<std::string>()).substr(1, 3), "PNG") << c.nombre;
      EXPECT_EQ((*leido)["tipo_firma"], 1);
    }
    EXPECT_EQ((*leido)["fecha_vigencia"], c.vigencia) << c.nombre;
    if (c.cambios.contains("subcuenta_")) { EXPECT_EQ((*leido)["subcuenta_"], 1) << c.nombre; }
  }
  // Comes from the case with invalid Base64: the lost signature leaves a trace in the log, since
  // the answer has no error.
  EXPECT_TRUE(log.Contains("No se ha podido obtener la firma del documento "));

  // A signing contact the customer lacks refuses the order.
  json pedido = Pedido("17/03/2024 11:00:00");
  pedido["firma"] = png;
  // Contact "0" was accepted in the first case and means no contact to look up; 99 is looked up
  // among those of customer 601 and not found.
  pedido["contacto_firma"] = "99";
  EXPECT_EQ(Guardar(pedido).error, "El contacto 99 del cliente 601 que ha firmado el pedido no existe en ERP.");
}

TEST_F(GuardarPedidoTest, TheSaveAndTheDayReadOverHttp) {
  TServicioHttp servicio(entorno_->Datos());
  TClienteHttp http(servicio.Puerto());
  const json login = cliente_->LoginJSON();
  // The login comes before the save, whose body carries only the order and `error`. The answer is
  // compared as raw text, so its shape is fixed: the error first, then the value.
  ASSERT_EQ(http.Post("LoginBDJSON", login.dump()).cuerpo, R"({"result":["",true]})");
  const TRespuestaHttpMetodo guardado =
      http.Post("SavePedidoJSON", json{{"_parameters", {Pedido("18/03/2024 10:00:00"), ""}}}.dump());
  ASSERT_EQ(guardado.estado, 200) << guardado.cuerpo;
  const json g = json::parse(guardado.cuerpo);
  EXPECT_EQ(g["result"][0], "");
  const int numero = g["result"][1].get<int>();
  EXPECT_GT(numero, 0);
  // The day read, unlike the save, carries the login object as its first parameter, followed by
  // the same positional inputs that Entradas builds for the direct calls.
  json parametros = json::array({login});
  for (const json& e : Entradas({}, "2024-03-18 00:00:00.000")) parametros.push_back(e);
  const TRespuestaHttpMetodo dia = http.Post("GetPedidosVentaDatosJSON", json{{"_parameters", parametros}}.dump());
  ASSERT_EQ(dia.estado, 200) << dia.cuerpo;
  const json d = json::parse(dia.cuerpo);
  EXPECT_EQ(d["result"][0], "");
  // Only this test stores an order on 18 March, so the list has one element.
  ASSERT_EQ(d["result"][1].size(), 1u);
  EXPECT_EQ(d["result"][1][0]["documento_"], std::to_string(numero));
}

TEST_F(GuardarPedidoTest, AnOrdersAdvanceIsStoredAndReadBack) {
  json pedido = Pedido("19/03/2024 10:00:00");
  // Only the date, concept, description, amount and seller are sent. The type, the subtype, the
  // customer and the document reference checked below are filled in by the service.
  pedido["anticipos"] = json::array({{{"fecha", "19/03/2024 10:00:00"}, {"concepto_", "0"}, {"descripcion", "Señal"},
                                      {"haber", "12.35"}, {"vendedor_", "01"}}});
  const TExportado r = Guardar(pedido);
  ASSERT_EQ(r.error, "");
  const TExportado dia = Llamar("GetPedidosVentaDatosJSON", Entradas({}, "2024-03-19 00:00:00.000"));
  ASSERT_EQ(dia.error, "");
  ASSERT_EQ(dia.lista.size(), 1u);
  ASSERT_TRUE(dia.lista[0].contains("anticipos")) << dia.lista[0].dump();
  ASSERT_EQ(dia.lista[0]["anticipos"].size(), 1u);
  const json& a = dia.lista[0]["anticipos"][0];
  EXPECT_EQ(a["tipo"], "A");
  EXPECT_EQ(a["haber"], "12.35");
  EXPECT_EQ(a["subtipo"], "ANTICIPO_PEDIDO_ERP");
  EXPECT_EQ(a["tipo_doc"], "9");
  EXPECT_EQ(a["cliente_"], "601");
  const int numero = r.lista.get<int>();
  // Large enough for both texts: the longer has 21 fixed characters, and even a ten-digit number
  // leaves room for the terminator.
  char factura[32];
  // The invoice text pads the series to two digits and the number to seven, so order 12 gives
  // "01/0000012"; the ledger's description below pads the series to four.
  std::snprintf(factura, sizeof factura, "01/%07d", numero);
  EXPECT_EQ(a["factura"], factura);
  // The receipt movement is named by the ledger after the order it pays.
  std::snprintf(factura, sizeof factura, "Anticipo Pedido 0001/%07d", numero);
  EXPECT_EQ(a["descripcion"], factura);
}

}  // namespace

// Customers 620…623 have one order each on 1 April (lines: PB1 in size M, PX1,
// PD1) and one on 2 April (the same and three more of PX1 and PD1). A page's
// orders share what their lines read of each article: the second day answers as
// each of its orders answers alone, and its extra lines cost no statement.
TEST_F(GuardarPedidoTest, ADaysOrdersAnswerAsEachAloneAndTheirLinesReadEachArticleOnce) {
  std::vector<std::string> filas;
  // The first day uses the first three entries, the second day all six, so the extra lines repeat
  // articles that the order already has.
  const char* const articulos[] = {"PB1", "PX1", "PD1", "PX1", "PD1", "PX1"};
  for (int c = 0; c < 4; ++c) {
    const std::string cliente = std::to_string(620 + c);
    filas.push_back("INSERT INTO CLIENTE (CLIENTE_, NOMBRE) VALUES (" + cliente + ", 'Pagina " + cliente + "')");
    // Orders are written straight into the tables, numbered 9620 to 9623 and 9630 to 9633, clear
    // of the numbers that the series hands out to saved orders.
    for (const auto& [dia, numero, lineas] : {std::tuple{"01", 9620 + c, 3}, std::tuple{"02", 9630 + c, 6}}) {
      const std::string clave = "9, 1, " + std::to_string(numero);
      filas.push_back("INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_, CLIENTE_, FECHA, ALMACEN_, VENDEDOR_) "
                      "VALUES (" + clave + ", " + cliente + ", '2024-04-" + dia + " 10:00:00', 'A1', 'V1')");
      for (int l = 0; l < lineas; ++l)
        filas.push_back("INSERT INTO LINEASALIDA (TIPO_, SERIE_, NUMERO_, NUM_LIN, ARTICULO_, CANTIDAD, CANT_PEDIDA) "
                        "VALUES (" + clave + ", " + std::to_string(l) + ", '" + articulos[l] + "', " +
                        std::to_string(l + 1) + ", " + std::to_string(l + 1) + ")");
      filas.push_back("INSERT INTO VAL_PROP_LIN_SAL (TIPO_, SERIE_, NUMERO_, NUM_LIN, PROPIEDAD_, DESGLOSE_, ARTICULO_, "
                      "VALOR_) VALUES (" + clave + ", 0, 'TALLA', 3, 'PB1', 'M')");
    }
  }
  // Joins the inserts into one block, so that the 56 rows go to the server as a single statement.
  std::string bloque = "EXECUTE BLOCK AS BEGIN ";
  for (const std::string& fila : filas) bloque += fila + "; ";
  entorno_->Ejecutar("PED", {bloque + "END"});

  // Returns the orders of a day together with the number of statements the call cost, taken as the
  // difference of a running counter. The default range covers the four customers of this test.
  const auto dia = [](const char* fecha, int desde = 620, int hasta = 629) {
    const std::uint64_t antes = SentenciasEjecutadas();
    TExportado r = Llamar("GetPedidosVentaDatosJSON", Entradas({.cliIni = desde, .cliFin = hasta}, fecha));
    EXPECT_EQ(r.error, "") << fecha;
    return std::pair{r.lista, SentenciasEjecutadas() - antes};
  };
  const auto [primero, sentenciasPrimero] = dia("2024-04-01 00:00:00.000");
  const auto [segundo, sentenciasSegundo] = dia("2024-04-02 00:00:00.000");
  ASSERT_EQ(primero.size(), 4u);
  ASSERT_EQ(segundo.size(), 4u);
  // The second day has 24 lines against 12, with the same four customers and the same three
  // articles. An equal count shows that reading the lines does not cost statements per line.
  EXPECT_EQ(sentenciasSegundo, sentenciasPrimero);
  for (const json& pedido : segundo) {
    ASSERT_EQ(pedido["lineas_documento"].size(), 6u);
    const int cliente = std::stoi(pedido["cliente_"].get<std::string>());
    // Narrows the range to one customer, so the order is read with nothing shared from the others
    // on the page.
    const json solo = dia("2024-04-02 00:00:00.000", cliente, cliente).first;
    ASSERT_EQ(solo.size(), 1u) << cliente;
    // Compares the whole order, so a value carried over from another customer's order through the
    // shared article data would show.
    EXPECT_EQ(pedido, solo[0]) << cliente;
  }
}
