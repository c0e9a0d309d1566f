// The receivables methods as the clients call them: the concepts, the movement
// lists with their route, seller and date filters (hostile texts included), the
// movements of an instalment and of an invoice, the advances of a document, and
// the save of collections and advances with their refusals, duplicates, totals
// and saves at the same moment.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "erp/embedded_scripts.h"
#include "erp/script_runner.h"
#include "methods/server_methods.h"
#include "platform/db/ib_error.h"
#include "platform/db/ibx.h"
#include "platform/remote/remote_server.h"
#include "service/aviso_mail.h"
#include "tests/methods/cliente_http.h"
#include "tests/methods/exportaciones.h"
#include "tests/service/log_capture.h"

namespace {

using json = nlohmann::ordered_json;
using V = std::vector<std::string>;
using Tabla = std::vector<V>;

// The company of the tests that read. The HTTP test also writes here: it adds a collection to
// customer 7001, so a test placed after it cannot count on that customer's single movement.
constexpr const char* kLecturas = "CARTERA";

// One customer with its instalment (key = customer) and the charge of 100.
std::vector<std::string> ClienteConVencimiento(int cliente, const std::string& ruta, const std::string& vendedor,
                                               const char* cobrado = "N", const char* fecha = "2024-02-01") {
  // One number serves as customer, instalment and invoice, so a list of any of them tells which
  // customer matched. Route and seller go into the SQL as they come: the caller writes the quotes
  // itself ("'R01'", "'X''Y'") or passes NULL without them.
  const std::string n = std::to_string(cliente);
  return {"INSERT INTO CLIENTE (CLIENTE_, NOMBRE, RUTA_, VENDEDOR_CLI, ACTIVO) VALUES (" + n + ", 'C" + n + "', " +
              ruta + ", " + vendedor + ", 'S')",
          "INSERT INTO VENCIMIENTO (VENCIMIENTO_, TIPO, FECHA, IMPORTE) VALUES (" + n + ", 'C', '2024-02-15', 100)",
          "INSERT INTO VENCIMIENTOCOBRO (VENCIMIENTO_, CLIENTE_, SERIE_, FACTURA_, NUMERO, COBRADO) VALUES (" + n +
              ", " + n + ", 1, " + n + ", 1, '" + cobrado + "')",
          "INSERT INTO MOVIMIENTOCARTERA (VENCIMIENTO_, NUMERO, FECHA, TIPO_, CONCEPTO, DEBE, HABER) VALUES (" + n +
              ", 1, '" + fecha + "', 'C', 'Factura', 100, 0)"};
}

// An attachment of the test's own to a company (as the ERP or another device).
void Conectar(TIBDatabase& bd, TEntornoServicio& entorno, const std::string& empresa) {
  // The caller owns `bd` and gets it open. This attachment does not pass through the service, so
  // what it does neither logs nor uses a client's session.
  bd.SetDatabaseName(entorno.Servidor().DatabaseName(entorno.FicheroEmpresa(empresa)));
  bd.SetUserName(entorno.Servidor().user);
  bd.SetPassword(entorno.Servidor().password);
  bd.Open();
}

// The demo's receivables (customers 64 and 65, concepts 64 to 67, invoice 1/6401
// corrected twice, order and delivery note 1/64 with an advance each).
void CargarCarteraDemo(TEntornoServicio& entorno, const std::string& empresa) {
  // An attachment of its own, closed at the end so that none is left on the company when the
  // clients connect.
  TIBDatabase bd;
  Conectar(bd, entorno, empresa);
  RunSqlScript(bd, CompanyReceivablesDemoScript());
  bd.Close();
}

// Sends the statements one by one and in order, because some of them change rows that earlier ones
// inserted.
void Ejecutar(TEntornoServicio& entorno, const std::string& empresa, const std::vector<std::string>& sentencias) {
  for (const std::string& s : sentencias) entorno.Ejecutar(empresa, {s});
}

// The mail queued while it lives, line by line.
class TAvisos {
 public:
  // The sender writes to the given file and gets default settings from the lambda. SetEnvioAvisos
  // makes it the sender of the whole process, so only one TAvisos may live at a time, and it must
  // exist before the calls whose mail is to be counted.
  explicit TAvisos(const std::filesystem::path& fichero)
      : fichero_(fichero), envio_(fichero.string(), [] { return TAjustesMailAvisos{}; }) {
    SetEnvioAvisos(&envio_);
  }
  // The body of a destructor runs before its members are destroyed, so the service lets go of the
  // sender while it is still alive.
  ~TAvisos() { SetEnvioAvisos(nullptr); }
  // The lines that hold `texto`.
  int Lineas(const std::string& texto) {
    // The sender is taken away while the file is read and put back afterwards; no call may be
    // writing notices meanwhile, or they would be missed. The count covers all that was queued
    // since the start, not just the last call, and a line counts once however often it holds the
    // text.
    SetEnvioAvisos(nullptr);
    std::ifstream f(fichero_, std::ios::binary);
    std::string linea;
    int n = 0;
    while (std::getline(f, linea))
      if (linea.find(texto) != std::string::npos) ++n;
    SetEnvioAvisos(&envio_);
    return n;
  }

 private:
  std::filesystem::path fichero_;
  TEnvioAvisos envio_;
};

class MetodosCarteraTest : public ::testing::Test {
 protected:
  // Builds the companies once. The rows of the reading company are gathered in `filas` and run
  // after the demo's; their keys start at 7001, away from the demo's customers 64 and 65.
  static void SetUpTestSuite() {
    entorno_ = new TEntornoServicio("metodos_cartera");
    entorno_->AnadirEmpresa(kLecturas);
    CargarCarteraDemo(*entorno_, kLecturas);
    std::vector<std::string> filas;
    auto anadir = [&](const std::vector<std::string>& v) { filas.insert(filas.end(), v.begin(), v.end()); };
    anadir(ClienteConVencimiento(7001, "'R01'", "'V1'"));
    anadir(ClienteConVencimiento(7002, "'R02'", "'v2'"));
    // Customer 7002 has route R02 of its own and reaches R01 only through this sub-account, whose
    // route is in lower case.
    filas.push_back("INSERT INTO SUBCUENTA (CLIENTE_, NUMERO, DESCRIPCION, RUTA_) VALUES (7002, 1, 'S', 'r01')");
    anadir(ClienteConVencimiento(7003, "NULL", "'V3'"));
    anadir(ClienteConVencimiento(7004, "''", "'V1'"));
    anadir(ClienteConVencimiento(7005, "'R02'", "'X''Y'"));
    // A sub-account without route makes customer 7005 appear in the list of the empty route,
    // although its own route is R02.
    filas.push_back("INSERT INTO SUBCUENTA (CLIENTE_, NUMERO, DESCRIPCION, RUTA_) VALUES (7005, 1, 'S', NULL)");
    anadir(ClienteConVencimiento(7006, "'   '", "'V6'"));
    // Pending: an old charge of an open instalment, an old one of a collected one
    // with a new collection.
    anadir(ClienteConVencimiento(7007, "'P07'", "'V7'", "N", "2023-01-01"));
    // A second instalment of customer 7007, already collected. Its charge is as old as that of
    // 7007, but its collection of 2024 is recent, so the two parts of the pending rule can be told
    // apart.
    filas.push_back("INSERT INTO VENCIMIENTOCOBRO (VENCIMIENTO_, CLIENTE_, SERIE_, FACTURA_, COBRADO) "
                    "VALUES (7008, 7007, 1, 7008, 'S')");
    filas.push_back("INSERT INTO MOVIMIENTOCARTERA (VENCIMIENTO_, NUMERO, FECHA, TIPO_, DEBE, HABER) "
                    "VALUES (7008, 1, '2023-01-01', 'C', 100, 0)");
    filas.push_back("INSERT INTO MOVIMIENTOCARTERA (VENCIMIENTO_, NUMERO, FECHA, TIPO_, DEBE, HABER) "
                    "VALUES (7008, 2, '2024-03-01', 'C', 0, 100)");
    // What the lists leave out and keep: invoice 1/123.
    anadir(ClienteConVencimiento(7010, "'X10'", "'V1'"));
    filas.push_back("UPDATE VENCIMIENTOCOBRO SET FACTURA_ = 123 WHERE VENCIMIENTO_ = 7010");
    filas.push_back("UPDATE MOVIMIENTOCARTERA SET DEBE = 12.5 WHERE VENCIMIENTO_ = 7010");
    // Movement 1 comes from ClienteConVencimiento. Of these five the lists must keep 3, 5 and 6,
    // with their null concept and null amount, and leave out 2 and 4.
    for (const char* m : {"(7010, 2, '2024-02-02', 'C', 'F', 'Liquidación', 0, 12.5)",
                          "(7010, 3, '2024-02-03', 'C', NULL, 'cobro por anticipo', 0, 5)",
                          "(7010, 4, '2024-02-04', 'C', NULL, 'Cobro Por Anticipo', 7, 0)",
                          "(7010, 5, '2024-02-05', 'C', NULL, NULL, 100, 0)",
                          "(7010, 6, '2024-02-06', 'C', NULL, 'x', NULL, 3)"})
      filas.push_back(std::string("INSERT INTO MOVIMIENTOCARTERA (VENCIMIENTO_, NUMERO, FECHA, TIPO_, SUBTIPO, "
                                  "CONCEPTO, DEBE, HABER) VALUES ") + m);
    // Invoice 1/124: an instalment without movements.
    filas.push_back("INSERT INTO VENCIMIENTO (VENCIMIENTO_, TIPO, FECHA, IMPORTE) VALUES (7011, 'C', '2024-02-15', 1)");
    filas.push_back("INSERT INTO VENCIMIENTOCOBRO (VENCIMIENTO_, CLIENTE_, SERIE_, FACTURA_, COBRADO) "
                    "VALUES (7011, 7010, 1, 124, 'N')");
    Ejecutar(*entorno_, kLecturas, filas);
    // Each test that saves has a company of its own, so that its totals, counts and movement
    // numbers do not depend on which other tests ran. These two go without the demo's receivables,
    // the next four with them.
    for (const char* empresa : {"SIN CONCEPTOS", "A LA VEZ"}) entorno_->AnadirEmpresa(empresa);
    for (const char* empresa : {"COBROS", "TOTALES", "ANTICIPOS", "ANTICIPOS A LA VEZ"}) {
      entorno_->AnadirEmpresa(empresa);
      CargarCarteraDemo(*entorno_, empresa);
    }
    lecturas_ = new TClienteExportaciones(*entorno_, kLecturas);
  }
  // The client was built on the environment, so it is deleted first.
  static void TearDownTestSuite() {
    delete lecturas_;
    delete entorno_;
  }

  // The default range of customers, 7001 to 7099, keeps the demo's customers out of the lists. The
  // last parameter is the empty "error" the clients send.
  static TExportado Movimientos(const std::string& ruta, const std::string& vendedores,
                                const std::string& pendientes = "N", int desde = 7001, int hasta = 7099) {
    return lecturas_->Llamar("GetMovimientosCarteraJSON_V2",
                             {desde, hasta, ruta, kFechaCliente, vendedores, pendientes, ""});
  }
  // Gives one entry per movement and not per customer, so a movement listed twice shows as a
  // repeated code. The texts in the messages are cut to 40 characters because some cases send 60
  // KB.
  static V Clientes(const std::string& ruta, const std::string& vendedores, const std::string& pendientes = "N") {
    const TExportado r = Movimientos(ruta, vendedores, pendientes);
    EXPECT_EQ(r.estado, 200) << r.cuerpo.dump().substr(0, 300);
    EXPECT_EQ(r.error, "") << ruta.substr(0, 40) << " / " << vendedores.substr(0, 40);
    return Valores(r.lista, "cliente_");
  }

  static TEntornoServicio* entorno_;
  static TClienteExportaciones* lecturas_;
};
TEntornoServicio* MetodosCarteraTest::entorno_ = nullptr;
TClienteExportaciones* MetodosCarteraTest::lecturas_ = nullptr;

// Route and sellers must both match, whatever their case, and carets are dropped. R01 with seller
// V2 leaves 7002 alone: its route comes from the sub-account and its seller is stored as v2.
TEST_F(MetodosCarteraTest, MovementListsFilterByRouteSellersAndDate) {
  struct {
    const char* ruta;
    const char* vendedores;
    V clientes;
  } casos[] = {
      {"R01", "", {"7001", "7002"}},
      {"r01", "", {"7001", "7002"}},
      {"^R01^", "", {"7001", "7002"}},
      // Only the exact empty text takes the customers without route; blanks are
      // compared as a route, where SQL ignores trailing blanks ('   ' = '').
      {"", "", {"7003", "7004", "7005", "7006"}},
      {"   ", "", {"7004", "7006"}},
      {"", "V1,V3", {"7003", "7004"}},
      {"", "v1 ^v3^", {"7003", "7004"}},
      {"R01", "V2", {"7002"}},
      {"", "X'Y", {"7005"}},
      // Hostile texts match only themselves.
      {"'", "", {}},
      {"x') OR 1=1 --", "", {}},
      {"R01\n", "", {}},
      {"R01", "x') OR 1=1 --", {}},
      {"R01", "'", {}},
  };
  for (const auto& c : casos) EXPECT_EQ(Clientes(c.ruta, c.vendedores), c.clientes) << c.ruta << "/" << c.vendedores;
  // Opened after the table, so the counts below cover just the two long texts. The first finds
  // nothing and logs nothing, which is why a single "Exportados 1" line is expected from two
  // calls.
  LogCapture log;
  EXPECT_EQ(Clientes(std::string(60 * 1024, 'R'), ""), V{});
  // More than 60 KB of sellers, of which only the first exists: the list must be taken whole,
  // neither refused nor cut in a way that breaks the query. Among the customers without route, V3
  // is the seller of 7003.
  std::string larga = "V3";
  for (int i = 0; larga.size() < 60 * 1024; ++i) larga += ",Z" + std::to_string(i);
  EXPECT_EQ(Clientes("", larga), V{"7003"});
  // One line per answered list, no failure line; the connection still serves.
  EXPECT_EQ(log.Count("Exportados 1 movimientos de cartera."), 1);
  EXPECT_EQ(log.Count("Error exportando"), 0);
  EXPECT_EQ(Clientes("R01", ""), (V{"7001", "7002"}));

  // Pending "S" alone adds the old movements of open instalments.
  struct {
    const char* pendientes;
    // The date sent lies after the charges of 2023. Without "S" only the collection of 7008, from
    // March 2024, is recent enough. With "S" the old charge of 7007 joins it because that
    // instalment is open, while the old charge of 7008 stays out because it is collected; so 7008
    // still comes once.
    V vencimientos;
  } fechas[] = {{"S", {"7007", "7008"}}, {"s", {"7008"}}, {"N", {"7008"}}, {"", {"7008"}}};
  for (const auto& f : fechas) {
    const TExportado r = Movimientos("P07", "", f.pendientes);
    EXPECT_EQ(Valores(r.lista, "vencimiento_"), f.vencimientos) << f.pendientes;
  }
  // An empty range answers nothing and logs nothing.
  LogCapture vacio;
  // From 7099 to 7001: a range turned round is an empty one, not an error.
  EXPECT_EQ(Movimientos("", "", "N", 7099, 7001).lista, json::array());
  EXPECT_EQ(vacio.Records().size(), 0u);
}

TEST_F(MetodosCarteraTest, AdvanceTextsAndSettlementsAreLeftOutNullsKept) {
  LogCapture log;
  const TExportado vto = lecturas_->Llamar("GetMovimientosCarteraParaVencimientoJSON", {7010, ""});
  EXPECT_EQ(vto.error, "");
  // The numbers keep their gaps: the movements left out are not renumbered, so a client can still
  // name a movement by its number in the table.
  EXPECT_EQ(Valores(vto.lista, "numero_"), (V{"1", "3", "5", "6"}));
  EXPECT_TRUE(log.Contains("Exportados 4 movimientos del vto. 7010"));
  const json& primero = vto.lista.at(0);
  // The whole record, to fix how empty values travel: a null concept as "0", a null seller or
  // subtype as "". The seller is that of the movement, not the V1 of the customer. The document is
  // written with two digits of series and seven of number: 1 and 123 give 01/0000123.
  EXPECT_EQ(primero, json::parse(R"({"vencimiento_":"7010","numero_":"1","cliente_":"7010",
      "fecha":"01/02/2024 00:00:00","tipo":"C","subtipo":"","concepto_":"0","vendedor_":"","descripcion":"Factura",
      "debe":"12.5","haber":"0","cobrado":"N","factura":"01/0000123","serie_":"1","documento_":"123",
      "tipo_doc":"11"})"));
  EXPECT_EQ(vto.lista.at(2).at("debe"), "100");
  // Movement 5 has a null text, which travels as "", and movement 6 a null charge, which travels
  // as "0"; neither drops out of the list.
  EXPECT_EQ(vto.lista.at(2).at("descripcion"), "");
  EXPECT_EQ(vto.lista.at(3).at("debe"), "0");

  // The same rows by filter (tipo_doc a number) and by invoice (the instalment's date).
  const TExportado lista = Movimientos("X10", "");
  EXPECT_EQ(Valores(lista.lista, "numero_"), (V{"1", "3", "5", "6"}));
  // This list sends the kind of document as a number, while the lists by instalment and by invoice
  // send it as the text "11". Clients see the difference, so the three must not be made alike by
  // accident.
  EXPECT_EQ(lista.lista.at(0).at("tipo_doc"), 11);
  const TExportado factura = lecturas_->Llamar("GetMovimientosCarteraParaFacturaJSON", {1, 123, ""});
  EXPECT_EQ(Valores(factura.lista, "numero_"), (V{"1", "3", "5", "6"}));
  EXPECT_EQ(factura.lista.at(0).at("fecha"), "15/02/2024 00:00:00");
  EXPECT_EQ(factura.lista.at(0).at("cliente_"), "7010");
  EXPECT_EQ(factura.lista.at(0).at("tipo_doc"), "11");
  EXPECT_TRUE(log.Contains("Exportados 4 movimientos de la fra. 1/123"));
  // An invoice whose instalment has no movements: nothing, no line.
  const TExportado sinMovimientos = lecturas_->Llamar("GetMovimientosCarteraParaFacturaJSON", {1, 124, ""});
  EXPECT_EQ(sinMovimientos.lista, json::array());
  // A list of movements without rows writes no line, unlike the concepts, which log their zero.
  EXPECT_FALSE(log.Contains("Exportados 0 movimientos de la fra."));
  // "error" may also be left out.
  EXPECT_EQ(lecturas_->Llamar("GetMovimientosCarteraParaVencimientoJSON", {7010}).lista.size(), 4u);
}

TEST_F(MetodosCarteraTest, ConceptsAreTheCustomersCreditOnesAndAdvancesCarryTheirDocument) {
  LogCapture log;
  const TExportado conceptos = lecturas_->Llamar("GetConceptosJSON", {""});
  const V codigos = Valores(conceptos.lista, "concepto_");
  EXPECT_NE(std::find(codigos.begin(), codigos.end(), "64"), codigos.end());
  // The test looks for some codes instead of comparing the whole list, so other concepts may be
  // added; the count expected in the log is taken from the answer for the same reason.
  for (const char* nunca : {"66", "67"}) EXPECT_EQ(std::find(codigos.begin(), codigos.end(), nunca), codigos.end());
  EXPECT_TRUE(log.Contains("Exportados " + std::to_string(codigos.size()) + " conceptos de cartera"));
  // Deletes in a company set apart for it, because the other tests still need their credit
  // concepts. The call then answers an empty list and, unlike the movement lists, logs the zero.
  entorno_->Ejecutar("SIN CONCEPTOS", {"DELETE FROM CONCEPTOCARTERA WHERE TIPO_ = 'C' AND PARTIDA = 'H'"});
  TClienteExportaciones vacia(*entorno_, "SIN CONCEPTOS");
  EXPECT_EQ(vacia.Llamar("GetConceptosJSON", {}).lista, json::array());
  EXPECT_TRUE(log.Contains("Exportados 0 conceptos de cartera"));

  // The demo's order 1/64 with its advance of 40.
  const TExportado pedido = lecturas_->Llamar("GetAnticiposExportadosJSON", {9, 1, 64, ""});
  EXPECT_EQ(pedido.lista, json::parse(R"([{"tipo":"A","saldado":"false","fecha":"10/03/2026","vencimiento_":"6404",
      "numero_":"2","vendedor_":"01","concepto_":"64","descripcion":"Anticipo Pedido 0001/0000064","cobrado":"S",
      "debe":"0","haber":"40","cliente_":64,"subtipo":"ANTICIPO_PEDIDO_ERP","tipo_doc":9,"serie_":1,
      "documento_":64,"factura":"01/0000064"}])"));
  EXPECT_TRUE(log.Contains("Exportados 1 anticipos de documento recibido."));
  // A repair order's advance names neither subtype nor kind.
  entorno_->Ejecutar(kLecturas, {
      "INSERT INTO VENCIMIENTO (VENCIMIENTO_, TIPO, FECHA, IMPORTE) VALUES (7050, 'A', '2024-02-01', 20)",
      "INSERT INTO VTOANTICOBRO (VENCIMIENTO_, CLIENTE_, SERIE_, NUMEROSALIDA_, TIPO_, NUMERO) "
      "VALUES (7050, 7001, 7, 1, 24, 1)",
      "INSERT INTO MOVIMIENTOCARTERA (VENCIMIENTO_, NUMERO, FECHA, TIPO_, SUBTIPO, DEBE, HABER) "
      "VALUES (7050, 1, '2024-02-01', 'C', 'A', 20, 0)",
      "INSERT INTO MOVIMIENTOCARTERA (VENCIMIENTO_, NUMERO, FECHA, TIPO_, SUBTIPO, DEBE, HABER) "
      "VALUES (7050, 2, '2024-02-01', 'C', 'A', 0, 20)"});
  const TExportado orden = lecturas_->Llamar("GetAnticiposExportadosJSON", {24, 7, 1});
  ASSERT_EQ(orden.lista.size(), 1u);
  EXPECT_FALSE(orden.lista.at(0).contains("subtipo"));
  EXPECT_FALSE(orden.lista.at(0).contains("tipo_doc"));
  EXPECT_EQ(orden.lista.at(0).at("factura"), "07/0000001");
}

// A collection as a client sends it.
json Cobro(int cliente, int vencimiento, const json& haber, json cambios = json::object()) {
  // The base is a valid collection of movement 1 of the instalment; `cambios` is laid over it to
  // make each variant. `haber` is a json so that a case can send the amount as a number or as a
  // text.
  const json r = {{"subtipo", ""},        {"cliente_", std::to_string(cliente)},
                  {"vencimiento_", std::to_string(vencimiento)},
                  {"numero_acobrar", "1"}, {"fecha", "05/03/2024 10:00:00"},
                  {"vendedor_", "01"},     {"concepto_", "64"},
                  {"descripcion", "Cobro"}, {"haber", haber}};
  return Con(r, cambios);
}

// The cases run in order on the same rows and build on each other: 7101 is collected and sent
// again, and 7102 receives 30, 30 again, 20 and 20 again. Moving or removing a case changes what
// the later ones must find.
TEST_F(MetodosCarteraTest, CollectionOutcomes) {
  TClienteExportaciones c(*entorno_, "COBROS");
  std::vector<std::string> filas;
  // Seven instalments of customer 7100 with a charge of 100 each. 7104 is marked as collected
  // without any collection in its ledger, which sets it apart from 7101, where the collection
  // itself settles the instalment.
  for (int v : {7101, 7102, 7103, 7104, 7106, 7107, 7108}) {
    filas.push_back("INSERT INTO VENCIMIENTO (VENCIMIENTO_, TIPO, FECHA, IMPORTE) VALUES (" + std::to_string(v) +
                    ", 'C', '2024-02-15', 100)");
    filas.push_back("INSERT INTO VENCIMIENTOCOBRO (VENCIMIENTO_, CLIENTE_, SERIE_, FACTURA_, COBRADO) VALUES (" +
                    std::to_string(v) + ", 7100, 1, 7100, '" + (v == 7104 ? "S" : "N") + "')");
    filas.push_back("INSERT INTO MOVIMIENTOCARTERA (VENCIMIENTO_, NUMERO, FECHA, TIPO_, DEBE, HABER) VALUES (" +
                    std::to_string(v) + ", 1, '2024-02-01', 'C', 100, 0)");
  }
  filas.push_back("INSERT INTO CLIENTE (CLIENTE_, NOMBRE, NOMCOMERCIAL, ACTIVO) VALUES (7100, 'Cobros', 'Com', 'S')");
  for (const std::string& s : ClienteConVencimiento(7200, "NULL", "NULL")) filas.push_back(s);
  Ejecutar(*entorno_, c.Empresa(), filas);
  // Lives through all the cases, so its counts add up from one case to the next, while the log is
  // captured anew in each.
  TAvisos avisos(entorno_->Raiz() / "avisos_cobros.eml");

  struct Caso {
    const char* nombre;
    json registro;
    const char* error;  // the start of `error`
    std::size_t filas;  // of the answer
    const char* linea;  // a log line the call writes
    const char* aviso;  // a mail line it queues (null: none)
    int vencimiento;
    Tabla guardado;     // NUMERO, HABER, VENDEDOR_, CONCEPTO_, CONTRAPARTIDA of the instalment; COBRADO last
  };
  // What decides is the balance and whether the same collection is there. 100 - 100 = 0 marks the
  // instalment as collected; 30 or 150 against 100 leave it open. An identical collection is
  // answered as saved if the instalment is settled (7101), so a client may repeat a send, but
  // refused if it is open (7102). A new collection on a settled one is refused (7104).
  const Caso casos[] = {
      {"exacto", Cobro(7100, 7101, 100), "", 2, "Guardado cobro del cliente 7100 por importe de 100",
       "Guardado cobro del cliente 7100-Cobros por importe de 100 ", 7101,
       {{"1", "0", "<null>", "<null>", "<null>"}, {"2", "100", "01", "64", "5700000064"}, {"S"}}},
      {"otra vez, saldado", Cobro(7100, 7101, 100), "", 2,
       "Vencimiento 7101 ya cobrado y movimiento de cartera ya existente.", nullptr, 7101,
       {{"1", "0", "<null>", "<null>", "<null>"}, {"2", "100", "01", "64", "5700000064"}, {"S"}}},
      {"menor", Cobro(7100, 7102, 30), "", 2, "Guardado cobro del cliente 7100 por importe de 30", nullptr, 7102,
       {{"1", "0", "<null>", "<null>", "<null>"}, {"2", "30", "01", "64", "5700000064"}, {"N"}}},
      {"otra vez, abierto", Cobro(7100, 7102, 30),
       "Posible cobro duplicado del vto 7102. No se ha guardado.\nExiste un cobro para este vencimiento con la misma "
       "fecha e importe.\nSi el cobro es correcto debe cambiarle el concepto y volver a enviarlo desde Tavenor.\nSi "
       "el cobro está duplicado proceda a eliminarlo en Tavenor.",
       0, "Posible cobro duplicado del vto 7102. No se ha guardado.", "Posible cobro duplicado del vto 7102", 7102,
       {{"1", "0", "<null>", "<null>", "<null>"}, {"2", "30", "01", "64", "5700000064"}, {"N"}}},
      {"sin vendedor ni concepto", Cobro(7100, 7102, 20, {{"vendedor_", ""}, {"concepto_", "0"}}), "", 3,
       "Guardado cobro del cliente 7100 por importe de 20", nullptr, 7102,
       {{"1", "0", "<null>", "<null>", "<null>"}, {"2", "30", "01", "64", "5700000064"},
        {"3", "20", "<null>", "<null>", "<null>"}, {"N"}}},
      {"sin vendedor ni concepto, otra vez", Cobro(7100, 7102, 20, {{"vendedor_", ""}, {"concepto_", "0"}}),
       "Posible cobro duplicado del vto 7102.", 0, "Existe un cobro para este vencimiento", nullptr, 7102,
       {{"1", "0", "<null>", "<null>", "<null>"}, {"2", "30", "01", "64", "5700000064"},
        {"3", "20", "<null>", "<null>", "<null>"}, {"N"}}},
      {"mayor", Cobro(7100, 7103, 150), "", 2, "Guardado cobro del cliente 7100 por importe de 150", nullptr, 7103,
       {{"1", "0", "<null>", "<null>", "<null>"}, {"2", "150", "01", "64", "5700000064"}, {"N"}}},
      {"ya cobrado", Cobro(7100, 7104, 10),
       "Vencimiento 7104 ya marcado como cobrado. No se pueden guardar más movimientos.", 0,
       "Vencimiento 7104 ya marcado como cobrado.", "Vencimiento 7104 ya marcado como cobrado.", 7104,
       {{"1", "0", "<null>", "<null>", "<null>"}, {"S"}}},
      {"sin cliente", Cobro(7999, 7106, 10), "El cliente no existe", 0,
       "Error guardando cobro: El cliente 7999 no existe", nullptr, 7106, {{"1", "0", "<null>", "<null>", "<null>"}, {"N"}}},
      {"sin vencimiento", Cobro(7100, 7999, 10), "No existe el vencimiento a cobrar", 0,
       "Error guardando cobro: No existe el vencimiento a cobrar", nullptr, 7999, {}},
      {"sin movimiento", Cobro(7100, 7106, 10, {{"numero_acobrar", "9"}}), "No existe el movimiento a cobrar", 0,
       "Error guardando cobro: No existe el movimiento a cobrar", nullptr, 7106,
       {{"1", "0", "<null>", "<null>", "<null>"}, {"N"}}},
      {"de otro cliente", Cobro(7100, 7200, 100), "El vencimiento 7200 no es del cliente 7100.", 0,
       "Error guardando cobro: El vencimiento 7200 no es del cliente 7100.", nullptr, 7200,
       {{"1", "0", "<null>", "<null>", "<null>"}, {"N"}}},
      {"concepto de proveedor", Cobro(7100, 7107, 10, {{"concepto_", "67"}}), "", 2,
       "Guardado cobro del cliente 7100 por importe de 10", nullptr, 7107,
       {{"1", "0", "<null>", "<null>", "<null>"}, {"2", "10", "01", "67", "<null>"}, {"N"}}},
      {"sin clave", Con(Cobro(7100, 7108, 10), {{"haber", nullptr}}), "", 0, "Error guardando cobro: ", nullptr, 7108,
       {{"1", "0", "<null>", "<null>", "<null>"}, {"N"}}},
  };
  for (const Caso& caso : casos) {
    LogCapture log;
    const TExportado r = c.Escribir("SaveMovimientoCarteraJSON", {}, {caso.registro, ""});
    EXPECT_EQ(r.estado, 200) << caso.nombre << r.cuerpo.dump();
    // This case leaves its text open, and an empty start fits any error, so what is checked is
    // that there is an error at all.
    if (std::string(caso.nombre) == "sin clave") {
      EXPECT_NE(r.error, "") << caso.nombre;
    } else {
      // rfind from position 0 can only match at the beginning, so this compares the start of the
      // error and lets the table give long texts in part.
      EXPECT_EQ(r.error.rfind(caso.error, 0), 0u) << caso.nombre << ": " << r.error;
    }
    EXPECT_EQ(r.lista.size(), caso.filas) << caso.nombre << r.lista.dump();
    EXPECT_TRUE(log.Contains(caso.linea)) << caso.nombre;
    if (caso.aviso) {
      // The mail of the earlier cases is still in the file, so a count of 1 also asks that no
      // other case so far has queued the same text.
      EXPECT_EQ(avisos.Lineas(caso.aviso), 1) << caso.nombre;
    }
    // The ledger rows come first and the COBRADO of the instalment is added as a row of one
    // column, so one comparison covers both. For the instalment that does not exist, 7999, both
    // queries are empty and so is the expected table.
    Tabla guardado = Filas(*entorno_, c.Empresa(),
                           "SELECT NUMERO, HABER, VENDEDOR_, CONCEPTO_, CONTRAPARTIDA FROM MOVIMIENTOCARTERA "
                           "WHERE VENCIMIENTO_ = " + std::to_string(caso.vencimiento) + " ORDER BY NUMERO");
    for (const V& fila : Filas(*entorno_, c.Empresa(), "SELECT COBRADO FROM VENCIMIENTOCOBRO WHERE VENCIMIENTO_ = " +
                                                           std::to_string(caso.vencimiento)))
      guardado.push_back(fila);
    EXPECT_EQ(guardado, caso.guardado) << caso.nombre;
  }
  // Nothing reached the other customer's row; the answer is the instalment's rows.
  EXPECT_EQ(Filas(*entorno_, c.Empresa(), "SELECT DEBE, HABER, SALDO FROM CLIENTE WHERE CLIENTE_ = 7200"),
            (Tabla{{"0", "0", "0"}}));
  // The duplicate's four lines in the mail, three of them after ten blanks.
  EXPECT_EQ(avisos.Lineas("          Si el cobro es correcto debe cambiarle el concepto y volver"), 2);
  // The record without "error" is read the same.
  const TExportado sinError = c.Escribir("SaveMovimientoCarteraJSON", {}, {Cobro(7100, 7108, 1)});
  EXPECT_EQ(sinError.error, "");
  EXPECT_EQ(sinError.lista.size(), 2u);
}

// The corrections share the invoice of the original, so a sum that went through the invoices could
// meet the same movement several times. The totals of the customer must equal the plain sum of its
// ledger.
TEST_F(MetodosCarteraTest, CustomerTotalsCountEachLedgerMovementOnce) {
  // Demo customer 64: invoice 1/6401 with two corrective invoices.
  TClienteExportaciones c(*entorno_, "TOTALES");
  // Two collections that differ in date and amount, so neither is taken for a duplicate of the
  // other. The second date has no time and is accepted as well.
  for (const json& cobro : {Cobro(64, 6402, 100), Cobro(64, 6402, 50, {{"fecha", "06/03/2024"}})}) {
    const TExportado r = c.Escribir("SaveMovimientoCarteraJSON", {}, {cobro, ""});
    EXPECT_EQ(r.error, "");
  }
  // Joined by instalment, which gives each movement once. Of the 300 collected, 150 are the two
  // saves of this test.
  const Tabla sumas = Filas(*entorno_, c.Empresa(),
                            "SELECT SUM(M.DEBE), SUM(M.HABER), SUM(M.DEBE) - SUM(M.HABER) FROM MOVIMIENTOCARTERA M "
                            "JOIN VENCIMIENTOCOBRO V ON V.VENCIMIENTO_ = M.VENCIMIENTO_ WHERE V.CLIENTE_ = 64");
  EXPECT_EQ(sumas, (Tabla{{"330", "300", "30"}}));
  EXPECT_EQ(Filas(*entorno_, c.Empresa(), "SELECT DEBE, HABER, SALDO FROM CLIENTE WHERE CLIENTE_ = 64"), sumas);
  EXPECT_EQ(Filas(*entorno_, c.Empresa(), "SELECT COBRADO FROM VENCIMIENTOCOBRO WHERE VENCIMIENTO_ = 6402"),
            (Tabla{{"N"}}));
}

// Two saves race twice. In the first pair they touch different instalments of one customer and
// compete for its totals; in the second they are the same collection and compete for the next
// movement number and the check for duplicates.
TEST_F(MetodosCarteraTest, CollectionsAtTheSameMomentKeepTotalsAndNumbers) {
  const std::string empresa = "A LA VEZ";
  std::vector<std::string> filas = {
      "INSERT INTO CLIENTE (CLIENTE_, NOMBRE, ACTIVO) VALUES (7300, 'A la vez', 'S')"};
  for (int v : {7301, 7302}) {
    filas.push_back("INSERT INTO VENCIMIENTO (VENCIMIENTO_, TIPO, FECHA, IMPORTE) VALUES (" + std::to_string(v) +
                    ", 'C', '2024-02-15', 100)");
    filas.push_back("INSERT INTO VENCIMIENTOCOBRO (VENCIMIENTO_, CLIENTE_, SERIE_, FACTURA_, COBRADO) VALUES (" +
                    std::to_string(v) + ", 7300, 1, 7300, 'N')");
    filas.push_back("INSERT INTO MOVIMIENTOCARTERA (VENCIMIENTO_, NUMERO, FECHA, TIPO_, DEBE, HABER) VALUES (" +
                    std::to_string(v) + ", 1, '2024-02-01', 'C', 100, 0)");
  }
  Ejecutar(*entorno_, empresa, filas);
  for (const auto& par : std::vector<std::pair<json, json>>{{Cobro(7300, 7301, 10), Cobro(7300, 7302, 20)},
                                                            {Cobro(7300, 7301, 5), Cobro(7300, 7301, 5)}}) {
    // A client for each thread, both created before either starts, so that the threads share no
    // client and only the saves run at once.
    TClienteExportaciones a(*entorno_, empresa), b(*entorno_, empresa);
    // launch::async asks for a thread of its own; without it the save could wait for get() and the
    // two would run one after the other.
    auto fa = std::async(std::launch::async, [&] { return a.Escribir("SaveMovimientoCarteraJSON", {}, {par.first, ""}); });
    auto fb = std::async(std::launch::async, [&] { return b.Escribir("SaveMovimientoCarteraJSON", {}, {par.second, ""}); });
    // Both are waited for before anything is checked, so no save is still running when the tables
    // are read.
    const TExportado ra = fa.get(), rb = fb.get();
    // Either save may lose the race and be refused, so the test does not ask for both to succeed.
    // What it asks is that an answer with an error brings no rows, so a client cannot take a
    // refused save for a good one.
    for (const TExportado* r : {&ra, &rb})
      EXPECT_TRUE(r->error.empty() || r->lista.empty()) << r->error;
  }
  // Totals equal the ledger, and never two identical movements.
  const Tabla sumas = Filas(*entorno_, empresa,
                            "SELECT SUM(M.DEBE), SUM(M.HABER), SUM(M.DEBE) - SUM(M.HABER) FROM MOVIMIENTOCARTERA M "
                            "JOIN VENCIMIENTOCOBRO V ON V.VENCIMIENTO_ = M.VENCIMIENTO_ WHERE V.CLIENTE_ = 7300");
  EXPECT_EQ(Filas(*entorno_, empresa, "SELECT DEBE, HABER, SALDO FROM CLIENTE WHERE CLIENTE_ = 7300"), sumas);
  // Not zero either: at least one of the two identical collections has to get in.
  EXPECT_EQ(Filas(*entorno_, empresa,
                  "SELECT COUNT(*) FROM MOVIMIENTOCARTERA WHERE VENCIMIENTO_ = 7301 AND HABER = 5"),
            (Tabla{{"1"}}));
}

// The same path through a real port. The login comes first because the save carries no user among
// its parameters and depends on the session opened here, while the list takes the login as its
// first parameter.
TEST_F(MetodosCarteraTest, ACollectionAndItsInstalmentOverHttp) {
  TServicioHttp servicio(entorno_->Datos());
  TClienteHttp http(servicio.Puerto());
  const json login = lecturas_->LoginJSON();
  ASSERT_EQ(http.Post("LoginBDJSON", login.dump()).cuerpo, R"({"result":["",true]})");
  // The amount goes as the text "100" here, where the other tests send a number. It equals the
  // charge of 7001, so both rows of the instalment come back as collected.
  const TRespuestaHttpMetodo cobro = http.Post(
      "SaveMovimientoCarteraJSON", json{{"_parameters", {Cobro(7001, 7001, "100"), ""}}}.dump());
  ASSERT_EQ(cobro.estado, 200) << cobro.cuerpo;
  const json guardado = json::parse(cobro.cuerpo);
  EXPECT_EQ(guardado["result"][0], "");
  EXPECT_EQ(Valores(guardado["result"][1], "cobrado"), (V{"S", "S"}));
  const TRespuestaHttpMetodo lista =
      http.Post("GetMovimientosCarteraParaVencimientoJSON", json{{"_parameters", {login, 7001, ""}}}.dump());
  ASSERT_EQ(lista.estado, 200) << lista.cuerpo;
  // The save answers with the same rows the list would give, so a client can refresh its
  // instalment without a second call.
  EXPECT_EQ(json::parse(lista.cuerpo)["result"][1], guardado["result"][1]);
}

// An advance as a client sends it.
json Anticipo(int tipo, int numero, double haber, const char* fecha = "05/03/2024") {
  // The subtype follows from the kind: 9 is an order, 10 a delivery note, and any other value is
  // taken as a repair order. Series and date are the same by default, so two advances of equal
  // amount on one document count as duplicates.
  return {{"subtipo", tipo == 9 ? "ANTICIPO_PEDIDO_ERP" : tipo == 10 ? "ANTICIPO_ALBARAN_ERP" : "ANTICIPO_ORDEN_ERP"},
          {"tipo_doc", std::to_string(tipo)},
          {"serie_", "1"},
          {"documento_", std::to_string(numero)},
          {"fecha", fecha},
          {"concepto_", "64"},
          {"descripcion", "Señal"},
          {"haber", haber},
          {"vendedor_", "01"}};
}

// First the refusals, which must leave no trace, and then the accepted advances on the same
// documents. The order matters: number 701 must still be without advances when the sums up to its
// total of 100 begin.
TEST_F(MetodosCarteraTest, AdvancesAreRefusedCheckedAndAddedToTheirDocument) {
  TClienteExportaciones c(*entorno_, "ANTICIPOS");
  // Each document has a total of 100. Number 701 is open in the three kinds; order 702 is
  // collected, delivery note 703 invoiced and repair order 702 finished, one for each refusal.
  // Number 799 is left out on purpose of the refusal for a missing document.
  entorno_->Ejecutar(c.Empresa(), {
      "INSERT INTO ALMACEN (ALMACEN_, NOMBRE) VALUES ('01', 'Central')",
      "INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_, FECHA, CLIENTE_, ALMACEN_, TOTAL, COBRADO, FACTURADO) "
      "VALUES (9, 1, 701, '2024-03-01', 64, '01', 100, 'N', 'N')",
      "INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_, FECHA, CLIENTE_, ALMACEN_, TOTAL, COBRADO, FACTURADO) "
      "VALUES (10, 1, 701, '2024-03-01', 64, '01', 100, 'N', 'N')",
      "INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_, FECHA, CLIENTE_, ALMACEN_, TOTAL, COBRADO, FACTURADO) "
      "VALUES (9, 1, 702, '2024-03-01', 64, '01', 100, 'S', 'N')",
      "INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_, FECHA, CLIENTE_, ALMACEN_, TOTAL, COBRADO, FACTURADO) "
      "VALUES (10, 1, 703, '2024-03-01', 64, '01', 100, 'N', 'S')",
      "INSERT INTO ORDEN_REPARACION (TIPO_, SERIE_, NUMERO_, CLIENTE_, VENTATOTAL, FINALIZADA) VALUES (24, 1, 701, 64, 100, 'N')",
      "INSERT INTO ORDEN_REPARACION (TIPO_, SERIE_, NUMERO_, CLIENTE_, VENTATOTAL, FINALIZADA) VALUES (24, 1, 702, 64, 100, 'S')",
  });
  // Counts the advances stored for a document of series 1. COUNT gives one row even when there are
  // none, so [0][0] exists, and the result is a text.
  const auto Anticipos = [&](int tipo, int numero) {
    return Filas(*entorno_, c.Empresa(),
                 "SELECT COUNT(*) FROM VTOANTICOBRO WHERE TIPO_ = " + std::to_string(tipo) +
                     " AND SERIE_ = 1 AND NUMEROSALIDA_ = " + std::to_string(numero))[0][0];
  };
  struct {
    json registro;
    const char* error;
  } rechazos[] = {
      {Anticipo(9, 799, 10), "El pedido 1/799 no existe en Holvane ERP. No se puede añadir anticipo."},
      {Anticipo(9, 702, 10), "El pedido 1/702 ya está marcado como cobrado."},
      {Anticipo(10, 703, 10), "El albarán 1/703 ya está facturado en Holvane ERP. No se puede añadir anticipo."},
      {Anticipo(24, 702, 10),
       "La orden de reparación 1/702 ya está facturada o finalizada en Holvane ERP. No se puede añadir anticipo."},
      {Anticipo(9, 701, 100.01),
       "Se está intentando guardar el pedido 1/701 con un anticipo mayor que el importe del documento."},
  };
  // The client and the log get the same text, the log with its prefix, so a refusal can be traced
  // from either side.
  for (const auto& r : rechazos) {
    LogCapture log;
    const TExportado e = c.Escribir("SaveMovimientoCarteraJSON", {}, {r.registro, ""});
    EXPECT_EQ(e.error, r.error);
    EXPECT_EQ(e.lista, json::array());
    EXPECT_TRUE(log.Contains(std::string("Error guardando cobro: ") + r.error));
  }
  // The text of the refusal is not enough: the table must hold no advance for these documents
  // either.
  for (auto [tipo, numero] : {std::pair{9, 701}, {9, 702}, {10, 703}}) EXPECT_EQ(Anticipos(tipo, numero), "0");
  // Another kind: nothing at all.
  {
    LogCapture log;
    // Kind 11 is no document that takes advances. The answer is empty without an error or a log
    // line, so the caller has nothing but the empty list to tell that nothing was saved.
    const TExportado otro = c.Escribir("SaveMovimientoCarteraJSON", {}, {Con(Anticipo(9, 701, 10), {{"tipo_doc", "11"}}), ""});
    EXPECT_EQ(otro.cuerpo, json::parse(R"({"result":["",[]]})"));
    EXPECT_EQ(log.Records().size(), 0u);
  }

  // 60 then 40 on the delivery note: accepted, and the note becomes collected.
  const TExportado sesenta = c.Escribir("SaveMovimientoCarteraJSON", {}, {Anticipo(10, 701, 60), ""});
  ASSERT_EQ(sesenta.lista.size(), 1u) << sesenta.error;
  // The kind, series and document were sent as texts and come back as numbers. The customer was
  // not sent at all: 64 is taken from the delivery note.
  const json& registro = sesenta.lista.at(0);
  EXPECT_EQ(registro.at("subtipo"), "ANTICIPO_ALBARAN_ERP");
  EXPECT_EQ(registro.at("tipo_doc"), 10);
  EXPECT_EQ(registro.at("serie_"), 1);
  EXPECT_EQ(registro.at("documento_"), 701);
  EXPECT_EQ(registro.at("factura"), "01/0000701");
  EXPECT_EQ(registro.at("haber"), "60");
  EXPECT_EQ(registro.at("cliente_"), 64);
  // The same day and amount: not saved, four lines; another amount: saved.
  const TExportado duplicado = c.Escribir("SaveMovimientoCarteraJSON", {}, {Anticipo(10, 701, 60), ""});
  EXPECT_EQ(duplicado.error,
            "Posible cobro duplicado del albarán 1/701. No se ha guardado.\nExiste un anticipo para este albarán con la "
            "misma fecha e importe.\nSi el cobro es correcto debe cambiarle el concepto o importe y volver a enviarlo "
            "desde Tavenor.\nSi el cobro está duplicado proceda a eliminarlo en Tavenor.");
  EXPECT_EQ(Anticipos(10, 701), "1");
  const TExportado cuarenta = c.Escribir("SaveMovimientoCarteraJSON", {}, {Anticipo(10, 701, 40), ""});
  EXPECT_EQ(cuarenta.error, "");
  EXPECT_EQ(Anticipos(10, 701), "2");
  // 60 + 40 reaches the total of 100, and that is what turns COBRADO to S; the two advance columns
  // must hold the sum and not the last amount.
  EXPECT_EQ(Filas(*entorno_, c.Empresa(),
                  "SELECT ANTICIPO, ANTICIPOTOTAL, COBRADO FROM SALIDAALMACEN WHERE TIPO_ = 10 AND SERIE_ = 1 AND "
                  "NUMEROSALIDA_ = 701"),
            (Tabla{{"100", "100", "S"}}));
  // On the order: 60 + 40.01 refused, 60 + 40.004 accepted, the order not collected.
  EXPECT_EQ(c.Escribir("SaveMovimientoCarteraJSON", {}, {Anticipo(9, 701, 60), ""}).error, "");
  // 60 + 40.01 = 100.01 is over the total by a cent and is refused, while the 100.004 of the next
  // line is 100.00 to two decimals and passes. The second count below stays at 2, since the
  // refused one left no row.
  EXPECT_NE(c.Escribir("SaveMovimientoCarteraJSON", {}, {Anticipo(9, 701, 40.01), ""}).error, "");
  EXPECT_EQ(c.Escribir("SaveMovimientoCarteraJSON", {}, {Anticipo(9, 701, 40.004), ""}).error, "");
  EXPECT_EQ(Anticipos(9, 701), "2");
  // A fully advanced order stays uncollected, whereas the delivery note above became collected
  // with the same sum.
  EXPECT_EQ(Filas(*entorno_, c.Empresa(),
                  "SELECT COBRADO FROM SALIDAALMACEN WHERE TIPO_ = 9 AND SERIE_ = 1 AND NUMEROSALIDA_ = 701"),
            (Tabla{{"N"}}));
  // The repair order takes it too.
  const TExportado orden = c.Escribir("SaveMovimientoCarteraJSON", {}, {Anticipo(24, 701, 25)});
  ASSERT_EQ(orden.lista.size(), 1u) << orden.error;
  EXPECT_EQ(orden.lista.at(0).at("subtipo"), "ANTICIPO_ORDEN_ERP");
  EXPECT_EQ(orden.lista.at(0).at("tipo_doc"), 24);
}

// The total of 1000 is far above 10 + 20, so neither advance can be refused for its amount; a
// refusal here can only come from the two running at once.
TEST_F(MetodosCarteraTest, AdvancesAtTheSameMomentAreNeverLost) {
  const std::string empresa = "ANTICIPOS A LA VEZ";
  entorno_->Ejecutar(empresa, {
      "INSERT INTO ALMACEN (ALMACEN_, NOMBRE) VALUES ('01', 'Central')",
      "INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_, FECHA, CLIENTE_, ALMACEN_, TOTAL, COBRADO, FACTURADO) "
      "VALUES (9, 1, 701, '2024-03-01', 64, '01', 1000, 'N', 'N')"});
  TClienteExportaciones a(*entorno_, empresa), b(*entorno_, empresa);
  auto fa = std::async(std::launch::async, [&] { return a.Escribir("SaveMovimientoCarteraJSON", {}, {Anticipo(9, 701, 10), ""}); });
  auto fb = std::async(std::launch::async, [&] { return b.Escribir("SaveMovimientoCarteraJSON", {}, {Anticipo(9, 701, 20), ""}); });
  const TExportado ra = fa.get(), rb = fb.get();
  // Counts the saves that told their client they went well. The stored advances must be exactly as
  // many: one fewer would be a lost advance, one more an advance whose client was told it failed.
  const int guardados = (ra.error.empty() ? 1 : 0) + (rb.error.empty() ? 1 : 0);
  EXPECT_GE(guardados, 1);
  EXPECT_EQ(Filas(*entorno_, empresa,
                  "SELECT COUNT(*) FROM VTOANTICOBRO WHERE TIPO_ = 9 AND SERIE_ = 1 AND NUMEROSALIDA_ = 701")[0][0],
            std::to_string(guardados));

  // While another transaction holds the order's row (and the customer's): the
  // lock text, its failure line, nothing written.
  TIBDatabase erp;
  // A second attachment plays the part of the ERP. Its transaction stays open during the loop
  // below, which is what keeps the two rows locked.
  Conectar(erp, *entorno_, empresa);
  TIBTransaction retiene(&erp);
  retiene.StartTransaction();
  TIBSQL sql(&erp, &retiene);
  // The changes are never committed; their purpose is to hold the rows. The advance needs the row
  // of the order and the collection that of customer 64, where the totals are kept.
  for (const char* cambio : {"UPDATE SALIDAALMACEN SET NOMCLI = 'ERP' WHERE TIPO_ = 9 AND SERIE_ = 1 AND NUMEROSALIDA_ = 701",
                             "UPDATE CLIENTE SET NOMBRE = 'ERP' WHERE CLIENTE_ = 64"}) {
    sql.SetSQL(cambio);
    sql.ExecQuery();
    sql.Close();
  }
  // Both kinds of save must give up with the lock text instead of waiting for the other
  // transaction without end, which here would never finish, as it is rolled back after the loop.
  for (const json& registro : {Anticipo(9, 701, 30), Cobro(64, 6402, 10)}) {
    LogCapture log;
    const TExportado r = a.Escribir("SaveMovimientoCarteraJSON", {}, {registro, ""});
    EXPECT_EQ(r.error, kTextoConflictoDeBloqueo);
    EXPECT_EQ(r.lista, json::array());
    EXPECT_EQ(log.Count("Error guardando cobro: "), 1);
  }
  // Frees both rows and undoes the two names, so the counts that follow see the tables as the
  // saves left them.
  retiene.Rollback();
  EXPECT_EQ(Filas(*entorno_, empresa,
                  "SELECT COUNT(*) FROM VTOANTICOBRO WHERE TIPO_ = 9 AND SERIE_ = 1 AND NUMEROSALIDA_ = 701")[0][0],
            std::to_string(guardados));
  // These three movements were there before the refused collection of 10; a fourth would mean that
  // part of it was written before the lock was met.
  EXPECT_EQ(Filas(*entorno_, empresa, "SELECT COUNT(*) FROM MOVIMIENTOCARTERA WHERE VENCIMIENTO_ = 6402")[0][0], "3");
}

}  // namespace
