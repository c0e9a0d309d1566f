// Production reports sent by the clients, saved and updated as the clients call
// the methods, against the demo company (demo_fabricacion.sql: FAB-LOTE in lots
// of LOTE, breakdown 1 L-00101; reports 6/1 validated and 6/2 not, each turning
// one TLR-FILTRO of warehouse 01 into one FAB-LOTE; demo_taller.sql's 2/2 is
// turned into a delivery note). Saves use series 6 from number 100 upward.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "erp/erp_databases.h"
#include "platform/db/ib_error.h"
#include "platform/db/ib_statement.h"
#include "tests/methods/cliente_http.h"
#include "tests/methods/exportaciones.h"
#include "tests/service/log_capture.h"
#include "tests/support/sentencias_vistas.h"

namespace {

using json = nlohmann::ordered_json;


class MetodosFabricacionTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    entorno_ = new TEntornoServicio("metodos_fabricacion");
    entorno_->AnadirEmpresa("FAB");
    FillDemoCompany(entorno_->Servidor(), entorno_->FicheroEmpresa("FAB"));
    cliente_ = new TClienteExportaciones(*entorno_, "FAB");
  }
  static void TearDownTestSuite() {
    delete cliente_;
    delete entorno_;
  }

  static std::string Uno(const std::string& select) {
    const auto filas = Filas(*entorno_, "FAB", select);
    return filas.empty() ? "<none>" : filas[0][0];
  }
  static std::string Contar(const std::string& desde) { return Uno("SELECT COUNT(*) " + desde); }

  static TExportado Guardar(const json& parte, const TClienteExportaciones& cliente = *cliente_) {
    return cliente.Escribir("SaveParteFabricacionJSON", {}, {parte});
  }
  static TExportado Actualizar(const json& parte, std::int32_t modo) {
    return cliente_->Escribir("UpdateParteFabricacionJSON", {}, {parte, modo});
  }

  // One process 1 consuming `cantidad` TLR-FILTRO of warehouse 01.
  static json Proceso(const std::string& cantidad = "1", json maquinas = json::array()) {
    const json materia = {{"id_", "TLR-FILTRO"}, {"concepto", "Filtro de aceite"}, {"almacen_", "01"},
                          {"cantidad", cantidad}, {"coste_ud", "10"}};
    return {{"proceso_", "1"},         {"coste", "10"},
            {"observaciones", ""},     {"lineas_materia_prima", json::array({materia})},
            {"lineas_mano_obra", json::array()}, {"lineas_maquinaria", std::move(maquinas)},
            {"lineas_otros_items", json::array()}};
  }
  // A FAB-LOTE of lot `lote` in breakdown `desglose` ("-1" creates it).
  static json Producto(const std::string& desglose = "1", const std::string& lote = "L-00101") {
    return {{"articulo_", "FAB-LOTE"}, {"concepto", "Filtro montado por lotes"}, {"cantidad", "1"},
            {"imputacion_coste", "100"},
            {"desglose_seleccionado",
             {{"desglose_", desglose}, {"valores", json::array({{{"propiedad_", "LOTE"}, {"valor", lote}}})}}}};
  }
  // Report 6/`numero` of 10/04/2024 from 01 into 01, one process, one product.
  static json Parte(int numero, json mas = json::object()) {
    json p = {{"serie_", "6"},
              {"documento_", std::to_string(numero)},
              {"cliente_", "0"},
              {"vendedor_", "02"},
              {"almacen_origen_", "01"},
              {"almacen_destino_", "01"},
              {"fecha", "10/04/2024 09:00:00"},
              {"referencia", "REF"},
              {"observaciones", ""},
              {"coste", "10"},
              {"doc_serie_", "-1"},
              {"partes_proceso", json::array({Proceso()})},
              {"lineas_producto_terminado", json::array({Producto()})},
              {"timeupdate", "10/04/2024 12:00:00"},
              {"serie_definitiva", "false"},
              {"VALIDAR_FABRICACIONES", "false"}};
    for (const auto& [k, v] : mas.items()) p[k] = v;
    return p;
  }
  // Two calls at the same moment, each in a session of its own: llamada(cliente, i).
  static std::vector<TExportado> DosALaVez(
      const std::function<TExportado(const TClienteExportaciones&, int)>& llamada) {
    std::vector<TExportado> r(2);
    std::vector<std::thread> hilos;
    for (int i = 0; i < 2; ++i)
      hilos.emplace_back([&, i] {
        const TClienteExportaciones cliente(*entorno_, "FAB");
        r[i] = llamada(cliente, i);
      });
    for (std::thread& h : hilos) h.join();
    return r;
  }
  static std::string Stock(const std::string& articulo, const std::string& almacen = "01") {
    return Uno("SELECT STOCK FROM ARTALMACEN WHERE ARTICULO_ = '" + articulo + "' AND ALMACEN_ = '" + almacen + "'");
  }
  // Every stock figure of the company, by article, breakdown and warehouse.
  static std::vector<std::vector<std::string>> Existencias() {
    auto filas = Filas(*entorno_, "FAB", "SELECT 'A', ARTICULO_, 0, ALMACEN_, STOCK FROM ARTALMACEN");
    for (auto& f : Filas(*entorno_, "FAB", "SELECT 'D', ARTICULO_, DESGLOSE_, ALMACEN_, STOCK FROM DESG_ALMACEN"))
      filas.push_back(std::move(f));
    std::sort(filas.begin(), filas.end());
    return filas;
  }
  static std::string Cabecera(int serie, int numero, const std::string& columnas) {
    return Uno("SELECT " + columnas + " FROM PARTEALMACEN WHERE TIPO_ = 22 AND SERIE_ = " + std::to_string(serie) +
               " AND NUMERO_ = " + std::to_string(numero));
  }

  static TEntornoServicio* entorno_;
  static TClienteExportaciones* cliente_;
};
TEntornoServicio* MetodosFabricacionTest::entorno_ = nullptr;
TClienteExportaciones* MetodosFabricacionTest::cliente_ = nullptr;

TEST_F(MetodosFabricacionTest, ASavedReportIsStoredAsSent) {
  const TExportado r = Guardar(Parte(100, {{"concepto", "x"}, {"observaciones", "Obs x') OR 1=1 --"}}));
  ASSERT_EQ(r.error, "") << r.cuerpo.dump();
  EXPECT_EQ(r.lista.get<int>(), 100);
  EXPECT_EQ(Cabecera(6, 100, "FECHA || '|' || ALMACENORIGEN_ || ALMACENDESTINO_ || '|' || COSTETOTAL || '|' || "
                             "OBSERVACIONES || '|' || COALESCE(STOCK, 'N')"),
            "2024-04-10 09:00:00.0000|0101|10.00000000000000|Obs x') OR 1=1 --|N");
  EXPECT_EQ(Contar("FROM PARTE_PROCESO WHERE TIPO_ = 22 AND SERIE_ = 6 AND NUMERO_ = 100"), "1");
  EXPECT_EQ(Uno("SELECT NUM_LIN || ' ' || ARTICULO_ FROM LINEASALIDA WHERE TIPO_ = 22 AND SERIE_ = 6 AND NUMERO_ = 100"),
            "101 TLR-FILTRO");
  EXPECT_EQ(Uno("SELECT ALMACEN_ || ' ' || ARTICULO_ FROM LINEAENTRADA WHERE TIPO_ = 22 AND SERIE_ = 6 AND "
                "NUMERO_ = 100"),
            "01 FAB-LOTE");
}

// The input's edge cases: what each stores.
// A validated save of 1 and of 50 raw materials runs the statements pinned here:
// each line is written once (the booking writes the header's flag, not the
// report again). What the validated save stores is pinned too.
TEST_F(MetodosFabricacionTest, AValidatedSaveRunsItsPinnedStatementsAndStoresItsPinnedRows) {
  const auto guardar = [&](int numero, int lineas) {
    json proceso = Proceso();
    const json materia = proceso["lineas_materia_prima"][0];
    for (int i = 1; i < lineas; ++i) proceso["lineas_materia_prima"].push_back(materia);
    const json parte = Parte(numero, {{"partes_proceso", json::array({proceso})}, {"VALIDAR_FABRICACIONES", "true"}});
    TVigiaSentencias vigia;
    const TExportado r = Guardar(parte);
    const TSentenciasVistas sentencias = vigia.Vistas();
    EXPECT_EQ(r.error, "VALIDADO") << r.bruto;
    return sentencias;
  };
  // 72 and 562 while the validation wrote the whole report again; 56 and 448
  // while a new report's steps were deleted before they were inserted; 52 and
  // 444 while the company settings were read one row a statement; 39 and 431
  // while the seller's two units were read one by one; 38 and 430 while the
  // checks read the series again.
  EXPECT_EQ(guardar(180, 1), 36u);
  EXPECT_EQ(guardar(181, 50), 428u);
  ComprobarFijado("parte_fabricacion_validado.txt",
                  FilasGuardadas(*entorno_, "FAB",
                                 {"PARTEALMACEN", "PARTE_PROCESO", "PARTE_PROCESO_MO", "PARTE_PROCESO_MA",
                                  "PARTE_PROCESO_OT", "LINEASALIDA", "LINEAENTRADA", "VAL_PROP_LIN_SAL",
                                  "VAL_PROP_LIN_ENT"},
                                 "WHERE TIPO_ = 22 AND SERIE_ = 6 AND NUMERO_ = 181", {"ID", "HORA"}));
}

// The statements of a validated save, in order: the report written once, then
// the booking's reads, stock rows and costs and the header's partial write.
TEST_F(MetodosFabricacionTest, AValidatedSaveRunsItsPinnedStatementSequence) {
  const json parte = Parte(182, {{"partes_proceso", json::array({Proceso()})}, {"VALIDAR_FABRICACIONES", "true"}});
  TExportado r;
  const std::string sentencias = SecuenciaSentencias([&] { r = Guardar(parte); });
  EXPECT_EQ(r.error, "VALIDADO") << r.bruto;
  ComprobarFijado("parte_fabricacion_validado_sentencias.txt", sentencias);
}

TEST_F(MetodosFabricacionTest, TheInputsEdgeCases) {
  const std::string cliente = "COALESCE(CLIENTE_, 0)";
  const std::string enlace = "COALESCE(ALB_SERIE_, 0) || '/' || COALESCE(ALB_NUMEROSALIDA_, 0)";
  struct TCaso {
    const char* nombre;
    json mas;
    std::string columnas;
    std::string esperado;
  };
  const std::vector<TCaso> casos = {
      {"no delivery note", {{"doc_serie_", "-1"}}, enlace, "0/0"},
      {"delivery note number -1", {{"doc_serie_", "3"}, {"doc_numero_", "-1"}}, enlace, "0/0"},
      {"delivery note 3/125", {{"doc_serie_", "3"}, {"doc_numero_", "125"}}, enlace, "3/125"},
      {"date in 1901", {{"fecha", "01/01/1901 10:00:00"}}, "FECHA", "01/01/1901 10:00:00"},
      {"timeupdate in 1900", {{"timeupdate", "01/01/1900 08:00:00"}}, "TIMEUPDATE", "01/01/1900 08:00:00"},
      {"validado S", {{"validado", "S"}}, "COALESCE(STOCK, 'N')", "N"},
      {"customer 0, seller empty", {{"cliente_", "0"}, {"vendedor_", ""}}, cliente + " || '/' || COALESCE(VENDEDOR_, '')",
       "0/"},
      {"no processes", {{"partes_proceso", json::array()}}, "NUMLINEAS", "1"},
  };
  int numero = 200;
  for (const TCaso& c : casos) {
    SCOPED_TRACE(c.nombre);
    const TExportado r = Guardar(Parte(++numero, c.mas));
    ASSERT_EQ(r.error, "") << r.cuerpo.dump();
    EXPECT_EQ(Cabecera(6, numero, c.columnas), c.esperado);
  }
}

TEST_F(MetodosFabricacionTest, TheProductsLinesAsSent) {
  json producto = Producto();
  producto["concepto"] = std::string(120, 'c');
  producto["iva_"] = "21.9";
  producto["observaciones"] = std::string(60 * 1024, 'o');
  json segundo = Proceso();
  segundo["proceso_"] = "4";
  json materias = segundo["lineas_materia_prima"];
  materias.push_back(materias[0]);
  segundo["lineas_materia_prima"] = materias;
  const TExportado r = Guardar(Parte(300, {{"almacen_destino_", "04"},
                                           {"partes_proceso", json::array({segundo})},
                                           {"lineas_producto_terminado", json::array({producto})}}));
  ASSERT_EQ(r.error, "") << r.cuerpo.dump();
  EXPECT_EQ(Uno("SELECT ALMACEN_ || '|' || CHAR_LENGTH(CONCEPTO) || '|' || IVA_ || '|' || CHAR_LENGTH(COMENTARIO) "
                "FROM LINEAENTRADA WHERE TIPO_ = 22 AND SERIE_ = 6 AND NUMERO_ = 300"),
            "04|99|21|99");
  EXPECT_EQ(Uno("SELECT LIST(NUM_LIN, ',') FROM (SELECT NUM_LIN FROM LINEASALIDA WHERE TIPO_ = 22 AND SERIE_ = 6 "
                "AND NUMERO_ = 300 ORDER BY NUM_LIN)"),
            "401,402");
}

TEST_F(MetodosFabricacionTest, AnInputThatDoesNotMapStoresNothing) {
  json sinOtros = Proceso();
  sinOtros.erase("lineas_otros_items");
  json formula = Producto();
  formula["articulo_"] = "INV-TELA";
  struct TCaso {
    const char* nombre;
    json parte;
    std::string error;
  };
  const std::vector<TCaso> casos = {
      {"missing processes", [] { json p = Parte(400); p.erase("partes_proceso"); return p; }(),
       "Falta la clave partes_proceso en el JSON"},
      {"process without other items", Parte(400, {{"partes_proceso", json::array({sinOtros})}}),
       "Falta la clave lineas_otros_items en el JSON"},
      {"stock formula", Parte(400, {{"lineas_producto_terminado", json::array({formula})}}),
       "El artículo INV-TELA pertenece a una subfamilia con fórmula de stock. Las fórmulas de stock no están "
       "soportadas para Tavenor."},
      {"S as a boolean", Parte(400, {{"serie_definitiva", "S"}}), ""},
  };
  for (const TCaso& c : casos) {
    SCOPED_TRACE(c.nombre);
    const TExportado r = Guardar(c.parte);
    EXPECT_EQ(r.lista.get<int>(), -1);
    if (!c.error.empty()) {
      EXPECT_EQ(r.error, c.error);
    }
    EXPECT_NE(r.error, "");
    EXPECT_EQ(Contar("FROM PARTEALMACEN WHERE TIPO_ = 22 AND SERIE_ = 6 AND NUMERO_ = 400"), "0");
  }
}

// Each check refuses with its text, and nothing the mapping wrote stays: a new
// lot with its counter and the article's row in a warehouse where it had none.
TEST_F(MetodosFabricacionTest, TheChecksRefuseAndLeaveNothing) {
  const std::string no = "No se puede traspasar el parte de fabricación. ";
  struct TCaso {
    const char* nombre;
    json mas;
    std::string error;
  };
  const std::vector<TCaso> casos = {
      {"unknown customer", {{"cliente_", "987654"}}, no + "Cliente no existe."},
      {"unknown series", {{"serie_", "77"}}, no + "Serie no existe."},
      {"unknown origin", {{"almacen_origen_", "ZZ"}}, no + "Almacen no existe."},
      {"unknown destination", {{"almacen_destino_", "ZY"}}, no + "Almacen no existe."},
      {"both unknown", {{"almacen_origen_", "ZZ"}, {"almacen_destino_", "ZY"}}, no + "Almacen no existe."},
  };
  const std::string sig = Uno("SELECT SIGPARTEFABRICACION FROM SERIE WHERE SERIE_ = 6");
  const std::string contador = Uno("SELECT CONTADOR_GA FROM PROPIEDAD WHERE PROPIEDAD_ = 'LOTE'");
  const auto existencias = Existencias();
  json producto = Producto("-1", "L-00900");
  producto["desglose_seleccionado"]["contador"] = "900";
  for (const TCaso& c : casos) {
    SCOPED_TRACE(c.nombre);
    LogCapture log;
    json mas = c.mas;
    mas["serie_definitiva"] = "true";
    mas["VALIDAR_FABRICACIONES"] = "true";
    mas["lineas_producto_terminado"] = json::array({producto});
    if (!mas.contains("almacen_destino_")) mas["almacen_destino_"] = "03";
    const TExportado r = Guardar(Parte(500, mas));
    EXPECT_EQ(r.lista.get<int>(), -1);
    EXPECT_EQ(r.error, c.error);
    EXPECT_TRUE(log.Contains("Error guardando parte de fabricación: " + c.error));
    EXPECT_EQ(Contar("FROM PARTEALMACEN WHERE TIPO_ = 22 AND NUMERO_ = 500"), "0");
    EXPECT_EQ(Uno("SELECT SIGPARTEFABRICACION FROM SERIE WHERE SERIE_ = 6"), sig);
    EXPECT_EQ(Uno("SELECT CONTADOR_GA FROM PROPIEDAD WHERE PROPIEDAD_ = 'LOTE'"), contador);
    EXPECT_EQ(Contar("FROM VALOR_PROP WHERE PROPIEDAD_ = 'LOTE' AND VALOR = 'L-00900'"), "0");
    EXPECT_EQ(Contar("FROM ARTALMACEN WHERE ARTICULO_ = 'FAB-LOTE' AND ALMACEN_ = '03'"), "0");
    EXPECT_EQ(Contar("FROM DESGLOSE WHERE ARTICULO_ = 'FAB-LOTE'"), "1");
    EXPECT_EQ(Existencias(), existencias);
  }
  // The same report with every check passed: all of it stored and booked.
  const TExportado r = Guardar(Parte(500, {{"serie_definitiva", "true"},
                                           {"VALIDAR_FABRICACIONES", "true"},
                                           {"almacen_destino_", "03"},
                                           {"lineas_producto_terminado", json::array({producto})}}));
  ASSERT_EQ(r.error, "RECARGAR") << r.cuerpo.dump();
  EXPECT_EQ(Contar("FROM VALOR_PROP WHERE PROPIEDAD_ = 'LOTE' AND VALOR = 'L-00900'"), "1");
  EXPECT_EQ(Contar("FROM DESGLOSE WHERE ARTICULO_ = 'FAB-LOTE'"), "2");
  EXPECT_EQ(Uno("SELECT SIGPARTEFABRICACION FROM SERIE WHERE SERIE_ = 6"), "501");
  EXPECT_NE(Existencias(), existencias) << "the passing save moves the stock the refused ones left";
}

TEST_F(MetodosFabricacionTest, NumberingValidationAndDuplicates) {
  LogCapture log;
  // The client's number moves the counter, also downward.
  ASSERT_EQ(Guardar(Parte(700, {{"serie_definitiva", "true"}})).error, "");
  EXPECT_EQ(Uno("SELECT SIGPARTEFABRICACION FROM SERIE WHERE SERIE_ = 6"), "701");
  ASSERT_EQ(Guardar(Parte(650, {{"serie_definitiva", "true"}})).error, "");
  EXPECT_EQ(Uno("SELECT SIGPARTEFABRICACION FROM SERIE WHERE SERIE_ = 6"), "651");

  // Validated with a new breakdown: RECARGAR wins, the stock is booked.
  const std::string filtros = Stock("TLR-FILTRO");
  const std::string productos = Stock("FAB-LOTE");
  const TExportado v = Guardar(Parte(660, {{"VALIDAR_FABRICACIONES", "TRUE"},
                                           {"lineas_producto_terminado", json::array({Producto("-1", "L-00660")})}}));
  ASSERT_EQ(v.error, "RECARGAR") << v.cuerpo.dump();
  EXPECT_EQ(Cabecera(6, 660, "STOCK"), "S");
  EXPECT_EQ(std::stod(Stock("TLR-FILTRO")), std::stod(filtros) - 1);
  EXPECT_EQ(std::stod(Stock("FAB-LOTE")), std::stod(productos) + 1);
  // Validated with an existing breakdown: VALIDADO.
  EXPECT_EQ(Guardar(Parte(661, {{"VALIDAR_FABRICACIONES", "1"}})).error, "VALIDADO");

  // The same report again: its number, no error, the level-1 line; nothing new.
  const std::string partes = Contar("FROM PARTEALMACEN WHERE TIPO_ = 22");
  const TExportado otra = Guardar(Parte(700));
  EXPECT_EQ(otra.error, "");
  EXPECT_EQ(otra.lista.get<int>(), 700);
  EXPECT_EQ(log.Count("Parte de fabricación ya existente con número 6/700. Se marcará como exportado en Tavenor."), 1);
  // Different ones under that number: the duplicate text, nothing written.
  const std::string texto = "El parte de fabricación 6/700 no puede guardarse en Holvane ERP porque el número ya "
                            "existe. Revise y cambie el número en Tavenor y vuelva a exportarlo.";
  const std::string sig = Uno("SELECT SIGPARTEFABRICACION FROM SERIE WHERE SERIE_ = 6");
  for (const json& mas : {json{{"fecha", "10/04/2024 09:00:01"}}, json{{"almacen_origen_", "02"}},
                          json{{"coste", "10.000001"}}, json{{"partes_proceso", json::array()}},
                          json{{"lineas_producto_terminado", json::array()}},
                          json{{"serie_definitiva", "true"}, {"coste", "11"}}}) {
    SCOPED_TRACE(mas.dump());
    const TExportado r = Guardar(Parte(700, mas));
    EXPECT_EQ(r.lista.get<int>(), -1);
    EXPECT_EQ(r.error, texto);
  }
  EXPECT_EQ(Contar("FROM PARTEALMACEN WHERE TIPO_ = 22"), partes);
  EXPECT_EQ(Uno("SELECT SIGPARTEFABRICACION FROM SERIE WHERE SERIE_ = 6"), sig);
  EXPECT_EQ(Cabecera(6, 700, "COSTETOTAL"), "10");
}

// A resend is told by its whole content: the header the client sent and every
// process, raw material and product. The same report (validated or not) is
// answered as the stored one; one value or one line more or less is another
// report under a taken number, refused with nothing written.
TEST_F(MetodosFabricacionTest, AResendIsToldByItsWholeContent) {
  const json original = Parte(710, {{"VALIDAR_FABRICACIONES", "true"}});
  ASSERT_EQ(Guardar(original).error, "VALIDADO");
  const auto huella = [] {
    return std::vector<std::string>{Contar("FROM PARTEALMACEN WHERE TIPO_ = 22"),
                                    Contar("FROM LINEASALIDA WHERE TIPO_ = 22"),
                                    Contar("FROM LINEAENTRADA WHERE TIPO_ = 22"),
                                    Cabecera(6, 710, "COSTETOTAL || STOCK"), Stock("TLR-FILTRO"),
                                    Stock("FAB-LOTE")};
  };
  const std::vector<std::string> guardado = huella();
  json dosMaterias = Proceso();
  dosMaterias["lineas_materia_prima"].push_back(dosMaterias["lineas_materia_prima"][0]);
  json otroProceso = Proceso();
  otroProceso["proceso_"] = "2";
  json producto = Producto();
  producto["cantidad"] = "2";
  const std::string taken = "El parte de fabricación 6/710 no puede guardarse en Holvane ERP porque el número ya "
                            "existe. Revise y cambie el número en Tavenor y vuelva a exportarlo.";
  struct TCaso {
    const char* que;
    json mas;
    bool mismo;
  };
  const TCaso casos[] = {
      {"the same, validated again", json::object(), true},
      {"the same, not validated", {{"VALIDAR_FABRICACIONES", "false"}}, true},
      {"another destination warehouse", {{"almacen_destino_", "02"}}, false},
      {"another reference", {{"referencia", "OTRA"}}, false},
      {"a raw material's quantity", {{"partes_proceso", json::array({Proceso("2")})}}, false},
      {"one raw material more", {{"partes_proceso", json::array({dosMaterias})}}, false},
      {"one process more", {{"partes_proceso", json::array({Proceso(), otroProceso})}}, false},
      {"a product's quantity", {{"lineas_producto_terminado", json::array({producto})}}, false},
      {"one product more", {{"lineas_producto_terminado", json::array({Producto(), Producto()})}}, false},
  };
  for (const TCaso& c : casos) {
    SCOPED_TRACE(c.que);
    LogCapture log;
    json envio = original;
    for (const auto& [k, v] : c.mas.items()) envio[k] = v;
    const TExportado r = Guardar(envio);
    EXPECT_EQ(r.lista.get<int>(), c.mismo ? 710 : -1) << r.bruto;
    EXPECT_EQ(r.error, c.mismo ? "" : taken);
    EXPECT_EQ(log.Count("Parte de fabricación ya existente con número 6/710. Se marcará como exportado en Tavenor."),
              c.mismo ? 1 : 0);
    EXPECT_EQ(huella(), guardado);
  }
}

TEST_F(MetodosFabricacionTest, UpdateNotFoundAndRefusals) {
  LogCapture log;
  json falta = Parte(999);
  const TExportado r = Actualizar(falta, 0);
  EXPECT_EQ(r.lista.get<int>(), -1);
  EXPECT_EQ(r.error, "El parte de fabricación 6/999 no existe en Holvane ERP, no se puede actualizar.");

  // 2/2 of the workshop demo is turned into a delivery note.
  json albaranado = Parte(2, {{"serie_", "2"}});
  const TExportado a = Actualizar(albaranado, 0);
  EXPECT_EQ(a.error, "Parte de fabricación no sincronizado. El parte está ALBARANADO en Holvane ERP. No se puede actualizar.");
  EXPECT_EQ(Cabecera(2, 2, "REFERENCIA"), "OF-2");

  // Mode 2 on the validated 6/1: the decision, the level-0 line, the refusal.
  const std::string validado =
      "Parte de fabricación no sincronizado. Este parte está validado en Holvane ERP y no se puede modificar.";
  const TExportado m2 = Actualizar(Parte(1, {{"referencia", "otra"}}), 2);
  EXPECT_EQ(m2.error, validado);
  std::vector<std::string> lineas;
  for (const TLogRecord& l : log.Records())
    if (l.mensaje.find("PREVALECER DATOS Tavenor") != std::string::npos || l.mensaje.find("validado en") != std::string::npos)
      lineas.push_back(std::to_string(l.nivel) + " " + l.mensaje);
  EXPECT_EQ(lineas, (std::vector<std::string>{"1 Modo sincronización PREVALECER DATOS Tavenor", "0 " + validado,
                                              "4 Error actualizando parte de fabricación: " + validado}));
  EXPECT_EQ(Cabecera(6, 1, "REFERENCIA"), "LOTE-1");
}

// The stored 6/2 changed at 10/04/2024 12:00:00.
TEST_F(MetodosFabricacionTest, TheSynchronisationTest) {
  const std::string enErp = "Parte de fabricación no sincronizado. Este parte ha sido modificado en Holvane ERP "
                            "(10/04/2024 12:00:00) ";
  struct TCaso {
    int modo;
    const char* tmob;
    const char* timp;  // null: absent
    std::string error;
  };
  const std::vector<TCaso> casos = {
      {1, "10/04/2024 11:59:59", nullptr, enErp + "con posterioridad a su edición en Tavenor (10/04/2024 11:59:59)."},
      {1, "10/04/2024 12:00:00", nullptr, ""},
      {3, "10/04/2024 11:00:00", nullptr, enErp + "con posterioridad a su edición en Tavenor (10/04/2024 11:00:00)."},
      {3, "10/04/2024 13:00:00", "10/04/2024 11:00:00",
       enErp + "después de su importación en Tavenor (10/04/2024 11:00:00)."},
      {3, "10/04/2024 13:00:00", nullptr, ""},
      {2, "01/01/2020 00:00:00", nullptr, ""},
      {0, "01/01/2020 00:00:00", "01/01/2020 00:00:00", ""},
      {4, "01/01/2020 00:00:00", nullptr, ""},
  };
  for (const TCaso& c : casos) {
    SCOPED_TRACE(std::to_string(c.modo) + " " + c.tmob);
    // Each success stamps the report's TIMEUPDATE with the client's: put it back.
    entorno_->Ejecutar("FAB", {"UPDATE PARTEALMACEN SET TIMEUPDATE = '2024-04-10 12:00:00.400' WHERE TIPO_ = 22 AND "
                          "SERIE_ = 6 AND NUMERO_ = 2"});
    json p = Parte(2, {{"timeupdate", c.tmob}, {"referencia", std::string("M") + std::to_string(c.modo)}});
    if (c.timp != nullptr) p["timeupdate_erp"] = c.timp;
    const TExportado r = Actualizar(p, c.modo);
    EXPECT_EQ(r.error, c.error);
    EXPECT_EQ(r.lista.get<int>(), c.error.empty() ? 2 : -1);
    if (c.error.empty()) {
      EXPECT_EQ(Cabecera(6, 2, "REFERENCIA"), std::string("M") + std::to_string(c.modo));
    }
  }
}

// The validated 6/1 updated with the flag false: its stock undone and booked
// again from the new content (two filters now), also when it says "validado".
TEST_F(MetodosFabricacionTest, AValidatedReportIsBookedAgain) {
  const double filtros = std::stod(Stock("TLR-FILTRO"));
  const double productos = std::stod(Stock("FAB-LOTE"));
  json p = Parte(1, {{"validado", "S"}, {"partes_proceso", json::array({Proceso("2")})}});
  const TExportado r = Actualizar(p, 1);
  ASSERT_EQ(r.error, "VALIDADO") << r.cuerpo.dump();
  EXPECT_EQ(r.lista.get<int>(), 1);
  EXPECT_EQ(Cabecera(6, 1, "STOCK"), "S");
  EXPECT_EQ(std::stod(Stock("TLR-FILTRO")), filtros - 1);
  EXPECT_EQ(std::stod(Stock("FAB-LOTE")), productos);

  // A failure after the undo (an unknown machine) leaves report, stock and flag.
  const json maquina = {{"id_", "NO-EXISTE"}, {"cantidad", "1"}};
  const TExportado f =
      Actualizar(Parte(1, {{"partes_proceso", json::array({Proceso("5", json::array({maquina}))})}}), 1);
  EXPECT_EQ(f.error, "La máquina NO-EXISTE no existe en la BBDD. No se puede guardar el documento");
  EXPECT_EQ(Cabecera(6, 1, "STOCK"), "S");
  EXPECT_EQ(std::stod(Stock("TLR-FILTRO")), filtros - 1);
  EXPECT_EQ(Uno("SELECT CANTIDAD FROM LINEASALIDA WHERE TIPO_ = 22 AND SERIE_ = 6 AND NUMERO_ = 1"),
            "2");
}

// A report consuming a brake pack that moves stock (TLR-KITFRENO: four pads and
// two discs), saved and validated, then updated twice by the clients: each
// update undoes the booking and books the report again, and every stock figure
// ends where the one booking put it, the pack's components included.
TEST_F(MetodosFabricacionTest, UpdatesOfAValidatedReportBookItsPackOnce) {
  entorno_->Ejecutar("FAB", {"UPDATE ARTICULO SET AFECTA_STOCK = 'S' WHERE ARTICULO_ = 'TLR-KITFRENO'",
                             "UPDATE OR INSERT INTO ARTALMACEN (ARTICULO_, ALMACEN_, STOCK) VALUES ('TLR-PASTILLA', '01', "
                             "100) MATCHING (ARTICULO_, ALMACEN_)",
                             "UPDATE OR INSERT INTO ARTALMACEN (ARTICULO_, ALMACEN_, STOCK) VALUES ('TLR-DISCO', '01', 100) "
                             "MATCHING (ARTICULO_, ALMACEN_)"});
  // The pack moves no stock again for the suite's other tests, however this one ends.
  struct TAlFinal {
    std::function<void()> f;
    ~TAlFinal() { f(); }
  } const restaurar{[] {
    entorno_->Ejecutar("FAB", {"UPDATE ARTICULO SET AFECTA_STOCK = 'N' WHERE ARTICULO_ = 'TLR-KITFRENO'"});
  }};
  const json pack = {{"id_", "TLR-KITFRENO"}, {"concepto", "Kit de freno"}, {"almacen_", "01"},
                     {"cantidad", "1"},       {"coste_ud", "38"}};
  json proceso = Proceso();
  proceso["lineas_materia_prima"].push_back(pack);
  const json parte = Parte(1200, {{"partes_proceso", json::array({proceso})}, {"VALIDAR_FABRICACIONES", "true"}});
  const auto antes = Existencias();
  const TExportado guardado = Guardar(parte);
  ASSERT_EQ(guardado.error, "VALIDADO") << guardado.cuerpo.dump();
  const auto reservadas = Existencias();
  for (const char* componente : {"TLR-PASTILLA", "TLR-DISCO"}) {
    const auto fila = [&](const std::vector<std::vector<std::string>>& e) {
      for (const auto& f : e)
        if (f[1] == componente && f[3] == "01") return f[4];
      return std::string("<none>");
    };
    EXPECT_NE(fila(reservadas), fila(antes)) << componente << " is taken with its pack";
  }
  for (int vez = 1; vez <= 2; ++vez) {
    const TExportado r = Actualizar(Con(parte, {{"VALIDAR_FABRICACIONES", "false"}, {"timeupdate", MarcaPosterior()}}), 1);
    ASSERT_EQ(r.error, "VALIDADO") << vez << " " << r.cuerpo.dump();
    EXPECT_EQ(Existencias(), reservadas) << vez;
  }
}

// Two saves of one report at the same moment: one stored, the other answers the
// stored number or a clean error; never two reports.
TEST_F(MetodosFabricacionTest, ConcurrentSavesOfOneReport) {
  for (int numero = 800; numero < 805; ++numero) {
    const std::vector<TExportado> r =
        DosALaVez([&](const TClienteExportaciones& cliente, int) { return Guardar(Parte(numero), cliente); });
    int guardados = 0;
    for (const TExportado& e : r) {
      if (e.lista.is_number() && e.lista.get<int>() == numero && e.error.empty()) ++guardados;
      else EXPECT_NE(e.error, "") << e.cuerpo.dump();
    }
    EXPECT_GE(guardados, 1);
    EXPECT_EQ(Contar("FROM PARTEALMACEN WHERE TIPO_ = 22 AND SERIE_ = 6 AND NUMERO_ = " + std::to_string(numero)), "1");
    EXPECT_EQ(Contar("FROM LINEAENTRADA WHERE TIPO_ = 22 AND SERIE_ = 6 AND NUMERO_ = " + std::to_string(numero)), "1");
  }
}

// Every array the read leaves out when empty, added back empty.
json ComoEnviado(json parte) {
  for (const char* clave : {"partes_proceso", "lineas_producto_terminado"})
    if (!parte.contains(clave)) parte[clave] = json::array();
  for (json& proceso : parte["partes_proceso"])
    for (const char* clave : {"lineas_materia_prima", "lineas_mano_obra", "lineas_maquinaria", "lineas_otros_items"})
      if (!proceso.contains(clave)) proceso[clave] = json::array();
  return parte;
}
// Without what names the report ("documento_" at any depth) and what the input
// never reads: the ERP's time and a finished product's price and total.
json SinClave(json j) {
  if (j.is_object()) {
    j.erase("documento_");
    j.erase("timeupdate_erp");
    if (j.contains("articulo_")) {
      j.erase("precio");
      j.erase("total");
    }
    for (auto& [k, v] : j.items()) v = SinClave(v);
  } else if (j.is_array()) {
    for (json& v : j) v = SinClave(v);
  }
  return j;
}

// A report read back, given the arrays the read leaves out, saves under another
// number as the same report.
TEST_F(MetodosFabricacionTest, AReportReadBackSavesAsTheSameReport) {
  const auto delDia = [] {
    const TExportado r = cliente_->Llamar("GetPartesFabricacionJSON", json::array({{{"FIELD_FECHA", "10/04/2024"}}}));
    EXPECT_EQ(r.error, "") << r.cuerpo.dump();
    std::map<std::string, json> partes;
    for (const json& p : r.lista) partes[p.value("serie_", "") + "/" + p.value("documento_", "")] = p;
    return partes;
  };
  const json leido = delDia().at("6/2");
  json enviado = ComoEnviado(leido);
  enviado["documento_"] = "900";
  enviado["serie_definitiva"] = "false";
  enviado["VALIDAR_FABRICACIONES"] = "false";
  const TExportado r = Guardar(enviado);
  ASSERT_EQ(r.error, "") << r.cuerpo.dump();
  ASSERT_EQ(r.lista.get<int>(), 900);
  EXPECT_EQ(SinClave(delDia().at("6/900")), SinClave(leido));
}

// Two updates of one report at the same moment: each applies whole or fails
// cleanly; the stored report is the last one applied, never a mix.
TEST_F(MetodosFabricacionTest, ConcurrentUpdatesOfOneReport) {
  for (int vuelta = 0; vuelta < 4; ++vuelta) {
    const std::vector<TExportado> r = DosALaVez([](const TClienteExportaciones& cliente, int i) {
      const std::string cantidad = std::to_string(i + 2);
      json p = Parte(2, {{"referencia", "R" + cantidad}, {"partes_proceso", json::array({Proceso(cantidad)})}});
      return cliente.Escribir("UpdateParteFabricacionJSON", {}, {p, 0});
    });
    std::vector<std::string> aplicadas;
    for (int i = 0; i < 2; ++i) {
      if (r[i].error.empty()) {
        EXPECT_EQ(r[i].lista.get<int>(), 2);
        aplicadas.push_back(std::to_string(i + 2));
      } else {
        EXPECT_EQ(r[i].lista.get<int>(), -1) << r[i].cuerpo.dump();
      }
    }
    ASSERT_FALSE(aplicadas.empty());
    const std::string referencia = Cabecera(6, 2, "REFERENCIA");
    const std::string cantidad = Uno("SELECT CANTIDAD FROM LINEASALIDA WHERE TIPO_ = 22 AND SERIE_ = 6 AND NUMERO_ = 2");
    EXPECT_EQ(referencia, "R" + cantidad);
    EXPECT_NE(std::find(aplicadas.begin(), aplicadas.end(), cantidad), aplicadas.end());
    EXPECT_EQ(Contar("FROM LINEASALIDA WHERE TIPO_ = 22 AND SERIE_ = 6 AND NUMERO_ = 2"), "1");
  }
}

// Both methods' success over HTTP, in the session of a login, as the clients call.
TEST_F(MetodosFabricacionTest, SaveAndUpdateOverHttp) {
  TServicioHttp servicio(entorno_->Datos());
  TClienteHttp http(servicio.Puerto());
  ASSERT_EQ(http.Post("LoginBDJSON", cliente_->LoginJSON().dump()).cuerpo, R"({"result":["",true]})");
  const TRespuestaHttpMetodo guardado =
      http.Post("SaveParteFabricacionJSON", json{{"_parameters", json::array({Parte(950)})}}.dump());
  EXPECT_EQ(guardado.cuerpo, R"({"result":["",950]})");
  const TRespuestaHttpMetodo actualizado = http.Post(
      "UpdateParteFabricacionJSON",
      json{{"_parameters", json::array({Parte(950, {{"referencia", "HTTP"}, {"timeupdate", "10/04/2024 13:00:00"}}), 1})}}
          .dump());
  EXPECT_EQ(actualizado.cuerpo, R"({"result":["",950]})");
  EXPECT_EQ(Cabecera(6, 950, "REFERENCIA"), "HTTP");
}

// The reload answer: a breakdown the client created asks it to load the report
// again, also when its lot was already the article's (stored under that one).
TEST_F(MetodosFabricacionTest, ReloadOnlyForACreatedBreakdown) {
  struct TCaso {
    const char* nombre;
    json producto;
    std::string error;
    std::string desglose;
  };
  const std::vector<TCaso> casos = {
      {"created", Producto("-1", "L-00970"), "RECARGAR", "2"},
      {"redirected to the lot's breakdown", Producto("-1", "L-00101"), "RECARGAR", "1"},
      {"an existing breakdown", Producto("1", "L-00101"), "", "1"},
  };
  int numero = 970;
  for (const TCaso& c : casos) {
    SCOPED_TRACE(c.nombre);
    const TExportado r = Guardar(Parte(++numero, {{"lineas_producto_terminado", json::array({c.producto})}}));
    EXPECT_EQ(r.error, c.error) << r.cuerpo.dump();
    EXPECT_EQ(r.lista.get<int>(), numero);
    EXPECT_EQ(Uno("SELECT DESGLOSE_ FROM VAL_PROP_LIN_ENT WHERE TIPO_ = 22 AND SERIE_ = 6 AND NUMERO_ = " +
                  std::to_string(numero)),
              c.desglose);
  }
}

// Hostile texts in the header, a product and a lot code are stored literally (cut
// where the input cuts), and the line that names the lot is one record.
TEST_F(MetodosFabricacionTest, HostileTextsAreStoredLiterally) {
  LogCapture log;
  const std::string hostil = "a'b\nx') OR 1=1 --";
  json producto = Producto("-1", "L'" + hostil.substr(0, 10));
  producto["concepto"] = hostil + std::string(120, 'c');
  const std::string grande(60 * 1024, 'r');
  ASSERT_EQ(Guardar(Parte(990, {{"referencia", hostil}, {"observaciones", grande},
                                {"lineas_producto_terminado", json::array({producto})}}))
                .error,
            "RECARGAR");
  EXPECT_EQ(Cabecera(6, 990, "REFERENCIA"), hostil);
  EXPECT_EQ(Cabecera(6, 990, "CHAR_LENGTH(OBSERVACIONES)"), std::to_string(grande.size()));
  EXPECT_EQ(Uno("SELECT CONCEPTO FROM LINEAENTRADA WHERE TIPO_ = 22 AND SERIE_ = 6 AND NUMERO_ = 990"),
            (hostil + std::string(120, 'c')).substr(0, 99));
  EXPECT_EQ(Uno("SELECT VALOR_ FROM VAL_PROP_LIN_ENT WHERE TIPO_ = 22 AND SERIE_ = 6 AND NUMERO_ = 990"),
            "L'" + hostil.substr(0, 10));
  // The same lot again: stored under its breakdown, one level-1 record naming it.
  ASSERT_EQ(Guardar(Parte(991, {{"lineas_producto_terminado", json::array({producto})}})).error, "RECARGAR");
  EXPECT_EQ(log.Count("El valor L'" + hostil.substr(0, 10) + " para el artículo FAB-LOTE ya existe en el desglose"), 1);
  EXPECT_EQ(Contar("FROM PARTEALMACEN WHERE TIPO_ = 22 AND SERIE_ = 6 AND NUMERO_ IN (990, 991)"), "2");
}

// Two saves numbering a new breakdown of one article at the same moment: both
// stored, under two numbers, each report's line naming the breakdown of its lot.
TEST_F(MetodosFabricacionTest, ConcurrentSavesCreatingBreakdownsOfOneArticle) {
  for (int numero = 1000; numero < 1010; numero += 2) {
    const std::string desgloses = Contar("FROM DESGLOSE WHERE ARTICULO_ = 'FAB-LOTE'");
    const std::vector<TExportado> r = DosALaVez([&](const TClienteExportaciones& cliente, int i) {
      const std::string n = std::to_string(numero + i);
      return Guardar(Parte(numero + i, {{"lineas_producto_terminado", json::array({Producto("-1", "L-" + n)})}}),
                     cliente);
    });
    for (const TExportado& e : r) EXPECT_EQ(e.error, "RECARGAR") << e.cuerpo.dump();
    EXPECT_EQ(std::stoi(Contar("FROM DESGLOSE WHERE ARTICULO_ = 'FAB-LOTE'")), std::stoi(desgloses) + 2);
    const std::string enUno = "FROM VAL_PROP_LIN_ENT WHERE TIPO_ = 22 AND SERIE_ = 6 AND NUMERO_ IN (" +
                              std::to_string(numero) + ", " + std::to_string(numero + 1) + ")";
    EXPECT_EQ(Uno("SELECT COUNT(DISTINCT DESGLOSE_) " + enUno), "2");
    EXPECT_EQ(Uno("SELECT COUNT(*) FROM VAL_PROP_LIN_ENT v JOIN DESG_PROP_VAL d ON d.ARTICULO_ = 'FAB-LOTE' AND "
                  "d.DESGLOSE_ = v.DESGLOSE_ AND d.VALOR_ = v.VALOR_ WHERE v.TIPO_ = 22 AND v.SERIE_ = 6 AND "
                  "v.NUMERO_ IN (" + std::to_string(numero) + ", " + std::to_string(numero + 1) + ")"),
              "2");
  }
}

// Two saves creating the same new lot of one article at the same moment, the
// lot a new value of its property or one the property holds already (from
// another article): one breakdown carries it. Each report stored names that
// breakdown; a save that met the other one's unfinished lot answers the
// lock-conflict text and stores nothing.
TEST_F(MetodosFabricacionTest, TwoSavesOfOneNewLotAtOnceMakeOneBreakdown) {
  int numero = 1300;
  for (int ronda = 0; ronda < 6; ++ronda, numero += 2) {
    const std::string lote = "L-LOTE" + std::to_string(ronda);
    SCOPED_TRACE(lote);
    if (ronda % 2 == 1)
      entorno_->Ejecutar("FAB", {"INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION) VALUES ('LOTE', '" + lote +
                                 "', '" + lote + "')"});
    const std::vector<TExportado> r = DosALaVez([&](const TClienteExportaciones& cliente, int i) {
      return Guardar(Parte(numero + i, {{"lineas_producto_terminado", json::array({Producto("-1", lote)})}}), cliente);
    });
    const std::string desgloses = "FROM DESG_PROP_VAL WHERE ARTICULO_ = 'FAB-LOTE' AND PROPIEDAD_ = 'LOTE' AND VALOR_ = '" +
                                  lote + "'";
    ASSERT_EQ(Contar(desgloses), "1");
    const std::string desglose = Uno("SELECT DESGLOSE_ " + desgloses);
    int guardados = 0;
    for (int i = 0; i < 2; ++i) {
      const std::string parte = " WHERE TIPO_ = 22 AND SERIE_ = 6 AND NUMERO_ = " + std::to_string(numero + i);
      if (r[i].error == kTextoConflictoDeBloqueo) {
        EXPECT_EQ(Contar("FROM PARTEALMACEN" + parte), "0");
        continue;
      }
      EXPECT_EQ(r[i].error, "RECARGAR") << r[i].cuerpo.dump();
      ++guardados;
      EXPECT_EQ(Uno("SELECT LIST(DISTINCT DESGLOSE_) FROM VAL_PROP_LIN_ENT" + parte), desglose);
    }
    EXPECT_GE(guardados, 1);
  }
}

// An update of a report whose header is read only in part (a column the
// company's table lacks) fails and writes nothing: lines, flag, stock as before.
TEST_F(MetodosFabricacionTest, AnUpdateOfAReportReadInPartWritesNothing) {
  // A service of its own: the suite's has read the company list already, and
  // rereads it only once its copy is a second old.
  TEntornoServicio entorno("metodos_fabricacion_parcial");
  entorno.AnadirEmpresa("FABP");
  FillDemoCompany(entorno.Servidor(), entorno.FicheroEmpresa("FABP"));
  entorno.Ejecutar("FABP", {"ALTER TABLE PARTEALMACEN DROP REFERENCIA"});
  const TClienteExportaciones cliente(entorno, "FABP");
  const auto estado = [&] {
    return Filas(entorno, "FABP",
                 "SELECT p.NUMERO_, p.STOCK, p.TIMEUPDATE, p.COSTETOTAL, (SELECT LIST(ARTICULO_ || ':' || CANTIDAD) "
                 "FROM LINEASALIDA l WHERE l.TIPO_ = 22 AND l.SERIE_ = 6 AND l.NUMERO_ = p.NUMERO_), "
                 "(SELECT LIST(ARTICULO_ || ':' || STOCK) FROM ARTALMACEN) FROM PARTEALMACEN p "
                 "WHERE p.TIPO_ = 22 AND p.SERIE_ = 6 ORDER BY p.NUMERO_");
  };
  const auto antes = estado();
  ASSERT_EQ(antes.size(), 2u);
  for (int numero : {1, 2}) {
    SCOPED_TRACE(numero);
    const TExportado r = cliente.Escribir(
        "UpdateParteFabricacionJSON", {},
        {Parte(numero, {{"coste", "99"}, {"VALIDAR_FABRICACIONES", "true"},
                        {"partes_proceso", json::array({Proceso("3")})}}),
         1});
    EXPECT_NE(r.error.find("REFERENCIA"), std::string::npos) << r.cuerpo.dump();
    EXPECT_EQ(estado(), antes);
  }
}

}  // namespace
