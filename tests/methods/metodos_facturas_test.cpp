// Invoices sent by the handheld clients (SaveFacturaJSON) as the clients send
// them, against a company filled as the demo: the terminal's series 7
// (demo_facturas.sql), customer 1 (loyalty card, contacts 1 and 2), seller 01,
// warehouse 01, article A00001.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "erp/erp_databases.h"
#include "platform/db/ibx.h"
#include "platform/rtl/base64.h"
#include "tests/business/documents/firmas_muestra.h"
#include "tests/methods/cliente_http.h"
#include "tests/methods/exportaciones.h"
#include "tests/service/cifrado_cliente.h"
#include "tests/service/log_capture.h"

namespace {

using json = nlohmann::ordered_json;

constexpr int kSerie = 7;

class MetodosFacturasTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    entorno_ = new TEntornoServicio("metodos_facturas");
    entorno_->AnadirEmpresa("FAC");
    FillDemoCompany(entorno_->Servidor(), entorno_->FicheroEmpresa("FAC"));
    FillInvoicesDemo(entorno_->Servidor(), entorno_->FicheroEmpresa("FAC"));
    // Start numbers below every number used here.
    entorno_->Ejecutar("FAC", {"UPDATE SERIE SET INIFACTURAVENTA = 1, INIALBARANVENTA = 1 WHERE SERIE_ = 7"});
    cliente_ = new TClienteExportaciones(*entorno_, "FAC");
  }
  static void TearDownTestSuite() {
    delete cliente_;
    delete entorno_;
  }
  void SetUp() override { Contadores(1, 1); }

  static void Contadores(int albaran, int factura) {
    entorno_->Ejecutar("FAC", {"UPDATE SERIE SET SIGALBARANVENTA = " + std::to_string(albaran) +
                                   ", SIGUIENTEFACTURA = " + std::to_string(factura) + " WHERE SERIE_ = 7"});
  }
  static std::string Uno(const std::string& select) {
    const auto filas = Filas(*entorno_, "FAC", select);
    return filas.empty() ? "<none>" : filas[0][0];
  }
  static std::string Contar(const std::string& tablaYCondicion) { return Uno("SELECT COUNT(*) FROM " + tablaYCondicion); }
  // What a save may leave behind, as one text per table.
  static std::vector<std::string> Huella() {
    return {Contar("SALIDAALMACEN WHERE TIPO_ = 10"), Contar("FACTURA"), Contar("VENCIMIENTOCOBRO"),
            Contar("VTOANTICOBRO"), Uno("SELECT SIGALBARANVENTA || '/' || SIGUIENTEFACTURA FROM SERIE WHERE SERIE_ = 7"),
            Uno("SELECT STOCK FROM ARTALMACEN WHERE ARTICULO_ = 'A00001' AND ALMACEN_ = '01'"),
            Uno("SELECT DEBE || '/' || HABER || '/' || SALDO FROM CLIENTE WHERE CLIENTE_ = 1")};
  }

  static TEntornoServicio* entorno_;
  static TClienteExportaciones* cliente_;
};
TEntornoServicio* MetodosFacturasTest::entorno_ = nullptr;
TClienteExportaciones* MetodosFacturasTest::cliente_ = nullptr;

// The invoice as a handheld sends it: the note with "documento_fac" beside it.
json Factura(const std::string& fecha, int albaran, int factura, json mas = json::object()) {
  const json linea = {{"articulo_", "A00001"}, {"concepto", "Artículo"}, {"cantidad", "2"}, {"precio", "5"},
                      {"iva_", "21"},         {"por_iva", "21"},        {"por_rec", "0"},  {"imp_iva", "0"},
                      {"por_dto", "0"},       {"imp_dto", "0"},         {"imp_rec", "0"},  {"imp_tasas", "0"},
                      {"base", "0"},          {"total", "0"},           {"observaciones", ""}, {"tipo_", "0"}};
  json a = {{"cliente_", "1"},    {"vendedor_", "01"},  {"serie_", std::to_string(kSerie)},
            {"formapago_", "0"},  {"formaenvio_", "1"}, {"almacen_", "01"},
            {"observaciones", ""}, {"referencia", ""},  {"fecha", fecha},
            {"cobrado", "N"},     {"imp_iva", "0"},     {"imp_rec", "0"},
            {"por_dto", "0"},     {"imp_dto", "0"},     {"imp_tasas", "0"},
            {"base", "0"},        {"subtotal", "0"},    {"total", "0"},
            {"anticipo", "0"},    {"lineas_documento", {linea}}, {"anticipos", json::array()},
            {"documento_", std::to_string(albaran)}, {"documento_fac", std::to_string(factura)},
            {"crear_tarifas", "false"}};
  return Con(std::move(a), mas);
}

TExportado Guardar(const TClienteExportaciones& cliente, const json& factura) {
  return cliente.Escribir("SaveFacturaJSON", {}, std::vector<json>{factura});
}

// Each check in its order: only the first failing one answers, with its line, and
// nothing is written; TicketBAI enabled refuses every invoice.
TEST_F(MetodosFacturasTest, ChecksRefuseInTheirOrderAndWriteNothing) {
  struct TCaso {
    json cambios;
    bool ticketBai;
    const char* error;
  };
  const TCaso casos[] = {
      {{{"cliente_", "99999"}, {"serie_", "99"}}, false, "No se puede importar la factura. Cliente inexistente"},
      {{{"serie_", "99"}, {"formapago_", "999"}}, false, "No se puede importar la factura. Serie inexistente"},
      {{{"formapago_", "999"}, {"almacen_", "ZZ"}}, false, "No se puede importar la factura. Forma de pago inexistente"},
      {{{"almacen_", "ZZ"}}, true, "No se puede importar la factura. Almacen inexistente"},
      {json::object(), true, "No se pueden generar facturas de Tavenor con TicketBai activado."},
      {{{"cliente_", "99999"}}, true, "No se puede importar la factura. Cliente inexistente"},
  };
  const std::vector<std::string> antes = Huella();
  for (const TCaso& c : casos) {
    if (c.ticketBai)
      entorno_->Ejecutar("FAC", {"INSERT INTO CONFIG (SECTION, OPTIONNAME, OPTIONVALUE) VALUES ('TicketBai', "
                                 "'Activado', 'TRUE')"});
    LogCapture log;
    const TExportado r = Guardar(*cliente_, Factura("10/04/2026 10:00:00", 12, 7, c.cambios));
    if (c.ticketBai) entorno_->Ejecutar("FAC", {"DELETE FROM CONFIG WHERE SECTION = 'TicketBai'"});
    EXPECT_EQ(r.lista.get<int>(), -1) << c.error;
    EXPECT_EQ(r.error, c.error);
    EXPECT_TRUE(log.Contains(std::string("Error guardando factura ") + c.error)) << c.error;
    EXPECT_EQ(Huella(), antes) << c.error;
  }
}

// The client's numbers set both counters one above them, also below the counters;
// numbers 0 are the series'. The answer is the note's number; the invoice is
// direct, dated on the note and linked to it.
TEST_F(MetodosFacturasTest, NumbersAndCounters) {
  Contadores(50, 80);
  LogCapture log;
  const TExportado propio = Guardar(*cliente_, Factura("11/04/2026 10:00:00", 12, 7));
  ASSERT_EQ(propio.error, "") << propio.cuerpo.dump();
  EXPECT_EQ(propio.lista.get<int>(), 12);
  EXPECT_EQ(Uno("SELECT SIGALBARANVENTA || '/' || SIGUIENTEFACTURA FROM SERIE WHERE SERIE_ = 7"), "13/8");
  EXPECT_EQ(Uno("SELECT FACTURADO || ' ' || SERIEFAC_ || '/' || NUMEROFAC_ || ' ' || STOCK FROM SALIDAALMACEN "
                "WHERE TIPO_ = 10 AND SERIE_ = 7 AND NUMEROSALIDA_ = 12"),
            "S 7/7 S");
  EXPECT_EQ(Uno("SELECT FDIRECTA || ' ' || CLIENTE_ || ' ' || CAST(FECHACIERRE AS VARCHAR(30)) FROM FACTURA "
                "WHERE SERIE_ = 7 AND FACTURA_ = 7"),
            "1 1 2026-04-11 10:00:00.0000");
  EXPECT_TRUE(log.Contains("Guardada nueva factura del cliente 1 con el número 7/7"));

  Contadores(20, 30);
  const TExportado serie = Guardar(*cliente_, Factura("11/04/2026 11:00:00", 0, 0));
  ASSERT_EQ(serie.error, "") << serie.cuerpo.dump();
  EXPECT_EQ(serie.lista.get<int>(), 20);
  EXPECT_EQ(Uno("SELECT NUMEROFAC_ FROM SALIDAALMACEN WHERE TIPO_ = 10 AND SERIE_ = 7 AND NUMEROSALIDA_ = 20"), "30");
  EXPECT_EQ(Uno("SELECT SIGALBARANVENTA || '/' || SIGUIENTEFACTURA FROM SERIE WHERE SERIE_ = 7"), "21/31");
}

// A signed note: the signature, its date and the signing contact go to the invoice
// row; the note row keeps none of them.
TEST_F(MetodosFacturasTest, TheSignatureMovesToTheInvoice) {
  const json firmada = Factura("12/04/2026 10:00:00", 101, 101,
                               {{"firma", EncodeBase64(kFirmaPng)}, {"fecha_firma", "12/04/2026 10:05:00"},
                                {"contacto_firma", "2"}});
  const TExportado r = Guardar(*cliente_, firmada);
  ASSERT_EQ(r.error, "") << r.cuerpo.dump();
  EXPECT_EQ(Uno("SELECT IIF(FV_FIRMA IS NULL, 'no', 'si') || ' ' || CAST(FV_FECHAFIRMA AS VARCHAR(30)) || ' ' || "
                "NUMEROCONT_ FROM FACTURA WHERE SERIE_ = 7 AND FACTURA_ = 101"),
            "si 2026-04-12 10:05:00.0000 2");
  EXPECT_EQ(Uno("SELECT IIF(SA_FIRMA IS NULL, 'no', 'si') || ' ' || COALESCE(CAST(SA_FECHAFIRMA AS VARCHAR(30)), "
                "'<null>') || ' ' || COALESCE(NUMEROCONT_, 0) FROM SALIDAALMACEN WHERE TIPO_ = 10 AND SERIE_ = 7 "
                "AND NUMEROSALIDA_ = 101"),
            "no <null> 0");
  // Signed without "contacto_firma": refused before anything is written.
  const std::vector<std::string> antes = Huella();
  const TExportado sin = Guardar(*cliente_, Con(firmada, {{"documento_", "102"}, {"documento_fac", "102"},
                                                         {"contacto_firma", nullptr}}));
  EXPECT_EQ(sin.lista.get<int>(), -1);
  EXPECT_EQ(sin.error, "Falta la clave contacto_firma en el JSON");
  EXPECT_EQ(Huella(), antes);
}

// An advance: the invoice's advance amounts, the "Cobro por Anticipo" instalment
// settled by it, and the customer's balance.
TEST_F(MetodosFacturasTest, AdvancesAndTheCustomersBalance) {
  const auto saldo = [] { return Filas(*entorno_, "FAC", "SELECT DEBE, HABER, SALDO FROM CLIENTE WHERE CLIENTE_ = 1")[0]; };
  const std::vector<std::string> antes = saldo();
  const json anticipo = {{"fecha", "13/04/2026 09:00:00"}, {"concepto_", "64"}, {"descripcion", "A cuenta"},
                         {"haber", "5"},                  {"vendedor_", "01"}};
  const TExportado r = Guardar(*cliente_, Factura("13/04/2026 10:00:00", 111, 111,
                                                  {{"anticipo", "5"}, {"anticipos", json::array({anticipo})}}));
  ASSERT_EQ(r.error, "") << r.cuerpo.dump();
  EXPECT_EQ(Uno("SELECT ANTICIPOFAC || '/' || ANTICIPOTOTAL || '/' || IMPORTETOTAL FROM FACTURA WHERE SERIE_ = 7 "
                "AND FACTURA_ = 111"),
            "5.000000000000000/5.000000000000000/12.10000000000000");
  EXPECT_EQ(Contar("VTOANTICOBRO WHERE TIPO_ = 10 AND SERIE_ = 7 AND NUMEROSALIDA_ = 111"), "1");
  EXPECT_EQ(Contar("VENCIMIENTOCOBRO C JOIN VENCIMIENTO V ON V.VENCIMIENTO_ = C.VENCIMIENTO_ WHERE C.SERIE_ = 7 "
                   "AND C.FACTURA_ = 111 AND V.CONCEPTO = 'Cobro por Anticipo'"),
            "1");
  EXPECT_EQ(Contar("REFERENCIASVTO WHERE SERIE_REF = 7 AND FACTURA_REF = 111 AND ES = 'S'"), "1");
  // The advance's receipt is used up by the settlement of the advance instalment.
  const std::string anticipoNota =
      "(SELECT VENCIMIENTO_ FROM VTOANTICOBRO WHERE TIPO_ = 10 AND SERIE_ = 7 AND NUMEROSALIDA_ = 111)";
  EXPECT_DOUBLE_EQ(
      std::stod(Uno("SELECT USADO FROM MOVIMIENTOCARTERA WHERE NUMERO = 2 AND VENCIMIENTO_ = " + anticipoNota)), 5);
  EXPECT_DOUBLE_EQ(
      std::stod(Uno("SELECT SUM(M.HABER) FROM MOVIMIENTOCARTERA M JOIN VENCIMIENTOCOBRO C ON C.VENCIMIENTO_ = "
                    "M.VENCIMIENTO_ JOIN VENCIMIENTO V ON V.VENCIMIENTO_ = C.VENCIMIENTO_ WHERE C.SERIE_ = 7 AND "
                    "C.FACTURA_ = 111 AND V.CONCEPTO = 'Cobro por Anticipo' AND M.VTO_REF = " + anticipoNota)),
      5);
  const std::vector<std::string> despues = saldo();
  EXPECT_NEAR(std::stod(despues[0]) - std::stod(antes[0]), 12.1, 1e-9);
  EXPECT_NEAR(std::stod(despues[1]) - std::stod(antes[1]), 5, 1e-9);
  EXPECT_NEAR(std::stod(despues[2]) - std::stod(antes[2]), 7.1, 1e-9);
}

// "crear_tarifas" is read before anything is written; true writes the customer's
// tariff once the save is committed.
TEST_F(MetodosFacturasTest, CustomerTariffsAfterTheCommit) {
  const std::string enTarifa =
      "TARIFASVENTA T JOIN CLIENTE C ON T.TARIFA_ = C.TARIFA WHERE C.CLIENTE_ = 1 AND T.ARTICULO_ = 'A00001' AND "
      "T.PTV = 5";
  ASSERT_EQ(Contar(enTarifa), "0");
  const std::vector<std::string> antes = Huella();
  for (const json& mal : {json(nullptr), json("quizá")}) {
    const TExportado r = Guardar(*cliente_, Factura("14/04/2026 10:00:00", 121, 121, {{"crear_tarifas", mal}}));
    EXPECT_EQ(r.lista.get<int>(), -1);
    EXPECT_NE(r.error, "");
    EXPECT_EQ(Huella(), antes);
  }
  const TExportado r = Guardar(*cliente_, Factura("14/04/2026 10:00:00", 121, 121, {{"crear_tarifas", "true"}}));
  ASSERT_EQ(r.error, "") << r.cuerpo.dump();
  EXPECT_EQ(r.lista.get<int>(), 121);
  EXPECT_EQ(Contar(enTarifa), "1");
}

// A resend after a primary key refused it, decided from the stored rows.
TEST_F(MetodosFacturasTest, ResendsAreRecognisedFromTheStoredRows) {
  const json original = Factura("15/04/2026 10:00:00", 131, 131);
  ASSERT_EQ(Guardar(*cliente_, original).error, "");
  const std::vector<std::string> guardada = Huella();
  struct TCaso {
    const char* que;
    json envio;
    int numero;
    std::string error;
  };
  const TCaso casos[] = {
      {"the same, both numbers", original, 131, ""},
      {"note number 0, its invoice's number", Con(original, {{"documento_", "0"}}), 131, ""},
      {"another note on the number",
       Con(original, {{"fecha", "15/04/2026 12:00:00"}}), -1,
       "El albarán 7/131 no puede guardarse en Holvane ERP porque el número de documento ya existe. Revise y "
       "cambie el número en Tavenor y vuelva a exportarlo."},
      {"a free note number, the invoice's number taken",
       Con(original, {{"documento_", "132"}, {"fecha", "15/04/2026 12:00:00"}}), -1,
       "La factura 7/131 no puede guardarse en Holvane ERP porque el número de documento ya existe. Revise y "
       "cambie el número en Tavenor y vuelva a exportarla."},
  };
  for (const TCaso& c : casos) {
    LogCapture log;
    const TExportado r = Guardar(*cliente_, c.envio);
    EXPECT_EQ(r.lista.get<int>(), c.numero) << c.que << " " << r.cuerpo.dump();
    EXPECT_EQ(r.error, c.error) << c.que;
    EXPECT_EQ(log.Contains("Error guardando factura: "), !c.error.empty()) << c.que;
    EXPECT_EQ(Huella(), guardada) << c.que;
  }

  // The note stored without its invoice.
  entorno_->Ejecutar("FAC", {"UPDATE SALIDAALMACEN SET FACTURADO = 'N', SERIEFAC_ = NULL, NUMEROFAC_ = NULL "
                             "WHERE TIPO_ = 10 AND SERIE_ = 7 AND NUMEROSALIDA_ = 131"});
  const TExportado r = Guardar(*cliente_, Con(original, {{"documento_fac", "133"}}));
  EXPECT_EQ(r.lista.get<int>(), -1);
  EXPECT_EQ(r.error,
            "El albarán 7/131 se ha traspasado correctamente pero la factura no.  Elimine el albarán en Holvane ERP "
            "y vuelva a exportar el documento desde Tavenor.");
}

// The stored note is this one, and its invoice is this save's only while the
// invoice row holds the customer, the direct mark, the note's moment and the
// base and total this save computes: one of them changed in the stored row
// makes the resend another invoice, sent with both numbers or with the note's 0.
TEST_F(MetodosFacturasTest, AResendIsTheStoredInvoiceOnlyWithItsValues) {
  const json original = Factura("17/04/2026 10:00:00", 151, 151);
  ASSERT_EQ(Guardar(*cliente_, original).error, "");
  const std::string sinFactura =
      "El albarán 7/151 se ha traspasado correctamente pero la factura no.  Elimine el albarán en Holvane ERP y "
      "vuelva a exportar el documento desde Tavenor.";
  const std::string facturaTomada =
      "La factura 7/151 no puede guardarse en Holvane ERP porque el número de documento ya existe. Revise y cambie "
      "el número en Tavenor y vuelva a exportarla.";
  struct TCaso {
    const char* cambio;  // of the stored invoice row
    const char* deshacer;
    bool misma;
  };
  const TCaso casos[] = {
      {"CLIENTE_ = CLIENTE_", "CLIENTE_ = CLIENTE_", true},
      {"CLIENTE_ = NULL", "CLIENTE_ = 1", false},
      {"FDIRECTA = 1 - FDIRECTA", "FDIRECTA = 1 - FDIRECTA", false},
      {"FECHACIERRE = DATEADD(1 SECOND TO FECHACIERRE)", "FECHACIERRE = DATEADD(-1 SECOND TO FECHACIERRE)", false},
      {"BASE = -BASE", "BASE = -BASE", false},
      {"IMPORTETOTAL = -IMPORTETOTAL", "IMPORTETOTAL = -IMPORTETOTAL", false},
  };
  for (const TCaso& c : casos) {
    entorno_->Ejecutar("FAC", {std::string("UPDATE FACTURA SET ") + c.cambio + " WHERE SERIE_ = 7 AND FACTURA_ = 151"});
    const std::vector<std::string> antes = Huella();
    const TExportado ambos = Guardar(*cliente_, original);
    const TExportado sinNota = Guardar(*cliente_, Con(original, {{"documento_", "0"}}));
    entorno_->Ejecutar("FAC", {std::string("UPDATE FACTURA SET ") + c.deshacer + " WHERE SERIE_ = 7 AND FACTURA_ = 151"});
    EXPECT_EQ(ambos.lista.get<int>(), c.misma ? 151 : -1) << c.cambio << " " << ambos.bruto;
    EXPECT_EQ(ambos.error, c.misma ? "" : sinFactura) << c.cambio;
    EXPECT_EQ(sinNota.lista.get<int>(), c.misma ? 151 : -1) << c.cambio << " " << sinNota.bruto;
    EXPECT_EQ(sinNota.error, c.misma ? "" : facturaTomada) << c.cambio;
    EXPECT_EQ(Huella(), antes) << c.cambio;
  }
}

// The same invoice sent twice at once: one note and one invoice, and both calls
// answer its number (the second waits for the series, then finds it stored).
TEST_F(MetodosFacturasTest, TheSameInvoiceTwiceAtOnce) {
  const json factura = Factura("16/04/2026 10:00:00", 141, 141);
  TClienteExportaciones otro(*entorno_, "FAC");
  TExportado a, b;
  std::thread t([&] { a = Guardar(*cliente_, factura); });
  b = Guardar(otro, factura);
  t.join();
  EXPECT_EQ(Contar("SALIDAALMACEN WHERE TIPO_ = 10 AND SERIE_ = 7 AND NUMEROSALIDA_ = 141"), "1");
  EXPECT_EQ(Contar("FACTURA WHERE SERIE_ = 7 AND FACTURA_ = 141"), "1");
  for (const TExportado* r : {&a, &b}) {
    EXPECT_EQ(r->lista, 141) << r->cuerpo.dump();
    EXPECT_EQ(r->error, "");
  }
  EXPECT_EQ(Guardar(*cliente_, factura).lista.get<int>(), 141);
}

// Sixteen clients numbering on one series at once: every save committed once,
// each under a number of its own, both counters one above the highest.
TEST_F(MetodosFacturasTest, SixteenClientsNumberingOneSeries) {
  Contadores(500, 500);
  // The last of sixteen invoice saves queued on one series waits for the fifteen
  // before it: on a loaded test machine longer than the default wait.
  entorno_->Datos().IniServicio().WriteInteger("Firebird", "EsperaSerie", 120000);
  constexpr int kClientes = 16;
  std::vector<std::unique_ptr<TClienteExportaciones>> clientes;
  for (int i = 0; i < kClientes; ++i) clientes.push_back(std::make_unique<TClienteExportaciones>(*entorno_, "FAC"));
  std::vector<TExportado> respuestas(kClientes);
  std::vector<std::thread> hilos;
  for (int i = 0; i < kClientes; ++i)
    hilos.emplace_back([&, i] {
      respuestas[i] = Guardar(*clientes[i], Factura("17/04/2026 10:" + std::to_string(10 + i) + ":00", 0, 0));
    });
  for (std::thread& h : hilos) h.join();
  std::set<int> numeros;
  for (const TExportado& r : respuestas) {
    const int n = r.lista.get<int>();
    EXPECT_EQ(r.error, "") << n;
    EXPECT_GT(n, 0);
    EXPECT_TRUE(numeros.insert(n).second) << n;
  }
  EXPECT_EQ(numeros.size(), static_cast<std::size_t>(kClientes));
  EXPECT_EQ(Contar("SALIDAALMACEN WHERE TIPO_ = 10 AND SERIE_ = 7 AND NUMEROSALIDA_ >= 500"),
            std::to_string(numeros.size()));
  EXPECT_EQ(Contar("FACTURA WHERE SERIE_ = 7 AND FACTURA_ >= 500"), std::to_string(numeros.size()));
  EXPECT_EQ(Uno("SELECT (SELECT MAX(NUMEROSALIDA_) + 1 FROM SALIDAALMACEN WHERE TIPO_ = 10 AND SERIE_ = 7) || '/' || "
                "(SELECT MAX(FACTURA_) + 1 FROM FACTURA WHERE SERIE_ = 7) FROM RDB$DATABASE"),
            Uno("SELECT SIGALBARANVENTA || '/' || SIGUIENTEFACTURA FROM SERIE WHERE SERIE_ = 7"));
  entorno_->Datos().IniServicio().DeleteKey("Firebird", "EsperaSerie");
}

// A save over a real HTTP connection, the invoice sent bare as the body.
TEST_F(MetodosFacturasTest, ASaveOverHttp) {
  TServicioHttp servicio(entorno_->Datos());
  TClienteHttp cliente(servicio.Puerto());
  const json login = {{"FIELD_BD", "FAC"}, {"FIELD_LOGIN", "ana"}, {"FIELD_PASS", CifrarComoCliente("ana123")}};
  ASSERT_EQ(cliente.Post("LoginBDJSON", login.dump()).cuerpo, R"({"result":["",true]})");
  const TRespuestaHttpMetodo r = cliente.Post("SaveFacturaJSON", Factura("18/04/2026 10:00:00", 151, 151).dump());
  EXPECT_EQ(r.estado, 200);
  EXPECT_EQ(r.cuerpo, R"({"result":["",151]})");
  EXPECT_EQ(Contar("FACTURA WHERE SERIE_ = 7 AND FACTURA_ = 151 AND FDIRECTA = 1"), "1");
}

// The statements of an invoice save of 1 line and of 50 lines of one article,
// pinned: each further line costs 3 writes (its row, its stock and its row's
// rebate columns, known once the lines are stored), its article's reads (its
// pack check among them) made once per save, so any per-line read that comes
// back shows here.
TEST_F(MetodosFacturasTest, ASavesStatementsArePinnedForOneAndFiftyLines) {
  const auto guardar = [](int numero, int lineas) {
    json f = Factura("19/04/2026 10:00:00", numero, numero);
    const json linea = f["lineas_documento"][0];
    for (int i = 1; i < lineas; ++i) f["lineas_documento"].push_back(linea);
    const std::uint64_t antes = SentenciasEjecutadas();
    const TExportado r = Guardar(*cliente_, f);
    EXPECT_EQ(r.error, "") << r.cuerpo.dump();
    EXPECT_EQ(r.lista.get<int>(), numero);
    return SentenciasEjecutadas() - antes;
  };
  const std::uint64_t una = guardar(161, 1);
  const std::uint64_t cincuenta = guardar(162, 50);
  EXPECT_EQ(una, 42u);
  EXPECT_EQ(cincuenta, 189u);
  EXPECT_EQ(Contar("LINEASALIDA WHERE TIPO_ = 10 AND SERIE_ = 7 AND NUMERO_ = 162"), "50");
}

}  // namespace
