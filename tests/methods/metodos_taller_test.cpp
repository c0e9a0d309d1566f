// The workshop's methods as the handheld clients call them, against the demo
// company with its workshop rows: the job, machine, item and state catalogues
// (whole answers, empty lists, a failing list), the repair objects and their
// writes, the repair-order save and update (checks, numbering, booking,
// synchronisation, notices, writers meeting each other), and the days with repair
// orders by the clients' filters (routes, series, finished orders, hostile lists).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <functional>
#include <map>
#include <utility>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "erp/embedded_scripts.h"
#include "business/production/orden_reparacion.h"
#include "erp/script_runner.h"
#include "json/orden_reparacion_json.h"
#include "platform/db/ib_error.h"
#include "platform/db/ib_statement.h"
#include "platform/db/ibx.h"
#include "platform/rtl/win1252.h"
#include "service/aviso_mail.h"
#include "tests/methods/cliente_http.h"
#include "tests/methods/exportaciones.h"
#include "tests/service/log_capture.h"
#include "tests/support/sentencias_vistas.h"

namespace {

using json = nlohmann::ordered_json;
using V = std::vector<std::string>;


constexpr const char* kTaller = "TALLER";
constexpr const char* kVacia = "SINTALLER";
constexpr const char* kRota = "ROTA";

void Abrir(TIBDatabase& bd, TEntornoServicio& entorno, const std::string& empresa) {
  bd.SetDatabaseName(entorno.Servidor().DatabaseName(entorno.FicheroEmpresa(empresa)));
  bd.SetUserName(entorno.Servidor().user);
  bd.SetPassword(entorno.Servidor().password);
  bd.Open();
}

void AnadirTaller(TEntornoServicio& entorno, const std::string& empresa) {
  TIBDatabase bd;
  Abrir(bd, entorno, empresa);
  RunSqlScript(bd, CompanyWorkshopDemoScript());
  bd.Close();
}

class MetodosTallerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    entorno_ = new TEntornoServicio("metodos_taller");
    entorno_->AnadirEmpresa(kTaller);
    AnadirTaller(*entorno_, kTaller);
    // The orders' warehouse, one bound to a handheld device, and a machine with
    // neither cost nor tariff.
    entorno_->Ejecutar(kTaller, {"INSERT INTO MAQUINA (MAQUINA_, DESCRIPCION, OBSERVACIONES, COSTE, MAGNITUD_, TARIFA) "
                                 "VALUES ('PRENSA', 'Prensa hidráulica', NULL, NULL, NULL, NULL)",
                                 "INSERT INTO ALMACEN (ALMACEN_, NOMBRE) VALUES ('01', 'Taller')",
                                 "INSERT INTO ALMACEN (ALMACEN_, NOMBRE, TAVENOR, IDDISPOSITIVO) "
                                 "VALUES ('TAB', 'Furgoneta', 'S', 'TAB-1')"});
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

// --- Repair objects ------------------------------------------------------------------------

// A repair object as the clients send it.
json Objeto(const std::string& codigo, json cliente, std::optional<json> subcuenta = std::nullopt) {
  json o = {{"objeto_", codigo},
            {"modelo", "Partner"},
            {"nserie", "VF3XXXX"},
            {"fecha_compra", "01/02/2024 00:00:00"},
            {"fecha_garantia_ini", "01/02/2024 00:00:00"},
            {"fecha_garantia_fin", "01/02/2027 00:00:00"},
            {"texto_garantia", "Tres años"},
            {"cliente_", std::move(cliente)},
            {"aseguradora_nombre", "Seguros del Sur"},
            {"aseguradora_agente", "Ana"},
            {"aseguradora_tfn", "900"},
            {"aseguradora_fax", ""},
            {"aseguradora_email", "a@b.es"}};
  if (subcuenta) o["subcuenta_"] = *subcuenta;
  return o;
}

// The stored owner and colour of a plate: "CLIENTE_/NUMERO/COLOR" ("NULL" for
// NULL; a save writes an empty colour), or "<none>".
std::string Dueno(TEntornoServicio& entorno, const std::string& codigo) {
  TIBDatabase bd;
  Abrir(bd, entorno, kTaller);
  TIBTransaction t;
  t.SetDefaultDatabase(&bd);
  TIBQuery q(&bd, &t);
  q.SQL().SetText("SELECT CLIENTE_, NUMERO, COLOR FROM AUTOMOVIL WHERE MATRICULA_ = CAST(:M AS VARCHAR(40))");
  q.ParamByName("M").SetAsString(codigo);
  q.Open();
  std::string r = "<none>";
  if (!q.Eof()) {
    const auto v = [&](const char* c) { return q.FieldByName(c).IsNull() ? std::string("NULL") : q.FieldByName(c).AsString(); };
    r = v("CLIENTE_") + "/" + v("NUMERO") + "/" + v("COLOR");
  }
  q.Close();
  t.Commit();
  bd.Close();
  return r;
}

TEST_F(MetodosTallerTest, ACustomersObjectsComeBySubAccount) {
  for (const json& entradas : {json::array({1}), json::array({1, "lo que sea"})}) {
    LogCapture log;
    const TExportado r = taller_->Llamar("GetObjetosReparacionClienteJSON", entradas);
    ASSERT_EQ(r.estado, 200) << r.bruto;
    EXPECT_EQ(r.error, "");
    V codigos, subcuentas;
    for (const json& o : r.lista) {
      codigos.push_back(o["objeto_"]);
      subcuentas.push_back(o.value("subcuenta_", "-"));
      EXPECT_EQ(o["cliente_"], "1");
    }
    EXPECT_EQ(codigos, (V{"1234ABC", "5678DEF"}));
    EXPECT_EQ(subcuentas, (V{"-", "4"}));
    EXPECT_EQ(log.Count("Exportados 2 objetos del cliente 1"), 1);
  }
  LogCapture log;
  const TExportado nadie = taller_->Llamar("GetObjetosReparacionClienteJSON", json::array({999}));
  EXPECT_EQ(nadie.error, "");
  EXPECT_EQ(nadie.lista, json::array());
  EXPECT_EQ(log.Count("Exportados 0 objetos del cliente 999"), 1);
}

TEST_F(MetodosTallerTest, AnObjectSaveChecksItsOwnerAndItsCode) {
  struct Caso {
    const char* nombre;
    json objeto;
    std::string error;
    std::string dueno;  // stored afterwards
  } casos[] = {
      {"no sub-account", Objeto("T-ABS", "11"), "", "11/NULL/"},
      {"sub-account 0", Objeto("T-CERO", "11", "0"), "", "11/NULL/"},
      {"sub-account -1", Objeto("T-MENOS", "11", "-1"), "", "11/NULL/"},
      {"sub-account 3", Objeto("T-S3", "11", "3"), "", "11/3/"},
      {"unknown sub-account", Objeto("T-S9", "11", "9"), "La subcuenta 9 del cliente 11 no existe", "<none>"},
      {"unknown customer", Objeto("T-C", "999"), "El cliente 999 no existe", "<none>"},
      {"a code another customer holds", Objeto("5678DEF", "2"),
       "El objeto de código 5678DEF ya existe en el cliente 1. No se ha guardado.", "1/4/NULL"},
      {"apostrophe", Objeto("O'B-1", "2"), "", "2/NULL/"},
      {"hostile code", Objeto("x' OR '1'='1", "2"), "", "2/NULL/"},
      {"customer not a number", Objeto("T-X", "once"), "'once' is not a valid integer value", "<none>"},
  };
  bool conError = false;
  for (const Caso& c : casos) {
    LogCapture log;
    conError = !conError;  // every other call sends a value for `error`
    std::vector<json> cuerpo{c.objeto};
    if (conError) cuerpo.push_back("lo que sea");
    const TExportado r = taller_->Escribir("SaveObjetoReparacionJSON", {}, cuerpo);
    ASSERT_EQ(r.estado, 200) << c.nombre << r.bruto;
    EXPECT_EQ(r.error, c.error) << c.nombre;
    const std::string codigo = c.objeto["objeto_"];
    EXPECT_EQ(r.lista, c.error.empty() ? codigo : "") << c.nombre;
    EXPECT_EQ(Dueno(*entorno_, codigo), c.dueno) << c.nombre;
    if (c.error.empty())
      EXPECT_EQ(log.Count("Guardado nuevo objeto " + codigo + " del cliente " + c.objeto["cliente_"].get<std::string>()),
                1)
          << c.nombre;
    else
      EXPECT_EQ(log.Count("Error guardando objeto de reparación: " + c.error), 1) << c.nombre;
  }
  // A code longer than the column fails cleanly and stores nothing.
  const TExportado largo = taller_->Escribir("SaveObjetoReparacionJSON", {}, {Objeto(std::string(19, 'L'), "2")});
  EXPECT_NE(largo.error, "");
  EXPECT_EQ(largo.lista, "");
  EXPECT_EQ(Dueno(*entorno_, std::string(19, 'L')), "<none>");
}

// The stored object is bound to the owner the record names; the columns the
// record does not carry (COLOR) keep what the ERP stored.
TEST_F(MetodosTallerTest, AnObjectUpdateBindsTheCheckedOwnerAndKeepsTheOtherColumns) {
  entorno_->Ejecutar(kTaller, {"INSERT INTO AUTOMOVIL (MATRICULA_, CLIENTE_, NUMERO, MODELO, COLOR) "
                               "VALUES ('UPD-1', 11, 1, 'Viejo', 'Rojo')"});
  struct Caso {
    const char* nombre;
    json objeto;
    std::string dueno;
    const char* linea;
  } casos[] = {
      {"to another sub-account", Objeto("UPD-1", "11", "3"), "11/3/Rojo", "Actualizado correctamente el objeto UPD-1"},
      {"to another customer alone", Objeto("UPD-1", "2"), "2/NULL/Rojo", "Actualizado correctamente el objeto UPD-1"},
      {"back to a sub-account", Objeto("UPD-1", "11", "1"), "11/1/Rojo", "Actualizado correctamente el objeto UPD-1"},
      {"an unknown code is stored", Objeto("UPD-NUEVO", "2"), "2/NULL/", "Guardado nuevo objeto UPD-NUEVO"},
      // Codes match literally: a new one is stored, then found; no other row moves.
      {"apostrophe, new", Objeto("O'B-1", "2"), "2/NULL/", "Guardado nuevo objeto O'B-1"},
      {"apostrophe, found", Objeto("O'B-1", "11", "3"), "11/3/", "Actualizado correctamente el objeto O'B-1"},
      {"hostile code, new", Objeto("x' OR '1'='1", "2"), "2/NULL/", "Guardado nuevo objeto x' OR '1'='1"},
      {"hostile code, found", Objeto("x' OR '1'='1", "11"), "11/NULL/",
       "Actualizado correctamente el objeto x' OR '1'='1"},
  };
  for (const Caso& c : casos) {
    LogCapture log;
    const TExportado r = taller_->Escribir("UpdateObjetoReparacionJSON", {}, {c.objeto});
    ASSERT_EQ(r.estado, 200) << c.nombre << r.bruto;
    EXPECT_EQ(r.error, "") << c.nombre;
    EXPECT_EQ(r.lista, c.objeto["objeto_"]) << c.nombre;
    EXPECT_EQ(Dueno(*entorno_, c.objeto["objeto_"]), c.dueno) << c.nombre;
    EXPECT_EQ(log.Count(c.linea), 1) << c.nombre;
  }
  // An unknown sub-account refuses the update, nothing written.
  const TExportado mal = taller_->Escribir("UpdateObjetoReparacionJSON", {}, {Objeto("UPD-1", "11", "9"), ""});
  EXPECT_EQ(mal.error, "La subcuenta 9 del cliente 11 no existe");
  EXPECT_EQ(Dueno(*entorno_, "UPD-1"), "11/1/Rojo");
  EXPECT_EQ(Dueno(*entorno_, "UPD-NUEVO"), "2/NULL/");
  // A code longer than the column fails cleanly and stores nothing.
  const TExportado largo = taller_->Escribir("UpdateObjetoReparacionJSON", {}, {Objeto(std::string(19, 'L'), "2")});
  EXPECT_NE(largo.error, "");
  EXPECT_EQ(largo.lista, "");
  EXPECT_EQ(Dueno(*entorno_, std::string(19, 'L')), "<none>");
}

// `llamada` while another transaction holds what `sentencia` writes, rolled back
// afterwards.
template <class F>
TExportado MientrasRetiene(TEntornoServicio& entorno, const std::string& sentencia, F llamada) {
  TIBDatabase bd;
  Abrir(bd, entorno, kTaller);
  TIBTransaction t;
  t.SetDefaultDatabase(&bd);
  TIBSQL sql(&bd, &t);
  t.StartTransaction();
  sql.SQL().SetText(sentencia);
  sql.ExecQuery();
  TExportado r = llamada();
  t.Rollback();
  bd.Close();
  return r;
}

// While another transaction holds the vehicle's row, the update fails at once
// with the lock-conflict text and writes nothing.
TEST_F(MetodosTallerTest, AnObjectUpdateMeetingALockedRowFailsCleanly) {
  entorno_->Ejecutar(kTaller, {"INSERT INTO AUTOMOVIL (MATRICULA_, CLIENTE_, MODELO, COLOR) "
                               "VALUES ('LOCK-1', 2, 'Viejo', 'Azul')"});
  LogCapture log;
  const TExportado r =
      MientrasRetiene(*entorno_, "UPDATE AUTOMOVIL SET COLOR = 'Verde' WHERE MATRICULA_ = 'LOCK-1'",
                      [] { return taller_->Escribir("UpdateObjetoReparacionJSON", {}, {Objeto("LOCK-1", "11", "3")}); });
  EXPECT_EQ(r.error, kTextoConflictoDeBloqueo);
  EXPECT_EQ(r.lista, "");
  EXPECT_EQ(log.Count("Error actualizando objeto de reparación: "), 1);
  EXPECT_EQ(Dueno(*entorno_, "LOCK-1"), "2/NULL/Azul");
}

// --- Repair-order save and update -----------------------------------------------------------

// A value of the workshop company ("NULL" for NULL, "<none>" without a row).
std::string Valor(TEntornoServicio& entorno, const std::string& select) {
  TIBDatabase bd;
  Abrir(bd, entorno, kTaller);
  TIBTransaction t(&bd);
  TIBQuery q(&bd, &t);
  q.SQL().SetText(select);
  q.Open();
  const std::string r = q.Eof() ? "<none>" : q.Fields(0).IsNull() ? "NULL" : q.Fields(0).AsString();
  q.Close();
  t.Commit();
  bd.Close();
  return r;
}

// The order series/numero as its own load and the mapper answer it.
json OrdenCargada(TEntornoServicio& entorno, std::int32_t serie, std::int32_t numero) {
  TIBDatabase bd;
  Abrir(bd, entorno, kTaller);
  TIBTransaction t(&bd);
  TIBQuery q(&bd, &t);
  TOrdenReparacion orden;
  orden.GetSerie().Datos().Serie = serie;
  orden.Datos().Numero = numero;
  EXPECT_EQ(orden.Consultar(q), 1) << serie << "/" << numero;
  json j = OrdenReparacionToJSON(orden, q);
  t.Commit();
  bd.Close();
  return j;
}

// The demo order 2/`numero` as the clients read it, with the save's flags.
json OrdenDemo(TEntornoServicio& entorno, std::int32_t numero) {
  json j = OrdenCargada(entorno, 2, numero);
  if (!j.contains("anticipos")) j["anticipos"] = json::array();  // left out when empty, required back
  j["serie_definitiva"] = "false";
  j["VALIDAR_ORDENES"] = "false";
  return j;
}

// `orden` as an order of its own: the same content at a moment no other order
// of the test has (a copy of a stored order is that order, and its save answers
// the stored number).
json Distinta(json orden) {
  static int vez = 0;
  ++vez;
  char fecha[32];
  std::snprintf(fecha, sizeof fecha, "15/01/2030 %02d:%02d:00", 8 + vez / 60, vez % 60);
  orden["fecha"] = fecha;
  return orden;
}

std::string Contar(TEntornoServicio& entorno, const std::string& donde) {
  return Valor(entorno, "SELECT COUNT(*) FROM ORDEN_REPARACION WHERE TIPO_ = 24 AND " + donde);
}

TEST_F(MetodosTallerTest, AnOrderSaveChecksWhatItNamesNumbersAndBooks) {
  const json base = Distinta(OrdenDemo(*entorno_, 1));
  const auto con = [&](std::initializer_list<std::pair<const char*, json>> cambios) {
    json o = base;
    for (const auto& [k, v] : cambios) {
      if (v.is_null()) o.erase(k);  // a null leaves the key out
      else o[k] = v;
    }
    return o;
  };
  const std::string antes = Contar(*entorno_, "SERIE_ = 2");
  struct Caso {
    const char* nombre;
    json orden;
    std::string error;
  } refusals[] = {
      {"customer", con({{"cliente_", "998"}}), "No se puede traspasar la orden de reparación. Cliente no existe."},
      {"series", con({{"serie_", "97"}}), "No se puede traspasar la orden de reparación. Serie no existe."},
      {"warehouse", con({{"almacen_", "ZZ"}}), "No se puede traspasar la orden de reparación. Almacen no existe."},
      {"object", con({{"objeto_", "NO-EXISTE"}}), "No se puede traspasar la orden de reparación. Objeto no existe."},
      {"sub-account", con({{"subcuenta_", "9"}}), "No se puede traspasar la orden de reparación. Subcuenta no existe."},
      {"a flag missing", con({{"documento_", "0"}, {"serie_definitiva", nullptr}}),
       "Falta la clave serie_definitiva en el JSON"},
      {"a flag reading S", con({{"VALIDAR_ORDENES", "S"}, {"documento_", "0"}}), "'S' is not a valid boolean value"},
  };
  for (const Caso& c : refusals) {
    LogCapture log;
    const TExportado r = taller_->Escribir("SaveOrdenReparacionJSON", {}, {c.orden});
    ASSERT_EQ(r.estado, 200) << c.nombre << r.bruto;
    EXPECT_EQ(r.error, c.error) << c.nombre;
    EXPECT_EQ(r.lista, -1) << c.nombre;
    EXPECT_EQ(log.Count("Error guardando orden de reparación: " + c.error), 1) << c.nombre;
  }
  EXPECT_EQ(Contar(*entorno_, "SERIE_ = 2"), antes);

  // Numbered by the series (in the handheld's warehouse), then a number of the
  // client's own that moves the counter, then one already stored: the duplicate
  // text and nothing stored.
  LogCapture log;
  const TExportado nueva =
      taller_->Escribir("SaveOrdenReparacionJSON", {}, {con({{"documento_", "0"}, {"almacen_", "TAB"}})});
  EXPECT_EQ(nueva.error, "");
  ASSERT_GT(nueva.lista.get<int>(), 0);
  const std::string n = std::to_string(nueva.lista.get<int>());
  EXPECT_EQ(Contar(*entorno_, "SERIE_ = 2 AND NUMERO_ = " + n), "1");
  EXPECT_EQ(log.Count("Guardada nueva orden de reparación del cliente 41 con el número 2/" + n), 1);

  const TExportado propia = taller_->Escribir(
      "SaveOrdenReparacionJSON", {},
      {con({{"documento_", "157"}, {"serie_definitiva", "true"}, {"VALIDAR_ORDENES", "1"}})});
  EXPECT_EQ(propia.error, "VALIDADO");
  EXPECT_EQ(propia.lista, 157);
  EXPECT_EQ(Valor(*entorno_, "SELECT SIGORDENREPARACION FROM SERIE WHERE SERIE_ = 2"), "158");
  EXPECT_EQ(Valor(*entorno_, "SELECT STOCK FROM ORDEN_REPARACION WHERE TIPO_=24 AND SERIE_=2 AND NUMERO_=157"), "S");

  const TExportado repetida = taller_->Escribir(
      "SaveOrdenReparacionJSON", {}, {con({{"documento_", "1"}, {"serie_definitiva", "TRUE"}})});
  EXPECT_EQ(repetida.error,
            "La orden de reparación 2/1 no puede guardarse en Holvane ERP porque el número ya existe. Revise y cambie "
            "el número en Tavenor y vuelva a exportarlo.");
  EXPECT_EQ(repetida.lista, -1);
  EXPECT_EQ(Valor(*entorno_, "SELECT SIGORDENREPARACION FROM SERIE WHERE SERIE_ = 2"), "158");
  EXPECT_EQ(log.Count("Error guardando orden de reparación: "), 1);

  // Three jobs, the third's machine unknown: -1 and nothing stored, the counter
  // included.
  json tres = con({{"documento_", "0"}});
  json trabajo = tres["ordenes_trabajo"][0];
  ASSERT_TRUE(trabajo.contains("lineas_maquinaria"));
  for (const char* codigo : {"2", "5"}) {
    trabajo["trabajo_"] = codigo;
    tres["ordenes_trabajo"].push_back(trabajo);
  }
  tres["ordenes_trabajo"][2]["lineas_maquinaria"][0]["id_"] = "NO-MAQ";
  const std::string guardadas = Contar(*entorno_, "SERIE_ = 2");
  const TExportado maquina = taller_->Escribir("SaveOrdenReparacionJSON", {}, {tres});
  EXPECT_NE(maquina.error, "");
  EXPECT_EQ(maquina.lista, -1);
  EXPECT_EQ(Contar(*entorno_, "SERIE_ = 2"), guardadas);
  EXPECT_EQ(Valor(*entorno_, "SELECT SIGORDENREPARACION FROM SERIE WHERE SERIE_ = 2"), "158");
}

TEST_F(MetodosTallerTest, AnOrderUpdateLocksTestsAndRebooks) {
  // Order 2/1 is booked; 2/2 finished; 2/3 invoiced.
  json orden = OrdenDemo(*entorno_, 1);
  orden.erase("timeupdate_erp");
  orden["timeupdate"] = "06/05/2024 11:15:00";  // the stored TIMEUPDATE
  struct Caso {
    const char* nombre;
    int modo;
    json cambios;
    std::string error;
    int resultado;
  } casos[] = {
      {"mode 1, an edit before the ERP's change", 1, {{"timeupdate", "06/05/2024 11:14:59"}},
       "Orden no sincronizada. Esta orden ha sido modificada en Holvane ERP (06/05/2024 11:15:00) con "
       "posterioridad a su edición en Tavenor (06/05/2024 11:14:59).",
       -1},
      {"mode 3, imported before the ERP's change", 3,
       {{"timeupdate", "07/05/2024 09:00:00"}, {"timeupdate_erp", "06/05/2024 11:00:00"}},
       "Orden no sincronizada. Esta orden ha sido modificada en Holvane ERP (06/05/2024 11:15:00) después de su "
       "importación en Tavenor (06/05/2024 11:00:00).",
       -1},
      {"unknown order", 2, {{"documento_", "9999"}},
       "La orden de reparación 2/9999 no existe en Holvane ERP, no se puede actualizar.", -1},
      {"finished", 2, {{"documento_", "2"}},
       "Orden no sincronizada. La orden de reparación está FINALIZADA en Holvane ERP. No se puede actualizar.", -1},
      {"invoiced", 7, {{"documento_", "3"}},
       "Orden no sincronizada. La orden de reparación está FACTURADA en Holvane ERP. No se puede actualizar.", -1},
      // Each success writes a new change time: the cases that test the times
      // come first.
      {"mode 1, equal seconds; a booked order stays booked", 1, {{"referencia", "Cita 119"}}, "VALIDADO", 1},
      {"mode 3 without the import time, an edit after", 3,
       {{"timeupdate", MarcaPosterior()}, {"referencia", "Cita 119"}}, "VALIDADO", 1},
      {"mode 2, whatever the times", 2, {{"timeupdate", "01/01/2000 00:00:00"}, {"referencia", "Cita 119"}},
       "VALIDADO", 1},
      {"mode 0, whatever the times", 0, {{"timeupdate", "01/01/2000 00:00:00"}, {"referencia", "Cita 119"}},
       "VALIDADO", 1},
  };
  for (const Caso& c : casos) {
    json o = orden;
    for (const auto& [k, v] : c.cambios.items()) o[k] = v;
    const TExportado r = taller_->Escribir("UpdateOrdenReparacionJSON", {}, {o, c.modo});
    ASSERT_EQ(r.estado, 200) << c.nombre << r.bruto;
    EXPECT_EQ(r.error, c.error) << c.nombre;
    EXPECT_EQ(r.lista, c.resultado) << c.nombre;
  }
  EXPECT_EQ(Valor(*entorno_, "SELECT REFERENCIA FROM ORDEN_REPARACION WHERE TIPO_=24 AND SERIE_=2 AND NUMERO_=1"),
            "Cita 119");
  // An order that is not found: its text at level 1, no failure line.
  LogCapture log;
  json desconocida = orden;
  desconocida["documento_"] = "9998";
  taller_->Escribir("UpdateOrdenReparacionJSON", {}, {desconocida, 1});
  const auto registros = log.Records();
  ASSERT_EQ(registros.size(), 1u);
  EXPECT_EQ(registros[0].nivel, 1);
  EXPECT_EQ(registros[0].mensaje, "La orden de reparación 2/9998 no existe en Holvane ERP, no se puede actualizar.");
  EXPECT_EQ(Valor(*entorno_, "SELECT STOCK FROM ORDEN_REPARACION WHERE TIPO_=24 AND SERIE_=2 AND NUMERO_=1"), "S");
}

// A new order, a copy of the demo order 2/1 numbered by the series and booked
// when `validar`, as a client then sends it back: its number in "documento_".
json OrdenNueva(TEntornoServicio& entorno, const TClienteExportaciones& cliente, bool validar) {
  json orden = Distinta(OrdenDemo(entorno, 1));
  orden["documento_"] = "0";
  orden["VALIDAR_ORDENES"] = validar ? "true" : "false";
  const TExportado r = cliente.Escribir("SaveOrdenReparacionJSON", {}, {orden});
  EXPECT_EQ(r.error, validar ? "VALIDADO" : "") << r.bruto;
  orden["documento_"] = std::to_string(r.lista.get<int>());
  orden["VALIDAR_ORDENES"] = "false";
  return orden;
}

std::string Donde(const json& orden) {
  return " WHERE TIPO_ = 24 AND SERIE_ = " + orden["serie_"].get<std::string>() +
         " AND NUMERO_ = " + orden["documento_"].get<std::string>();
}

// The demo order 2/1 as a new order of one job with `n` lines, the kinds of the
// demo's first job in turn (each kind's first line copied).
json OrdenDeLineas(TEntornoServicio& entorno, int n) {
  json orden = Distinta(OrdenDemo(entorno, 1));
  orden["documento_"] = "0";
  orden["VALIDAR_ORDENES"] = "true";
  json trabajo = orden["ordenes_trabajo"][0];
  std::vector<std::pair<std::string, json>> modelos;
  for (const char* clave : {"lineas_materia_prima", "lineas_mano_obra", "lineas_maquinaria", "lineas_otros_items"}) {
    if (!trabajo[clave].empty()) modelos.emplace_back(clave, trabajo[clave][0]);
    trabajo[clave] = json::array();
  }
  for (int i = 0; i < n; ++i) {
    const auto& [clave, linea] = modelos[static_cast<std::size_t>(i) % modelos.size()];
    trabajo[clave].push_back(linea);
  }
  orden["ordenes_trabajo"] = json::array({trabajo});
  return orden;
}

// A booked save of 1 and of 50 lines runs the statements pinned here: each line
// is written once (the booking writes the header's mark and totals, not the
// order again) and what the lines name is read for all of them at once. What
// the booked save stores is pinned too.
TEST_F(MetodosTallerTest, ABookedSaveRunsItsPinnedStatementsAndStoresItsPinnedRows) {
  const auto guardar = [&](int lineas) {
    const json orden = OrdenDeLineas(*entorno_, lineas);
    TVigiaSentencias vigia;
    const TExportado r = taller_->Escribir("SaveOrdenReparacionJSON", {}, {orden});
    const TSentenciasVistas sentencias = vigia.Vistas();
    EXPECT_EQ(r.error, "VALIDADO") << r.bruto;
    return std::pair{sentencias, std::to_string(r.lista.get<int>())};
  };
  const TSentenciasVistas uno = guardar(1).first;
  const auto [cincuenta, numero] = guardar(50);
  // 69 and 373 while the booking wrote the whole order again; 58 and 301 while
  // each line read what it names alone; 51 and 139 while the checks looked up
  // the series and customer the mapping had read; 47 and 135 while the write's
  // own check looked up the customer the save's checks had found; 46 and 134
  // while the save read the customer and seller whole, the lines' articles'
  // files, the vehicle again and the booked order's row; 36 and 124 while the
  // numbering read the series and its country again and locked it a second
  // time, and the seller's two units were read one by one. Writes: 11 and 94.
  EXPECT_EQ(uno, 32u);
  EXPECT_EQ(cincuenta, 120u);
  ComprobarFijado("orden_reparacion_reservada.txt",
                  FilasGuardadas(*entorno_, kTaller,
                                 {"ORDEN_REPARACION", "ORDEN_TRABAJO", "ORDEN_TRABAJO_MO", "ORDEN_TRABAJO_MAQ",
                                  "ORDEN_TRABAJO_OT", "LINEASALIDA", "VAL_PROP_LIN_SAL"},
                                 "WHERE TIPO_ = 24 AND SERIE_ = 2 AND NUMERO_ = " + numero, {"NUMERO_", "ID", "HORA"}) +
                      FilasGuardadas(*entorno_, kTaller, {"VTOANTICOBRO"},
                                     "WHERE TIPO_ = 24 AND SERIE_ = 2 AND NUMEROSALIDA_ = " + numero,
                                     {"NUMEROSALIDA_", "ID", "HORA"}));
}

// The statements of a booked save of one line, in order: the order and its
// job written once, then the booking's reads, stock rows and the header's
// partial write.
TEST_F(MetodosTallerTest, ABookedSaveRunsItsPinnedStatementSequence) {
  const json orden = OrdenDeLineas(*entorno_, 1);
  TExportado r;
  const std::string sentencias =
      SecuenciaSentencias([&] { r = taller_->Escribir("SaveOrdenReparacionJSON", {}, {orden}); });
  EXPECT_EQ(r.error, "VALIDADO") << r.bruto;
  ComprobarFijado("orden_reparacion_reservada_sentencias.txt", sentencias);
}

// The number the series' counter and the flag give an order; the counter after it.
TEST_F(MetodosTallerTest, AnOrdersOwnNumberMovesTheCounterOnlyWhenFinal) {
  const json base = OrdenDemo(*entorno_, 1);
  const auto contador = [&] {
    return std::stoi(Valor(*entorno_, "SELECT SIGORDENREPARACION FROM SERIE WHERE SERIE_ = 2"));
  };
  struct Caso {
    const char* nombre;
    const char* definitiva;
    int numero;  // sent; 0: the series'
    int adelante;  // how far past the counter a stored number moves it (0: left alone)
  } casos[] = {
      {"0, not final: numbered", "false", 0, 1},
      {"0, final: numbered all the same", "true", 0, 1},
      {"a number of its own, final", "true", 900, 1},
      {"a number of its own, not final", "false", 950, 0},
      {"a number of its own below the counter, final", "TRUE", 420, 1},
  };
  for (const Caso& c : casos) {
    const int antes = contador();
    json o = Distinta(base);
    o["documento_"] = std::to_string(c.numero);
    o["serie_definitiva"] = c.definitiva;
    const TExportado r = taller_->Escribir("SaveOrdenReparacionJSON", {}, {o});
    ASSERT_EQ(r.error, "") << c.nombre << r.bruto;
    const int numero = r.lista.get<int>();
    if (c.numero == 0) {
      // The first free number from the counter on, and the counter past it.
      EXPECT_GE(numero, antes) << c.nombre;
      EXPECT_EQ(contador(), numero + 1) << c.nombre;
    } else {
      EXPECT_EQ(numero, c.numero) << c.nombre;
      EXPECT_EQ(contador(), c.adelante ? c.numero + 1 : antes) << c.nombre;
    }
    EXPECT_EQ(Contar(*entorno_, "SERIE_ = 2 AND NUMERO_ = " + std::to_string(numero)), "1") << c.nombre;
  }
  // The checks come in their order: of several missing records the first is named;
  // an empty object and a sub-account of 0 or less are not checked.
  struct Orden {
    const char* nombre;
    std::vector<std::pair<const char*, const char*>> cambios;
    std::string error;
  } orden[] = {
      {"customer before series", {{"cliente_", "998"}, {"serie_", "97"}}, "Cliente no existe."},
      {"series before warehouse", {{"serie_", "97"}, {"almacen_", "ZZ"}}, "Serie no existe."},
      {"warehouse before object", {{"almacen_", "ZZ"}, {"objeto_", "NO-EXISTE"}}, "Almacen no existe."},
      {"object before sub-account", {{"objeto_", "NO-EXISTE"}, {"subcuenta_", "9"}}, "Objeto no existe."},
      {"no object, sub-account 0", {{"objeto_", ""}, {"subcuenta_", "0"}}, ""},
      {"no object, sub-account -1", {{"objeto_", ""}, {"subcuenta_", "-1"}}, ""},
  };
  for (const Orden& c : orden) {
    json o = base;
    o["documento_"] = "0";
    for (const auto& [k, v] : c.cambios) o[k] = v;
    const std::string guardadas = Contar(*entorno_, "SERIE_ = 2");
    const TExportado r = taller_->Escribir("SaveOrdenReparacionJSON", {}, {o});
    if (c.error.empty()) {
      EXPECT_EQ(r.error, "") << c.nombre;
      EXPECT_GT(r.lista.get<int>(), 0) << c.nombre;
    } else {
      EXPECT_EQ(r.error, "No se puede traspasar la orden de reparación. " + c.error) << c.nombre;
      EXPECT_EQ(r.lista, -1) << c.nombre;
      EXPECT_EQ(Contar(*entorno_, "SERIE_ = 2"), guardadas) << c.nombre;
    }
  }
}

// The stored change time against the client's, each to the whole second: the
// answer of each mode, its lines, and the stored order untouched on a refusal.
TEST_F(MetodosTallerTest, AnOrderUpdateFacesTheSynchronisationTestToTheWholeSecond) {
  json orden = OrdenNueva(*entorno_, *taller_, false);
  const std::string donde = Donde(orden);
  const std::string numero = orden["documento_"];
  const std::string ultima = "Modo sincronización FECHA ULTIMA MODIFICACION";
  const std::string prevalecer = "Modo sincronización PREVALECER DATOS HOLVANE ERP";
  const std::string enErp = "Orden no sincronizada. Esta orden ha sido modificada en Holvane ERP (03/06/2024 10:00:00) ";
  const std::string posterior = enErp + "con posterioridad a su edición en Tavenor (03/06/2024 09:59:59).";
  struct Caso {
    const char* nombre;
    const char* guardada;  // TIMEUPDATE stored before the call
    int modo;
    const char* edicion;     // "timeupdate"
    const char* importacion; // "timeupdate_erp", nullptr: absent
    std::string error;       // "": applied
    std::string lineaModo;   // the level-1 line of a refusal
  } casos[] = {
      {"mode 1, equal seconds", "2024-06-03 10:00:00", 1, "03/06/2024 10:00:00", nullptr, "", ""},
      {"mode 1, a fraction within the second", "2024-06-03 10:00:00.700", 1, "03/06/2024 10:00:00", nullptr, "", ""},
      {"mode 1, the last fraction of the second", "2024-06-03 10:00:00.999", 1, "03/06/2024 10:00:00", nullptr, "",
       ""},
      {"mode 1, 09:59:59 against 10:00:00", "2024-06-03 10:00:00", 1, "03/06/2024 09:59:59", nullptr, posterior,
       ultima},
      {"mode 1, 09:59:59 against a fraction after 10:00:00", "2024-06-03 10:00:00.300", 1, "03/06/2024 09:59:59",
       nullptr, posterior, ultima},
      {"mode 3, imported within the second", "2024-06-03 10:00:00.700", 3, "03/06/2024 10:00:05",
       "03/06/2024 10:00:00", "", ""},
      {"mode 3, imported before the change", "2024-06-03 10:00:00", 3, "03/06/2024 10:00:05", "03/06/2024 09:59:59",
       enErp + "después de su importación en Tavenor (03/06/2024 09:59:59).", prevalecer},
      {"mode 3, edited before the change", "2024-06-03 10:00:00", 3, "03/06/2024 09:59:59", "03/06/2024 10:00:00",
       posterior, prevalecer},
      {"mode 3 without the import time, edited before", "2024-06-03 10:00:00", 3, "03/06/2024 09:59:59", nullptr,
       posterior, prevalecer},
      {"mode 3 without the import time, equal seconds", "2024-06-03 10:00:00.500", 3, "03/06/2024 10:00:00", nullptr,
       "", ""},
      {"mode 2, whatever the times", "2024-06-03 10:00:00", 2, "03/06/2024 09:59:59", "01/01/2000 00:00:00", "", ""},
      {"mode 0, whatever the times", "2024-06-03 10:00:00", 0, "03/06/2024 09:59:59", nullptr, "", ""},
      {"mode 7, whatever the times", "2024-06-03 10:00:00", 7, "03/06/2024 09:59:59", nullptr, "", ""},
  };
  int version = 0;
  for (const Caso& c : casos) {
    const std::string referencia = "Versión " + std::to_string(++version);
    entorno_->Ejecutar(kTaller, {std::string("UPDATE ORDEN_REPARACION SET TIMEUPDATE = '") + c.guardada + "'" + donde});
    const std::string antes = Valor(*entorno_, "SELECT REFERENCIA || '|' || TIMEUPDATE FROM ORDEN_REPARACION" + donde);
    json o = orden;
    o["referencia"] = referencia;
    o["timeupdate"] = c.edicion;
    o.erase("timeupdate_erp");
    if (c.importacion) o["timeupdate_erp"] = c.importacion;
    LogCapture log;
    const TExportado r = taller_->Escribir("UpdateOrdenReparacionJSON", {}, {o, c.modo});
    ASSERT_EQ(r.estado, 200) << c.nombre << r.bruto;
    EXPECT_EQ(r.error, c.error) << c.nombre;
    std::vector<std::pair<int, std::string>> lineas;
    for (const TLogRecord& l : log.Records()) lineas.emplace_back(l.nivel, l.mensaje);
    if (c.error.empty()) {
      EXPECT_EQ(r.lista, std::stoi(numero)) << c.nombre;
      EXPECT_EQ(lineas, (std::vector<std::pair<int, std::string>>{
                            {3, "Actualizada correctamente la orden de reparación 2/" + numero}}))
          << c.nombre;
      EXPECT_EQ(Valor(*entorno_, "SELECT REFERENCIA FROM ORDEN_REPARACION" + donde), referencia) << c.nombre;
    } else {
      EXPECT_EQ(r.lista, -1) << c.nombre;
      EXPECT_EQ(lineas, (std::vector<std::pair<int, std::string>>{
                            {1, c.lineaModo}, {4, "Error actualizando orden de reparación: " + c.error}}))
          << c.nombre;
      EXPECT_EQ(Valor(*entorno_, "SELECT REFERENCIA || '|' || TIMEUPDATE FROM ORDEN_REPARACION" + donde), antes)
          << c.nombre;
    }
  }
}

// A booked order stays booked through an update that does not ask for it, with
// the stock moved by the new quantities only.
TEST_F(MetodosTallerTest, ABookedOrderIsRebookedWithItsNewQuantities) {
  const std::string existencias =
      "SELECT COALESCE(SUM(STOCK), 0) FROM ARTALMACEN WHERE ARTICULO_ = 'TLR-NEUMATICO' AND ALMACEN_ = '01'";
  const double inicial = std::stod(Valor(*entorno_, existencias));
  json orden = OrdenNueva(*entorno_, *taller_, true);
  json& linea = orden["ordenes_trabajo"][0]["lineas_materia_prima"][0];
  ASSERT_EQ(linea["id_"], "TLR-NEUMATICO");
  const double cantidad = std::stod(linea["cantidad"].get<std::string>());
  EXPECT_DOUBLE_EQ(std::stod(Valor(*entorno_, existencias)), inicial - cantidad);
  for (const char* nueva : {"6", "1"}) {
    linea["cantidad"] = nueva;
    orden["timeupdate"] = MarcaPosterior();
    const TExportado r = taller_->Escribir("UpdateOrdenReparacionJSON", {}, {orden, 1});
    EXPECT_EQ(r.error, "VALIDADO") << nueva;
    EXPECT_DOUBLE_EQ(std::stod(Valor(*entorno_, existencias)), inicial - std::stod(nueva)) << nueva;
    EXPECT_EQ(Valor(*entorno_, "SELECT STOCK FROM ORDEN_REPARACION" + Donde(orden)), "S") << nueva;
  }
}

// A raw material with a fee, in the series that applies fees: the clients read
// only its amounts ("tasa_ud", "imp_tasas"); the order sent back keeps the
// fee's code, description, percentage and tax rates, and the fee's VAT is
// computed again from them.
TEST_F(MetodosTallerTest, AnUpdateKeepsTheFeeOfARawMaterialSentBack) {
  json nueva = OrdenDemo(*entorno_, 1);
  nueva["serie_"] = "5";
  nueva["documento_"] = "0";
  const TExportado guardada = taller_->Escribir("SaveOrdenReparacionJSON", {}, {nueva});
  ASSERT_EQ(guardada.error, "") << guardada.bruto;
  const int numero = guardada.lista.get<int>();
  const std::string linea = " WHERE TIPO_ = 24 AND SERIE_ = 5 AND NUMERO_ = " + std::to_string(numero) +
                            " AND NUM_LIN = 1001";
  entorno_->Ejecutar(kTaller, {"UPDATE LINEASALIDA SET TASA_ = 1, DESCRIPCION_TASA = 'Ecotasa', PORCENTAJE_TASA = 1.5, "
                               "IMPORTE_TASA = 2.5, IMPORTETASAS = 10, IVA_TASAS = 21, IMPIVA_TASAS = 2.1, "
                               "RECARGO_TASAS = 5.2" + linea});
  const auto tasa = [&] {
    return Filas(*entorno_, kTaller,
                 "SELECT TASA_, DESCRIPCION_TASA, PORCENTAJE_TASA, IMPORTE_TASA, IMPORTETASAS, IVA_TASAS, IMPIVA_TASAS, "
                 "RECARGO_TASAS FROM LINEASALIDA" + linea);
  };
  const auto guardado = tasa();
  ASSERT_EQ(guardado, (std::vector<V>{{"1", "Ecotasa", "1.5", "2.5", "10", "21", "2.1", "5.2"}}));
  json orden = OrdenCargada(*entorno_, 5, numero);
  const json& materia = orden["ordenes_trabajo"][0]["lineas_materia_prima"][0];
  ASSERT_EQ(materia["num_linea_"], "101");
  EXPECT_EQ(materia["tasa_ud"], "2.5");
  EXPECT_EQ(materia["imp_tasas"], "10");
  orden["anticipos"] = json::array();
  orden["VALIDAR_ORDENES"] = "false";
  orden["timeupdate"] = MarcaPosterior();
  const TExportado r = taller_->Escribir("UpdateOrdenReparacionJSON", {}, {orden, 1});
  ASSERT_EQ(r.error, "") << r.cuerpo.dump();
  EXPECT_EQ(tasa(), guardado);
}

// An advance received on a debit concept (241): its receipt stores the amount in
// DEBE, the clients read it there, and the order sent back keeps the amount.
TEST_F(MetodosTallerTest, AnAdvanceOnADebitConceptKeepsItsAmountThroughAnUpdate) {
  json nueva = Distinta(OrdenDemo(*entorno_, 1));
  nueva["documento_"] = "0";
  nueva["anticipo"] = "20";
  nueva["anticipos"] = json::array({{{"fecha", "06/05/2024"}, {"concepto_", "241"}, {"descripcion", "Señal"},
                                     {"haber", "20"}, {"vendedor_", "02"}}});
  const TExportado guardada = taller_->Escribir("SaveOrdenReparacionJSON", {}, {nueva});
  ASSERT_EQ(guardada.error, "") << guardada.bruto;
  const int numero = guardada.lista.get<int>();
  const auto importes = [&] {
    return Filas(*entorno_, kTaller,
                 "SELECT v.IMPORTE, m.DEBE, m.HABER FROM VTOANTICOBRO a JOIN VENCIMIENTO v ON v.VENCIMIENTO_ = "
                 "a.VENCIMIENTO_ JOIN MOVIMIENTOCARTERA m ON m.VENCIMIENTO_ = a.VENCIMIENTO_ AND m.NUMERO = 2 "
                 "WHERE a.TIPO_ = 24 AND a.SERIE_ = 2 AND a.NUMEROSALIDA_ = " + std::to_string(numero));
  };
  ASSERT_EQ(importes(), (std::vector<V>{{"20", "20", "0"}}));
  json orden = OrdenCargada(*entorno_, 2, numero);
  ASSERT_EQ(orden["anticipos"].size(), 1u);
  EXPECT_EQ(orden["anticipos"][0]["debe"], "20");
  EXPECT_EQ(orden["anticipos"][0]["haber"], "0");
  orden["VALIDAR_ORDENES"] = "false";
  orden["timeupdate"] = MarcaPosterior();
  const TExportado r = taller_->Escribir("UpdateOrdenReparacionJSON", {}, {orden, 1});
  ASSERT_EQ(r.error, "") << r.cuerpo.dump();
  EXPECT_EQ(importes(), (std::vector<V>{{"20", "20", "0"}}));
}

// The demo order's brake pack moving stock (TLR-KITFRENO: pads and discs): an
// order saved and booked from it takes the pack's components, and two updates
// from the clients (each undoing the booking and booking again) leave every
// stock figure of the warehouse where the one booking put it.
TEST_F(MetodosTallerTest, UpdatesOfABookedOrderBookItsPackOnce) {
  const auto existencias = [&] {
    return Filas(*entorno_, kTaller,
                 "SELECT 'A', ARTICULO_, 0, ALMACEN_, STOCK FROM ARTALMACEN UNION ALL SELECT 'D', ARTICULO_, "
                 "DESGLOSE_, ALMACEN_, STOCK FROM DESG_ALMACEN ORDER BY 1, 2, 3, 4");
  };
  const auto componentes = [&] {
    return Filas(*entorno_, kTaller,
                 "SELECT ARTICULO_, STOCK FROM ARTALMACEN WHERE ALMACEN_ = '01' AND ARTICULO_ IN ('TLR-PASTILLA', "
                 "'TLR-DISCO') ORDER BY 1");
  };
  entorno_->Ejecutar(kTaller, {"UPDATE ARTICULO SET AFECTA_STOCK = 'S' WHERE ARTICULO_ = 'TLR-KITFRENO'",
                               "UPDATE OR INSERT INTO ARTALMACEN (ARTICULO_, ALMACEN_, STOCK) VALUES ('TLR-PASTILLA', "
                               "'01', 100) MATCHING (ARTICULO_, ALMACEN_)",
                               "UPDATE OR INSERT INTO ARTALMACEN (ARTICULO_, ALMACEN_, STOCK) VALUES ('TLR-DISCO', '01', "
                               "100) MATCHING (ARTICULO_, ALMACEN_)"});
  // The pack moves no stock again for the suite's other tests, however this one ends.
  struct TAlFinal {
    std::function<void()> f;
    ~TAlFinal() { f(); }
  } const restaurar{[&] {
    entorno_->Ejecutar(kTaller, {"UPDATE ARTICULO SET AFECTA_STOCK = 'N' WHERE ARTICULO_ = 'TLR-KITFRENO'"});
  }};
  const auto antes = componentes();
  json orden = OrdenNueva(*entorno_, *taller_, true);
  ASSERT_EQ(orden["ordenes_trabajo"][0]["lineas_materia_prima"][1]["id_"], "TLR-KITFRENO");
  const auto reservadas = existencias();
  EXPECT_NE(componentes(), antes) << "the components are taken with their pack";
  for (int vez = 1; vez <= 2; ++vez) {
    orden["timeupdate"] = MarcaPosterior();
    const TExportado r = taller_->Escribir("UpdateOrdenReparacionJSON", {}, {orden, 1});
    ASSERT_EQ(r.error, "VALIDADO") << vez << " " << r.cuerpo.dump();
    EXPECT_EQ(existencias(), reservadas) << vez;
  }
}

// The notices name the customer the record names, also after an update that moves
// the order to another customer: its name, or its trade name while
// "MostrarNombreComercial" is set.
TEST_F(MetodosTallerTest, TheOrderNoticesNameTheCustomerOfTheRecord) {
  entorno_->Ejecutar(kTaller, {"UPDATE CLIENTE SET NOMCOMERCIAL = 'Atlántica' WHERE CLIENTE_ = 40"});
  const std::filesystem::path cola = entorno_->Raiz() / "avisos_ordenes.eml";
  std::filesystem::remove(cola);
  TEnvioAvisos avisos(cola.string(), [] { return TAjustesMailAvisos{}; });
  SetEnvioAvisos(&avisos);
  json orden = OrdenNueva(*entorno_, *taller_, false);
  const std::string clave = "2/" + orden["documento_"].get<std::string>();
  struct Caso {
    const char* cliente;
    bool comercial;
  } casos[] = {{"40", true}, {"40", false}, {"41", true}};
  for (const Caso& c : casos) {
    entorno_->Datos().IniServicio().WriteBool("Email avisos", "MostrarNombreComercial", c.comercial);
    orden["cliente_"] = c.cliente;
    orden["timeupdate"] = MarcaPosterior();
    const TExportado r = taller_->Escribir("UpdateOrdenReparacionJSON", {}, {orden, 1});
    EXPECT_EQ(r.error, "") << c.cliente << r.bruto;
  }
  entorno_->Datos().IniServicio().WriteBool("Email avisos", "MostrarNombreComercial", false);
  SetEnvioAvisos(nullptr);
  std::ifstream fichero(cola, std::ios::binary);
  std::stringstream texto;
  texto << fichero.rdbuf();
  const std::string cola8 = Win1252ToUtf8(texto.str());  // the queue file is in the mail's code page
  const std::string hora = "\\d\\d:\\d\\d:\\d\\d - ";
  const std::string actualizada = hora + "Actualizada la orden de reparación del cliente ";
  EXPECT_TRUE(std::regex_match(
      cola8, std::regex(hora + "Guardada nueva orden de reparación del cliente 41-Ferretería López con número " +
                              clave + "\r\n" + actualizada + "40-Atlántica con número " + clave + "\r\n" +
                              actualizada + "40-Transportes Atlánticos con número " + clave + "\r\n" + actualizada +
                              "41- con número " + clave + "\r\n")))
      << texto.str();
}

// Two calls of `metodo` at the same moment, each in a session of its own.
std::pair<TExportado, TExportado> ALaVez(TEntornoServicio& entorno, const char* metodo, const std::vector<json>& a,
                                         const std::vector<json>& b) {
  TClienteExportaciones ca(entorno, kTaller), cb(entorno, kTaller);
  auto fa = std::async(std::launch::async, [&] { return ca.Escribir(metodo, {}, a); });
  auto fb = std::async(std::launch::async, [&] { return cb.Escribir(metodo, {}, b); });
  return std::pair{fa.get(), fb.get()};
}

// Two calls at the same moment, each in its own session: never two orders with
// one number, never an update silently lost, never two objects with one code.
TEST_F(MetodosTallerTest, WritesAtTheSameMomentNeverShareANumberOrLoseAnEdit) {
  json orden = OrdenDemo(*entorno_, 1);
  orden["documento_"] = "0";
  for (int vuelta = 0; vuelta < 3; ++vuelta) {
    const auto [a, b] = ALaVez(*entorno_, "SaveOrdenReparacionJSON", {Distinta(orden)}, {Distinta(orden)});
    for (const TExportado* r : {&a, &b}) {
      EXPECT_EQ(r->error, "") << r->error;
      EXPECT_GT(r->lista.get<int>(), 0);
    }
    EXPECT_NE(a.lista, b.lista);
  }
  EXPECT_EQ(Valor(*entorno_, "SELECT COUNT(*) FROM (SELECT NUMERO_ FROM ORDEN_REPARACION WHERE TIPO_ = 24 AND "
                             "SERIE_ = 2 GROUP BY NUMERO_ HAVING COUNT(*) > 1)"),
            "0");

  // Two updates of one order: one fails with the lock-conflict text, or both
  // apply, one after the other.
  json cambio = OrdenDemo(*entorno_, 1);
  cambio["timeupdate"] = MarcaPosterior();
  json otro = cambio;
  cambio["referencia"] = "Primera";
  otro["referencia"] = "Segunda";
  const auto [u1, u2] = ALaVez(*entorno_, "UpdateOrdenReparacionJSON", {cambio, 2}, {otro, 2});
  std::vector<std::string> aplicadas;
  for (const auto* r : {&u1, &u2}) {
    if (r->error == "VALIDADO") aplicadas.push_back(r == &u1 ? "Primera" : "Segunda");
    else EXPECT_EQ(r->error, kTextoConflictoDeBloqueo);
  }
  ASSERT_FALSE(aplicadas.empty());
  const std::string referencia =
      Valor(*entorno_, "SELECT REFERENCIA FROM ORDEN_REPARACION WHERE TIPO_=24 AND SERIE_=2 AND NUMERO_=1");
  EXPECT_TRUE(std::find(aplicadas.begin(), aplicadas.end(), referencia) != aplicadas.end()) << referencia;

  // Two saves of one plate: one stored, the other a clean error.
  const auto [o1, o2] =
      ALaVez(*entorno_, "SaveObjetoReparacionJSON", {Objeto("DOBLE-1", "2")}, {Objeto("DOBLE-1", "11", "3")});
  EXPECT_EQ((o1.error.empty() ? 1 : 0) + (o2.error.empty() ? 1 : 0), 1) << o1.error << " / " << o2.error;
  EXPECT_NE(Dueno(*entorno_, "DOBLE-1"), "<none>");
}

// A save of an order whose number or series another writer holds and has not
// committed: a clean error at once, nothing stored, the counter unchanged; and
// once the holder is gone the same save goes through.
TEST_F(MetodosTallerTest, AnOrderSaveMeetingAnotherWritersRowsFailsCleanly) {
  // No wait for the series: the held series answers at once.
  entorno_->Datos().IniServicio().WriteInteger("Firebird", "EsperaSerie", 0);
  json orden = Distinta(OrdenDemo(*entorno_, 1));
  const std::string duplicado = "La orden de reparación 2/310 no puede guardarse en Holvane ERP porque el número ya "
                                "existe. Revise y cambie el número en Tavenor y vuelva a exportarlo.";
  const std::string serieOcupada = "La serie 2 está siendo numerada por otra operación. Vuelva a intentarlo.";
  struct Caso {
    const char* nombre;
    const char* retenida;  // what the other transaction writes and holds
    const char* numero;
    const char* definitiva;
    std::vector<std::string> errores;  // the clean answers
  } casos[] = {
      {"its own number, stored by another writer", "INSERT INTO ORDEN_REPARACION (TIPO_, SERIE_, NUMERO_, CLIENTE_) "
       "VALUES (24, 2, 310, 41)", "310", "false", {duplicado, kTextoConflictoDeBloqueo}},
      {"its own number, final, the series held",
       "UPDATE SERIE SET SIGORDENREPARACION = SIGORDENREPARACION WHERE SERIE_ = 2", "310", "true", {serieOcupada}},
      {"numbered, the series held", "UPDATE SERIE SET SIGORDENREPARACION = SIGORDENREPARACION WHERE SERIE_ = 2", "0",
       "false", {serieOcupada}},
  };
  for (const Caso& c : casos) {
    const std::string contador = Valor(*entorno_, "SELECT SIGORDENREPARACION FROM SERIE WHERE SERIE_ = 2");
    const std::string guardadas = Contar(*entorno_, "SERIE_ = 2");
    orden["documento_"] = c.numero;
    orden["serie_definitiva"] = c.definitiva;
    LogCapture log;
    const TExportado r =
        MientrasRetiene(*entorno_, c.retenida, [&] { return taller_->Escribir("SaveOrdenReparacionJSON", {}, {orden}); });
    EXPECT_TRUE(std::find(c.errores.begin(), c.errores.end(), r.error) != c.errores.end())
        << c.nombre << ": " << r.error;
    EXPECT_EQ(r.lista, -1) << c.nombre;
    EXPECT_EQ(log.Count("Error guardando orden de reparación: "), 1) << c.nombre;
    EXPECT_EQ(Contar(*entorno_, "SERIE_ = 2"), guardadas) << c.nombre;
    EXPECT_EQ(Valor(*entorno_, "SELECT SIGORDENREPARACION FROM SERIE WHERE SERIE_ = 2"), contador) << c.nombre;
  }
  const TExportado libre = taller_->Escribir("SaveOrdenReparacionJSON", {}, {orden});
  EXPECT_EQ(libre.error, "");
  EXPECT_GT(libre.lista.get<int>(), 0);
  entorno_->Datos().IniServicio().DeleteKey("Firebird", "EsperaSerie");
}

// Saves of one number of their own, and updates of one plate, at the same moment:
// one applied; the other a clean error, or applied after the first; never two
// orders with one number nor an edit lost, and the plate's columns the record
// does not carry keep what the ERP stored. Two saves of one number with other
// content (another reference: the same customer, warehouse, object, moment and
// jobs) are two orders: the first stored answers its number, the other is told
// the number exists.
TEST_F(MetodosTallerTest, WritesOfOneKeyAtTheSameMomentLeaveOneResult) {
  json orden = OrdenDemo(*entorno_, 1);
  orden["serie_definitiva"] = "true";
  for (int numero = 500; numero < 503; ++numero) {
    orden["documento_"] = std::to_string(numero);
    json otra = orden;
    otra["referencia"] = "Otra";
    const auto [a, b] = ALaVez(*entorno_, "SaveOrdenReparacionJSON", {orden}, {otra});
    const std::string ocupado = "La orden de reparación 2/" + std::to_string(numero) +
                                " no puede guardarse en Holvane ERP porque el número ya existe. Revise y cambie el "
                                "número en Tavenor y vuelva a exportarlo.";
    std::vector<std::string> guardadas;
    for (const TExportado* r : {&a, &b}) {
      if (r->error.empty()) {
        EXPECT_EQ(r->lista, numero);
        guardadas.push_back(r == &a ? orden["referencia"].get<std::string>() : "Otra");
      } else {
        EXPECT_EQ(r->error, ocupado) << numero;
        EXPECT_EQ(r->lista, -1);
      }
    }
    ASSERT_EQ(guardadas.size(), 1u) << numero;
    EXPECT_EQ(Contar(*entorno_, "SERIE_ = 2 AND NUMERO_ = " + std::to_string(numero)), "1") << numero;
    EXPECT_EQ(Valor(*entorno_, "SELECT REFERENCIA FROM ORDEN_REPARACION WHERE TIPO_ = 24 AND SERIE_ = 2 AND "
                               "NUMERO_ = " + std::to_string(numero)),
              guardadas.front());
  }
  EXPECT_EQ(Valor(*entorno_, "SELECT SIGORDENREPARACION FROM SERIE WHERE SERIE_ = 2"), "503");

  entorno_->Ejecutar(kTaller, {"INSERT INTO AUTOMOVIL (MATRICULA_, CLIENTE_, MODELO, COLOR) "
                               "VALUES ('PAR-1', 2, 'Viejo', 'Gris')"});
  for (int vuelta = 0; vuelta < 3; ++vuelta) {
    const auto [a, b] =
        ALaVez(*entorno_, "UpdateObjetoReparacionJSON", {Objeto("PAR-1", "11", "3")}, {Objeto("PAR-1", "11", "1")});
    std::vector<std::string> aplicados;
    for (const TExportado* r : {&a, &b}) {
      if (r->error.empty()) {
        EXPECT_EQ(r->lista, "PAR-1");
        aplicados.push_back(r == &a ? "11/3/Gris" : "11/1/Gris");
      } else {
        EXPECT_EQ(r->error, kTextoConflictoDeBloqueo);
        EXPECT_EQ(r->lista, "");
      }
    }
    ASSERT_FALSE(aplicados.empty()) << vuelta;
    // The later of two applied updates, or the one applied.
    const std::string dueno = Dueno(*entorno_, "PAR-1");
    EXPECT_TRUE(std::find(aplicados.begin(), aplicados.end(), dueno) != aplicados.end()) << vuelta << ": " << dueno;
  }
  EXPECT_EQ(Valor(*entorno_, "SELECT COUNT(*) FROM AUTOMOVIL WHERE MATRICULA_ = 'PAR-1'"), "1");
}

// --- Days with repair orders ---------------------------------------------------------------

const char* const k13 = "13/04/2026 00:00:00";
const char* const k14 = "14/04/2026 00:00:00";
const char* const k15 = "15/04/2026 00:00:00";

struct TFiltroOrdenes {
  int cliIni = 0, cliFin = 999999;
  std::string rutas{}, series{}, finalizadas{};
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

// --- Orders of one day ------------------------------------------------------------------------

TExportado Ordenes(const TClienteExportaciones& cliente, const char* dia, const TFiltroOrdenes& f = {}) {
  return cliente.Llamar("GetOrdenesReparacionJSON",
                        json::array({f.cliIni, f.cliFin, f.rutas, dia, f.series, f.finalizadas}));
}

// The answer keyed "serie/numero", in the order the database gave it.
std::map<std::string, json> PorClave(const json& lista) {
  std::map<std::string, json> r;
  for (const json& o : lista)
    r[o.at("serie_").get<std::string>() + "/" + o.at("documento_").get<std::string>()] = o;
  return r;
}

TEST_F(MetodosTallerTest, TheOrdersOfADayAreThoseOfTheirOwnLoadUnderTheDaysFilters) {
  struct Caso {
    const char* nombre;
    const char* dia;
    TFiltroOrdenes filtro;
    std::vector<std::pair<int, int>> ordenes;
  } casos[] = {
      {"unfinished only", "2026-04-13 00:00:00.000", {}, {{1, 60}}},
      {"finished too", "2026-04-13 00:00:00.000", {.finalizadas = "S"}, {{1, 60}, {1, 61}}},
      {"a time of day keeps its whole day", "2026-04-13 18:30:00.000", {.finalizadas = "S"}, {{1, 60}, {1, 61}}},
      {"route of a sub-account only", "2026-04-13 00:00:00.000", {.rutas = "costa", .finalizadas = "S"}, {{1, 60}}},
      {"FINALIZADA NULL with S; a customer without row never", "2026-04-14 00:00:00.000", {.finalizadas = "S"},
       {{2, 62}}},
      {"FINALIZADA NULL left out otherwise", "2026-04-14 00:00:00.000", {}, {}},
      {"an order at 23:59:59", "2026-04-15 00:00:00.000", {.series = "1,2"}, {{1, 64}}},
      {"another series", "2026-04-15 00:00:00.000", {.series = "2"}, {}},
      {"range reversed", "2026-04-13 00:00:00.000", {.cliIni = 3, .cliFin = 1}, {}},
      {"a day without orders", "2026-04-16 00:00:00.000", {.finalizadas = "S"}, {}},
      {"raw materials with property values, labour, machinery and other lines", "2024-05-06 00:00:00.000",
       {.finalizadas = "S"}, {{2, 1}}},
      {"advances and an attachment", "2024-05-13 00:00:00.000", {.finalizadas = "S"}, {{5, 1}}},
  };
  for (const Caso& c : casos) {
    LogCapture log;
    const TExportado r = Ordenes(*taller_, c.dia, c.filtro);
    ASSERT_EQ(r.estado, 200) << c.nombre << r.bruto.substr(0, 300);
    EXPECT_EQ(r.error, "") << c.nombre;
    std::map<std::string, json> esperadas;
    for (const auto& [serie, numero] : c.ordenes)
      esperadas[std::to_string(serie) + "/" + std::to_string(numero)] = OrdenCargada(*entorno_, serie, numero);
    EXPECT_EQ(r.lista.size(), c.ordenes.size()) << c.nombre;
    EXPECT_EQ(PorClave(r.lista), esperadas) << c.nombre;
    const auto registros = log.Records();
    if (c.ordenes.empty()) {
      EXPECT_TRUE(registros.empty()) << c.nombre;
      continue;
    }
    ASSERT_EQ(registros.size(), 1u) << c.nombre;
    EXPECT_EQ(registros[0].nivel, 3);
    EXPECT_EQ(registros[0].mensaje, "Exportadas " + std::to_string(c.ordenes.size()) +
                                        " ordenes de reparación del día " + std::string(c.dia + 8, 2) + "/" +
                                        std::string(c.dia + 5, 2) + "/" + std::string(c.dia, 4))
        << c.nombre;
  }
}

TEST_F(MetodosTallerTest, ASeriesItemThatIsNoIntegerFailsTheOrdersOfADay) {
  for (const char* series : {"x", "1,,2"}) {
    LogCapture log;
    const TExportado r = Ordenes(*taller_, "2026-04-13 00:00:00.000", {.series = series, .finalizadas = "S"});
    ASSERT_EQ(r.estado, 200) << series;
    const std::string error = std::string("'") + (series[0] == 'x' ? "x" : "") + "' is not a valid integer value";
    EXPECT_EQ(r.error, error) << series;
    EXPECT_EQ(r.lista, json::array()) << series;
    const auto registros = log.Records();
    ASSERT_EQ(registros.size(), 1u) << series;
    EXPECT_EQ(registros[0].nivel, 4);
    EXPECT_EQ(registros[0].mensaje, "Error exportando ordenes de reparación: " + error);
  }
}

// --- An update and the money received ------------------------------------------------------

// A new order of two advances (20 and 15 on concept 240) on 15/01/2030, to be
// saved.
json OrdenConAnticipos(TEntornoServicio& entorno) {
  json orden = Distinta(OrdenDemo(entorno, 1));
  orden["documento_"] = "0";
  orden["anticipo"] = "35";
  orden["anticipos"] = json::array(
      {{{"fecha", "06/05/2024"}, {"concepto_", "240"}, {"descripcion", "Señal"}, {"haber", "20"}, {"vendedor_", "02"}},
       {{"fecha", "07/05/2024"}, {"concepto_", "240"}, {"descripcion", "Resto"}, {"haber", "15"}, {"vendedor_", "02"}}});
  return orden;
}

// The ledger rows of the due dates `vencimientos` (a list or a select of keys):
// the due dates, their links, movements and uses, every column but the row key
// only the test schema has.
std::string FilasAnticipos(TEntornoServicio& entorno, const std::string& vencimientos) {
  return FilasGuardadas(entorno, kTaller, {"VENCIMIENTO", "VTOANTICOBRO", "MOVIMIENTOCARTERA", "REFERENCIASVTO"},
                        "WHERE VENCIMIENTO_ IN (" + vencimientos + ")", {"ID"});
}

std::string AnticiposDe(const std::string& numero) {
  return "SELECT VENCIMIENTO_ FROM VTOANTICOBRO WHERE TIPO_ = 24 AND SERIE_ = 2 AND NUMEROSALIDA_ = " + numero;
}

// Order 2/`numero` of 15/01/2030 as the clients read it (the day's orders), ready
// to be sent back unbooked.
json OrdenLeida(const TClienteExportaciones& cliente, const std::string& numero) {
  const TExportado dia = cliente.Llamar("GetOrdenesReparacionJSON",
                                        json::array({0, 999999, "", "2030-01-15 00:00:00.000", "", "S"}));
  EXPECT_EQ(dia.error, "") << dia.bruto.substr(0, 300);
  json orden = PorClave(dia.lista)["2/" + numero];
  EXPECT_FALSE(orden.is_null()) << "2/" << numero;
  orden["VALIDAR_ORDENES"] = "false";
  return orden;
}

// The header's amounts beside the sum of the advances stored.
std::vector<V> Importes(TEntornoServicio& entorno, const std::string& numero) {
  return Filas(entorno, kTaller,
               "SELECT o.ANTICIPO, o.ANTICIPOTOTAL, (SELECT SUM(v.IMPORTE) FROM VENCIMIENTO v WHERE v.VENCIMIENTO_ IN (" +
                   AnticiposDe(numero) + ")) FROM ORDEN_REPARACION o WHERE o.TIPO_ = 24 AND o.SERIE_ = 2 AND o.NUMERO_ = " +
                   numero);
}

// An order whose first advance's receipt is posted, cashed, remitted, given its
// own account and used on the delivery note 10/1/802, and whose second advance
// was received in two payments: sent back as read, every row of its advances
// stays as it was; sent back with a new advance, that one alone is inserted.
TEST_F(MetodosTallerTest, AnUpdateKeepsTheMoneyReceivedAsStored) {
  const TExportado guardada = taller_->Escribir("SaveOrdenReparacionJSON", {}, {OrdenConAnticipos(*entorno_)});
  ASSERT_EQ(guardada.error, "") << guardada.bruto;
  const std::string numero = std::to_string(guardada.lista.get<int>());
  const auto clave = [&](const char* importe) {
    return Valor(*entorno_, "SELECT VENCIMIENTO_ FROM VENCIMIENTO WHERE IMPORTE = " + std::string(importe) +
                                " AND VENCIMIENTO_ IN (" + AnticiposDe(numero) + ")");
  };
  const std::string primero = clave("20"), segundo = clave("15");
  entorno_->Ejecutar(
      kTaller,
      {"UPDATE VENCIMIENTO SET CONTABILIZADO = 'S', REMESADO = 'S' WHERE VENCIMIENTO_ = " + primero,
       "UPDATE MOVIMIENTOCARTERA SET CONTABILIZADO = 'S', MOVIMIENTOCAJA_ = 77, REMESA_ = 5, CONTRAPARTIDA = "
       "'5720000001', USADO = 20 WHERE NUMERO = 2 AND VENCIMIENTO_ = " + primero,
       "INSERT INTO REFERENCIASVTO (VENCIMIENTO_, SERIE_, NUMERODOC_, TIPODOC_, TIPO_REF, SERIE_REF, NUMDOC_REF, "
       "IMPORTE_REF, ES) VALUES (" + primero + ", 2, " + numero + ", 24, 10, 1, 802, 20, 'S')",
       "UPDATE MOVIMIENTOCARTERA SET HABER = 10 WHERE NUMERO = 2 AND VENCIMIENTO_ = " + segundo,
       "INSERT INTO MOVIMIENTOCARTERA (VENCIMIENTO_, NUMERO, FECHA, TIPO_, CONCEPTO_, CONCEPTO, DEBE, HABER, "
       "CONTRAPARTIDA, SUBTIPO, VENDEDOR_) VALUES (" + segundo +
           ", 3, '2024-05-08', 'C', 240, 'Anticipo Orden 0002/" + numero + "', 0, 5, '5700000000', 'A', '02')"});
  const std::string claves = primero + ", " + segundo;
  const std::string antes = FilasAnticipos(*entorno_, claves);
  ASSERT_NE(antes.find("USADO=20"), std::string::npos) << antes;

  json leida = OrdenLeida(*taller_, numero);
  ASSERT_EQ(leida["anticipos"].size(), 3u) << "one receipt, then two of one advance";
  TExportado r = taller_->Escribir("UpdateOrdenReparacionJSON", {}, {leida, 1});
  ASSERT_EQ(r.error, "") << r.bruto;
  EXPECT_EQ(r.lista.get<int>(), std::stoi(numero));
  EXPECT_EQ(FilasAnticipos(*entorno_, AnticiposDe(numero)), antes);
  EXPECT_EQ(Importes(*entorno_, numero), (std::vector<V>{{"35", "35", "35"}}));

  leida = OrdenLeida(*taller_, numero);
  leida["anticipos"].push_back(
      {{"fecha", "09/05/2024"}, {"concepto_", "240"}, {"descripcion", "Tercera"}, {"haber", "5"}, {"vendedor_", "02"}});
  r = taller_->Escribir("UpdateOrdenReparacionJSON", {}, {leida, 1});
  ASSERT_EQ(r.error, "") << r.bruto;
  EXPECT_EQ(FilasAnticipos(*entorno_, claves), antes);
  const std::string nueva = AnticiposDe(numero) + " AND VENCIMIENTO_ NOT IN (" + claves + ")";
  EXPECT_EQ(Filas(*entorno_, kTaller,
                  "SELECT v.IMPORTE, m.NUMERO, m.DEBE, m.HABER FROM VENCIMIENTO v JOIN MOVIMIENTOCARTERA m ON "
                  "m.VENCIMIENTO_ = v.VENCIMIENTO_ WHERE v.VENCIMIENTO_ IN (" + nueva + ") ORDER BY m.NUMERO"),
            (std::vector<V>{{"5", "1", "5", "0"}, {"5", "2", "0", "5"}}));
  EXPECT_EQ(Importes(*entorno_, numero), (std::vector<V>{{"40", "40", "40"}}));

  // Two receipts echoing a key the order does not hold: one advance of their sum,
  // under a key of its own.
  leida = OrdenLeida(*taller_, numero);
  for (const char* haber : {"3", "2"})
    leida["anticipos"].push_back({{"fecha", "10/05/2024"}, {"concepto_", "240"}, {"descripcion", "Ajena"},
                                  {"haber", haber}, {"vendedor_", "02"}, {"vencimiento_", "999999"}});
  r = taller_->Escribir("UpdateOrdenReparacionJSON", {}, {leida, 1});
  ASSERT_EQ(r.error, "") << r.bruto;
  EXPECT_EQ(FilasAnticipos(*entorno_, claves), antes);
  const auto ajena = Filas(*entorno_, kTaller,
                           "SELECT IMPORTE, VENCIMIENTO_ FROM VENCIMIENTO WHERE FECHA = '2024-05-10' AND VENCIMIENTO_ IN (" +
                               AnticiposDe(numero) + ")");
  ASSERT_EQ(ajena.size(), 1u);
  EXPECT_EQ(ajena[0][0], "5");
  EXPECT_NE(ajena[0][1], "999999");
  EXPECT_EQ(Importes(*entorno_, numero), (std::vector<V>{{"45", "45", "45"}}));
}

// A second device's copy read before an advance was taken passes the
// synchronisation test (the advance leaves the change time as it was): the
// advance and its receipt stay, and the header counts it.
TEST_F(MetodosTallerTest, AnOlderCopyCannotUndoAnAdvance) {
  json orden = OrdenConAnticipos(*entorno_);
  orden["anticipos"].erase(1);
  orden["anticipo"] = "20";
  const TExportado guardada = taller_->Escribir("SaveOrdenReparacionJSON", {}, {orden});
  ASSERT_EQ(guardada.error, "") << guardada.bruto;
  const std::string numero = std::to_string(guardada.lista.get<int>());
  const json vieja = OrdenLeida(*taller_, numero);

  const json anticipo = {{"subtipo", "ANTICIPO_ORDEN_ERP"}, {"tipo_doc", "24"},      {"serie_", "2"},
                         {"documento_", numero},              {"fecha", "10/05/2024"}, {"concepto_", "240"},
                         {"descripcion", "Entrega a cuenta"}, {"haber", "30"},         {"vendedor_", "02"}};
  const TExportado cobro = taller_->Escribir("SaveMovimientoCarteraJSON", {}, {anticipo, ""});
  ASSERT_EQ(cobro.error, "") << cobro.bruto;
  ASSERT_EQ(cobro.lista.size(), 1u) << cobro.bruto;
  const std::string clave = cobro.lista[0].at("vencimiento_");
  const std::string tomado = FilasAnticipos(*entorno_, clave);

  const TExportado r = taller_->Escribir("UpdateOrdenReparacionJSON", {}, {vieja, 1});
  ASSERT_EQ(r.error, "") << r.bruto;
  EXPECT_EQ(FilasAnticipos(*entorno_, clave), tomado);
  EXPECT_EQ(Filas(*entorno_, kTaller,
                  "SELECT NUMERO, HABER FROM MOVIMIENTOCARTERA WHERE NUMERO > 1 AND VENCIMIENTO_ = " + clave),
            (std::vector<V>{{"2", "30"}}));
  EXPECT_EQ(Importes(*entorno_, numero), (std::vector<V>{{"50", "50", "50"}}));
}

// The reads over HTTP as the clients post them: every input in "_parameters", the
// login object first. The date method writes no line on success.
TEST_F(MetodosTallerTest, TheReadsGoOverHttp) {
  TServicioHttp servicio(entorno_->Datos());
  TClienteHttp http(servicio.Puerto());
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
  EXPECT_EQ(llamar("GetOrdenesReparacionJSON", {0, 999999, "", "2026-04-15 00:00:00.000", "", ""}),
            json::array({OrdenCargada(*entorno_, 1, 64)}));
  EXPECT_EQ(llamar("GetObjetosReparacionClienteJSON", {1}).size(), 2u);
}

// The writes as the clients post them: one record alone as the body, a record and
// a mode in "_parameters", on the session of the login.
TEST_F(MetodosTallerTest, TheWritesGoOverHttp) {
  const TServicioHttp servicio(entorno_->Datos());
  TClienteHttp http(servicio.Puerto());
  ASSERT_EQ(http.Post("LoginBDJSON", taller_->LoginJSON().dump()).cuerpo, R"({"result":["",true]})");
  const auto escribir = [&](const char* metodo, const std::string& cuerpo) {
    const TRespuestaHttpMetodo r = http.Post(metodo, cuerpo);
    EXPECT_EQ(r.estado, 200) << metodo << r.cuerpo;
    return json::parse(r.cuerpo)["result"];
  };
  EXPECT_EQ(escribir("SaveObjetoReparacionJSON", Objeto("HTTP-1", "2").dump()), json::array({"", "HTTP-1"}));
  EXPECT_EQ(escribir("UpdateObjetoReparacionJSON", Objeto("HTTP-1", "11", "3").dump()), json::array({"", "HTTP-1"}));
  EXPECT_EQ(Dueno(*entorno_, "HTTP-1"), "11/3/");
  json orden = Distinta(OrdenDemo(*entorno_, 1));
  orden["documento_"] = "0";
  const json guardada = escribir("SaveOrdenReparacionJSON", orden.dump());
  ASSERT_EQ(guardada.size(), 2u) << guardada;
  EXPECT_EQ(guardada[0], "");
  orden["documento_"] = std::to_string(guardada[1].get<int>());
  orden["referencia"] = "Por HTTP";
  orden["timeupdate"] = MarcaPosterior();
  EXPECT_EQ(escribir("UpdateOrdenReparacionJSON", json{{"_parameters", {orden, 1}}}.dump()),
            json::array({"", guardada[1]}));
  EXPECT_EQ(Valor(*entorno_, "SELECT REFERENCIA FROM ORDEN_REPARACION" + Donde(orden)), "Por HTTP");
}

}  // namespace
