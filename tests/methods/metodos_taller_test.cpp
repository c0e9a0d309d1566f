// The workshop's reads as the handheld clients call them, against the demo company
// with its workshop rows: the job, machine, item and state catalogues (whole
// answers, empty lists, a failing list), and the days with repair orders by the
// clients' filters (routes, series, finished orders, hostile lists).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "erp/embedded_scripts.h"
#include "erp/script_runner.h"
#include "methods/server_methods.h"
#include "platform/db/ibx.h"
#include "platform/remote/remote_server.h"
#include "tests/methods/cliente_http.h"
#include "tests/methods/exportaciones.h"
#include "tests/service/log_capture.h"

namespace {

using json = nlohmann::ordered_json;
using V = std::vector<std::string>;

constexpr const char* kTaller = "TALLER";
constexpr const char* kVacia = "SINTALLER";
constexpr const char* kRota = "ROTA";

void AnadirTaller(TEntornoServicio& entorno, const std::string& empresa) {
  TIBDatabase bd;
  bd.SetDatabaseName(entorno.Servidor().DatabaseName(entorno.FicheroEmpresa(empresa)));
  bd.SetUserName(entorno.Servidor().user);
  bd.SetPassword(entorno.Servidor().password);
  bd.Open();
  RunSqlScript(bd, CompanyWorkshopDemoScript());
  bd.Close();
}

class MetodosTallerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    entorno_ = new TEntornoServicio("metodos_taller");
    entorno_->AnadirEmpresa(kTaller);
    AnadirTaller(*entorno_, kTaller);
    // The demo company without its workshop rows: every catalogue empty.
    entorno_->AnadirEmpresa(kVacia);
    // A company whose item table lost a column the list reads.
    entorno_->AnadirEmpresa(kRota);
    entorno_->Ejecutar(kRota, {"INSERT INTO MAQUINA (MAQUINA_, DESCRIPCION, COSTE) VALUES ('M1', 'Una', 2)",
                               "ALTER TABLE ITEMPROCESOVARIOS DROP TARIFA"});
    taller_ = new TClienteExportaciones(*entorno_, kTaller);
    vacia_ = new TClienteExportaciones(*entorno_, kVacia);
  }
  static void TearDownTestSuite() {
    delete vacia_;
    delete taller_;
    delete entorno_;
  }

  static TEntornoServicio* entorno_;
  static TClienteExportaciones* taller_;
  static TClienteExportaciones* vacia_;
};
TEntornoServicio* MetodosTallerTest::entorno_ = nullptr;
TClienteExportaciones* MetodosTallerTest::taller_ = nullptr;
TClienteExportaciones* MetodosTallerTest::vacia_ = nullptr;

struct TCatalogo {
  const char* metodo;
  const char* linea;  // the success line before the count
  const char* resto;  // and after it
  json filas;
};

const std::vector<TCatalogo>& Catalogos() {
  static const std::vector<TCatalogo> c = {
      {"GetTrabajosReparacionJSON", "Exportados ", " trabajos de reparación.",
       json::parse(R"([
        {"trabajo_":"1","descripcion":"Cambio de neumáticos","articulo_":"TLR-MO","observaciones":"Incluye equilibrado","activo":"S"},
        {"trabajo_":"2","descripcion":"Revisión de frenos","articulo_":"TLR-MO","observaciones":"","activo":"S"},
        {"trabajo_":"5","descripcion":"Lavado exterior","articulo_":"TLR-MO","observaciones":"Ya no se ofrece","activo":"N"}])")},
      // Every machine before every item; an item never has observations.
      {"GetMaquinasItemsVariosJSON", "Exportadas ", " maquinas e items varios.",
       json::parse(R"([
        {"tipo_":"3","id_":"ELEVADOR","descripcion":"Elevador de dos columnas","magnitud_":"HR","coste":"12.5","observaciones":"Revisión anual en marzo","tarifa":"30"},
        {"tipo_":"3","id_":"COMPRESOR","descripcion":"Compresor","magnitud_":"","coste":"4","observaciones":"","tarifa":"9"},
        {"tipo_":"3","id_":"PRENSA","descripcion":"Prensa hidráulica","magnitud_":"","coste":"0","observaciones":"","tarifa":"0"},
        {"tipo_":"4","id_":"GRUA","descripcion":"Servicio de grúa","magnitud_":"UD","coste":"35","observaciones":"","tarifa":"60"},
        {"tipo_":"4","id_":"RESIDUOS","descripcion":"Gestión de residuos","magnitud_":"","coste":"1.5","observaciones":"","tarifa":"3"}])")},
      // Stored blue-green-red: 255 is red, white stays white, a highest byte is
      // dropped (-16776961 is 0xFF0000FF), NULL is "0".
      {"GetEstadosReparacionJSON", "Exportados ", " estados de reparación.",
       json::parse(R"([
        {"estado_":"PTE","descripcion":"Pendiente","observaciones":"","color":"16711680","color_fuente":"16777215"},
        {"estado_":"REP","descripcion":"En reparación","observaciones":"Esperando piezas","color":"16777215","color_fuente":"0"},
        {"estado_":"FIN","descripcion":"Terminada","observaciones":"","color":"16711680","color_fuente":"16711680"}])")},
  };
  return c;
}

TEST_F(MetodosTallerTest, EachCatalogueAnswersItsRowsWithOrWithoutAValueForError) {
  for (const TCatalogo& cat : Catalogos()) {
    for (const json& entradas : {json::array(), json::array({"lo que sea"})}) {
      LogCapture log;
      const TExportado r = taller_->Llamar(cat.metodo, entradas);
      ASSERT_EQ(r.estado, 200) << cat.metodo << " " << r.bruto.substr(0, 300);
      EXPECT_EQ(r.error, "") << cat.metodo;
      EXPECT_EQ(r.lista, cat.filas) << cat.metodo;
      EXPECT_EQ(log.Count(cat.linea + std::to_string(cat.filas.size()) + cat.resto), 1) << cat.metodo;
    }
  }
}

TEST_F(MetodosTallerTest, AnEmptyCatalogueAnswersAnEmptyListAndStillLogsItsLine) {
  for (const TCatalogo& cat : Catalogos()) {
    LogCapture log;
    const TExportado r = vacia_->Llamar(cat.metodo);
    ASSERT_EQ(r.estado, 200) << cat.metodo;
    EXPECT_EQ(r.error, "") << cat.metodo;
    EXPECT_EQ(r.lista, json::array()) << cat.metodo;
    EXPECT_EQ(log.Count(std::string(cat.linea) + "0" + cat.resto), 1) << cat.metodo;
  }
}

// The item list failing after the machines: the machines stay in the answer, with
// the message in `error` and the method's level-4 line.
TEST_F(MetodosTallerTest, AFailingListKeepsTheRowsBeforeTheFailure) {
  const TClienteExportaciones rota(*entorno_, kRota);
  LogCapture log;
  const TExportado r = rota.Llamar("GetMaquinasItemsVariosJSON");
  ASSERT_EQ(r.estado, 200) << r.bruto;
  ASSERT_EQ(r.lista.size(), 1u);
  EXPECT_EQ(r.lista[0]["id_"], "M1");
  EXPECT_NE(r.error.find("TARIFA"), std::string::npos) << r.error;
  EXPECT_EQ(log.Count("Error exportando maquinas e items varios: " + r.error), 1);
  EXPECT_EQ(log.Count("Exportadas "), 0);
}

// --- Days with repair orders ---------------------------------------------------------------

const char* const k13 = "13/04/2026 00:00:00";
const char* const k14 = "14/04/2026 00:00:00";
const char* const k15 = "15/04/2026 00:00:00";

struct TFiltroOrdenes {
  int cliIni = 0, cliFin = 999999;
  std::string rutas, series, finalizadas;
  const char* desde = "2026-04-01 00:00:00.000";
};

TExportado Fechas(const TClienteExportaciones& cliente, const TFiltroOrdenes& f) {
  return cliente.Llamar("GetFechasOrdenesReparacionJSON",
                        json::array({f.cliIni, f.cliFin, f.rutas, f.desde, f.series, f.finalizadas}));
}

V Dias(const TExportado& r) {
  V dias;
  for (const json& o : r.lista) dias.push_back(o.at("fecha").get<std::string>());
  std::sort(dias.begin(), dias.end());
  return dias;
}

// The demo's orders from 13 April 2026: 1/60 of customer 1 (route CEN, a
// sub-account on COSTA) on the 13th; 1/61 of customer 11 (NORTE, a sub-account on
// CEN), finished, on the 13th; 2/62 of customer 2, FINALIZADA NULL, and 2/63 of a
// customer without row, on the 14th; 1/64 of customer 3 at 23:59:59 on the 15th.
TEST_F(MetodosTallerTest, TheDaysWithOrdersFollowTheFilters) {
  std::string repetidas, distintas;
  while (repetidas.size() < 60 * 1024) repetidas += "R9,";
  for (int i = 0; distintas.size() < 60 * 1024; ++i) distintas += "Z" + std::to_string(i) + ",";
  struct Caso {
    const char* nombre;
    TFiltroOrdenes filtro;
    V dias;
  } casos[] = {
      {"no filter: unfinished only, no NULL, no missing customer", {}, {k13, k15}},
      {"finished too with S", {.finalizadas = "S"}, {k13, k14, k15}},
      {"lower-case s excludes", {.finalizadas = "s"}, {k13, k15}},
      {"N excludes", {.finalizadas = "N"}, {k13, k15}},
      {"route", {.rutas = "CEN"}, {k13}},
      {"route in any case", {.rutas = "cen"}, {k13}},
      {"route of a sub-account only", {.rutas = "COSTA"}, {k13}},
      {"a finished order's sub-account route", {.rutas = "NORTE", .finalizadas = "S"}, {k13}},
      {"carets removed, two routes", {.rutas = "NORTE^,COSTA"}, {k13}},
      {"a blank separates two items", {.rutas = "XX CEN"}, {k13}},
      {"a quoted item keeps its blank", {.rutas = "\"C EN\""}, {}},
      {"a line feed separates two items", {.rutas = "XX\nCEN"}, {k13}},
      {"series", {.series = "2", .finalizadas = "S"}, {k14}},
      {"two series", {.series = "1,2", .finalizadas = "S"}, {k13, k14, k15}},
      {"series 1 of the unfinished", {.series = "1"}, {k13, k15}},
      {"range reversed", {.cliIni = 3, .cliFin = 1}, {}},
      {"range", {.cliIni = 2, .cliFin = 3, .finalizadas = "S"}, {k14, k15}},
      {"a time of day keeps its whole day", {.finalizadas = "S", .desde = "2026-04-14 18:00:00.000"}, {k14, k15}},
      {"apostrophe route", {.rutas = "O'B"}, {}},
      {"hostile route", {.rutas = "x') OR 1=1 --"}, {}},
      {"60 KiB route", {.rutas = std::string(60 * 1024, 'R')}, {}},
      {"60 KiB of one route repeated", {.rutas = repetidas + "CEN"}, {k13}},
      {"60 KiB list of routes", {.rutas = distintas + "cen"}, {k13}},
      {"60 KiB list of routes, a sub-account's among them", {.rutas = distintas + "costa"}, {k13}},
      {"60 KiB list of routes, none stored", {.rutas = distintas}, {}},
  };
  for (const Caso& c : casos) {
    const TExportado r = Fechas(*taller_, c.filtro);
    ASSERT_EQ(r.estado, 200) << c.nombre << r.bruto.substr(0, 300);
    EXPECT_EQ(r.error, "") << c.nombre;
    EXPECT_EQ(Dias(r), c.dias) << c.nombre;
  }
}

TEST_F(MetodosTallerTest, ASeriesItemThatIsNoIntegerFailsTheDaysWithOneLine) {
  struct Caso {
    const char* series;
    const char* error;
  } casos[] = {
      {"1,,2", "'' is not a valid integer value"},
      {"1,", "'' is not a valid integer value"},
      {"x", "'x' is not a valid integer value"},
      {"1) OR (1=1", "'1)' is not a valid integer value"},
  };
  for (const Caso& c : casos) {
    LogCapture log;
    const TExportado r = Fechas(*taller_, {.series = c.series});
    ASSERT_EQ(r.estado, 200) << c.series;
    EXPECT_EQ(r.error, c.error) << c.series;
    EXPECT_EQ(r.lista, json::array()) << c.series;
    const auto registros = log.Records();
    ASSERT_EQ(registros.size(), 1u) << c.series;
    EXPECT_EQ(registros[0].nivel, 4);
    EXPECT_EQ(registros[0].mensaje, std::string("Error exportando fechas de ordenes de reparacion: ") + c.error);
  }
  // The failures left the session and its connection working.
  EXPECT_EQ(Dias(Fechas(*taller_, {})), (V{k13, k15}));
}

// The reads over HTTP as the clients post them: every input in "_parameters", the
// login object first. The date method writes no line on success.
TEST_F(MetodosTallerTest, TheReadsGoOverHttp) {
  RemoteServerSettings ajustes;
  ajustes.bind_address = "127.0.0.1";
  ajustes.port = 0;
  RemoteServer servidor(CrearTablaMetodos(entorno_->Datos()), ajustes);
  servidor.Start();
  TClienteHttp http(servidor.Port());
  const json login = taller_->LoginJSON();
  ASSERT_EQ(http.Post("LoginBDJSON", login.dump()).cuerpo, R"({"result":["",true]})");
  const auto llamar = [&](const char* metodo, json parametros) {
    parametros.insert(parametros.begin(), login);
    const TRespuestaHttpMetodo r = http.Post(metodo, json{{"_parameters", parametros}}.dump());
    EXPECT_EQ(r.estado, 200) << metodo << r.cuerpo;
    const json cuerpo = json::parse(r.cuerpo);
    EXPECT_EQ(cuerpo["result"][0], "") << metodo;
    return cuerpo["result"][1];
  };
  for (const TCatalogo& cat : Catalogos()) EXPECT_EQ(llamar(cat.metodo, json::array({""})), cat.filas) << cat.metodo;
  LogCapture log;
  EXPECT_EQ(llamar("GetFechasOrdenesReparacionJSON", {0, 999999, "", "2026-04-01 00:00:00.000", "", "S"}),
            json::parse(R"([{"fecha":"13/04/2026 00:00:00"},{"fecha":"14/04/2026 00:00:00"},)"
                        R"({"fecha":"15/04/2026 00:00:00"}])"));
  EXPECT_TRUE(log.Records().empty());
  servidor.Stop();
}

}  // namespace
