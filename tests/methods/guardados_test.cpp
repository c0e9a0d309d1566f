// The saves of documents as the clients send them, side by side on one company
// filled as the demo (every demo script, the receivables and the terminal's
// series 7 of demo_facturas.sql): a resend after a lost answer is stored once, saves of one
// series at once are all stored and wait their turn for the series, and a code,
// a text or a number that no column can hold, a day or a stamp a save cannot
// use and a file for a document that is not stored are answered with a text
// before anything is written. Each method's own behaviour is in its own suite.
// The server's clock is a manual one, past every date the saves send.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "business/production/orden_reparacion.h"
#include "erp/embedded_scripts.h"
#include "erp/erp_databases.h"
#include "erp/script_runner.h"
#include "json/orden_reparacion_json.h"
#include "platform/db/ibx.h"
#include "tests/methods/cliente_http.h"
#include "tests/methods/exportaciones.h"
#include "platform/rtl/base64.h"
#include "platform/rtl/datetime_text.h"
#include "tests/service/cifrado_cliente.h"
#include "tests/service/log_capture.h"
#include "tests/support/manual_clock.h"

namespace {

using json = nlohmann::ordered_json;

constexpr const char* kEmpresa = "GUARDADOS";

void Abrir(TIBDatabase& bd, TEntornoServicio& entorno) {
  bd.SetDatabaseName(entorno.Servidor().DatabaseName(entorno.FicheroEmpresa(kEmpresa)));
  bd.SetUserName(entorno.Servidor().user);
  bd.SetPassword(entorno.Servidor().password);
  bd.Open();
}

// A line of article A00001 as the sales documents send it.
json LineaVenta(const std::string& cantidad = "2") {
  return {{"articulo_", "A00001"}, {"concepto", "Artículo"}, {"cantidad", cantidad}, {"precio", "5"},
          {"iva_", "21"},         {"por_iva", "21"},        {"por_rec", "0"},      {"imp_iva", "0"},
          {"por_dto", "0"},       {"imp_dto", "0"},         {"imp_rec", "0"},      {"imp_tasas", "0"},
          {"base", "0"},          {"total", "0"},           {"observaciones", ""}, {"tipo_", "0"}};
}

// A sales document of customer 1, seller 01, warehouse 01 in `serie`, with
// every key the four sales saves read (each ignores the others').
json DocumentoVenta(const std::string& fecha, int serie = 1) {
  return {{"cliente_", "1"},      {"vendedor_", "01"},        {"serie_", std::to_string(serie)},
          {"formapago_", "0"},    {"formaenvio_", "1"},        {"almacen_", "01"},
          {"observaciones", ""},  {"referencia", ""},          {"fecha", fecha},
          {"cobrado", "N"},       {"imp_iva", "0"},            {"imp_rec", "0"},
          {"por_dto", "0"},       {"imp_dto", "0"},            {"imp_tasas", "0"},
          {"base", "0"},          {"subtotal", "0"},           {"total", "0"},
          {"anticipo", "0"},      {"lineas_documento", {LineaVenta()}}, {"anticipos", json::array()},
          {"documento_", "0"},    {"documento_fac", "0"},      {"serie_definitiva", "false"},
          {"validar_albaranes", "false"}, {"crear_tarifas", "false"}};
}

json Factura(const std::string& fecha) { return DocumentoVenta(fecha, 7); }

// A count (warehouse 01) or transfer (01 to T1) of series 7, booked.
json Parte(const std::string& fecha, bool transferencia) {
  const json linea = {{"articulo_", "A00001"}, {"concepto", "Línea"}, {"stock_final", "3"}, {"precio", "2"},
                      {"coste", "1"},          {"stock_inicial", "5"}, {"observaciones", ""}};
  json p = {{"serie_", "7"},           {"fecha", fecha},       {"referencia", "TAB"},
            {"almacen_origen_", "01"}, {"vendedor_", "01"},    {"coste", "0"},
            {"valor", "0"},            {"observaciones", ""},  {"recalcular_stock", "false"},
            {"lineas_documento", {linea}}, {"validar", "true"}};
  if (transferencia) p["almacen_destino_"] = "T1";
  return p;
}

// A production report of series 6 from 01 into 01: one filter made into one FAB-LOTE.
json ParteFabricacion(const std::string& fecha, int numero) {
  const json materia = {{"id_", "TLR-FILTRO"}, {"concepto", "Filtro de aceite"}, {"almacen_", "01"},
                        {"cantidad", "1"},     {"coste_ud", "10"}};
  const json proceso = {{"proceso_", "1"},
                        {"coste", "10"},
                        {"observaciones", ""},
                        {"lineas_materia_prima", {materia}},
                        {"lineas_mano_obra", json::array()},
                        {"lineas_maquinaria", json::array()},
                        {"lineas_otros_items", json::array()}};
  const json producto = {
      {"articulo_", "FAB-LOTE"}, {"concepto", "Filtro montado por lotes"}, {"cantidad", "1"}, {"imputacion_coste", "100"},
      {"desglose_seleccionado", {{"desglose_", "1"}, {"valores", {{{"propiedad_", "LOTE"}, {"valor", "L-00101"}}}}}}};
  return {{"serie_", "6"},          {"documento_", std::to_string(numero)}, {"cliente_", "0"},
          {"vendedor_", "02"},      {"almacen_origen_", "01"},              {"almacen_destino_", "01"},
          {"fecha", fecha},         {"referencia", "REF"},                  {"observaciones", ""},
          {"coste", "10"},          {"doc_serie_", "-1"},                   {"partes_proceso", {proceso}},
          {"lineas_producto_terminado", {producto}}, {"timeupdate", fecha}, {"serie_definitiva", "false"},
          {"VALIDAR_FABRICACIONES", "false"}};
}

// A collection of instalment 6402 of customer 64 (demo_cartera.sql).
json Cobro(const std::string& haber) {
  return {{"subtipo", ""},          {"cliente_", "64"},  {"vencimiento_", "6402"}, {"numero_acobrar", "1"},
          {"fecha", "05/03/2024 10:00:00"}, {"vendedor_", "01"}, {"concepto_", "64"}, {"descripcion", "Cobro"},
          {"haber", haber}};
}

class GuardadosTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    reloj_ = new TManualClock(EncodeDateTime({2026, 6, 1, 12, 0, 0, 0}));
    entorno_ = new TEntornoServicio("guardados", "", *reloj_);
    entorno_->AnadirEmpresa(kEmpresa);
    FillDemoCompany(entorno_->Servidor(), entorno_->FicheroEmpresa(kEmpresa));
    {
      TIBDatabase bd;
      Abrir(bd, *entorno_);
      RunSqlScript(bd, CompanyReceivablesDemoScript());
    }
    FillInvoicesDemo(entorno_->Servidor(), entorno_->FicheroEmpresa(kEmpresa));
    cliente_ = new TClienteExportaciones(*entorno_, kEmpresa);
    orden_ = new json(OrdenCargada(2, 1));
  }
  static void TearDownTestSuite() {
    delete orden_;
    delete cliente_;
    delete entorno_;
    delete reloj_;
  }
  void TearDown() override { EsperaSerie(10000); }

  static void EsperaSerie(int ms) { entorno_->Datos().IniServicio().WriteInteger("Firebird", "EsperaSerie", ms); }

  static std::string Uno(const std::string& select) {
    const auto filas = Filas(*entorno_, kEmpresa, select);
    return filas.empty() ? "<none>" : filas[0][0];
  }
  // What a save may write: the rows of every table the saves write, the stock,
  // the customers' balances and the series' counters.
  // One statement, one row: a column a measure, each named in the answer.
  static std::vector<std::string> Huella() {
    std::vector<std::pair<std::string, std::string>> medidas;
    for (const char* tabla : {"SALIDAALMACEN", "LINEASALIDA", "LINEAENTRADA", "FACTURA", "PARTEALMACEN",
                              "ORDEN_REPARACION", "ORDEN_TRABAJO", "VENCIMIENTO", "MOVIMIENTOCARTERA", "DESGLOSE",
                              "FICHERO_SALIDAALMACEN", "FICHERO_ORDENREPARACION"})
      medidas.emplace_back(tabla, std::string("SELECT COUNT(*) FROM ") + tabla);
    medidas.emplace_back("stock", "SELECT SUM(STOCK) FROM ARTALMACEN");
    medidas.emplace_back("breakdown stock", "SELECT SUM(STOCK) FROM DESG_ALMACEN");
    medidas.emplace_back("balances", "SELECT SUM(DEBE) || '/' || SUM(HABER) || '/' || SUM(SALDO) FROM CLIENTE");
    medidas.emplace_back("counters",
                         "SELECT LIST(SERIE_ || ':' || SIGUIENTEFACTURA || ':' || SIGALBARANVENTA || ':' || SIGPEDIDOVENTA || "
                         "':' || SIGPRESUPUESTOVENTA || ':' || SIGPARTEINVENTARIO || ':' || SIGPARTETRANSFERENCIA || ':' || "
                         "SIGORDENREPARACION || ':' || SIGPARTEFABRICACION) FROM (SELECT * FROM SERIE ORDER BY SERIE_)");
    std::string select = "SELECT ";
    for (std::size_t i = 0; i < medidas.size(); ++i) select += (i ? ", (" : "(") + medidas[i].second + ")";
    const auto filas = Filas(*entorno_, kEmpresa, select + " FROM RDB$DATABASE");
    std::vector<std::string> h;
    for (std::size_t i = 0; i < medidas.size(); ++i)
      h.push_back(medidas[i].first + ": " + (filas.empty() ? "<none>" : filas[0].at(i)));
    return h;
  }

  // The repair order as its load and the mapper answer it, sent back as a new
  // order numbered by the series.
  static json OrdenCargada(std::int32_t serie, std::int32_t numero) {
    TIBDatabase bd;
    Abrir(bd, *entorno_);
    TIBTransaction t(&bd);
    TIBQuery q(&bd, &t);
    TOrdenReparacion orden;
    orden.GetSerie().Datos().Serie = serie;
    orden.Datos().Numero = numero;
    EXPECT_EQ(orden.Consultar(q), 1);
    json j = OrdenReparacionToJSON(orden, q);
    t.Commit();
    if (!j.contains("anticipos")) j["anticipos"] = json::array();
    j["serie_definitiva"] = "false";
    j["VALIDAR_ORDENES"] = "true";
    j["documento_"] = "0";
    return j;
  }
  static json Orden(const std::string& fecha) {
    json o = *orden_;
    o["fecha"] = fecha;
    return o;
  }

  static TExportado Guardar(const char* metodo, const json& documento,
                            const TClienteExportaciones& cliente = *cliente_) {
    return cliente.Escribir(metodo, {}, std::vector<json>{documento});
  }
  // `n` calls at one moment, each in a session of its own.
  static std::vector<TExportado> ALaVez(int n, const std::function<TExportado(const TClienteExportaciones&, int)>& f) {
    std::vector<std::unique_ptr<TClienteExportaciones>> clientes;
    for (int i = 0; i < n; ++i) clientes.push_back(std::make_unique<TClienteExportaciones>(*entorno_, kEmpresa));
    std::vector<TExportado> r(n);
    std::atomic<int> listos{0};
    std::vector<std::thread> hilos;
    for (int i = 0; i < n; ++i)
      hilos.emplace_back([&, i] {
        ++listos;
        while (listos < n) std::this_thread::yield();
        r[i] = f(*clientes[i], i);
      });
    for (std::thread& h : hilos) h.join();
    return r;
  }

  static TManualClock* reloj_;
  static TEntornoServicio* entorno_;
  static TClienteExportaciones* cliente_;
  static json* orden_;
};
TManualClock* GuardadosTest::reloj_ = nullptr;
TEntornoServicio* GuardadosTest::entorno_ = nullptr;
TClienteExportaciones* GuardadosTest::cliente_ = nullptr;
json* GuardadosTest::orden_ = nullptr;

// The saves with a twin look-up the clients resend after a lost answer, and
// what makes another document of the same customer, moment and total.
struct TReenvio {
  const char* que;
  const char* metodo;
  std::function<json(const std::string& fecha)> documento;
  const char* error;  // of each answer: "VALIDADO" for a booked repair order
  std::function<void(json&)> otro;
};

// A sale's one line at half the quantity and twice the price: the same total.
void OtraLineaVenta(json& d) { d["lineas_documento"] = {Con(LineaVenta("1"), {{"precio", "10"}})}; }
// A count's or transfer's line at another price.
void OtroPrecio(json& d) { d["lineas_documento"][0]["precio"] = "3"; }
// A repair order of another reference.
void OtraReferencia(json& d) { d["referencia"] = "OTRO DISPOSITIVO"; }

std::vector<TReenvio> Reenvios(const std::function<json(const std::string&)>& orden) {
  return {
      {"order", "SavePedidoJSON", [](const std::string& f) { return DocumentoVenta(f); }, "", OtraLineaVenta},
      {"quote", "SavePresupuestoJSON", [](const std::string& f) { return DocumentoVenta(f); }, "", OtraLineaVenta},
      {"delivery note", "SaveAlbaranJSON", [](const std::string& f) { return DocumentoVenta(f); }, "",
       OtraLineaVenta},
      {"invoice, both numbers 0", "SaveFacturaJSON", Factura, "", OtraLineaVenta},
      {"stock count", "SaveParteInventarioJSON", [](const std::string& f) { return Parte(f, false); }, "",
       OtroPrecio},
      {"transfer", "SaveParteTransferenciaJSON", [](const std::string& f) { return Parte(f, true); }, "", OtroPrecio},
      {"repair order, number 0", "SaveOrdenReparacionJSON", orden, "VALIDADO", OtraReferencia},
  };
}

// Sent twice, one after the other and then from two clients at the same moment:
// one document, its stock and balance moved once, both answers its number.
TEST_F(GuardadosTest, AResendIsStoredOnceAndAnsweredWithItsNumber) {
  int dia = 1;
  const auto fecha = [&dia] {
    char texto[32];
    std::snprintf(texto, sizeof texto, "%02d/08/2026 10:00:00", dia++);
    return std::string(texto);
  };
  for (const TReenvio& r : Reenvios(Orden)) {
    SCOPED_TRACE(r.que);
    const json documento = r.documento(fecha());
    const std::vector<std::string> antes = Huella();
    const TExportado primero = Guardar(r.metodo, documento);
    ASSERT_EQ(primero.error, r.error) << primero.bruto;
    ASSERT_GT(primero.lista.get<int>(), 0);
    const std::vector<std::string> guardado = Huella();
    EXPECT_NE(guardado, antes);
    LogCapture log;
    const TExportado otra = Guardar(r.metodo, documento);
    EXPECT_EQ(otra.lista, primero.lista) << otra.bruto;
    EXPECT_EQ(otra.error, r.error);
    EXPECT_EQ(Huella(), guardado);

    const json simultaneo = r.documento(fecha());
    const std::vector<TExportado> dos =
        ALaVez(2, [&](const TClienteExportaciones& c, int) { return Guardar(r.metodo, simultaneo, c); });
    EXPECT_EQ(dos[0].error, r.error) << dos[0].bruto;
    EXPECT_EQ(dos[1].error, r.error) << dos[1].bruto;
    EXPECT_GT(dos[0].lista.get<int>(), 0);
    EXPECT_EQ(dos[0].lista, dos[1].lista);
    // One document more: the same footprint as one save gives.
    const std::vector<std::string> tras = Huella();
    EXPECT_EQ(Guardar(r.metodo, simultaneo).lista, dos[0].lista);
    EXPECT_EQ(Huella(), tras);
  }
}

// Another document of the same customer in the same second and of the same
// total (another device's sale, another line of the same amount) is no resend:
// both are stored, each under its number; the first sent again still answers
// its own.
TEST_F(GuardadosTest, AnotherDocumentOfTheSameMomentAndTotalIsStoredBeside) {
  int dia = 1;
  for (const TReenvio& r : Reenvios(Orden)) {
    SCOPED_TRACE(r.que);
    const json documento = r.documento("0" + std::to_string(dia++) + "/07/2026 10:00:00");
    json otro = documento;
    r.otro(otro);
    const TExportado primero = Guardar(r.metodo, documento);
    ASSERT_EQ(primero.error, r.error) << primero.bruto;
    const std::vector<std::string> guardado = Huella();
    const TExportado segundo = Guardar(r.metodo, otro);
    EXPECT_EQ(segundo.error, r.error) << segundo.bruto;
    EXPECT_GT(segundo.lista.get<int>(), 0);
    EXPECT_NE(segundo.lista, primero.lista);
    EXPECT_NE(Huella(), guardado);
    const std::vector<std::string> ambos = Huella();
    EXPECT_EQ(Guardar(r.metodo, documento).lista, primero.lista);
    EXPECT_EQ(Guardar(r.metodo, otro).lista, segundo.lista);
    EXPECT_EQ(Huella(), ambos);
  }
  // The two sales are of one total.
  EXPECT_EQ(Uno("SELECT COUNT(DISTINCT TOTAL) || '/' || COUNT(*) FROM SALIDAALMACEN WHERE TIPO_ = 9 AND "
                "FECHA = '2026-07-01 10:00:00'"),
            "1/2");
}

// An order numbered by the client resent: the stored order answers, also from
// two clients at once; another order on that number is told the number exists.
TEST_F(GuardadosTest, ARepairOrderWithItsOwnNumberResentIsTheStoredOne) {
  json orden = Orden("10/05/2026 10:00:00");
  orden["documento_"] = "9001";
  const TExportado primero = Guardar("SaveOrdenReparacionJSON", orden);
  ASSERT_EQ(primero.error, "VALIDADO") << primero.bruto;
  ASSERT_EQ(primero.lista, 9001);
  const std::vector<std::string> guardado = Huella();
  LogCapture log;
  const TExportado otra = Guardar("SaveOrdenReparacionJSON", orden);
  EXPECT_EQ(otra.lista, 9001) << otra.bruto;
  EXPECT_EQ(otra.error, "VALIDADO");
  EXPECT_TRUE(log.Contains("Orden de reparación ya existente con número 2/9001. Se marcará como exportado en Tavenor."));
  EXPECT_EQ(Huella(), guardado);

  orden["documento_"] = "9002";
  const std::vector<TExportado> dos =
      ALaVez(2, [&](const TClienteExportaciones& c, int) { return Guardar("SaveOrdenReparacionJSON", orden, c); });
  for (const TExportado& r : dos) {
    EXPECT_EQ(r.lista, 9002) << r.bruto;
    EXPECT_EQ(r.error, "VALIDADO");
  }
  EXPECT_EQ(Uno("SELECT COUNT(*) FROM ORDEN_REPARACION WHERE SERIE_ = 2 AND NUMERO_ = 9002"), "1");

  // Another order on the number: of another moment, or of the same moment and
  // jobs but edited (after a lost reply) and sent again.
  json distinta = Orden("11/05/2026 10:00:00");
  distinta["documento_"] = "9001";
  json editada = orden;
  editada["documento_"] = "9001";
  OtraReferencia(editada);
  json otraCantidad = orden;
  otraCantidad["documento_"] = "9001";
  for (json& trabajo : otraCantidad["ordenes_trabajo"])
    for (json& linea : trabajo["lineas_materia_prima"]) linea["cantidad"] = "7";
  ASSERT_NE(otraCantidad, orden) << "the demo order's jobs have raw materials";
  const std::vector<std::string> antes = Huella();
  for (const json* otra : {&distinta, &editada, &otraCantidad}) {
    const TExportado r = Guardar("SaveOrdenReparacionJSON", *otra);
    EXPECT_EQ(r.lista, -1) << r.bruto;
    EXPECT_EQ(r.error,
              "La orden de reparación 2/9001 no puede guardarse en Holvane ERP porque el número ya existe. Revise y "
              "cambie el número en Tavenor y vuelva a exportarlo.");
  }
  EXPECT_EQ(Huella(), antes);
}

// Saves of one series at once, each numbered by the series: all stored on the
// first attempt, each under a number of its own, none told its number exists.
TEST_F(GuardadosTest, SavesOfOneSeriesAtOnceAreAllStored) {
  struct TALaVez {
    const char* que;
    const char* metodo;
    int clientes;
    std::function<json(int)> documento;
    const char* error;
  } casos[] = {
      {"orders", "SavePedidoJSON", 16, [](int i) { return DocumentoVenta("12/05/2026 10:" + std::to_string(10 + i) + ":00"); }, ""},
      {"invoices", "SaveFacturaJSON", 8, [](int i) { return Factura("13/05/2026 10:" + std::to_string(10 + i) + ":00"); }, ""},
      {"repair orders", "SaveOrdenReparacionJSON", 6,
       [](int i) { return Orden("14/05/2026 10:" + std::to_string(10 + i) + ":00"); }, "VALIDADO"},
      {"stock counts", "SaveParteInventarioJSON", 2,
       [](int i) { return Parte("15/05/2026 10:" + std::to_string(10 + i) + ":00", false); }, ""},
      {"transfers", "SaveParteTransferenciaJSON", 2,
       [](int i) { return Parte("16/05/2026 10:" + std::to_string(10 + i) + ":00", true); }, ""},
  };
  // The last of sixteen saves queued on one series waits for the fifteen before
  // it: on a loaded test machine longer than the default wait.
  EsperaSerie(120000);
  for (const TALaVez& c : casos) {
    SCOPED_TRACE(c.que);
    const std::vector<TExportado> r =
        ALaVez(c.clientes, [&](const TClienteExportaciones& cliente, int i) { return Guardar(c.metodo, c.documento(i), cliente); });
    std::set<int> numeros;
    for (const TExportado& e : r) {
      EXPECT_EQ(e.error, c.error) << e.bruto;
      numeros.insert(e.lista.get<int>());
    }
    EXPECT_EQ(numeros.size(), static_cast<std::size_t>(c.clientes));
    EXPECT_FALSE(numeros.contains(-1));
  }
}

// A save waits for a series another transaction holds, as long as "EsperaSerie"
// lets it: with no wait it answers the series' text at once, with a wait that
// runs out it answers it after, with the default it gets its number once the
// holder ends. A row another writer holds is answered at once, whatever the wait.
TEST_F(GuardadosTest, ASaveWaitsItsTurnForTheSeries) {
  TIBDatabase bd;
  Abrir(bd, *entorno_);
  TIBTransaction titular(&bd);
  titular.StartTransaction();
  TIBSQL bloqueo(&bd, &titular);
  bloqueo.SetSQL("SELECT SERIE_ FROM SERIE WHERE SERIE_ = 1 WITH LOCK");
  bloqueo.ExecQuery();
  bloqueo.Close();
  const std::vector<std::string> antes = Huella();
  for (const int espera : {0, 100}) {
    EsperaSerie(espera);
    LogCapture log;
    const TExportado r = Guardar("SavePedidoJSON", DocumentoVenta("17/05/2026 10:00:00"));
    EXPECT_EQ(r.lista, -1) << espera;
    EXPECT_EQ(r.error, "La serie 1 está siendo numerada por otra operación. Vuelva a intentarlo.") << espera;
    EXPECT_TRUE(log.Contains("Error guardando pedido: La serie 1 está siendo numerada por otra operación."));
    EXPECT_EQ(Huella(), antes);
  }

  // An order another writer holds: its update answers at once, though the saves
  // of its series would wait an hour.
  EsperaSerie(3600000);
  json orden = OrdenCargada(2, 1);
  orden["serie_"] = "2";
  orden["documento_"] = "1";
  orden["timeupdate"] = "01/01/2100 00:00:00";
  TIBSQL fila(&bd, &titular);
  fila.SetSQL("SELECT NUMERO_ FROM ORDEN_REPARACION WHERE TIPO_ = 24 AND SERIE_ = 2 AND NUMERO_ = 1 WITH LOCK");
  fila.ExecQuery();
  fila.Close();
  const TExportado ocupada = cliente_->Escribir("UpdateOrdenReparacionJSON", {}, {orden, 2});
  EXPECT_EQ(ocupada.lista, -1);
  EXPECT_EQ(ocupada.error, "El registro está siendo modificado por otra operación. Vuelva a intentarlo.");

  EsperaSerie(60000);
  std::atomic<bool> liberada{false};
  std::thread fin([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    liberada = true;
    titular.Commit();
  });
  const TExportado r = Guardar("SavePedidoJSON", DocumentoVenta("17/05/2026 10:00:00"));
  fin.join();
  EXPECT_TRUE(liberada);
  EXPECT_EQ(r.error, "") << r.bruto;
  EXPECT_GT(r.lista.get<int>(), 0);
}

// Codes no column can hold: each save answers what its checks answer for a code
// that does not exist (a code without a check, or an integer beyond its column,
// is refused naming its key), -1, and writes nothing.
TEST_F(GuardadosTest, OverLongCodesAreAnsweredBeforeAnythingIsWritten) {
  const std::string largo = "Q9ZNOBODY-Q9ZNOBODY";  // longer than any code column
  const std::string entero = "99999999999";        // beyond 32 bits
  const auto clave = [](const std::string& k, const std::string& v) {
    return "Valor no válido para la clave " + k + ": '" + v + "'";
  };
  struct TCaso {
    const char* metodo;
    std::function<json(const std::string&)> documento;
    std::string ruta;   // JSON pointer of the code
    json valor;
    std::string error;
  };
  const auto venta = [&](const char* metodo, const std::string& de) {
    const auto doc = [metodo](const std::string& f) {
      return std::string(metodo) == "SaveFacturaJSON" ? Factura(f) : DocumentoVenta(f);
    };
    return std::vector<TCaso>{
        {metodo, doc, "/almacen_", largo, "No se puede importar " + de + ". Almacen inexistente"},
        {metodo, doc, "/serie_", entero, clave("serie_", entero)},
        {metodo, doc, "/cliente_", entero, clave("cliente_", entero)},
        {metodo, doc, "/vendedor_", largo, clave("vendedor_", largo)},
        {metodo, doc, "/formaenvio_", largo, clave("formaenvio_", largo)},
        {metodo, doc, "/lineas_documento/0/articulo_", largo,
         "El artículo " + largo + " no existe en la BBDD. No se puede guardar el documento"},
    };
  };
  std::vector<TCaso> casos;
  for (auto& v : {venta("SavePedidoJSON", "el pedido"), venta("SavePresupuestoJSON", "el presupuesto"),
                  venta("SaveAlbaranJSON", "el albarán"), venta("SaveFacturaJSON", "la factura")})
    casos.insert(casos.end(), v.begin(), v.end());
  const auto parte = [](bool t) { return [t](const std::string& f) { return Parte(f, t); }; };
  for (const bool t : {false, true}) {
    const char* metodo = t ? "SaveParteTransferenciaJSON" : "SaveParteInventarioJSON";
    const std::string de = t ? "No se puede importar el parte de transferencia. " : "No se puede importar el parte de inventario. ";
    casos.push_back({metodo, parte(t), "/almacen_origen_", largo, de + (t ? "Almacen origen inexistente" : "Almacen inexistente")});
    casos.push_back({metodo, parte(t), "/vendedor_", largo, de + "Vendedor inexistente"});
    casos.push_back({metodo, parte(t), "/serie_", entero, clave("serie_", entero)});
    casos.push_back({metodo, parte(t), "/lineas_documento/0/articulo_", largo,
                     "El artículo " + largo + " no existe en la BBDD. No se puede guardar el documento"});
  }
  casos.push_back({"SaveParteTransferenciaJSON", parte(true), "/almacen_destino_", largo,
                   "No se puede importar el parte de transferencia. Almacen destino inexistente"});
  const auto orden = [](const std::string& f) { return Orden(f); };
  const std::string no = "No se puede traspasar la orden de reparación. ";
  casos.push_back({"SaveOrdenReparacionJSON", orden, "/almacen_", largo, no + "Almacen no existe."});
  casos.push_back({"SaveOrdenReparacionJSON", orden, "/objeto_", largo, no + "Objeto no existe."});
  casos.push_back({"SaveOrdenReparacionJSON", orden, "/vendedor_", largo, clave("vendedor_", largo)});
  casos.push_back({"SaveOrdenReparacionJSON", orden, "/serie_", entero, clave("serie_", entero)});
  casos.push_back({"SaveOrdenReparacionJSON", orden, "/cliente_", entero, clave("cliente_", entero)});
  const auto fabricacion = [](const std::string& f) { return ParteFabricacion(f, 500); };
  const std::string nf = "No se puede traspasar el parte de fabricación. ";
  casos.push_back({"SaveParteFabricacionJSON", fabricacion, "/almacen_origen_", largo, nf + "Almacen no existe."});
  casos.push_back({"SaveParteFabricacionJSON", fabricacion, "/almacen_destino_", largo, nf + "Almacen no existe."});
  casos.push_back({"SaveParteFabricacionJSON", fabricacion, "/vendedor_", largo, clave("vendedor_", largo)});
  casos.push_back({"SaveParteFabricacionJSON", fabricacion, "/cliente_", entero, clave("cliente_", entero)});
  casos.push_back({"SaveParteFabricacionJSON", fabricacion, "/lineas_producto_terminado/0/articulo_", largo,
                   "El artículo " + largo + " no existe en la BBDD. No se puede guardar el documento"});
  // The operator of a labour line: one of the order's own, and one sent with a report's process.
  const json demo = Orden("18/05/2026 10:00:00");
  std::string manoObra;
  for (std::size_t i = 0; manoObra.empty() && i < demo.at("ordenes_trabajo").size(); ++i)
    if (!demo["ordenes_trabajo"][i].value("lineas_mano_obra", json::array()).empty())
      manoObra = "/ordenes_trabajo/" + std::to_string(i) + "/lineas_mano_obra/0/id_";
  ASSERT_FALSE(manoObra.empty()) << "the demo order has a labour line";
  const std::string operario = "El operario " + largo + " no existe en la BBDD. No se puede guardar el documento";
  casos.push_back({"SaveOrdenReparacionJSON", orden, manoObra, largo, operario});
  casos.push_back({"SaveParteFabricacionJSON", fabricacion, "/partes_proceso/0/lineas_mano_obra",
                   json::array({json{{"id_", largo}}}), operario});

  const std::vector<std::string> antes = Huella();
  for (const TCaso& c : casos) {
    SCOPED_TRACE(std::string(c.metodo) + " " + c.ruta);
    json documento = c.documento("18/05/2026 10:00:00");
    ASSERT_TRUE(documento.contains(json::json_pointer(c.ruta))) << documento.dump();
    documento[json::json_pointer(c.ruta)] = c.valor;
    const TExportado r = Guardar(c.metodo, documento);
    EXPECT_EQ(r.lista, -1) << r.bruto;
    EXPECT_EQ(r.error, c.error);
    EXPECT_EQ(Huella(), antes);
  }
}

// Numbers no column holds as sent (beyond the 32-bit whole units the ERP derives
// from quantities and amounts, not finite, a denormal, a percentage outside 0 to
// 100, a document number below 0): -1 with a text naming the key and the value,
// and nothing written.
TEST_F(GuardadosTest, NumbersNoColumnHoldsAreRefusedNamingTheirKey) {
  struct TMetodo {
    const char* metodo;
    std::function<json()> documento;
    const char* cantidad;    // a quantity or amount
    const char* porcentaje;  // a percentage; null for none
    const char* numero;      // the document's number; null for none
    json rechazo = -1;       // the answer of a refused save
  };
  const TMetodo metodos[] = {
      {"SavePedidoJSON", [] { return DocumentoVenta("19/05/2026 10:00:00"); }, "/lineas_documento/0/cantidad",
       "/lineas_documento/0/por_dto", nullptr},
      {"SavePresupuestoJSON", [] { return DocumentoVenta("19/05/2026 10:00:00"); }, "/lineas_documento/0/precio",
       "/por_dto", nullptr},
      {"SaveAlbaranJSON", [] { return Con(DocumentoVenta("19/05/2026 10:00:00"), {{"serie_definitiva", "true"}}); },
       "/lineas_documento/0/cantidad", "/lineas_documento/0/por_iva", "/documento_"},
      {"SaveFacturaJSON", [] { return Factura("19/05/2026 10:00:00"); }, "/lineas_documento/0/cantidad",
       "/lineas_documento/0/por_rec", "/documento_fac"},
      {"SaveParteInventarioJSON", [] { return Parte("19/05/2026 10:00:00", false); },
       "/lineas_documento/0/stock_final", nullptr, nullptr},
      {"SaveParteTransferenciaJSON", [] { return Parte("19/05/2026 10:00:00", true); }, "/valor", nullptr, nullptr},
      {"SaveOrdenReparacionJSON", [] { return Orden("19/05/2026 10:00:00"); }, "/total", "/por_dto_mo", "/documento_"},
      {"SaveParteFabricacionJSON", [] { return ParteFabricacion("19/05/2026 10:00:00", 501); },
       "/partes_proceso/0/lineas_materia_prima/0/cantidad", "/lineas_producto_terminado/0/imputacion_coste",
       "/documento_"},
      {"SaveMovimientoCarteraJSON", [] { return Cobro("10"); }, "/haber", nullptr, nullptr, json::array()},
  };
  const std::vector<std::string> numeros = {"1e308",    "1e22", "-1e308", "1e-320", "NaN", "Infinity",
                                            "-Infinity", "99999999999999999999", "4294967297"};
  const std::vector<std::string> antes = Huella();
  for (const TMetodo& m : metodos) {
    std::vector<std::pair<std::string, json>> casos;
    for (const std::string& n : numeros) casos.emplace_back(m.cantidad, n);
    casos.emplace_back(m.cantidad, 4294967297);  // a JSON number
    casos.emplace_back(m.cantidad, 1e22);
    if (m.porcentaje) {
      casos.emplace_back(m.porcentaje, "101");
      casos.emplace_back(m.porcentaje, "-5");
    }
    if (m.numero) casos.emplace_back(m.numero, "-1");
    for (const auto& [ruta, valor] : casos) {
      SCOPED_TRACE(std::string(m.metodo) + " " + ruta + " " + valor.dump());
      json documento = m.documento();
      ASSERT_TRUE(documento.contains(json::json_pointer(ruta))) << documento.dump();
      documento[json::json_pointer(ruta)] = valor;
      const TExportado r = Guardar(m.metodo, documento);
      EXPECT_EQ(r.lista, m.rechazo) << r.bruto;
      const std::string clave = ruta.substr(ruta.rfind('/') + 1);
      const std::string texto = valor.is_string() ? valor.get<std::string>() : valor.dump();
      EXPECT_EQ(r.error, "Valor no válido para la clave " + clave + ": '" + texto + "'");
      EXPECT_EQ(Huella(), antes);
    }
  }
}

// A NUL inside a text is refused naming the key, in a header and in a line.
TEST_F(GuardadosTest, ATextWithANulIsRefusedNamingItsKey) {
  const std::vector<std::string> antes = Huella();
  const std::string nul("Obs\0ervaciones", 14);
  for (const char* ruta : {"/observaciones", "/referencia", "/lineas_documento/0/concepto"}) {
    json documento = DocumentoVenta("20/05/2026 10:00:00");
    documento[json::json_pointer(ruta)] = nul;
    const TExportado r = Guardar("SavePedidoJSON", documento);
    EXPECT_EQ(r.lista, -1) << ruta;
    const std::string clave = std::string(ruta).substr(std::string(ruta).rfind('/') + 1);
    EXPECT_EQ(r.error, "Valor no válido para la clave " + clave + ": 'Obs\\0ervaciones'") << ruta;
  }
  json parte = Parte("20/05/2026 10:00:00", false);
  parte["referencia"] = nul;
  EXPECT_EQ(Guardar("SaveParteInventarioJSON", parte).error,
            "Valor no válido para la clave referencia: 'Obs\\0ervaciones'");
  EXPECT_EQ(Huella(), antes);
}

// A number beyond any double in the body itself: the body is refused before
// any method runs, over HTTP as the clients send it.
TEST_F(GuardadosTest, ABodyWithANumberNoDoubleHoldsIsRefused) {
  TServicioHttp servicio(entorno_->Datos());
  TClienteHttp cliente(servicio.Puerto());
  const json login = {{"FIELD_BD", kEmpresa}, {"FIELD_LOGIN", "ana"}, {"FIELD_PASS", CifrarComoCliente("ana123")}};
  ASSERT_EQ(cliente.Post("LoginBDJSON", login.dump()).cuerpo, R"({"result":["",true]})");
  const std::vector<std::string> antes = Huella();
  std::string cuerpo = DocumentoVenta("21/05/2026 10:00:00").dump();
  const std::string cantidad = "\"cantidad\":\"2\"";
  cuerpo.replace(cuerpo.find(cantidad), cantidad.size(), "\"cantidad\":1e309");
  const TRespuestaHttpMetodo r = cliente.Post("SavePedidoJSON", cuerpo);
  EXPECT_NE(r.estado, 200) << r.cuerpo;
  EXPECT_EQ(r.cuerpo.find("\"result\""), std::string::npos) << r.cuerpo;
  EXPECT_EQ(Huella(), antes);
}

// An ERP names its keys as the ERP does: a duplicate is told by the stem, as a
// part of the key's name. Here the keys are renamed to the stems and around one.
TEST_F(GuardadosTest, DuplicatesAreToldByTheStemOfTheKeysName) {
  const auto renombrar = [](const std::string& tabla, const std::string& nueva) {
    const std::string pk = Uno("SELECT TRIM(RDB$CONSTRAINT_NAME) FROM RDB$RELATION_CONSTRAINTS WHERE RDB$RELATION_NAME = '" +
                               tabla + "' AND RDB$CONSTRAINT_TYPE = 'PRIMARY KEY'");
    std::vector<std::string> sentencias;
    for (const auto& fk : Filas(*entorno_, kEmpresa,
                                "SELECT TRIM(C.RDB$RELATION_NAME), TRIM(C.RDB$CONSTRAINT_NAME) FROM RDB$REF_CONSTRAINTS R "
                                "JOIN RDB$RELATION_CONSTRAINTS C ON C.RDB$CONSTRAINT_NAME = R.RDB$CONSTRAINT_NAME "
                                "WHERE R.RDB$CONST_NAME_UQ = '" + pk + "'"))
      sentencias.push_back("ALTER TABLE " + fk[0] + " DROP CONSTRAINT " + fk[1]);
    const std::string columnas =
        Uno("SELECT LIST(TRIM(RDB$FIELD_NAME), ', ') FROM (SELECT S.RDB$FIELD_NAME FROM RDB$INDEX_SEGMENTS S "
            "JOIN RDB$RELATION_CONSTRAINTS C ON C.RDB$INDEX_NAME = S.RDB$INDEX_NAME WHERE C.RDB$CONSTRAINT_NAME = '" +
            pk + "' ORDER BY S.RDB$FIELD_POSITION)");
    sentencias.push_back("ALTER TABLE " + tabla + " DROP CONSTRAINT " + pk);
    sentencias.push_back("ALTER TABLE " + tabla + " ADD CONSTRAINT " + nueva + " PRIMARY KEY (" + columnas + ")");
    for (const std::string& sentencia : sentencias) entorno_->Ejecutar(kEmpresa, {sentencia});
  };
  renombrar("ORDEN_REPARACION", "PK_ORDENREP");
  renombrar("PARTEALMACEN", "PK_PARTEALM");
  renombrar("SALIDAALMACEN", "ERP_PK_SALALM_1");
  renombrar("FACTURA", "PK_FACTURA_ERP");

  json orden = Orden("22/05/2026 10:00:00");
  orden["documento_"] = "9101";
  ASSERT_EQ(Guardar("SaveOrdenReparacionJSON", orden).lista, 9101);
  EXPECT_EQ(Guardar("SaveOrdenReparacionJSON", orden).lista, 9101);
  orden["fecha"] = "23/05/2026 10:00:00";
  EXPECT_EQ(Guardar("SaveOrdenReparacionJSON", orden).error,
            "La orden de reparación 2/9101 no puede guardarse en Holvane ERP porque el número ya existe. Revise y "
            "cambie el número en Tavenor y vuelva a exportarlo.");

  json parte = ParteFabricacion("22/05/2026 10:00:00", 9101);
  ASSERT_EQ(Guardar("SaveParteFabricacionJSON", parte).lista, 9101);
  EXPECT_EQ(Guardar("SaveParteFabricacionJSON", parte).lista, 9101);
  parte["coste"] = "11";
  EXPECT_EQ(Guardar("SaveParteFabricacionJSON", parte).error,
            "El parte de fabricación 6/9101 no puede guardarse en Holvane ERP porque el número ya existe. Revise y "
            "cambie el número en Tavenor y vuelva a exportarlo.");

  json factura = Con(Factura("22/05/2026 10:00:00"), {{"documento_", "9101"}, {"documento_fac", "9101"}});
  ASSERT_EQ(Guardar("SaveFacturaJSON", factura).lista, 9101);
  EXPECT_EQ(Guardar("SaveFacturaJSON", factura).lista, 9101);
  EXPECT_EQ(Guardar("SaveFacturaJSON", Con(factura, {{"fecha", "23/05/2026 10:00:00"}})).error,
            "El albarán 7/9101 no puede guardarse en Holvane ERP porque el número de documento ya existe. Revise y "
            "cambie el número en Tavenor y vuelva a exportarlo.");
  EXPECT_EQ(Guardar("SaveFacturaJSON",
                    Con(factura, {{"documento_", "9102"}, {"fecha", "23/05/2026 10:00:00"}})).error,
            "La factura 7/9101 no puede guardarse en Holvane ERP porque el número de documento ya existe. Revise y "
            "cambie el número en Tavenor y vuelva a exportarla.");
}

// The file read without a session answers its empty answer, the object with
// "void" only.
TEST_F(GuardadosTest, TheFileReadWithoutASessionAnswersItsEmptyObject) {
  LogCapture log;
  const json datos = {{"FIELD_TIPO", "10"}, {"FIELD_SERIE", "3"}, {"FIELD_DOCUMENTO", "100"}, {"FIELD_FICHERO", "x"}};
  const TExportado r = cliente_->Llamar("GetFicheroJSON", json::array({datos}), false);
  EXPECT_EQ(r.estado, 200) << r.bruto;
  EXPECT_EQ(r.error, "Usuario no válido");
  EXPECT_EQ(r.lista, json::parse(R"({"void":"void"})"));
  EXPECT_TRUE(log.Contains("Usuario no válido. Sesión expirada."));
}

// The demo keeps no attachment without its document: the first repair order a
// client saves in series 1 takes none.
TEST_F(GuardadosTest, ANewDocumentInheritsNoAttachmentOfTheDemo) {
  EXPECT_EQ(Uno("SELECT COUNT(*) FROM FICHERO_SALIDAALMACEN F WHERE NOT EXISTS (SELECT 1 FROM SALIDAALMACEN S WHERE "
                "S.TIPO_ = F.TIPO_ AND S.SERIE_ = F.SERIE_ AND S.NUMEROSALIDA_ = F.NUMERO_)"),
            "0");
  EXPECT_EQ(Uno("SELECT COUNT(*) FROM FICHERO_ORDENREPARACION F WHERE NOT EXISTS (SELECT 1 FROM ORDEN_REPARACION O "
                "WHERE O.TIPO_ = F.TIPO_ AND O.SERIE_ = F.SERIE_ AND O.NUMERO_ = F.NUMERO_)"),
            "0");
  json orden = Orden("24/05/2026 10:00:00");
  orden["serie_"] = "1";
  const TExportado r = Guardar("SaveOrdenReparacionJSON", orden);
  ASSERT_EQ(r.error, "VALIDADO") << r.bruto;
  EXPECT_EQ(r.lista, 1);
  EXPECT_EQ(OrdenCargada(1, r.lista.get<int>())["tiene_ficheros"], "N");
}

// A CRM action of customer 1 from seller 01 to 03, as the clients send it.
json Accion(const std::string& timeupdate) {
  return {{"asunto", "Asunto"},          {"canal_", "VIS"},
          {"estado_", "PTE"},            {"empleado_origen_", "01"},
          {"empleado_destino_", "03"},   {"cliente_", "1"},
          {"descripcion", ""},           {"resultado", ""},
          {"observaciones", ""},         {"fecha_alta", "01/06/2026 10:00:00"},
          {"fecha_baja", "30/12/1899 00:00:00"}, {"fecha_prevista_ini", "30/12/1899 00:00:00"},
          {"fecha_prevista_fin", "30/12/1899 00:00:00"}, {"fecha_resol", "30/12/1899 00:00:00"},
          {"duracion_resol", "0"},       {"medida_resol", ""},
          {"gce_id", ""},                {"gce_sequence", "0"},
          {"gce_calendarid", ""},        {"gce_recurringid", ""},
          {"timeupdate", timeupdate},    {"documentos_asociados", json::array()}};
}

// A save with its document and what a refusal answers.
struct TGuardado {
  const char* metodo;
  std::function<json()> documento;
  std::vector<std::string> url{};
  json modo = nullptr;  // the synchronisation mode of an update
  json rechazo = -1;
};

// Sends `documento` to the save, with its update's path and mode.
TExportado Enviar(const TClienteExportaciones& cliente, const TGuardado& g, const json& documento) {
  std::vector<json> cuerpo{documento};
  if (!g.modo.is_null()) cuerpo.push_back(g.modo);
  return cliente.Escribir(g.metodo, g.url, cuerpo);
}

std::string Rechazo(const std::string& ruta, const json& valor) {
  const std::string texto = valor.is_string() ? valor.get<std::string>() : valor.is_null() ? "" : valor.dump();
  return "Valor no válido para la clave " + ruta.substr(ruta.rfind('/') + 1) + ": '" + texto + "'";
}

// A record's own day that no day list would show: null, a year of 1900 or
// earlier (how the clients send no date), one past 2100. Every save that takes
// the day answers -1 with a text naming the key and writes nothing.
TEST_F(GuardadosTest, ADayASaveCannotUseIsRefusedNamingItsKey) {
  const auto venta = [](const char* m) {
    return TGuardado{m, [m] { return std::string(m) == "SaveFacturaJSON" ? Factura("25/05/2026 10:00:00")
                                                                            : DocumentoVenta("25/05/2026 10:00:00"); }};
  };
  const std::vector<TGuardado> guardados = {
      venta("SavePedidoJSON"), venta("SavePresupuestoJSON"), venta("SaveAlbaranJSON"), venta("SaveFacturaJSON"),
      {"SaveParteInventarioJSON", [] { return Parte("25/05/2026 10:00:00", false); }},
      {"SaveParteTransferenciaJSON", [] { return Parte("25/05/2026 10:00:00", true); }},
      {"SaveOrdenReparacionJSON", [] { return Orden("25/05/2026 10:00:00"); }},
      {"SaveParteFabricacionJSON", [] { return ParteFabricacion("25/05/2026 10:00:00", 510); }},
      {"SaveMovimientoCarteraJSON", [] { return Cobro("10"); }, {}, nullptr, json::array()},
  };
  const json dias[] = {nullptr, "", "01/01/0001 00:00:00", "31/12/1899 00:00:00", "31/12/1900 23:59:59",
                       "01/01/2101 00:00:00", "31/12/9999 00:00:00"};
  const std::vector<std::string> antes = Huella();
  for (const TGuardado& g : guardados) {
    for (const json& dia : dias) {
      SCOPED_TRACE(std::string(g.metodo) + " " + dia.dump());
      json documento = g.documento();
      ASSERT_TRUE(documento.contains("fecha"));
      documento["fecha"] = dia;
      const TExportado r = Enviar(*cliente_, g, documento);
      EXPECT_EQ(r.lista, g.rechazo) << r.bruto;
      EXPECT_EQ(r.error, Rechazo("/fecha", dia));
    }
  }
  EXPECT_EQ(Huella(), antes);
  // The first and last days of the range are days of business.
  for (const auto& [dia, guardado] : {std::pair{"01/01/1901 00:00:00", "01/01/1901"},
                                      std::pair{"31/12/2100 23:59:59", "31/12/2100 23:59:59"}}) {
    const TExportado r = Guardar("SavePedidoJSON", DocumentoVenta(dia));
    EXPECT_EQ(r.error, "") << dia;
    EXPECT_EQ(Uno("SELECT FECHA FROM SALIDAALMACEN WHERE TIPO_ = 9 AND SERIE_ = 1 AND NUMEROSALIDA_ = " +
                  r.lista.dump()),
              guardado);
  }
}

// A stamp of the client's last edit more than a day ahead of the server's
// clock would win every later synchronisation against the ERP's own edits: the
// saves and updates that take one refuse it naming the key and write nothing.
// A stamp a day ahead, to the second, is the client's clock running fast.
TEST_F(GuardadosTest, AStampFarAheadOfTheServersClockIsRefused) {
  ASSERT_EQ(DateTimeToStr(reloj_->Now()), "01/06/2026 12:00:00");
  const auto orden = [](const std::string& marca) {
    return [marca] { return Con(Orden("26/05/2026 10:00:00"), {{"timeupdate", marca}}); };
  };
  const auto guardados = [&](const std::string& marca) {
    return std::vector<TGuardado>{
        {"SaveOrdenReparacionJSON", orden(marca)},
        {"UpdateOrdenReparacionJSON",
         [marca] { return Con(OrdenCargada(2, 1), {{"serie_", "2"}, {"documento_", "1"}, {"timeupdate", marca}}); },
         {}, 1},
        {"SaveParteFabricacionJSON", [marca] { return Con(ParteFabricacion("26/05/2026 10:00:00", 520), {{"timeupdate", marca}}); }},
        {"SaveAccionJSON", [marca] { return Accion(marca); }},
        {"UpdateAccionJSON", [marca] { return Accion(marca); }, {"1"}, 1},
    };
  };
  // The rows the updates would rewrite, besides what every save writes.
  const auto guardadas = [] {
    return Uno("SELECT (SELECT TIMEUPDATE || '/' || REFERENCIA FROM ORDEN_REPARACION WHERE TIPO_ = 24 AND SERIE_ = 2 "
               "AND NUMERO_ = 1) || '|' || (SELECT TIMEUPDATE || '/' || ASUNTO FROM CERM_ACCION WHERE ACCION_ = 1) || "
               "'|' || (SELECT COUNT(*) FROM CERM_ACCION) FROM RDB$DATABASE");
  };
  const std::string filas = guardadas();
  const std::vector<std::string> antes = Huella();
  for (const std::string marca : {"02/06/2026 12:00:01", "31/12/9999 00:00:00"}) {
    for (const TGuardado& g : guardados(marca)) {
      SCOPED_TRACE(std::string(g.metodo) + " " + marca);
      const TExportado r = Enviar(*cliente_, g, g.documento());
      EXPECT_EQ(r.lista, g.rechazo) << r.bruto;
      EXPECT_EQ(r.error, Rechazo("/timeupdate", marca));
    }
  }
  EXPECT_EQ(Huella(), antes);
  EXPECT_EQ(guardadas(), filas);
  const TExportado r = Guardar("SaveParteFabricacionJSON",
                               Con(ParteFabricacion("26/05/2026 10:00:00", 521), {{"timeupdate", "02/06/2026 12:00:00"}}));
  EXPECT_EQ(r.lista, 521) << r.bruto;
  EXPECT_EQ(Uno("SELECT TIMEUPDATE FROM PARTEALMACEN WHERE TIPO_ = 22 AND SERIE_ = 6 AND NUMERO_ = 521"),
            "02/06/2026 12:00:00");
}

// A text longer than its column, or a code sent as a JSON boolean that no
// column of its code holds, is refused naming its key before anything is
// written; a column counts characters, not bytes.
TEST_F(GuardadosTest, TextsLongerThanTheirColumnAreRefusedNamingTheirKey) {
  const std::string referencia(61, 'r'), terminal(41, 't'), combustible(21, 'c');
  struct TCaso {
    TGuardado guardado;
    std::string ruta;
    json valor;
  };
  std::vector<TCaso> casos;
  for (const char* m : {"SavePedidoJSON", "SavePresupuestoJSON", "SaveAlbaranJSON", "SaveFacturaJSON"}) {
    const TGuardado g{m, [m] { return std::string(m) == "SaveFacturaJSON" ? Factura("27/05/2026 10:00:00")
                                                                          : DocumentoVenta("27/05/2026 10:00:00"); }};
    casos.push_back({g, "/referencia", referencia});
    casos.push_back({g, "/id_terminal", terminal});
  }
  for (const bool t : {false, true})
    casos.push_back({{t ? "SaveParteTransferenciaJSON" : "SaveParteInventarioJSON",
                      [t] { return Parte("27/05/2026 10:00:00", t); }},
                     "/referencia", referencia});
  const TGuardado orden{"SaveOrdenReparacionJSON", [] { return Orden("27/05/2026 10:00:00"); }};
  casos.push_back({orden, "/referencia", referencia});
  casos.push_back({orden, "/combustible", combustible});
  casos.push_back({orden, "/id_terminal", terminal});
  casos.push_back({orden, "/estado", true});
  const json demo = Orden("27/05/2026 10:00:00");
  std::string materia;
  for (std::size_t i = 0; materia.empty() && i < demo.at("ordenes_trabajo").size(); ++i)
    if (!demo["ordenes_trabajo"][i].value("lineas_materia_prima", json::array()).empty())
      materia = "/ordenes_trabajo/" + std::to_string(i) + "/lineas_materia_prima/0/almacen_";
  ASSERT_FALSE(materia.empty()) << "the demo order has a raw material";
  casos.push_back({orden, materia, true});
  const TGuardado fabricacion{"SaveParteFabricacionJSON", [] { return ParteFabricacion("27/05/2026 10:00:00", 530); }};
  casos.push_back({fabricacion, "/referencia", referencia});
  casos.push_back({fabricacion, "/id_terminal", terminal});
  casos.push_back({fabricacion, "/partes_proceso/0/lineas_materia_prima/0/almacen_", true});
  const TGuardado accion{"SaveAccionJSON", [] { return Accion("27/05/2026 10:00:00"); }};
  casos.push_back({accion, "/estado_", true});
  casos.push_back({accion, "/canal_", "CANAL"});
  casos.push_back({accion, "/empleado_destino_", false});

  const std::vector<std::string> antes = Huella();
  for (const TCaso& c : casos) {
    SCOPED_TRACE(std::string(c.guardado.metodo) + " " + c.ruta);
    json documento = c.guardado.documento();
    documento[json::json_pointer(c.ruta)] = c.valor;
    const TExportado r = Enviar(*cliente_, c.guardado, documento);
    EXPECT_EQ(r.lista, -1) << r.bruto;
    EXPECT_EQ(r.error, Rechazo(c.ruta, c.valor));
  }
  EXPECT_EQ(Huella(), antes);
  // Sixty letters of two bytes each fill the column.
  std::string enes;
  for (int i = 0; i < 60; ++i) enes += "ñ";
  const TExportado r = Guardar("SavePedidoJSON", Con(DocumentoVenta("27/05/2026 10:00:00"), {{"referencia", enes}}));
  ASSERT_EQ(r.error, "") << r.bruto;
  EXPECT_EQ(Uno("SELECT REFERENCIA FROM SALIDAALMACEN WHERE TIPO_ = 9 AND SERIE_ = 1 AND NUMEROSALIDA_ = " +
                r.lista.dump()),
            enes);
}

// A file belongs to a stored document: one for a number its series has not
// given yet (the next document numbered there would take it), a number below 1
// or a kind without files is refused naming the document, and so is a day no
// file has; nothing is stored. The document's own file is.
TEST_F(GuardadosTest, AFileForADocumentThatIsNotStoredIsRefused) {
  const int albaran = std::stoi(Uno("SELECT MAX(NUMEROSALIDA_) FROM SALIDAALMACEN WHERE TIPO_ = 10 AND SERIE_ = 1"));
  const int pedido = std::stoi(Uno("SELECT MAX(NUMEROSALIDA_) FROM SALIDAALMACEN WHERE TIPO_ = 9 AND SERIE_ = 1"));
  const int orden = std::stoi(Uno("SELECT MAX(NUMERO_) FROM ORDEN_REPARACION WHERE TIPO_ = 24 AND SERIE_ = 2"));
  const auto fichero = [](const json& tipo, int serie, int numero, const char* fecha = "01/06/2026") {
    json d = {{"FIELD_SERIE", std::to_string(serie)},
              {"FIELD_DOCUMENTO", std::to_string(numero)},
              {"FIELD_FICHERO", EncodeBase64("ajeno")},
              {"FIELD_DESCRIPCION", "ajeno.pdf"},
              {"FIELD_FECHA", fecha}};
    if (!tipo.is_null()) d["FIELD_TIPO"] = tipo;
    return d;
  };
  const auto n = [](int v) { return std::to_string(v); };
  const struct {
    json datos;
    std::string error;
  } casos[] = {
      {fichero("10", 1, albaran + 1), "No existe el albarán 1/" + n(albaran + 1)},
      {fichero("10", 1, -1), "No existe el albarán 1/-1"},
      {fichero("10", 1, 0), "No existe el albarán 1/0"},
      {fichero("9", 1, pedido + 1), "No existe el pedido 1/" + n(pedido + 1)},
      {fichero("8", 1, pedido + 1000), "No existe el presupuesto 1/" + n(pedido + 1000)},
      {fichero("24", 2, orden + 1), "No existe la orden de reparación 2/" + n(orden + 1)},
      {fichero(nullptr, 1, albaran), "El tipo de documento no es correcto"},
      {fichero("11", 1, albaran), "El tipo de documento no es correcto"},
      {fichero("10", 1, albaran, "01/01/0001"), "Valor no válido para la clave FIELD_FECHA: '01/01/0001'"},
      {fichero("10", 1, albaran, "31/12/9999"), "Valor no válido para la clave FIELD_FECHA: '31/12/9999'"},
  };
  const std::vector<std::string> antes = Huella();
  for (const auto& c : casos) {
    SCOPED_TRACE(c.datos.dump());
    LogCapture log;
    const TExportado r = cliente_->Escribir("SaveFicheroJSON", {}, {c.datos, "x"});
    EXPECT_EQ(r.lista, -1) << r.bruto;
    EXPECT_EQ(r.error, c.error);
    EXPECT_TRUE(log.Contains("No se ha podido guardar el fichero " + c.error));
  }
  EXPECT_EQ(Huella(), antes);
  for (const auto& [datos, tabla] : {std::pair{fichero("10", 1, albaran), "FICHERO_SALIDAALMACEN"},
                                     std::pair{fichero("24", 2, orden), "FICHERO_ORDENREPARACION"}}) {
    const TExportado r = cliente_->Escribir("SaveFicheroJSON", {}, {datos, "x"});
    EXPECT_EQ(r.lista, 1) << r.bruto;
    EXPECT_EQ(Uno(std::string("SELECT COUNT(*) FROM ") + tabla + " WHERE SERIE_ = " + datos["FIELD_SERIE"].get<std::string>() +
                  " AND NUMERO_ = " + datos["FIELD_DOCUMENTO"].get<std::string>() + " AND PATH = 'ajeno.pdf'"),
              "1");
  }
}

}  // namespace
