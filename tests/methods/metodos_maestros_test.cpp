// The master lists and the series on small fixtures: every key of every list, the
// filters of routes, warehouses and series with hostile texts, the company options
// in the series, empty lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include <nlohmann/json.hpp>

#include "tests/methods/exportaciones.h"
#include "tests/service/log_capture.h"

namespace {

using json = nlohmann::ordered_json;
using V = std::vector<std::string>;

// Calls the export methods through one client for each of two companies, one filled with masters
// and options by the suite's set-up and one stripped of most of them, and compares records, error
// text and log with fixed expectations. Many expected values come straight from the rows inserted
// in SetUpTestSuite, so a change there must be followed into the JSON, the counts and the filter
// tables. The tests issue only export calls and write no rows themselves, which lets them share
// both databases without resetting them.
constexpr const char* kEmpresa = "EMPRESA A";
constexpr const char* kVacia = "VACIA";  // no master rows, no company options

// `lista` sorted by the first key of its objects (these lists have no order).
json Ordenada(json lista) {
  // With ordered_json the front of an object is the value of the key inserted first, here the
  // record's code. Codes are strings and compare byte by byte: "10", "21", "4" is sorted, "-1"
  // precedes "1", and "X'Y" precedes "r3" because capitals come first. Expected lists must be
  // written in that order, and an empty object has no front to compare.
  std::sort(lista.begin(), lista.end(), [](const json& a, const json& b) { return a.front() < b.front(); });
  return lista;
}

class MetodosMaestrosTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    entorno_ = new TEntornoServicio("metodos_maestros");
    entorno_->AnadirEmpresa(kEmpresa);
    entorno_->AnadirEmpresa(kVacia);
    // The series that the company starts with stay, and series 9 joins them as a row that cannot
    // be read. A call that needs a readable series here has to filter by number, as the test of
    // the defaults does with "2".
    entorno_->Ejecutar(kVacia, {
        "DELETE FROM CONFIG",
        "DELETE FROM RUTA",
        "DELETE FROM FORMAPAGO",
        // Its text has no Windows-1252 form: reading the row fails.
        "INSERT INTO SERIE (SERIE_, DESCRIPCION, TEXTORGPD) VALUES (9, 'Ilegible', _UTF8 x'E29C93')",
    });
    // The rows cover the edge cases: NULL texts and rates, codes in lower case or with a quote,
    // and TAVENOR as 'S', 's' and NULL. Options the company already has are updated and the others
    // inserted. Their values use several spellings of yes and no (TRUE, Y, YES, FALSE, N), which
    // the series must turn into "S" or "N". IVAAltaArticulo exists in two sections with different
    // values, so reading it without its section would mix up sales and purchases.
    entorno_->Ejecutar(kEmpresa, {
        // The test's own masters in place of the demo's.
        "DELETE FROM RUTA",
        "DELETE FROM FORMAPAGO",
        "INSERT INTO RUTA (RUTA_, DESCRIPCION_RUTA) VALUES ('R1', 'Norte')",
        "INSERT INTO RUTA (RUTA_, DESCRIPCION_RUTA) VALUES ('R2', 'Sur')",
        "INSERT INTO RUTA (RUTA_, DESCRIPCION_RUTA) VALUES ('r3', 'Minúsculas')",
        "INSERT INTO RUTA (RUTA_, DESCRIPCION_RUTA) VALUES ('X''Y', NULL)",
        "INSERT INTO FORMAENVIO (FORMAENVIO_, DESCRIPCION) VALUES ('AGE', 'Agencia')",
        "INSERT INTO FORMAENVIO (FORMAENVIO_, DESCRIPCION) VALUES ('PROPIO', NULL)",
        "INSERT INTO IVA (IVA_, IVA, REC) VALUES (21, 21, 5.2)",
        "INSERT INTO IVA (IVA_, IVA, REC) VALUES (10, 10, 1.4)",
        "INSERT INTO IVA (IVA_, IVA, REC) VALUES (4, NULL, NULL)",
        "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_) VALUES ('^REP', 'Reparaciones', 10)",
        "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_) VALUES ('^REPX', 'Otro', 21)",
        "INSERT INTO FAMILIA (FAMILIA_, NOMBRE) VALUES ('F1', 'Bebidas')",
        "INSERT INTO SUBFAMILIA (SUBFAMILIA_, FAMILIA_, NOMBRE) VALUES ('S1', 'F1', 'Refrescos')",
        "INSERT INTO SUBFAMILIA (SUBFAMILIA_, FAMILIA_, NOMBRE) VALUES ('S2', NULL, NULL)",
        "INSERT INTO FORMAPAGO (FORMAPAGO_, DESCRIPCION, NVENCIMIENTOS, TIPOPAGO, DIA1) VALUES (1, 'Contado', 1, 'EF', 0)",
        "INSERT INTO FORMAPAGO (FORMAPAGO_, DESCRIPCION, NVENCIMIENTOS, TIPOPAGO, DIA1) "
        "VALUES (30, 'Giro 30', 2, 'GIRO', 30)",
        "INSERT INTO FORMAPAGO (FORMAPAGO_, DESCRIPCION, NVENCIMIENTOS, TIPOPAGO, DIA1) VALUES (-1, NULL, NULL, NULL, NULL)",
        "INSERT INTO ALMACEN (ALMACEN_, NOMBRE, TAVENOR, IDDISPOSITIVO) VALUES ('01', 'Central', 'S', 'TAB-1')",
        "INSERT INTO ALMACEN (ALMACEN_, NOMBRE, TAVENOR, IDDISPOSITIVO) VALUES ('02', 'Furgoneta', 's', 'TAB-2')",
        "INSERT INTO ALMACEN (ALMACEN_, NOMBRE, TAVENOR, IDDISPOSITIVO) VALUES ('03', 'Tienda', NULL, 'TAB-3')",
        "INSERT INTO ALMACEN (ALMACEN_, NOMBRE, TAVENOR, IDDISPOSITIVO) VALUES ('ab', NULL, 'S', NULL)",
        "INSERT INTO SERIE (SERIE_, DESCRIPCION, TAVENOR, IDDISPOSITIVO, SIGUIENTEFACTURA, TASAS) "
        "VALUES (3, 'Móvil', 'S', 'TAB-9', NULL, NULL)",
        "INSERT INTO SERIE (SERIE_, DESCRIPCION, TAVENOR, IDDISPOSITIVO) VALUES (4, 'Otra', 's', 'TAB-8')",
        "UPDATE CONFIG SET OPTIONVALUE = '3' WHERE OPTIONNAME = 'NDecimales'",
        "UPDATE CONFIG SET OPTIONVALUE = 'TRUE' WHERE OPTIONNAME = 'RedondearLineas'",
        "UPDATE CONFIG SET OPTIONVALUE = 'Y' WHERE OPTIONNAME = 'RedondearTotales'",
        "UPDATE CONFIG SET OPTIONVALUE = 'FALSE' WHERE OPTIONNAME = 'IvaIncPrecios'",
        "UPDATE CONFIG SET OPTIONVALUE = 'TRUE' WHERE OPTIONNAME = 'RecIncPrecios'",
        "INSERT INTO CONFIG (SECTION, OPTIONNAME, OPTIONVALUE) VALUES ('General', 'IvaIncPreciosCompras', 'YES')",
        "INSERT INTO CONFIG (SECTION, OPTIONNAME, OPTIONVALUE) VALUES ('General', 'RecIncPreciosCompras', 'N')",
        "INSERT INTO CONFIG (SECTION, OPTIONNAME, OPTIONVALUE) VALUES ('CERM', 'ClienteDefecto', '7')",
        "INSERT INTO CONFIG (SECTION, OPTIONNAME, OPTIONVALUE) VALUES ('Ventas', 'IVAAltaArticulo', '10')",
        "INSERT INTO CONFIG (SECTION, OPTIONNAME, OPTIONVALUE) VALUES ('Compras', 'IVAAltaArticulo', '4')",
    });
    cliente_ = new TClienteExportaciones(*entorno_, kEmpresa);
    vacia_ = new TClienteExportaciones(*entorno_, kVacia);
  }
  static void TearDownTestSuite() {
    // Both clients were built on the environment, so they are deleted before it.
    delete vacia_;
    delete cliente_;
    delete entorno_;
  }

  static TEntornoServicio* entorno_;
  static TClienteExportaciones* cliente_;
  static TClienteExportaciones* vacia_;
};
TEntornoServicio* MetodosMaestrosTest::entorno_ = nullptr;
TClienteExportaciones* MetodosMaestrosTest::cliente_ = nullptr;
TClienteExportaciones* MetodosMaestrosTest::vacia_ = nullptr;

struct TCasoLista {
  const char* metodo;
  // The arguments of the call: {""} is an array holding one empty filter, json::array() passes no
  // argument.
  json entradas;
  const char* lista;  // the expected records, sorted by their first key
  const char* exito;  // the success line
};

TEST_F(MetodosMaestrosTest, EveryListSendsItsKeysInOrderAndLogsItsCount) {
  const TCasoLista casos[] = {
      {"GetRutasJSON", {""},
       R"([{"ruta_":"R1","nombre":"Norte"},{"ruta_":"R2","nombre":"Sur"},{"ruta_":"X'Y","nombre":""},
           {"ruta_":"r3","nombre":"Minúsculas"}])",
       "Exportadas 4 rutas."},
      {"GetFormasEnvioJSON", json::array(),
       R"([{"formaenvio_":"AGE","nombre":"Agencia"},{"formaenvio_":"PROPIO","nombre":""}])",
       "Exportadas 2 formas de envío."},
      // The VAT type of article '^REP' only, not of '^REPX'; NULL rates as "0".
      {"GetIvasJSON", json::array(),
       R"([{"iva_":"10","iva":"10","rec":"1.4","iva_rep":"S"},{"iva_":"21","iva":"21","rec":"5.2","iva_rep":"N"},
           {"iva_":"4","iva":"0","rec":"0","iva_rep":"N"}])",
       "Exportados 3 tipos de iva."},
      {"GetMagnitudesJSON", json::array(),
       R"([{"magnitud_":"CJ","nombre":"Cajas","porcajas":"S","sexagesimal":"N"},
           {"magnitud_":"HR","nombre":"Horas","porcajas":"N","sexagesimal":"S"},
           {"magnitud_":"UD","nombre":"Unidades","porcajas":"N","sexagesimal":"N"}])",
       "Exportadas 3 magnitudes."},
      {"GetFamiliasJSON", json::array(), R"([{"familia_":"F1","nombre":"Bebidas"}])", "Exportadas 1 familias."},
      {"GetSubfamiliasJSON", json::array(),
       R"([{"subfamilia_":"S1","familia_":"F1","nombre":"Refrescos"},{"subfamilia_":"S2","familia_":"","nombre":""}])",
       "Exportadas 2 subfamilias."},
      {"GetFormasPagoJSON", json::array(),
       R"([{"formapago_":"-1","nombre":"","vencimientos":"","tipopago":"","dia1":""},
           {"formapago_":"1","nombre":"Contado","vencimientos":"1","tipopago":"EF","dia1":"0"},
           {"formapago_":"30","nombre":"Giro 30","vencimientos":"2","tipopago":"GIRO","dia1":"30"}])",
       "Exportadas 3 formas de pago."},
      // The device only while TAVENOR is exactly 'S'.
      {"GetAlmacenesJSON", {""},
       R"([{"almacen_":"01","nombre":"Central","id_dispositivo":"TAB-1"},
           {"almacen_":"02","nombre":"Furgoneta","id_dispositivo":""},
           {"almacen_":"03","nombre":"Tienda","id_dispositivo":""},{"almacen_":"ab","nombre":"","id_dispositivo":""}])",
       "Exportados 4 almacenes."},
  };
  for (const TCasoLista& c : casos) {
    // A fresh capture for each method, so that the single record expected below belongs to this
    // call.
    LogCapture log;
    const TExportado e = cliente_->Llamar(c.metodo, c.entradas);
    ASSERT_EQ(e.estado, 200) << c.metodo << e.cuerpo.dump();
    EXPECT_EQ(e.error, "") << c.metodo;
    // Comparing the dumped text makes the order of the keys count, and also the type: numbers must
    // arrive as strings, "1.4" and not 1.4.
    EXPECT_EQ(Ordenada(e.lista).dump(), json::parse(c.lista).dump()) << c.metodo;
    // A successful export logs its count line and nothing else.
    ASSERT_EQ(log.Records().size(), 1u) << c.metodo;
    const TLogRecord r = log.Records()[0];
    EXPECT_EQ(r.nivel, 3);
    EXPECT_EQ(r.usuario, "ana");
    EXPECT_EQ(r.bd, kEmpresa);
    EXPECT_EQ(r.mensaje, c.exito);
  }
}

TEST_F(MetodosMaestrosTest, EmptyListsAnswerEmptyAndStillLogTheirCount) {
  // GetSeriesJSON cannot be among these, since this company still has series.
  const std::map<std::string, std::string> exitos = {
      {"GetRutasJSON", "Exportadas 0 rutas."},        {"GetFormasEnvioJSON", "Exportadas 0 formas de envío."},
      {"GetIvasJSON", "Exportados 0 tipos de iva."},  {"GetFamiliasJSON", "Exportadas 0 familias."},
      {"GetSubfamiliasJSON", "Exportadas 0 subfamilias."}, {"GetFormasPagoJSON", "Exportadas 0 formas de pago."},
      {"GetAlmacenesJSON", "Exportados 0 almacenes."},
  };
  for (const auto& [metodo, exito] : exitos) {
    LogCapture log;
    // The two methods that filter by code get a list that matches nothing here, as the company has
    // neither a route R1 nor a warehouse 01. The others are called without arguments.
    const bool conLista = metodo == "GetRutasJSON" || metodo == "GetAlmacenesJSON";
    const TExportado e = vacia_->Llamar(metodo, conLista ? json{"01,R1"} : json::array());
    // The result is a pair, the error text and the list. An empty list is no error.
    EXPECT_EQ(e.cuerpo, json::parse(R"({"result":["",[]]})")) << metodo;
    EXPECT_TRUE(log.Contains(exito)) << metodo;
  }
}

// Client lists select literally, without regard to case, whatever they hold.
TEST_F(MetodosMaestrosTest, RouteAndWarehouseListsMatchOnlyLiteralCodes) {
  // Builds 301 codes, Z0 to Z299 and then "r2". Only the last one exists, so a list cut short or a
  // limit on its length would lose the match.
  const std::string muchos = [] {
    std::string t;
    for (int i = 0; i < 300; ++i) t += "Z" + std::to_string(i) + ",";
    return t + "r2";
  }();
  // Commas, spaces and double quotes separate or wrap the codes, and "^" is dropped: "^R2^, 0^1"
  // gives R2 and 01. A filter with nothing left in it selects every row, but one whose codes match
  // nothing selects none. "x') OR 1=1 --" must therefore come back empty, as its pieces are
  // compared as codes and never run as SQL, while "x'y" finds the code X'Y.
  struct Caso {
    std::string filtro;
    V rutas, almacenes;
  } casos[] = {
      {"", {"R1", "R2", "X'Y", "r3"}, {"01", "02", "03", "ab"}},
      {"^", {"R1", "R2", "X'Y", "r3"}, {"01", "02", "03", "ab"}},
      {"r1,R3", {"R1", "r3"}, {}},
      {"^R2^, 0^1", {"R2"}, {"01"}},
      {"\"R1\" AB", {"R1"}, {"ab"}},
      {"x'y", {"X'Y"}, {}},
      {"R1,,R2", {"R1", "R2"}, {}},  // the empty item matches no code
      {"x') OR 1=1 --", {}, {}},
      {"01' OR '1'='1", {}, {}},
      {std::string(9000, 'R'), {}, {}},
      {muchos, {"R2"}, {}},
  };
  for (const Caso& c : casos) {
    // The same filter goes to both methods, so each case also shows that codes of one master
    // select nothing in the other.
    const TExportado rutas = cliente_->Llamar("GetRutasJSON", {c.filtro});
    const TExportado almacenes = cliente_->Llamar("GetAlmacenesJSON", {c.filtro});
    // Cut to 30 characters to keep the filter of 9000 out of a failure message.
    EXPECT_EQ(rutas.error, "") << c.filtro.substr(0, 30);
    EXPECT_EQ(almacenes.error, "") << c.filtro.substr(0, 30);
    V r = Valores(rutas.lista, "ruta_"), a = Valores(almacenes.lista, "almacen_");
    std::sort(r.begin(), r.end());
    std::sort(a.begin(), a.end());
    EXPECT_EQ(r, c.rutas) << c.filtro.substr(0, 30);
    EXPECT_EQ(a, c.almacenes) << c.filtro.substr(0, 30);
  }
}

TEST_F(MetodosMaestrosTest, SeriesCarryTheCompanysOptions) {
  // The option fields trace back to the set-up: "ndecimales" is the updated 3, "iva_incluido" is
  // "N" from FALSE, "iva_compra_incluido" is "S" from YES, and the default VAT types are 10 from
  // section Ventas and 4 from Compras. Series 1 itself comes with the company, not from the rows
  // inserted here.
  const TExportado e = cliente_->Llamar("GetSeriesJSON", {"1"});
  ASSERT_EQ(e.error, "");
  EXPECT_EQ(e.lista.dump(), json::parse(R"([{"serie_":"1","nombre":"Serie general","nif":"B00000001",
      "nombre_fiscal":"Empresa Demo S.L.","nombre_comercial":"Empresa Demo","direccion":"Calle Mayor 1",
      "poblacion":"Madrid","provincia_":"28","cpostal":"28013","telefono1":"910000000","telefono2":"","fax":"",
      "email":"info@empresa-demo.example","www":"www.empresa-demo.example",
      "reg_mercantil":"Registro Mercantil de Madrid, tomo 1, folio 1","factura_siguiente":"15",
      "albaran_siguiente":"42","pedido_siguiente":"7","factura_inicial":"1","albaran_inicial":"1",
      "pedido_inicial":"1","orden_siguiente":"1","fabricacion_siguiente":"1","ndecimales":"3",
      "redondear_lineas":"S","redondear_documentos":"S","tasas":"N","rectificativa":"N","iva_incluido":"N",
      "rec_incluido":"S","cliente_crm":"7","iva_def_ventas":"10","iva_def_compras":"4",
      "iva_compra_incluido":"S","rec_compra_incluido":"N","texto_rgpd":"Sus datos se tratan según el RGPD.",
      "prefijo":"A","sufijo":"","conrecargo":"N","id_dispositivo":""}])")
                              .dump());

  // A company without options gets their defaults.
  const TExportado defecto = vacia_->Llamar("GetSeriesJSON", {"2"});
  // Stops here if the list is not exactly one record, because the next line indexes it.
  ASSERT_EQ(defecto.lista.size(), 1u);
  const json& s = defecto.lista[0];
  const V claves = {"ndecimales", "redondear_lineas", "redondear_documentos", "iva_incluido", "rec_incluido",
                    "cliente_crm", "iva_def_ventas", "iva_def_compras", "iva_compra_incluido"};
  V valores;
  // A missing key makes at() throw, and so does a value that is not a string, so either one fails
  // the test.
  for (const std::string& clave : claves) valores.push_back(s.at(clave));
  // In the order of the keys above: 2 decimals, no rounding of lines or documents, VAT included in
  // prices but not the surcharge, client 0, VAT type 21 for sales and for purchases, and purchase
  // prices without VAT.
  EXPECT_EQ(valores, (V{"2", "N", "N", "S", "N", "0", "21", "21", "N"}));
}

// A row that fails to read ends the call on the error path; the rows read before
// it stay in the answer.
TEST_F(MetodosMaestrosTest, AFailingRowKeepsTheRowsSentBeforeIt) {
  LogCapture log;
  // The empty filter selects every series, including the unreadable 9.
  const TExportado e = vacia_->Llamar("GetSeriesJSON", {""});
  EXPECT_NE(e.error, "");
  // Not sorted on purpose: 1 and 2 have to be read ahead of 9 to be in the answer when it fails.
  EXPECT_EQ(Valores(e.lista, "serie_"), (V{"1", "2"}));
  // The error record takes the place of the count line; a partial export logs no success.
  ASSERT_EQ(log.Records().size(), 1u);
  EXPECT_EQ(log.Records()[0].nivel, 4);
  EXPECT_EQ(log.Records()[0].bd, kVacia);
  EXPECT_EQ(log.Records()[0].mensaje, "Error exportando series: " + e.error);
}

TEST_F(MetodosMaestrosTest, SeriesListsAreNumbersOrTheCallFails) {
  // Unlike routes and warehouses, each item here must parse as a number, and an empty one fails:
  // "1,,2" and "1," both stop on ''. The error names the first bad item after the split at spaces,
  // so "1) OR (1=1" reports '1)'. Decimals and values too large for a 32-bit integer do parse and
  // simply match no series, which is why "1.5,2" still returns 2.
  struct Caso {
    std::string filtro;
    V series;
    std::string error;
  } casos[] = {
      {"", {"1", "2", "3", "4"}, ""},
      {"^", {"1", "2", "3", "4"}, ""},
      {"2 99, ^3", {"2", "3"}, ""},
      {"1,,2", {}, "'' is not a valid integer value"},
      {"1,", {}, "'' is not a valid integer value"},
      {"x", {}, "'x' is not a valid integer value"},
      {"1) OR (1=1", {}, "'1)' is not a valid integer value"},
      {"1'; DROP TABLE SERIE; --", {}, "'1';' is not a valid integer value"},
      {"1.5", {}, ""},  // a number that is no series number selects none
      {"1.5,2", {"2"}, ""},
      {"99999999999", {}, ""},
  };
  for (const Caso& c : casos) {
    LogCapture log;
    const TExportado e = cliente_->Llamar("GetSeriesJSON", {c.filtro});
    // A bad item fails the call before any row is sent: "1,,2" returns nothing, although series 1
    // exists.
    EXPECT_EQ(e.error, c.error) << c.filtro;
    V series = Valores(e.lista, "serie_");
    std::sort(series.begin(), series.end());
    EXPECT_EQ(series, c.series) << c.filtro;
    // One record either way, the count or the error.
    ASSERT_EQ(log.Records().size(), 1u) << c.filtro;
    if (c.error.empty()) {
      EXPECT_EQ(log.Records()[0].mensaje, "Exportadas " + std::to_string(c.series.size()) + " series.");
    } else {
      EXPECT_EQ(log.Records()[0].nivel, 4);
      EXPECT_EQ(log.Records()[0].mensaje, "Error exportando series: " + c.error);
    }
  }
  // Only the series bound to a device with the capital S name it.
  const json e = Ordenada(cliente_->Llamar("GetSeriesJSON", {"4,3"}).lista);
  // Series 4 has a device too, but its TAVENOR is a lower-case 's', so the field stays empty.
  EXPECT_EQ(Valores(e, "id_dispositivo"), (V{"TAB-9", ""}));
  EXPECT_EQ(Valores(e, "factura_siguiente"), (V{"0", "1"}));  // NULL numbers as "0", NULL texts as ""
  EXPECT_EQ(Valores(e, "tasas"), (V{"", "N"}));
}

}  // namespace
