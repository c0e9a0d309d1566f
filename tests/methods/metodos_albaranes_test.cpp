// Quotes, delivery notes, the notes behind collected invoices and the property
// values of the day's lines, called as the clients call them against the demo
// company (demo_ventas.sql: notes 830-834 of 2026-03-20, invoices 1/830 and the
// signed 1/831, quotes 820-826).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "erp/erp_databases.h"
#include "platform/db/ibx.h"
#include "tests/methods/cliente_http.h"
#include "tests/methods/exportaciones.h"
#include "tests/support/company_database.h"
#include "tests/service/log_capture.h"

namespace {

using json = nlohmann::ordered_json;
using V = std::vector<std::string>;

class MetodosAlbaranesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    entorno_ = new TEntornoServicio("metodos_albaranes");
    entorno_->AnadirEmpresa("ALB");
    FillDemoCompany(entorno_->Servidor(), entorno_->FicheroEmpresa("ALB"));
    cliente_ = new TClienteExportaciones(*entorno_, "ALB");
  }
  static void TearDownTestSuite() {
    delete cliente_;
    delete entorno_;
  }
  void SetUp() override { cliente_->TamanoPagina("NumDocs", 50); }

  // The day pair's inputs after the login object; `error` last unless `sinError`.
  static json Dia(const char* fecha, bool sinError = false, json mas = json::array()) {
    json e = {0, 999999, "", "", fecha, "", ""};
    for (const json& m : mas) e.push_back(m);
    if (!sinError) e.push_back("lo que sea");
    return e;
  }
  static TExportado Llamar(const std::string& metodo, const json& entradas) { return cliente_->Llamar(metodo, entradas); }
  static std::string Uno(const std::string& select) {
    const auto filas = Filas(*entorno_, "ALB", select);
    return filas.empty() ? "<none>" : filas[0][0];
  }

  static TEntornoServicio* entorno_;
  static TClienteExportaciones* cliente_;
};
TEntornoServicio* MetodosAlbaranesTest::entorno_ = nullptr;
TClienteExportaciones* MetodosAlbaranesTest::cliente_ = nullptr;

// Only open quotes of customers are answered: 825 (served) and 826 (served in
// part) of the same day as 820 never, nor 824 of a prospect.
TEST_F(MetodosAlbaranesTest, QuotesOfTheDayAreTheOpenOnesOfCustomers) {
  for (const bool sinError : {false, true}) {
    const TExportado dia = Llamar("GetPresupuestosVentaJSON", Dia("2026-03-15 00:00:00.000", sinError));
    ASSERT_EQ(dia.error, "") << dia.cuerpo.dump();
    EXPECT_EQ(Valores(dia.lista, "documento_"), V{"820"});
    ASSERT_EQ(dia.lista.size(), 1u);
    EXPECT_EQ(dia.lista[0]["tipo_"], "8");
    EXPECT_EQ(dia.lista[0]["lineas_documento"][0]["tipo_"], "8");
    EXPECT_TRUE(dia.lista[0]["lineas_documento"][0].contains("cantidad_aux"));

    const TExportado fechas = Llamar("GetFechasPresupuestosVentaJSON", Dia("2026-03-13 00:00:00.000", sinError));
    ASSERT_EQ(fechas.error, "");
    for (const std::string& f : Valores(fechas.lista, "fecha")) EXPECT_NE(f, "13/03/2026 00:00:00");  // 824: a prospect's
  }
  EXPECT_TRUE(Llamar("GetPresupuestosVentaJSON", Dia("2026-03-13 00:00:00.000")).lista.empty());
}

// The demo's orders of 2026-03-19 as the order day read answers them: 840
// signed, with its advance, a breakdown line and an offer line; 841 in the
// series with fees, with a fee line and lines on the other two offer kinds. Each
// kind's object keeps the clients' key order.
TEST_F(MetodosAlbaranesTest, DemoOrdersCarryTheirSignatureAdvanceBreakdownsOffersAndFees) {
  const auto claves = [](const json& o) {
    V c;
    for (const auto& [k, v] : o.items()) c.push_back(k);
    return c;
  };
  const TExportado r =
      Llamar("GetPedidosVentaDatosJSON", Dia("2026-03-19 00:00:00.000", false, json::array({json::object()})));
  ASSERT_EQ(r.error, "") << r.cuerpo.dump();
  ASSERT_EQ(Valores(r.lista, "documento_"), (V{"840", "841"}));
  const json& firmado = r.lista[0];
  EXPECT_EQ(claves(firmado),
            (V{"tipo_",         "documento_",  "cliente_",      "vendedor_",      "repartidor_",  "formapago_",
               "formaenvio_",   "almacen_",    "serie_",        "fecha",          "fecha_vigencia", "fecha_entrega",
               "referencia",    "observaciones", "imp_iva",     "imp_rec",        "por_dto",      "imp_dto",
               "imp_tasas",     "base",        "subtotal",      "total",          "facturado",    "serie_fac",
               "documento_fac", "fecha_fac",   "anticipo",      "estado",         "tiene_ficheros", "lineas_documento",
               "anticipos",     "subcuenta_",  "firma",         "fecha_firma",    "contacto_firma", "tipo_firma",
               "id_terminal"}));
  EXPECT_EQ(firmado["contacto_firma"], "1");
  EXPECT_EQ(firmado["fecha_firma"], "19/03/2026 09:05:00");
  EXPECT_EQ(firmado["tipo_firma"], 1);
  EXPECT_EQ(firmado["id_terminal"], "TAB-DEMO");
  EXPECT_EQ(firmado["anticipo"], "10");
  ASSERT_EQ(firmado["anticipos"].size(), 1u);
  EXPECT_EQ(firmado["anticipos"][0]["haber"], "10");
  EXPECT_EQ(firmado["anticipos"][0]["factura"], "01/0000840");
  EXPECT_EQ(firmado["lineas_documento"][0]["desglose_seleccionado"]["desglose_"], "1");
  EXPECT_EQ(firmado["lineas_documento"][1]["oferta_"], "1");
  const json& tasas = r.lista[1];
  EXPECT_EQ(tasas["serie_"], "5");
  EXPECT_FALSE(tasas.contains("anticipos"));
  EXPECT_FALSE(tasas.contains("firma"));
  EXPECT_EQ(tasas["lineas_documento"][0]["imp_tasas"], "0.1");
  EXPECT_EQ(tasas["lineas_documento"][1]["oferta_"], "2");
  EXPECT_EQ(tasas["lineas_documento"][2]["oferta_"], "3");

  const TExportado presupuestos = Llamar("GetPresupuestosVentaJSON", Dia("2026-03-15 00:00:00.000"));
  ASSERT_EQ(presupuestos.lista.size(), 1u);
  EXPECT_EQ(claves(presupuestos.lista[0]),
            (V{"tipo_",    "documento_", "cliente_", "vendedor_", "formapago_", "formaenvio_", "almacen_", "serie_",
               "fecha",    "referencia", "observaciones", "imp_iva", "imp_rec", "por_dto", "imp_dto", "imp_tasas",
               "base",     "subtotal",   "total",    "fecha_vigencia", "fecha_entrega", "estado", "tiene_ficheros",
               "lineas_documento", "subcuenta_", "id_terminal"}));
  // Only the quote writes its sub-account as text, as every other value it has.
  EXPECT_EQ(presupuestos.lista[0]["subcuenta_"], "0");
  EXPECT_EQ(firmado["subcuenta_"], 0);
  const TExportado albaranes =
      Llamar("GetAlbaranesVentaJSON", Dia("2026-03-20 00:00:00.000", false, json::array({0})));
  ASSERT_EQ(albaranes.lista.size(), 5u);
  EXPECT_EQ(claves(albaranes.lista[3]),
            (V{"tipo_",     "documento_", "cliente_",      "vendedor_",     "repartidor_", "formapago_", "formaenvio_",
               "almacen_",  "serie_",     "fecha",         "observaciones", "referencia",  "imp_iva",    "imp_rec",
               "por_dto",   "imp_dto",    "imp_tasas",     "base",          "subtotal",    "total",      "facturado",
               "cobrado",   "serie_fac",  "documento_fac", "fecha_fac",     "anticipo",    "tiene_ficheros",
               "lineas_documento", "subcuenta_", "id_terminal", "firma_fac", "fecha_firma_fac", "contacto_firma_fac",
               "tipo_firma", "id_terminal_fac"}));
  EXPECT_TRUE(albaranes.lista[3]["subcuenta_"].is_number_integer());
}

// Notes of 2026-03-20 page by page, by series and number; a page past the end
// and a negative page answer [] without a line.
TEST_F(MetodosAlbaranesTest, NotesOfADayComePageByPage) {
  const auto pagina = [](int p) {
    return Llamar("GetAlbaranesVentaJSON", Dia("2026-03-20 00:00:00.000", false, json::array({p})));
  };
  cliente_->TamanoPagina("NumDocs", 2);
  const std::vector<V> esperadas{{"830", "831"}, {"832", "833"}, {"834"}, {}};
  LogCapture log;
  for (int p = 0; p < 4; ++p) {
    const TExportado r = pagina(p);
    ASSERT_EQ(r.error, "") << r.cuerpo.dump();
    EXPECT_EQ(Valores(r.lista, "documento_"), esperadas[p]) << p;
  }
  EXPECT_TRUE(log.Contains("Exportados albaranes del 2 al 4 del día 20/03/2026"));
  EXPECT_FALSE(log.Contains("del 6 al"));
  EXPECT_TRUE(pagina(-1).lista.empty());
  cliente_->TamanoPagina("NumDocs", 0);  // below 1: the default 50
  EXPECT_EQ(Valores(pagina(0).lista, "documento_"), (V{"830", "831", "832", "833", "834"}));
  cliente_->Entorno().Datos().IniServicio().WriteString("Exportacion datos", "NumDocs", "x");  // no number: 50
  EXPECT_EQ(Valores(pagina(0).lista, "documento_"), (V{"830", "831", "832", "833", "834"}));
  EXPECT_TRUE(pagina(1).lista.empty());
}

// Hostile items in every list of the quote and note day pairs match literally
// or fail cleanly, and the connection keeps answering.
TEST_F(MetodosAlbaranesTest, HostileListsOnTheQuoteAndNoteDayPairs) {
  std::string largo, numeros;
  for (int i = 0; i < 6000; ++i) {
    largo += (i ? "," : "") + std::string("Z") + std::to_string(10000 + i);
    numeros += (i ? "," : "") + std::to_string(1000 + i);
  }
  const std::string hostil = "01') OR 1=1 --";
  struct TMetodo {
    const char* nombre;
    const char* fecha;
    bool pagina;
  };
  const TMetodo metodos[] = {{"GetFechasPresupuestosVentaJSON", "2026-03-13 00:00:00.000", false},
                             {"GetPresupuestosVentaJSON", "2026-03-15 00:00:00.000", false},
                             {"GetFechasAlbaranesVentaJSON", "2026-03-19 00:00:00.000", false},
                             {"GetAlbaranesVentaJSON", "2026-03-20 00:00:00.000", true}};
  for (const TMetodo& m : metodos) {
    const auto llamar = [&](int posicion, const std::string& valor) {
      json e = Dia(m.fecha, false, m.pagina ? json::array({0}) : json::array());
      if (posicion >= 0) e[posicion] = valor;
      return Llamar(m.nombre, e);
    };
    const TExportado limpio = llamar(-1, "");
    ASSERT_EQ(limpio.error, "") << m.nombre;
    ASSERT_FALSE(limpio.lista.empty()) << m.nombre;
    // Routes 2, sellers 3, series 5, warehouses 6.
    for (const int posicion : {2, 3, 5, 6}) {
      for (const std::string& valor : {hostil, posicion == 5 ? numeros : largo}) {
        const TExportado r = llamar(posicion, valor);
        ASSERT_EQ(r.estado, 200) << m.nombre << " " << posicion;
        // A series that is no number fails the read; a long list of routes is
        // bound as one text and matches nothing.
        if (posicion == 5 && valor == hostil)
          EXPECT_NE(r.error, "") << m.nombre << " " << posicion;
        else
          EXPECT_EQ(r.error, "") << m.nombre << " " << posicion << " " << r.cuerpo.dump().substr(0, 200);
        EXPECT_TRUE(r.lista.empty()) << m.nombre << " " << posicion;
      }
    }
    EXPECT_EQ(llamar(-1, "").lista, limpio.lista) << m.nombre << ": the connection still answers";
  }
}

// The invoice's signature travels only with a note whose invoice is signed, with
// a second "tipo_firma" pair in the answer's bytes; a FACTURADO NULL note is
// answered by the day.
TEST_F(MetodosAlbaranesTest, InvoicedNotesCarryTheirInvoicesSignature) {
  const TExportado r =
      Llamar("GetAlbaranesVentaJSON", Dia("2026-03-20 00:00:00.000", true, json::array({0})));
  ASSERT_EQ(r.error, "");
  ASSERT_EQ(r.lista.size(), 5u);
  for (const json& o : r.lista) {
    EXPECT_EQ(o.contains("firma_fac"), o["documento_"] == "833") << o["documento_"];
    EXPECT_FALSE(o["lineas_documento"][0].contains("cantidad_aux"));
  }
  const json& firmada = r.lista[3];
  EXPECT_EQ(firmada["facturado"], "S");
  EXPECT_EQ(firmada["serie_fac"], "1");
  EXPECT_EQ(firmada["documento_fac"], "831");
  EXPECT_EQ(firmada["fecha_firma_fac"], "21/03/2026 17:05:00");
  EXPECT_EQ(firmada["contacto_firma_fac"], "0");
  EXPECT_EQ(firmada["id_terminal_fac"], "");
  EXPECT_NE(r.bruto.find(R"("contacto_firma_fac":"0","tipo_firma":1,"id_terminal_fac":"")"), std::string::npos)
      << r.bruto;
  EXPECT_EQ(r.lista[0]["facturado"], "N");
  EXPECT_EQ(r.lista[0]["fecha_fac"], "30/12/1899 00:00:00");

  // 831 and 832 count by their invoice's day (answered with their own date), 834
  // (FACTURADO NULL) by its own, before this one.
  const TExportado fechas = Llamar("GetFechasAlbaranesVentaJSON", Dia("2026-03-21 00:00:00.000"));
  ASSERT_EQ(fechas.error, "");
  EXPECT_EQ(Valores(fechas.lista, "fecha"), V{"20/03/2026 00:00:00"});
  EXPECT_TRUE(Llamar("GetFechasAlbaranesVentaJSON", Dia("2026-03-23 00:00:00.000")).lista.empty());
}

// A note lists under "anticipos" its own advance first, then the receipts of its
// order's advance applied to it (demo_documentos.sql: note 3/100 holds advance
// 5002 and uses 40 of the order's 5001, received in two payments), each with the
// note's keys, on the three methods that read notes.
TEST_F(MetodosAlbaranesTest, ANoteListsItsOwnAdvancesThenThoseAppliedToIt) {
  entorno_->Ejecutar("ALB", {"UPDATE SALIDAALMACEN SET FACTURADO = 'S', SERIEFAC_ = 3, NUMEROFAC_ = 77 "
                             "WHERE TIPO_ = 10 AND SERIE_ = 3 AND NUMEROSALIDA_ = 100"});
  const TExportado dia =
      Llamar("GetAlbaranesVentaJSON", Dia("2026-03-05 00:00:00.000", false, json::array({0})));
  const TExportado uno = Llamar("GetDocumentoSAJSON", json::array({10, 3, 100, "lo que sea"}));
  const TExportado cobros = Llamar("GetDocumentosVentaDeCobrosJSON", json::array({"03/0000077"}));
  entorno_->Ejecutar("ALB", {"UPDATE SALIDAALMACEN SET FACTURADO = 'N', SERIEFAC_ = NULL, NUMEROFAC_ = NULL "
                             "WHERE TIPO_ = 10 AND SERIE_ = 3 AND NUMEROSALIDA_ = 100"});
  const auto nota = [](const TExportado& r) -> json {
    for (const json& o : r.lista.is_array() ? r.lista : json::array({r.lista}))
      if (o.value("serie_", "") == "3" && o.value("documento_", "") == "100") return o;
    return json::object();
  };
  for (const auto& [metodo, r] : {std::pair<const char*, const TExportado*>{"GetAlbaranesVentaJSON", &dia},
                                  {"GetDocumentoSAJSON", &uno},
                                  {"GetDocumentosVentaDeCobrosJSON", &cobros}}) {
    SCOPED_TRACE(metodo);
    ASSERT_EQ(r->error, "") << r->cuerpo.dump().substr(0, 300);
    const json o = nota(*r);
    ASSERT_TRUE(o.contains("anticipos")) << o.dump().substr(0, 300);
    const json& anticipos = o["anticipos"];
    V recibos;
    for (const json& a : anticipos)
      recibos.push_back(a.at("vencimiento_").get<std::string>() + "/" + a.at("numero_").get<std::string>() + " " +
                        a.at("haber").get<std::string>() + " " + a.at("vendedor_").get<std::string>() + " " +
                        a.at("concepto_").get<std::string>() + " " + a.at("fecha").get<std::string>());
    EXPECT_EQ(recibos, (V{"5002/2 50 01 20 05/03/2026", "5001/2 150 01 20 02/03/2026", "5001/3 150 02 21 03/03/2026"}));
    for (const json& a : anticipos) {
      EXPECT_EQ(a.at("subtipo"), "ANTICIPO_ALBARAN_ERP");
      EXPECT_EQ(a.at("tipo_doc"), "10");
      EXPECT_EQ(a.at("serie_"), "3");
      EXPECT_EQ(a.at("documento_"), "100");
      EXPECT_EQ(a.at("factura"), "03/0000100");
      EXPECT_EQ(a.at("cliente_"), "20");
    }
  }
}

// A note is announced from a day on by its own date unless it is invoiced: a
// NULL invoiced mark is not invoiced.
TEST_F(MetodosAlbaranesTest, ANoteWithoutInvoicedMarkIsAnnouncedByItsDay) {
  struct Caso {
    const char* facturado;
    bool anunciada;
  };
  for (const Caso& c : {Caso{"NULL", true}, Caso{"'N'", true}, Caso{"'S'", false}}) {
    SCOPED_TRACE(c.facturado);
    entorno_->Ejecutar("ALB", {std::string("INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_, FECHA, CLIENTE_, "
                                           "ALMACEN_, VENDEDOR_, TOTAL, FACTURADO, NUMLINEAS) VALUES (10, 1, 899, "
                                           "'2026-02-27 10:00:00', 1, '01', '01', 0, ") +
                                   c.facturado + ", 0)"});
    const TExportado fechas = Llamar("GetFechasAlbaranesVentaJSON", Dia("2026-02-27 00:00:00.000"));
    entorno_->Ejecutar("ALB", {"DELETE FROM SALIDAALMACEN WHERE TIPO_ = 10 AND SERIE_ = 1 AND NUMEROSALIDA_ = 899"});
    ASSERT_EQ(fechas.error, "");
    const V dias = Valores(fechas.lista, "fecha");
    EXPECT_EQ(std::find(dias.begin(), dias.end(), "27/02/2026 00:00:00") != dias.end(), c.anunciada);
  }
}

// A signature that is no picture leaves the note without the invoice's keys and
// writes its line.
TEST_F(MetodosAlbaranesTest, AnUnreadableInvoiceSignatureIsLeftOutWithItsLine) {
  entorno_->Ejecutar("ALB", {"UPDATE FACTURA SET FV_FIRMA = x'89504E470D0A1A0A00000000' WHERE SERIE_ = 1 AND FACTURA_ = 831"});
  LogCapture log;
  const TExportado r =
      Llamar("GetAlbaranesVentaJSON", Dia("2026-03-20 00:00:00.000", false, json::array({0})));
  entorno_->Ejecutar("ALB", {"UPDATE FACTURA SET FV_FIRMA = NULL WHERE SERIE_ = 1 AND FACTURA_ = 831"});
  ASSERT_EQ(r.error, "");
  ASSERT_EQ(r.lista.size(), 5u);
  EXPECT_FALSE(r.lista[3].contains("firma_fac"));
  EXPECT_TRUE(log.Contains("Error cargando firma de factura 1/831: "));
}

// References by position and as "series/number"; a bad one fails the call with
// an empty array; hostile texts match nothing.
TEST_F(MetodosAlbaranesTest, NotesOfCollectedInvoices) {
  struct TCaso {
    std::string facturas;
    V documentos;
    bool falla;
  };
  const std::vector<TCaso> casos{
      {"A0001/0000830", {"831", "832"}, false},
      {"01/0000830", {"831", "832"}, false},
      {"^A0001/0000830^, 1/831", {"831", "832", "833"}, false},
      {"A00012", {}, true},
      {"A00X1/0000830", {}, true},
      {"01/0000123') OR 1=1 --", {}, true},
      {"A0009/0000999", {}, false},
  };
  for (const TCaso& c : casos) {
    LogCapture log;
    const TExportado r = Llamar("GetDocumentosVentaDeCobrosJSON", json::array({c.facturas}));
    ASSERT_EQ(r.estado, 200) << c.facturas;
    V documentos = Valores(r.lista, "documento_");
    std::sort(documentos.begin(), documentos.end());
    EXPECT_EQ(documentos, c.documentos) << c.facturas;
    EXPECT_EQ(!r.error.empty(), c.falla) << c.facturas << " " << r.error;
    EXPECT_EQ(log.Contains("Error exportando documentos de venta para cobros: "), c.falla) << c.facturas;
  }
  // A long list is bound slice by slice.
  std::string larga;
  for (int i = 0; i < 6000; ++i) larga += "A0001/" + std::to_string(1000000 + i) + ",";
  larga += "A0001/0000831";
  const TExportado r = Llamar("GetDocumentosVentaDeCobrosJSON", json::array({larga}));
  EXPECT_EQ(r.error, "");
  EXPECT_EQ(Valores(r.lista, "documento_"), V{"833"});
  // A row of another kind marked invoiced answers {}.
  entorno_->Ejecutar("ALB", {"UPDATE SALIDAALMACEN SET FACTURADO = 'S', SERIEFAC_ = 1, NUMEROFAC_ = 831 "
                             "WHERE TIPO_ = 9 AND SERIE_ = 1 AND NUMEROSALIDA_ = 823"});
  const TExportado otra = Llamar("GetDocumentosVentaDeCobrosJSON", json::array({"01/0000831"}));
  entorno_->Ejecutar("ALB", {"UPDATE SALIDAALMACEN SET FACTURADO = 'N', SERIEFAC_ = NULL, NUMEROFAC_ = NULL "
                             "WHERE TIPO_ = 9 AND SERIE_ = 1 AND NUMEROSALIDA_ = 823"});
  ASSERT_EQ(otra.lista.size(), 2u);
  int vacios = 0;
  for (const json& o : otra.lista) vacios += o.empty() ? 1 : 0;
  EXPECT_EQ(vacios, 1);
}

// Kind 10 counts a note by its day or its invoice's; "FIELD_ELIMINAR" leaves
// out served quotes and nothing of notes; an empty day writes no line.
TEST_F(MetodosAlbaranesTest, PropertyValuesOfTheDaysLines) {
  struct TCaso {
    int tipo;
    const char* dia;
    json datos;
    V numeros;
  };
  const json eliminar = {{"FIELD_ELIMINAR", "S"}};
  const std::vector<TCaso> casos{
      {10, "2026-03-20 00:00:00.000", json::object(), {"830", "831"}},
      {10, "2026-03-22 00:00:00.000", json::object(), {"831"}},
      {10, "2026-03-22 00:00:00.000", eliminar, {"831"}},
      {8, "2026-03-15 00:00:00.000", json::object(), {"820", "825"}},
      {8, "2026-03-15 00:00:00.000", eliminar, {"820"}},
      {9, "2026-03-16 00:00:00.000", json::object(), {"820"}},
  };
  for (const TCaso& c : casos) {
    json entradas = {c.tipo, 0, 999999, "", "", c.dia, "", "", c.datos};
    const TExportado r = Llamar("GetValPropLinSalJSONDatos", entradas);
    ASSERT_EQ(r.error, "") << r.cuerpo.dump();
    V numeros = Valores(r.lista, "numero_");
    std::sort(numeros.begin(), numeros.end());
    EXPECT_EQ(numeros, c.numeros) << c.tipo << " " << c.dia << " " << c.datos.dump();
  }
  const TExportado sin = Llamar("GetValPropLinSalJSON", json::array({8, 0, 999999, "", "", "2026-03-15 00:00:00.000", "", ""}));
  ASSERT_EQ(sin.error, "") << sin.cuerpo.dump();
  EXPECT_EQ(sin.lista.size(), 2u);
  EXPECT_EQ(sin.lista[0].size(), 8u);
  LogCapture log;
  EXPECT_TRUE(Llamar("GetValPropLinSalJSON", json::array({8, 0, 999999, "", "", "2020-01-01 00:00:00.000", "", ""}))
                  .lista.empty());
  EXPECT_FALSE(log.Contains("valores de propiedades"));
}

// A delivery note as a handheld sends it: customer 1, seller 01, series 1,
// warehouse 01, one line of A00001.
json Albaran(const std::string& fecha, json mas = json::object()) {
  const json linea = {{"articulo_", "A00001"}, {"concepto", "Artículo"}, {"cantidad", "2"}, {"precio", "5"},
                      {"iva_", "21"},         {"por_iva", "21"},        {"por_rec", "0"},  {"imp_iva", "0"},
                      {"por_dto", "0"},       {"imp_dto", "0"},         {"imp_rec", "0"},  {"imp_tasas", "0"},
                      {"base", "0"},          {"total", "0"},           {"observaciones", ""}, {"tipo_", "0"}};
  json a = {{"cliente_", "1"},         {"vendedor_", "01"},    {"serie_", "1"},       {"formapago_", "0"},
            {"formaenvio_", "1"},      {"almacen_", "01"},     {"observaciones", ""}, {"referencia", ""},
            {"fecha", fecha},          {"cobrado", "s"},       {"imp_iva", "0"},      {"imp_rec", "0"},
            {"por_dto", "0"},          {"imp_dto", "0"},       {"imp_tasas", "0"},    {"base", "0"},
            {"subtotal", "0"},         {"total", "0"},         {"anticipo", "1.005"}, {"lineas_documento", {linea}},
            {"anticipos", json::array()}, {"serie_definitiva", "false"}, {"validar_albaranes", "false"},
            {"crear_tarifas", "false"}};
  for (const auto& [k, v] : mas.items()) a[k] = v;
  return a;
}

TExportado GuardarAlbaran(TClienteExportaciones& cliente, const json& albaran, bool conError = true) {
  std::vector<json> cuerpo{albaran};
  if (conError) cuerpo.push_back("lo que sea");
  return cliente.Escribir("SaveAlbaranJSON", {}, cuerpo);
}

TEST_F(MetodosAlbaranesTest, SavingANote) {
  LogCapture log;
  // Its own number, registered on the series.
  const TExportado propio =
      GuardarAlbaran(*cliente_, Albaran("01/04/2026 10:00:00", {{"serie_definitiva", "true"}, {"documento_", "950"}}));
  ASSERT_EQ(propio.error, "") << propio.cuerpo.dump();
  EXPECT_EQ(propio.lista.get<int>(), 950);
  EXPECT_EQ(Uno("SELECT SIGALBARANVENTA FROM SERIE WHERE SERIE_ = 1"), "951");
  EXPECT_EQ(Uno("SELECT COBRADO || ' ' || ANTICIPO FROM SALIDAALMACEN WHERE TIPO_ = 10 AND SERIE_ = 1 AND "
                "NUMEROSALIDA_ = 950"),
            "N 1.010000000000000");
  // The same note again on that number: its number, empty error, level-1 line.
  const TExportado otra =
      GuardarAlbaran(*cliente_, Albaran("01/04/2026 10:00:00", {{"serie_definitiva", "true"}, {"documento_", "950"}}),
                     false);
  EXPECT_EQ(otra.error, "");
  EXPECT_EQ(otra.lista.get<int>(), 950);
  EXPECT_TRUE(log.Contains("Albarán ya existente con número 1/950. Se marcará como exportado en Tavenor."));
  // Another note on that number: the occupied-number text, nothing written.
  const std::string notas = Uno("SELECT COUNT(*) FROM SALIDAALMACEN WHERE TIPO_ = 10");
  const TExportado ocupado =
      GuardarAlbaran(*cliente_, Albaran("02/04/2026 10:00:00", {{"serie_definitiva", "true"}, {"documento_", "950"}}));
  EXPECT_EQ(ocupado.lista.get<int>(), -1);
  EXPECT_EQ(ocupado.error,
            "El albarán 1/950 no se puede guardar en Holvane ERP porque el número de documento ya está ocupado. "
            "Revise y cambie el número de documento y vuelva a exportarlo.");
  EXPECT_EQ(Uno("SELECT COUNT(*) FROM SALIDAALMACEN WHERE TIPO_ = 10"), notas);

  // Without a definitive number: numbered by the series; a resend is the copy.
  const TExportado nueva = GuardarAlbaran(*cliente_, Albaran("03/04/2026 10:00:00"));
  ASSERT_EQ(nueva.error, "");
  const int numero = nueva.lista.get<int>();
  EXPECT_GT(numero, 0);
  EXPECT_EQ(GuardarAlbaran(*cliente_, Albaran("03/04/2026 10:00:00")).lista.get<int>(), numero);
  EXPECT_TRUE(log.Contains("Albarán duplicado con número 1/" + std::to_string(numero)));

  // "validar_albaranes" missing: nothing stored.
  json sinValidar = Albaran("04/04/2026 10:00:00");
  sinValidar.erase("validar_albaranes");
  const TExportado falta = GuardarAlbaran(*cliente_, sinValidar);
  EXPECT_EQ(falta.lista.get<int>(), -1);
  EXPECT_NE(falta.error, "");
  EXPECT_EQ(Uno("SELECT COUNT(*) FROM SALIDAALMACEN WHERE TIPO_ = 10"), std::to_string(std::stoi(notas) + 1));
}

// Validated notes book their stock, the others do not.
TEST_F(MetodosAlbaranesTest, ValidatedNotesBookTheirStock) {
  const auto stock = [] { return Uno("SELECT STOCK FROM ARTALMACEN WHERE ARTICULO_ = 'A00001' AND ALMACEN_ = '01'"); };
  const std::string antes = stock();
  ASSERT_EQ(GuardarAlbaran(*cliente_, Albaran("05/04/2026 10:00:00")).error, "");
  EXPECT_EQ(stock(), antes);
  const TExportado validado =
      GuardarAlbaran(*cliente_, Albaran("05/04/2026 11:00:00", {{"validar_albaranes", "TRUE"}}));
  ASSERT_EQ(validado.error, "") << validado.cuerpo.dump();
  EXPECT_NE(stock(), antes);
}

// A validated note whose stock row another transaction holds answers -1 and
// leaves no note, line, advance or counter change.
TEST_F(MetodosAlbaranesTest, AValidatedNoteWhoseStockRowIsHeldLeavesNothing) {
  const auto estado = [] {
    return Filas(*entorno_, "ALB",
                 "SELECT (SELECT COUNT(*) FROM SALIDAALMACEN WHERE TIPO_ = 10), "
                 "(SELECT COUNT(*) FROM LINEASALIDA WHERE TIPO_ = 10), (SELECT COUNT(*) FROM VTOANTICOBRO), "
                 "(SELECT COUNT(*) FROM VENCIMIENTO), (SELECT SIGALBARANVENTA FROM SERIE WHERE SERIE_ = 1), "
                 "(SELECT STOCK FROM ARTALMACEN WHERE ARTICULO_ = 'A00001' AND ALMACEN_ = '01') FROM RDB$DATABASE");
  };
  const json anticipo = {{"fecha", "09/04/2026 10:00:00"}, {"concepto_", "0"}, {"descripcion", "Señal"},
                         {"haber", "5"}, {"vendedor_", "01"}};
  const json albaran =
      Albaran("09/04/2026 10:00:00", {{"validar_albaranes", "true"}, {"anticipos", json::array({anticipo})}});
  const auto antes = estado();
  TIBDatabase otra;
  AbrirBaseDatos(otra, entorno_->Servidor(), entorno_->FicheroEmpresa("ALB"));
  TIBTransaction bloqueo(&otra);
  bloqueo.StartTransaction();
  TIBSQL sql(&otra, &bloqueo);
  sql.SQL().SetText("UPDATE ARTALMACEN SET STOCK = STOCK WHERE ARTICULO_ = 'A00001' AND ALMACEN_ = '01'");
  sql.ExecQuery();
  const TExportado r = GuardarAlbaran(*cliente_, albaran);
  bloqueo.Rollback();
  EXPECT_EQ(r.lista.get<int>(), -1) << r.cuerpo.dump();
  EXPECT_NE(r.error, "");
  EXPECT_EQ(estado(), antes);
  // Once the row is free the same note is saved with its advance.
  const TExportado otraVez = GuardarAlbaran(*cliente_, albaran);
  ASSERT_EQ(otraVez.error, "") << otraVez.cuerpo.dump();
  EXPECT_EQ(Uno("SELECT COUNT(*) FROM VTOANTICOBRO WHERE TIPO_ = 10 AND NUMEROSALIDA_ = " +
                std::to_string(otraVez.lista.get<int>())),
            "1");
}

// Two different notes numbered by the series at once: two numbers, or one
// clean error; never one number twice.
TEST_F(MetodosAlbaranesTest, TwoNotesNumberedByTheSeriesAtOnce) {
  const auto notas = [] { return std::stoi(Uno("SELECT COUNT(*) FROM SALIDAALMACEN WHERE TIPO_ = 10")); };
  const int antes = notas();
  TClienteExportaciones otro(*entorno_, "ALB");
  TExportado a, b;
  std::thread t([&] { a = GuardarAlbaran(*cliente_, Albaran("10/04/2026 10:00:00")); });
  b = GuardarAlbaran(otro, Albaran("10/04/2026 11:00:00"));
  t.join();
  int guardadas = 0;
  for (const TExportado* r : {&a, &b}) {
    const int n = r->lista.get<int>();
    EXPECT_TRUE((n > 0 && r->error.empty()) || (n == -1 && !r->error.empty())) << r->cuerpo.dump();
    guardadas += n > 0;
  }
  EXPECT_GE(guardadas, 1);
  if (guardadas == 2) {
    EXPECT_NE(a.lista, b.lista);
  }
  EXPECT_EQ(notas(), antes + guardadas);
}

// One note and one quote saved and read back over a real HTTP connection.
TEST_F(MetodosAlbaranesTest, ANoteAndAQuoteSavedAndReadOverHttp) {
  TServicioHttp servicio(entorno_->Datos());
  TClienteHttp http(servicio.Puerto());
  const json login = cliente_->LoginJSON();
  ASSERT_EQ(http.Post("LoginBDJSON", login.dump()).cuerpo, R"({"result":["",true]})");
  json presupuesto = Albaran("11/04/2026 10:00:00");
  for (const char* k : {"serie_definitiva", "validar_albaranes", "cobrado", "anticipo", "anticipos"})
    presupuesto.erase(k);
  struct TCaso {
    const char* guardar;
    const char* leer;
    json documento;
  };
  for (const TCaso& c : {TCaso{"SaveAlbaranJSON", "GetAlbaranesVentaJSON", Albaran("11/04/2026 10:00:00")},
                         TCaso{"SavePresupuestoJSON", "GetPresupuestosVentaJSON", presupuesto}}) {
    const TRespuestaHttpMetodo guardado = http.Post(c.guardar, json{{"_parameters", {c.documento, ""}}}.dump());
    ASSERT_EQ(guardado.estado, 200) << guardado.cuerpo;
    const json g = json::parse(guardado.cuerpo);
    EXPECT_EQ(g["result"][0], "") << c.guardar;
    const int numero = g["result"][1].get<int>();
    EXPECT_GT(numero, 0) << c.guardar;
    json parametros = json::array({login});
    for (const json& e : Dia("2026-04-11 00:00:00.000", false,
                             std::string(c.leer) == "GetAlbaranesVentaJSON" ? json::array({0}) : json::array()))
      parametros.push_back(e);
    const TRespuestaHttpMetodo dia = http.Post(c.leer, json{{"_parameters", parametros}}.dump());
    ASSERT_EQ(dia.estado, 200) << dia.cuerpo;
    const json d = json::parse(dia.cuerpo);
    EXPECT_EQ(d["result"][0], "") << c.leer;
    ASSERT_EQ(d["result"][1].size(), 1u) << dia.cuerpo;
    EXPECT_EQ(d["result"][1][0]["documento_"], std::to_string(numero));
    EXPECT_EQ(d["result"][1][0]["lineas_documento"][0]["articulo_"], "A00001");
  }
}

// Two notes on one definitive number at once end with one note; the other call
// has a clean error or the stored number.
TEST_F(MetodosAlbaranesTest, OneDefinitiveNumberSavedTwiceAtOnceGivesOneNote) {
  const json albaran = Albaran("06/04/2026 10:00:00", {{"serie_definitiva", "true"}, {"documento_", "970"}});
  TClienteExportaciones otro(*entorno_, "ALB");
  TExportado a, b;
  std::thread t([&] { a = GuardarAlbaran(*cliente_, albaran); });
  b = GuardarAlbaran(otro, albaran);
  t.join();
  EXPECT_EQ(Uno("SELECT COUNT(*) FROM SALIDAALMACEN WHERE TIPO_ = 10 AND SERIE_ = 1 AND NUMEROSALIDA_ = 970"), "1");
  for (const TExportado* r : {&a, &b}) {
    const int n = r->lista.get<int>();
    EXPECT_TRUE(n == 970 || (n == -1 && !r->error.empty())) << r->cuerpo.dump();
  }
  EXPECT_EQ(GuardarAlbaran(*cliente_, albaran).lista.get<int>(), 970);
}

// Quote saves: "estado" of two characters fails, a missing one saves; "documento_"
// and "crear_tarifas" are ignored; a resend answers the stored number.
TEST_F(MetodosAlbaranesTest, SavingAQuote) {
  json presupuesto = Albaran("07/04/2026 10:00:00", {{"documento_", "999"}, {"crear_tarifas", "quizá"}});
  for (const char* k : {"serie_definitiva", "validar_albaranes", "cobrado"}) presupuesto.erase(k);
  presupuesto["lineas_documento"][0]["tipo_"] = "0";
  const auto guardar = [&](const json& p) {
    return cliente_->Escribir("SavePresupuestoJSON", {}, std::vector<json>{p, "x"});
  };
  const TExportado corto = guardar(Con(presupuesto, {{"estado", "10"}}));
  EXPECT_EQ(corto.lista.get<int>(), -1);
  EXPECT_NE(corto.error, "");
  const TExportado r = guardar(presupuesto);
  ASSERT_EQ(r.error, "") << r.cuerpo.dump();
  const int numero = r.lista.get<int>();
  EXPECT_NE(numero, 999);
  EXPECT_EQ(Uno("SELECT PEDIDO FROM SALIDAALMACEN WHERE TIPO_ = 8 AND SERIE_ = 1 AND NUMEROSALIDA_ = " +
                std::to_string(numero)),
            "0");
  EXPECT_EQ(guardar(presupuesto).lista.get<int>(), numero);
  // "estado" 102 maps to ordered state 2, but a quote stores the state of its
  // lines, and new lines are ordered nowhere.
  const TExportado pedido = guardar(Con(presupuesto, {{"estado", "102"}, {"fecha", "07/04/2026 11:00:00"}}));
  ASSERT_EQ(pedido.error, "") << pedido.cuerpo.dump();
  EXPECT_EQ(Uno("SELECT PEDIDO FROM SALIDAALMACEN WHERE TIPO_ = 8 AND SERIE_ = 1 AND NUMEROSALIDA_ = " +
                std::to_string(pedido.lista.get<int>())),
            "0");
  const TExportado nadie = guardar(Con(presupuesto, {{"cliente_", "99999"}, {"serie_", "99"}}));
  EXPECT_EQ(nadie.error, "No se puede importar el presupuesto. Cliente inexistente");
}

}  // namespace
