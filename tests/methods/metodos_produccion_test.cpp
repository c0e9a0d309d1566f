// Production reads called as the clients call them, against the demo company
// (demo_taller.sql: processes 1-3; formulas 2/1 of 02/05/2024, 3/1 of the 3rd and
// 3/2 of the 21st; reports 2/1 (03/05), 2/2 (06/05, validated), 5/1 (07/05,
// STOCK NULL), 5/2 (09/05) and, on 20/05/2024, 3/1 (02 -> 04, seller 03, not
// validated) and 3/2 (T1 -> 01, seller 01, validated)), with the business clock
// on 20/05/2024.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "business/core/consulta.h"
#include "business/documents/documento_declarado.h"
#include "business/production/formula_fabricacion.h"
#include "business/production/parte_fabricacion.h"
#include "erp/erp_databases.h"
#include "json/produccion_json.h"
#include "methods/documentos_dia.h"
#include "platform/db/ibx.h"
#include "tests/methods/cliente_http.h"
#include "tests/methods/exportaciones.h"
#include "tests/service/log_capture.h"
#include "tests/support/company_database.h"
#include "tests/support/manual_clock.h"
#include "tests/support/sentencias_vistas.h"

namespace {

using json = nlohmann::ordered_json;
using V = std::vector<std::string>;

class MetodosProduccionTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    reloj_ = new TManualClock(EncodeDateTime({2024, 5, 20, 9, 0, 0, 0}));
    entorno_ = new TEntornoServicio("metodos_produccion", "", *reloj_);
    entorno_->AnadirEmpresa("PROD");
    FillDemoCompany(entorno_->Servidor(), entorno_->FicheroEmpresa("PROD"));
    // Without the workshop rows: no process; and one whose raw-material values
    // lack a column.
    entorno_->AnadirEmpresa("PROCVACIA");
    entorno_->AnadirEmpresa("PRODROTA");
    // The demo again, for copies of its formulas (the lists of PROD stay as they are).
    entorno_->AnadirEmpresa("PRODFORM");
    FillDemoCompany(entorno_->Servidor(), entorno_->FicheroEmpresa("PRODFORM"));
    cliente_ = new TClienteExportaciones(*entorno_, "PROD");
  }
  static void TearDownTestSuite() {
    delete cliente_;
    delete entorno_;
    delete reloj_;
  }

  static TExportado Llamar(const std::string& metodo, const json& datos) {
    return cliente_->Llamar(metodo, json::array({datos}));
  }
  // The sorted values of `clave`.
  static V Ordenados(const json& lista, const char* clave) {
    V v = Valores(lista, clave);
    std::sort(v.begin(), v.end());
    return v;
  }
  // "serie/numero" of each element, sorted.
  static V Documentos(const json& lista, const char* numero = "documento_") {
    V v;
    for (const json& o : lista) v.push_back(o.value("serie_", "?") + "/" + o.value(numero, "?"));
    std::sort(v.begin(), v.end());
    return v;
  }
  // The records of level 3 or 4 that a call wrote.
  static std::vector<TLogRecord> Lineas(LogCapture& log) {
    std::vector<TLogRecord> r;
    for (const TLogRecord& l : log.Records())
      if (l.nivel == 3 || l.nivel == 4) r.push_back(l);
    return r;
  }

  // A connection of its own to the production company.
  struct TConexionProd {
    TConexionProd() { AbrirBaseDatos(bd, entorno_->Servidor(), entorno_->FicheroEmpresa("PROD")); }
    TIBDatabase bd;
    TIBTransaction t{&bd};
    TIBQuery q{&bd, &t};
    TIBSQL sql{&bd, &t};
  };
  // The statements and the reports of the day `fecha` (dd/mm/yyyy).
  static std::pair<TSentenciasVistas, nlohmann::ordered_json> DiaDePartes(const char* fecha) {
    TVigiaSentencias vigia;
    const TExportado r = Llamar("GetPartesFabricacionJSON", {{"FIELD_FECHA", fecha}});
    EXPECT_EQ(r.error, "") << r.bruto;
    return std::make_pair(vigia.Vistas(), r.lista);
  }
  // Copies of report 3/1 dated `fecha` in series `serie`, numbered from `desde`
  // to `hasta` (up or down) in that order, committed in `t`.
  static void CopiasDelParte(TIBTransaction& t, TIBQuery& q, TIBSQL& sql, int desde, int hasta, TDateTime fecha,
                             int serie = 3) {
    t.StartTransaction();
    const int paso = desde <= hasta ? 1 : -1;
    for (int n = desde; n != hasta + paso; n += paso) {
      TParteFabricacion parte;
      parte.GetSerie().Datos().Serie = 3;
      parte.Datos().Numero = 1;
      ASSERT_EQ(parte.Consultar(q), 1);
      parte.GetSerie().Datos().Serie = serie;
      parte.Datos().Numero = n;
      parte.Datos().Fecha = fecha;
      ASSERT_EQ(parte.Insertar(sql), 1);
    }
    t.Commit();
  }

  static TManualClock* reloj_;
  static TEntornoServicio* entorno_;
  static TClienteExportaciones* cliente_;
};
TManualClock* MetodosProduccionTest::reloj_ = nullptr;
TEntornoServicio* MetodosProduccionTest::entorno_ = nullptr;
TClienteExportaciones* MetodosProduccionTest::cliente_ = nullptr;

// Columns of one row of the company read when made and written back as they
// were when it goes: a test that changes a demo row leaves it as the suite's
// other tests, run after it in the same process, read it.
class TFilaRestaurada {
 public:
  using TColumnas = std::vector<std::pair<std::string, TTipoColumna>>;
  TFilaRestaurada(TEntornoServicio& entorno, const std::string& empresa, std::string tabla, std::string donde,
                  TColumnas columnas)
      : tabla_(std::move(tabla)), donde_(std::move(donde)), columnas_(std::move(columnas)) {
    AbrirBaseDatos(bd_, entorno.Servidor(), entorno.FicheroEmpresa(empresa));
    TIBTransaction t(&bd_);
    t.StartTransaction();
    TIBQuery q(&bd_, &t);
    std::string lista;
    for (const auto& [columna, tipo] : columnas_) lista += (lista.empty() ? "" : ", ") + columna;
    q.SQL().SetText("SELECT " + lista + " FROM " + tabla_ + " WHERE " + donde_);
    q.Open();
    if (q.Eof()) throw std::logic_error("TFilaRestaurada: no row " + donde_);
    for (std::size_t i = 0; i < columnas_.size(); ++i)
      valores_.push_back(LeerCampo(q.Fields(static_cast<int>(i)), columnas_[i].second));
    q.Close();
    t.Commit();
  }
  ~TFilaRestaurada() {
    TIBTransaction t(&bd_);
    t.StartTransaction();
    TIBSQL sql(&bd_, &t);
    std::string asignaciones;
    for (const auto& [columna, tipo] : columnas_)
      asignaciones += (asignaciones.empty() ? "" : ", ") + columna + " = :" + columna;
    sql.SQL().SetText("UPDATE " + tabla_ + " SET " + asignaciones + " WHERE " + donde_);
    for (std::size_t i = 0; i < columnas_.size(); ++i)
      EnlazarCampo(sql.ParamByName(columnas_[i].first), valores_[i], columnas_[i].second);
    sql.ExecQuery();
    EXPECT_EQ(sql.RowsAffected(), 1) << tabla_ << " " << donde_;
    t.Commit();
  }
  TFilaRestaurada(const TFilaRestaurada&) = delete;
  TFilaRestaurada& operator=(const TFilaRestaurada&) = delete;

 private:
  TIBDatabase bd_;
  std::string tabla_, donde_;
  TColumnas columnas_;
  std::vector<TValorCampo> valores_;
};

TEST_F(MetodosProduccionTest, ProcessCatalogueWithItsLine) {
  LogCapture log;
  const TExportado r = Llamar("GetProcesosFabricacionJSON", json::object());
  ASSERT_EQ(r.error, "") << r.cuerpo.dump();
  std::vector<json> procesos(r.lista.begin(), r.lista.end());
  std::sort(procesos.begin(), procesos.end(), [](const json& a, const json& b) { return a["proceso_"] < b["proceso_"]; });
  EXPECT_EQ(json(procesos), json::parse(R"([{"proceso_":"1","descripcion":"Corte"},)"
                                        R"({"proceso_":"2","descripcion":"Montaje"},)"
                                        R"({"proceso_":"3","descripcion":"Embalaje"}])"));
  EXPECT_EQ(log.Count("Exportados 3 procesos de fabricación."), 1);
}

// A company of its own: no process, then one (the plural line all the same).
TEST_F(MetodosProduccionTest, ProcessLinesForNoneAndOne) {
  const TClienteExportaciones vacia(*entorno_, "PROCVACIA");
  struct Caso {
    const char* sql;
    std::size_t elementos;
    const char* linea;
  };
  for (const Caso& c : {Caso{nullptr, 0, "No se han exportado procesos de fabricación."},
                        Caso{"INSERT INTO PROCESOFABRICACION (PROCESOFABRICACION_, DESCRIPCION) VALUES (7, 'Pintura')",
                             1, "Exportados 1 procesos de fabricación."}}) {
    if (c.sql != nullptr) entorno_->Ejecutar("PROCVACIA", {c.sql});
    LogCapture log;
    const TExportado r = vacia.Llamar("GetProcesosFabricacionJSON", json::array({json::object()}));
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.lista.size(), c.elementos);
    EXPECT_EQ(log.Count(c.linea), 1) << c.linea;
  }
}

// The days with reports, by filter: today's by default, the validated only for
// "S" exactly (STOCK NULL counts as validated there), warehouses as origin or
// destination in any case, sellers and series as lists.
TEST_F(MetodosProduccionTest, ReportDaysByFilter) {
  const json desde = {{"FIELD_FECHA", "01/05/2024"}};
  const auto con = [&](json mas) { return Con(desde, mas); };
  struct Caso {
    json datos;
    V dias;
  };
  const V todos = {"03/05/2024 00:00:00", "06/05/2024 00:00:00", "07/05/2024 00:00:00", "09/05/2024 00:00:00",
                   "20/05/2024 00:00:00"};
  const std::vector<Caso> casos = {
      {json::object(), {"20/05/2024 00:00:00"}},
      {nullptr, {"20/05/2024 00:00:00"}},
      {desde, {"03/05/2024 00:00:00", "09/05/2024 00:00:00", "20/05/2024 00:00:00"}},
      {con({{"FIELD_VALIDADO", "s"}}), {"03/05/2024 00:00:00", "09/05/2024 00:00:00", "20/05/2024 00:00:00"}},
      {con({{"FIELD_VALIDADO", "S"}}), todos},
      {con({{"FIELD_VALIDADO", "S"}, {"FIELD_ALMACEN", "t1,04"}}), {"20/05/2024 00:00:00"}},
      {con({{"FIELD_VALIDADO", "S"}, {"FIELD_ALMACEN", "T1 04"}}), {"20/05/2024 00:00:00"}},
      {con({{"FIELD_VALIDADO", "S"}, {"FIELD_ALMACEN", "02"}}), {"20/05/2024 00:00:00"}},
      {con({{"FIELD_VALIDADO", "S"}, {"FIELD_ALMACEN", ""}, {"FIELD_SERIE", ""}, {"FIELD_VENDEDOR", ""}}), todos},
      {con({{"FIELD_VALIDADO", "S"}, {"FIELD_SERIE", "5"}}), {"07/05/2024 00:00:00", "09/05/2024 00:00:00"}},
      {con({{"FIELD_VALIDADO", "S"}, {"FIELD_SERIE", "3 , 9"}}), {"20/05/2024 00:00:00"}},
      {con({{"FIELD_VALIDADO", "S"}, {"FIELD_VENDEDOR", "O'B,03"}}), {"20/05/2024 00:00:00"}},
      {con({{"FIELD_VALIDADO", "S"}, {"FIELD_VENDEDOR", "\"O'B\""}}), {}},
  };
  for (const Caso& c : casos) {
    LogCapture log;
    const TExportado r = Llamar("GetFechasPartesFabricacionJSON", c.datos);
    ASSERT_EQ(r.estado, 200) << c.datos.dump() << r.cuerpo.dump();
    EXPECT_EQ(r.error, "") << c.datos.dump();
    EXPECT_EQ(Ordenados(r.lista, "fecha"), c.dias) << c.datos.dump();
    const std::string linea = c.dias.empty()       ? "No se han exportado fechas con partes de fabricación."
                              : c.dias.size() == 1 ? "Exportada 1 fecha con partes de fabricación."
                                                   : "Exportadas " + std::to_string(c.dias.size()) +
                                                         " fechas con partes de fabricación.";
    EXPECT_EQ(log.Count(linea), 1) << c.datos.dump();
  }
}

// Hostile list items match literally or fail the call cleanly, one log record
// each time, and the session's connection serves the next call.
TEST_F(MetodosProduccionTest, HostileListItems) {
  std::string largo;
  for (int i = 0; largo.size() < 60 * 1024; ++i) largo += (i ? "," : "") + std::to_string(100000 + i);
  const std::string prefijo = "Error exportando fechas de partes de fabricación: ";
  struct Caso {
    const char* clave;
    std::string valor;
    std::string error;  // empty: an empty answer
  };
  const std::vector<Caso> casos = {
      {"FIELD_ALMACEN", "x') OR 1=1 --", ""},
      {"FIELD_ALMACEN", "'", ""},
      {"FIELD_ALMACEN", "\"a\nb\"", ""},
      {"FIELD_ALMACEN", "1) OR (1=1", ""},
      {"FIELD_VENDEDOR", "x') OR 1=1 --", ""},
      {"FIELD_VENDEDOR", "'", ""},
      {"FIELD_VENDEDOR", "\"a\nb\"", ""},
      {"FIELD_VENDEDOR", "1) OR (1=1", ""},
      {"FIELD_VENDEDOR", largo, ""},
      {"FIELD_SERIE", "x') OR 1=1 --", "'x')' is not a valid integer value"},
      {"FIELD_SERIE", "'", "''' is not a valid integer value"},
      {"FIELD_SERIE", "1) OR (1=1", "'1)' is not a valid integer value"},
      {"FIELD_SERIE", largo, ""},
  };
  for (const Caso& c : casos) {
    LogCapture log;
    const json datos = {{"FIELD_FECHA", "01/01/2000"}, {"FIELD_VALIDADO", "S"}, {c.clave, c.valor}};
    const TExportado r = Llamar("GetFechasPartesFabricacionJSON", datos);
    const std::string caso = std::string(c.clave) + " " + c.valor.substr(0, 40);
    ASSERT_EQ(r.estado, 200) << caso;
    EXPECT_EQ(r.error, c.error) << caso;
    EXPECT_EQ(r.lista, json::array()) << caso;
    const auto lineas = Lineas(log);
    ASSERT_EQ(lineas.size(), 1u) << caso;
    EXPECT_EQ(lineas[0].mensaje,
              c.error.empty() ? "No se han exportado fechas con partes de fabricación." : prefijo + c.error)
        << caso;
  }
  // A warehouse list of thousands of items has no long form: it answers or
  // fails cleanly, and the connection stays usable.
  {
    LogCapture log;
    const TExportado r = Llamar("GetFechasPartesFabricacionJSON", {{"FIELD_VALIDADO", "S"}, {"FIELD_ALMACEN", largo}});
    ASSERT_EQ(r.estado, 200);
    EXPECT_EQ(r.lista, json::array());
    EXPECT_EQ(Lineas(log).size(), 1u);
  }
  EXPECT_EQ(Llamar("GetFechasPartesFabricacionJSON", json::object()).lista.size(), 1u);
}

// A date that is no "dd/mm/yyyy" is the framework's error reply, before any
// session or log line.
TEST_F(MetodosProduccionTest, UnreadableDateIsTheFrameworksReply) {
  for (const char* metodo : {"GetFechasPartesFabricacionJSON", "GetPartesFabricacionJSON", "GetValPropLinFabricacion"})
    for (const char* fecha : {"2024-05-20", "31/02/2024", "hoy", ""}) {
      LogCapture log;
      const TExportado r = Llamar(metodo, {{"FIELD_FECHA", fecha}});
      EXPECT_EQ(r.estado, 500) << metodo << " " << fecha;
      EXPECT_TRUE(r.cuerpo.contains("error")) << r.cuerpo.dump();
      EXPECT_TRUE(Lineas(log).empty()) << metodo << " " << fecha;
    }
}

// The values of the day's reports: the raw material's two (22), then the
// product's one (122), each statement with its own line; none for no rows.
TEST_F(MetodosProduccionTest, PropertyValuesOfTheDay) {
  LogCapture log;
  const TExportado r = Llamar("GetValPropLinFabricacion", json::object());
  ASSERT_EQ(r.error, "");
  ASSERT_EQ(r.lista.size(), 3u) << r.lista.dump();
  EXPECT_EQ(Valores(r.lista, "tipo_"), (V{"22", "22", "122"}));
  EXPECT_EQ(r.lista[2], json::parse(R"({"propiedad_":"MEDIDA","tipo_":"122","serie_":"3","numero_":"1","num_lin":"0",)"
                                    R"("desglose_":"1","articulo_":"TLR-NEUMATICO","valor_lin":"205/55 R16"})"));
  EXPECT_EQ(Ordenados(json::array({r.lista[0], r.lista[1]}), "valor_lin"), (V{"1 mm", "1.5"}));
  EXPECT_EQ(log.Count("Exportados 2 valores de propiedades de salida de partes de fabricación del día 20/05/2024"), 1);
  EXPECT_EQ(log.Count("Exportado 1 valor de propiedad de entrada de los partes de fabricación del día 20/05/2024"), 1);

  struct Caso {
    json datos;
    V documentos;
    std::size_t lineas;
  };
  for (const Caso& c : {
           Caso{{{"FIELD_FECHA", "21/05/2024"}}, {}, 0},
           Caso{{{"FIELD_FECHA", "06/05/2024"}}, {}, 0},
           Caso{{{"FIELD_FECHA", "06/05/2024"}, {"FIELD_VALIDADO", "S"}}, {"2/2"}, 1},
           Caso{{{"FIELD_FECHA", "03/05/2024"}, {"FIELD_SERIE", "2"}, {"FIELD_ALMACEN", "01"}}, {"2/1", "2/1"}, 2},
           Caso{{{"FIELD_FECHA", "20/05/2024"}, {"FIELD_VENDEDOR", "01"}}, {}, 0},
       }) {
    LogCapture otro;
    const TExportado v = Llamar("GetValPropLinFabricacion", c.datos);
    EXPECT_EQ(v.error, "");
    EXPECT_EQ(Documentos(v.lista, "numero_"), c.documentos) << c.datos.dump();
    EXPECT_EQ(Lineas(otro).size(), c.lineas) << c.datos.dump();
  }
}

// A first statement that fails (its table lacks a column) leaves its message in
// `error` and its own line; the second still answers.
TEST_F(MetodosProduccionTest, ValuesFirstStatementFailsTheSecondRuns) {
  entorno_->Ejecutar("PRODROTA", {
      "ALTER TABLE VAL_PROP_LIN_SAL DROP VALOR_LIN",
      "INSERT INTO PARTEALMACEN (TIPO_, SERIE_, NUMERO_, FECHA, STOCK) VALUES (22, 1, 9, '2024-05-20 10:00:00', 'N')",
      "INSERT INTO LINEAENTRADA (TIPO_, SERIE_, NUMERO_, NUM_LIN) VALUES (22, 1, 9, 0)",
      "INSERT INTO VAL_PROP_LIN_ENT (TIPO_, SERIE_, NUMERO_, NUM_LIN, PROPIEDAD_, DESGLOSE_, ARTICULO_, VALOR_, "
      "VALOR_LIN) VALUES (22, 1, 9, 0, 'P', NULL, 'A', 'V', 'v')",
  });
  const TClienteExportaciones rota(*entorno_, "PRODROTA");
  LogCapture log;
  const TExportado r = rota.Llamar("GetValPropLinFabricacion", json::array({json::object()}));
  ASSERT_EQ(r.estado, 200);
  EXPECT_NE(r.error.find("VALOR_LIN"), std::string::npos) << r.error;
  ASSERT_EQ(r.lista.size(), 1u);
  EXPECT_EQ(r.lista[0]["tipo_"], "122");
  EXPECT_EQ(r.lista[0]["desglose_"], "0");
  const auto lineas = Lineas(log);
  ASSERT_EQ(lineas.size(), 2u);
  EXPECT_EQ(lineas[0].nivel, 4);
  EXPECT_EQ(lineas[0].mensaje.rfind("Error exportando valores de propiedades de salida de partes de fabricación: ", 0),
            0u);
  EXPECT_EQ(lineas[1].mensaje, "Exportado 1 valor de propiedad de entrada de los partes de fabricación del día 20/05/2024");
}

// The reports of a day as the page load gives them, key by key.
TEST_F(MetodosProduccionTest, ReportsOfTheDay) {
  LogCapture log;
  const TExportado r = Llamar("GetPartesFabricacionJSON", json::object());
  ASSERT_EQ(r.error, "") << r.cuerpo.dump();
  ASSERT_EQ(r.lista.size(), 1u);
  EXPECT_EQ(log.Count("Exportado 1 parte de fabricación del día 20/05/2024"), 1);
  const json& p = r.lista[0];
  V claves;
  for (const auto& [k, v] : p.items()) claves.push_back(k);
  EXPECT_EQ(claves, (V{"tipo_", "serie_", "documento_", "vendedor_", "almacen_origen_", "almacen_destino_", "validado",
                       "fecha", "referencia", "observaciones", "coste", "doc_tipo_", "doc_serie_", "doc_numero_",
                       "partes_proceso", "lineas_producto_terminado", "timeupdate", "timeupdate_erp", "id_terminal"}));
  EXPECT_EQ(p["tipo_"], "22");
  EXPECT_EQ(p["vendedor_"], "03");
  EXPECT_EQ(p["almacen_origen_"], "02");
  EXPECT_EQ(p["almacen_destino_"], "04");
  EXPECT_EQ(p["validado"], "N");
  EXPECT_EQ(p["fecha"], "20/05/2024 11:00:00");
  EXPECT_EQ(p["coste"], "1250.5");
  EXPECT_EQ(p["doc_tipo_"], "10");
  EXPECT_EQ(p["doc_serie_"], "0");
  EXPECT_EQ(p["doc_numero_"], "0");
  EXPECT_EQ(p["timeupdate"], "20/05/2024 12:30:00");
  EXPECT_EQ(p["timeupdate_erp"], p["timeupdate"]);
  EXPECT_EQ(p["id_terminal"], "TAB-0002");
  ASSERT_EQ(p["partes_proceso"].size(), 1u);
  const json& paso = p["partes_proceso"][0];
  EXPECT_EQ(paso["tipo_"], "22");
  EXPECT_EQ(paso["proceso_"], "1");
  EXPECT_EQ(paso["observaciones"], "Bobina entera");
  EXPECT_FALSE(paso.contains("lineas_maquinaria"));
  EXPECT_FALSE(paso.contains("lineas_otros_items"));
  ASSERT_EQ(paso["lineas_materia_prima"].size(), 1u);
  EXPECT_EQ(paso["lineas_materia_prima"][0]["desglose_seleccionado"]["valores"].size(), 2u)
      << paso["lineas_materia_prima"][0].dump();
  ASSERT_EQ(paso["lineas_mano_obra"].size(), 2u);
  EXPECT_EQ(paso["lineas_mano_obra"][0]["num_linea_"], 0);
  EXPECT_EQ(paso["lineas_mano_obra"][1]["num_linea_"], 1);
  const json& productos = p["lineas_producto_terminado"];
  ASSERT_EQ(productos.size(), 3u);
  EXPECT_EQ(productos[2]["num_linea_"], "2");
  EXPECT_EQ(productos[2]["observaciones"], "Repuesto");
  EXPECT_EQ(productos[0]["desglose_seleccionado"]["desglose_"], "1") << productos[0].dump();
  EXPECT_FALSE(productos[1].contains("desglose_seleccionado"));
  EXPECT_EQ(productos[0]["imputacion_coste"], "50");
  EXPECT_EQ(productos[0]["tipo_"], "22");
  EXPECT_EQ(productos[0]["documento_"], "1");

  // A day without reports.
  LogCapture otro;
  EXPECT_EQ(Llamar("GetPartesFabricacionJSON", {{"FIELD_FECHA", "21/05/2024"}}).lista, json::array());
  EXPECT_EQ(otro.Count("No se han exportado partes de fabricación del día 21/05/2024"), 1);
}

// The validated report: customer, seller, delivery note, signature as PNG.
TEST_F(MetodosProduccionTest, ValidatedSignedReport) {
  const TExportado r = Llamar("GetPartesFabricacionJSON", {{"FIELD_VALIDADO", "S"}, {"FIELD_ALMACEN", "T1"}});
  ASSERT_EQ(r.lista.size(), 1u) << r.cuerpo.dump();
  const json& p = r.lista[0];
  EXPECT_EQ(p["validado"], "S");
  EXPECT_EQ(p["cliente_"], "41");
  EXPECT_EQ(p["vendedor_"], "01");
  EXPECT_EQ(p["doc_serie_"], "1");
  EXPECT_EQ(p["doc_numero_"], "801");
  EXPECT_EQ(p["coste"], "0");
  EXPECT_EQ(p["firma"].get<std::string>().rfind("iVBORw0KGgo", 0), 0u);
  EXPECT_EQ(p["fecha_firma"], "20/05/2024 15:10:00");
  EXPECT_EQ(p["tipo_firma"], 1);
}

// What leaves keys out or changes them, each on a report changed by a statement.
TEST_F(MetodosProduccionTest, ReportOutputEdgeCases) {
  const TFilaRestaurada demo(*entorno_, "PROD", "PARTEALMACEN", "TIPO_ = 22 AND SERIE_ = 3 AND NUMERO_ = 2",
                             {{"VENDEDOR_", TTipoColumna::Codigo},
                              {"CLIENTE_", TTipoColumna::CodigoEntero},
                              {"COSTETOTAL", TTipoColumna::Doble},
                              {"STOCK", TTipoColumna::Codigo},
                              {"PA_FIRMA", TTipoColumna::Blob}});
  struct Caso {
    std::string sql;
    const char* clave;
    json esperado;  // null: the key is absent
  };
  const std::vector<Caso> casos = {
      {"UPDATE PARTEALMACEN SET VENDEDOR_ = '0' WHERE SERIE_ = 3 AND NUMERO_ = 2", "vendedor_", nullptr},
      {"UPDATE PARTEALMACEN SET VENDEDOR_ = '' WHERE SERIE_ = 3 AND NUMERO_ = 2", "vendedor_", nullptr},
      {"UPDATE PARTEALMACEN SET CLIENTE_ = 0 WHERE SERIE_ = 3 AND NUMERO_ = 2", "cliente_", nullptr},
      {"UPDATE PARTEALMACEN SET COSTETOTAL = 3 WHERE SERIE_ = 3 AND NUMERO_ = 2", "coste", "3"},
      {"UPDATE PARTEALMACEN SET STOCK = NULL WHERE SERIE_ = 3 AND NUMERO_ = 2", "validado", "N"},
  };
  for (const Caso& c : casos) {
    entorno_->Ejecutar("PROD", {c.sql});
    const TExportado r = Llamar("GetPartesFabricacionJSON", {{"FIELD_VALIDADO", "S"}, {"FIELD_ALMACEN", "T1"}});
    ASSERT_EQ(r.lista.size(), 1u) << c.sql;
    if (c.esperado.is_null())
      EXPECT_FALSE(r.lista[0].contains(c.clave)) << c.sql;
    else
      EXPECT_EQ(r.lista[0][c.clave], c.esperado) << c.sql;
  }
  // A stored signature that is no picture reads as none: the report still goes.
  entorno_->Ejecutar("PROD", {"UPDATE PARTEALMACEN SET PA_FIRMA = X'00010203' WHERE SERIE_ = 3 AND NUMERO_ = 2"});
  const TExportado r = Llamar("GetPartesFabricacionJSON", {{"FIELD_VALIDADO", "S"}, {"FIELD_ALMACEN", "T1"}});
  ASSERT_EQ(r.lista.size(), 1u);
  EXPECT_FALSE(r.lista[0].contains("firma") || r.lista[0].contains("tipo_firma")) << r.lista[0].dump();
}

// Formulas after a day: a formula of that very day is left out, the next day's
// kept; the three lines; the formula's own output.
TEST_F(MetodosProduccionTest, FormulasAfterADay) {
  struct Caso {
    json datos;
    V formulas;
    const char* linea;
  };
  for (const Caso& c : {Caso{json::object(), {"2/1", "3/1", "3/2"}, "Exportadas 3 fórmulas de fabricación."},
                        Caso{nullptr, {"2/1", "3/1", "3/2"}, "Exportadas 3 fórmulas de fabricación."},
                        Caso{{{"FIELD_FECHA", "02/05/2024"}}, {"3/1", "3/2"}, "Exportadas 2 fórmulas de fabricación."},
                        Caso{{{"FIELD_FECHA", "03/05/2024"}}, {"3/2"}, "Exportada 1 fórmula de fabricación."},
                        Caso{{{"FIELD_FECHA", "21/05/2024"}}, {}, "No se han exportado fórmulas de fabricación."}}) {
    LogCapture log;
    const TExportado r = Llamar("GetFormulasFabricacionJSON", c.datos);
    ASSERT_EQ(r.error, "") << r.cuerpo.dump();
    EXPECT_EQ(Documentos(r.lista), c.formulas) << c.datos.dump();
    EXPECT_EQ(log.Count(c.linea), 1) << c.datos.dump();
  }
  const TExportado r = Llamar("GetFormulasFabricacionJSON", {{"FIELD_FECHA", "02/05/2024"}});
  const json* f = nullptr;
  for (const json& o : r.lista)
    if (o["documento_"] == "1") f = &o;
  ASSERT_NE(f, nullptr);
  EXPECT_FALSE(f->contains("tipo_"));
  EXPECT_FALSE(f->contains("validado"));
  EXPECT_FALSE(f->contains("firma") || f->contains("tipo_firma") || f->contains("fecha_firma"));
  EXPECT_EQ((*f)["coste"], "16.5");
  const json& paso = (*f)["partes_proceso"][0];
  EXPECT_EQ(paso["tipo_"], "26");
  ASSERT_EQ(paso["lineas_maquinaria"].size(), 2u);
  EXPECT_EQ(paso["lineas_maquinaria"][1]["num_linea_"], "1");
  ASSERT_EQ((*f)["lineas_producto_terminado"].size(), 3u);
  EXPECT_EQ((*f)["lineas_producto_terminado"][2]["num_linea_"], "2");
  EXPECT_EQ((*f)["lineas_producto_terminado"][2]["tipo_"], "26");
  EXPECT_FALSE((*f)["lineas_producto_terminado"][0].contains("tipo_formula_"));

  LogCapture log;
  EXPECT_EQ(Llamar("GetFormulasFabricacionJSON", {{"FIELD_FECHA", "2024-05-02"}}).estado, 500);
  EXPECT_TRUE(Lineas(log).empty());
}

// Every report of the demo's days (validated ones too) and every formula, the
// answers' bytes pinned: the reports' steps with raw materials (a breakdown),
// labour, machine and other-item lines, finished products with and without a
// breakdown, a customer, a delivery note and a signature; the formulas' product
// lines and steps.
TEST_F(MetodosProduccionTest, AnswersPinnedByteForByte) {
  std::string texto;
  for (const char* dia : {"03/05/2024", "06/05/2024", "07/05/2024", "09/05/2024", "20/05/2024"}) {
    const TExportado r = Llamar("GetPartesFabricacionJSON", {{"FIELD_FECHA", dia}, {"FIELD_VALIDADO", "S"}});
    ASSERT_EQ(r.error, "") << dia << r.bruto;
    ASSERT_FALSE(r.lista.empty()) << dia;
    texto += std::string("GetPartesFabricacionJSON ") + dia + "\n" + r.bruto + "\n";
  }
  const TExportado r = Llamar("GetFormulasFabricacionJSON", json::object());
  ASSERT_EQ(r.lista.size(), 3u) << r.bruto;
  texto += "GetFormulasFabricacionJSON\n" + r.bruto + "\n";
  ComprobarFijado("produccion_respuestas.txt", texto);
}

// The page load gives what each document's own load gives, in a number of
// statements that does not grow with the reports of the day.
TEST_F(MetodosProduccionTest, PageLoadEqualsOwnLoadInStatementsThatDoNotGrow) {
  TIBDatabase bd;
  AbrirBaseDatos(bd, entorno_->Servidor(), entorno_->FicheroEmpresa("PROD"));
  TIBTransaction t(&bd);
  TIBQuery q(&bd, &t);
  TIBSQL sql(&bd, &t);
  // Copies of report 3/1 on 01/06/2024, numbers 10 on.
  const auto copiar = [&](int desde, int hasta) {
    CopiasDelParte(t, q, sql, desde, hasta - 1, EncodeDateTime({2024, 6, 1, 10, 0, 0, 0}));
  };
  const auto sentencias = [&]() {
    TVigiaSentencias vigia;
    const TExportado r = Llamar("GetPartesFabricacionJSON", {{"FIELD_FECHA", "01/06/2024"}});
    EXPECT_EQ(r.error, "");
    return std::make_pair(vigia.Vistas(), r.lista);
  };
  copiar(10, 12);
  const auto dos = sentencias();
  copiar(12, 30);
  const auto veinte = sentencias();
  ASSERT_EQ(dos.second.size(), 2u);
  ASSERT_EQ(veinte.second.size(), 20u);
  EXPECT_EQ(veinte.first, dos.first);

  t.StartTransaction();
  for (const json& elemento : veinte.second) {
    TParteFabricacion parte;
    parte.GetSerie().Datos().Serie = 3;
    parte.Datos().Numero = std::stoi(elemento["documento_"].get<std::string>());
    ASSERT_EQ(parte.Consultar(q), 1);
    EXPECT_EQ(elemento, ParteFabricacionToJSON(parte));
  }
  // A document the list names but whose header the page does not find has no
  // place filled (the methods answer {} there), the others load.
  const auto partes = CargarDocumentos<TParteFabricacion>(
      q, TConsulta("SELECT TIPO_, SERIE_, NUMERO_ FROM PARTEALMACEN WHERE TIPO_ = 22 AND SERIE_ = 3 AND NUMERO_ = 1 "
                   "UNION ALL SELECT 22, 3, 99 FROM RDB$DATABASE "
                   "UNION ALL SELECT TIPO_, SERIE_, NUMERO_ FROM PARTEALMACEN WHERE TIPO_ = 22 AND SERIE_ = 3 AND NUMERO_ = 2"));
  ASSERT_EQ(partes.size(), 3u);
  EXPECT_TRUE(partes[0] && partes[2] && !partes[1]);
  EXPECT_EQ(partes[2]->GetAlmacen().Datos().Almacen, "T1");
  const auto formulas99 = CargarDocumentos<TFormulaFabricacion>(
      q, TConsulta("SELECT 3 AS SERIE_, 99 AS NUMERO_ FROM RDB$DATABASE UNION ALL SELECT 3, 1 FROM RDB$DATABASE"));
  ASSERT_EQ(formulas99.size(), 2u);
  EXPECT_TRUE(!formulas99[0] && formulas99[1]);

  TFormulaFabricacion formula;
  formula.GetSerie().Datos().Serie = 3;
  formula.Datos().Numero = 1;
  ASSERT_EQ(formula.Consultar(q), 1);
  const TExportado formulas = Llamar("GetFormulasFabricacionJSON", {{"FIELD_FECHA", "02/05/2024"}});
  for (const json& o : formulas.lista)
    if (o["documento_"] == "1") {
      EXPECT_EQ(o, FormulaFabricacionToJSON(formula));
    }
  t.Commit();
}

// A day of three slices whose reports were stored against the order of their
// numbers: answered in the order of their key, each as its own load makes it,
// every table walked once for the day (the statements of two slices).
TEST_F(MetodosProduccionTest, ADayOfSlicesAnswersInKeyOrderWalkingEachTableOnce) {
  TConexionProd c;
  TIBTransaction& t = c.t;
  TIBQuery& q = c.q;
  TIBSQL& sql = c.sql;
  const auto dia = [] { return DiaDePartes("02/06/2024"); };
  const int porTramo = static_cast<int>(kPartesPorTramo);
  const int dos = porTramo + 6, tres = 2 * porTramo + 6;
  // Copies of report 3/1 on 02/06/2024, numbered downwards from 199.
  const TDateTime fecha = EncodeDateTime({2024, 6, 2, 10, 0, 0, 0});
  CopiasDelParte(t, q, sql, 199, 200 - dos, fecha);
  const auto dosTramos = dia();
  CopiasDelParte(t, q, sql, 199 - dos, 200 - tres, fecha);
  const auto tresTramos = dia();
  ASSERT_EQ(dosTramos.second.size(), static_cast<std::size_t>(dos));
  ASSERT_EQ(tresTramos.second.size(), static_cast<std::size_t>(tres));
  EXPECT_EQ(tresTramos.first, dosTramos.first);

  t.StartTransaction();
  int esperado = 200 - tres;
  for (const json& elemento : tresTramos.second) {
    ASSERT_EQ(elemento["documento_"], std::to_string(esperado)) << "in the order of the key";
    TParteFabricacion parte;
    parte.GetSerie().Datos().Serie = 3;
    parte.Datos().Numero = esperado++;
    ASSERT_EQ(parte.Consultar(q), 1);
    EXPECT_EQ(elemento, ParteFabricacionToJSON(parte));
  }
  t.Commit();
}

// A day of several slices in two series, numbered alike (read a slice at a
// time by its keys: the list's order, series then number, is not the key's),
// one of whose raw materials has its value rows stored against the order of
// their codes: each report as its own load makes it, in the order of the list.
TEST_F(MetodosProduccionTest, ADayOfTwoSeriesAnswersAsItsOwnLoadsInListOrder) {
  TConexionProd c;
  TIBTransaction& t = c.t;
  TIBQuery& q = c.q;
  TIBSQL& sql = c.sql;
  const int porSerie = static_cast<int>(kPartesPorTramo) + 6;
  const TDateTime fecha = EncodeDateTime({2024, 6, 3, 10, 0, 0, 0});
  CopiasDelParte(t, q, sql, 300, 299 + porSerie, fecha);
  CopiasDelParte(t, q, sql, 299 + porSerie, 300, fecha, 1);
  // Report 3/301's value rows, stored again in the reverse order of their codes.
  t.StartTransaction();
  const std::string columnas = "TIPO_, SERIE_, NUMERO_, NUM_LIN, PROPIEDAD_, DESGLOSE_, ARTICULO_, VALOR_, VALOR_LIN";
  for (const std::string& texto :
       {std::string("UPDATE VAL_PROP_LIN_SAL SET NUMERO_ = -301 WHERE TIPO_ = 22 AND SERIE_ = 3 AND NUMERO_ = 301"),
        "INSERT INTO VAL_PROP_LIN_SAL (" + columnas + ") SELECT TIPO_, SERIE_, 301, NUM_LIN, PROPIEDAD_, "
            "DESGLOSE_, ARTICULO_, VALOR_, VALOR_LIN FROM VAL_PROP_LIN_SAL WHERE TIPO_ = 22 AND SERIE_ = 3 AND "
            "NUMERO_ = -301 ORDER BY NUM_LIN, PROPIEDAD_ DESC",
        std::string("DELETE FROM VAL_PROP_LIN_SAL WHERE TIPO_ = 22 AND SERIE_ = 3 AND NUMERO_ = -301")}) {
    sql.SQL().SetText(texto);
    sql.ExecQuery();
    ASSERT_GT(sql.RowsAffected(), 1) << texto;
    sql.Close();
  }
  t.Commit();
  const auto dosSeries = DiaDePartes("03/06/2024");
  ASSERT_EQ(dosSeries.second.size(), static_cast<std::size_t>(2 * porSerie));

  t.StartTransaction();
  std::size_t i = 0;
  for (const int serie : {1, 3})
    for (int numero = 300; numero < 300 + porSerie; ++numero) {
      const json& elemento = dosSeries.second[i++];
      ASSERT_EQ(elemento["serie_"], std::to_string(serie)) << "in the order of the list";
      ASSERT_EQ(elemento["documento_"], std::to_string(numero)) << "in the order of the list";
      TParteFabricacion parte;
      parte.GetSerie().Datos().Serie = serie;
      parte.Datos().Numero = numero;
      ASSERT_EQ(parte.Consultar(q), 1);
      EXPECT_EQ(elemento, ParteFabricacionToJSON(parte)) << serie << "/" << numero;
    }
  t.Commit();
}

// A formula list of several slices (copies of formula 3/1, numbered as they are
// stored, so in the order of their key NUMERO_, SERIE_, which the list's
// attachments are not keyed by): every formula once, as its own load makes it,
// in statements that do not grow from two slices to three.
TEST_F(MetodosProduccionTest, FormulasOfSeveralSlicesAsTheirOwnLoads) {
  TClienteExportaciones cliente(*entorno_, "PRODFORM");
  TIBDatabase bd;
  AbrirBaseDatos(bd, entorno_->Servidor(), entorno_->FicheroEmpresa("PRODFORM"));
  TIBTransaction t(&bd);
  TIBQuery q(&bd, &t);
  TIBSQL sql(&bd, &t);
  const auto copiar = [&](int cuantas) {
    t.StartTransaction();
    for (int n = 0; n < cuantas; ++n) {
      TFormulaFabricacion formula;
      formula.GetSerie().Datos().Serie = 3;
      formula.Datos().Numero = 1;
      ASSERT_EQ(formula.Consultar(q), 1);
      formula.Datos().Fecha = EncodeDateTime({2024, 7, 1, 10, 0, 0, 0});
      ASSERT_EQ(formula.Insertar(sql), 1);
    }
    t.Commit();
  };
  const auto lista = [&]() {
    TVigiaSentencias vigia;
    const TExportado r = cliente.Llamar("GetFormulasFabricacionJSON", json::array({{{"FIELD_FECHA", "30/06/2024"}}}));
    EXPECT_EQ(r.error, "") << r.bruto;
    return std::make_pair(vigia.Vistas(), r.lista);
  };
  const int porTramo = static_cast<int>(kDocumentosPorTramo);
  copiar(porTramo + 6);
  const auto dos = lista();
  copiar(porTramo);
  const auto tres = lista();
  ASSERT_EQ(dos.second.size(), static_cast<std::size_t>(porTramo + 6));
  ASSERT_EQ(tres.second.size(), static_cast<std::size_t>(2 * porTramo + 6));
  EXPECT_EQ(tres.first, dos.first);

  t.StartTransaction();
  std::vector<int> numeros;
  for (const json& elemento : tres.second) {
    TFormulaFabricacion formula;
    formula.GetSerie().Datos().Serie = 3;
    formula.Datos().Numero = std::stoi(elemento["documento_"].get<std::string>());
    numeros.push_back(formula.Datos().Numero);
    ASSERT_EQ(formula.Consultar(q), 1) << elemento.dump();
    EXPECT_EQ(elemento, FormulaFabricacionToJSON(formula));
  }
  t.Commit();
  std::sort(numeros.begin(), numeros.end());
  EXPECT_EQ(std::adjacent_find(numeros.begin(), numeros.end()), numeros.end()) << "each formula once";
}

// Each method's success over HTTP, as the clients call it.
TEST_F(MetodosProduccionTest, EveryMethodOverHttp) {
  TServicioHttp servicio(entorno_->Datos());
  TClienteHttp http(servicio.Puerto());
  const json& login = cliente_->LoginJSON();
  for (const char* metodo : {"GetProcesosFabricacionJSON", "GetFormulasFabricacionJSON", "GetFechasPartesFabricacionJSON",
                             "GetPartesFabricacionJSON", "GetValPropLinFabricacion"}) {
    const TRespuestaHttpMetodo r =
        http.Post(metodo, json{{"_parameters", json::array({login, {{"FIELD_FECHA", "20/05/2024"}}})}}.dump());
    // (formulas after the 20th: 3/2 of the 21st)
    ASSERT_EQ(r.estado, 200) << metodo << r.cuerpo;
    const json cuerpo = json::parse(r.cuerpo);
    EXPECT_EQ(cuerpo["result"][0], "") << metodo;
    EXPECT_FALSE(cuerpo["result"][1].empty()) << metodo;
  }
}

}  // namespace
