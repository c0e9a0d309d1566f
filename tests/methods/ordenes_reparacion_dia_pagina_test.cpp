// The day of repair orders loads set-based: the day's answer equals, order by
// order, what each order answers loaded on its own (Consultar and its mapper),
// while orders of one page share what their headers, jobs and lines name and
// the dates of the delivery notes they were invoiced on, and a day of four
// orders runs as many statements as a day of two.
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "business/production/orden_reparacion.h"
#include "erp/embedded_scripts.h"
#include "erp/script_runner.h"
#include "json/orden_reparacion_json.h"
#include "platform/db/ib_statement.h"
#include "platform/db/ibx.h"
#include "tests/methods/exportaciones.h"
#include "tests/service/entorno_servicio.h"
#include "tests/support/company_database.h"
#include "tests/support/sentencias_vistas.h"

namespace {

using json = nlohmann::ordered_json;

constexpr const char* kEmpresa = "ORP";

// What tells the orders of a page apart: customer 1 through sub-account 4 (its
// vehicle 5678DEF, contact 2, payment form 2, state REP, a signature), customer
// 41 directly (1234ABC, payment form 1, PTE), and, on the day of four only,
// customers 9401 and 9402 through sub-accounts of their own (kOtros), each with
// its own vehicle, warehouse, seller, payment form and state, so that a read per
// distinct code would run more statements on that day (their province and
// country are customer 1's: those are read once per distinct key).
struct TClienteOrden {
  int cliente;
  const char* subcuenta;
  const char* matricula;
  const char* contacto;
  int formaPago;
  const char* estado;
  bool firma;
  const char* almacen;
  const char* vendedor;
};
constexpr TClienteOrden kClientes[] = {{1, "4", "5678DEF", "2", 2, "REP", true, "01", "02"},
                                       {41, "NULL", "1234ABC", "NULL", 1, "PTE", false, "OR2", "OR2"},
                                       {9401, "1", "9401AAA", "1", 93, "OR3", false, "OR3", "OR3"},
                                       {9402, "1", "9402BBB", "NULL", 94, "OR4", true, "OR4", "OR4"}};
constexpr const char* kOtros[] = {
    "INSERT INTO CLIENTE (CLIENTE_, NOMBRE, PROVINCIA_, PAIS_) VALUES (9401, 'Taller tres', 29, 724)",
    "INSERT INTO CLIENTE (CLIENTE_, NOMBRE, PROVINCIA_, PAIS_) VALUES (9402, 'Taller cuatro', 29, 724)",
    "INSERT INTO CONTACTOCLI (CLIENTE_, NUMEROCONT_, CONTACTO_NOMBRE) VALUES (9401, 1, 'Luis')",
    "INSERT INTO SUBCUENTA (CLIENTE_, NUMERO, DESCRIPCION) VALUES (9401, 1, 'Flota tres')",
    "INSERT INTO SUBCUENTA (CLIENTE_, NUMERO, DESCRIPCION) VALUES (9402, 1, 'Flota cuatro')",
    "INSERT INTO AUTOMOVIL (MATRICULA_, CLIENTE_, NUMERO, MODELO) VALUES ('9401AAA', 9401, 1, 'Berlingo')",
    "INSERT INTO AUTOMOVIL (MATRICULA_, CLIENTE_, NUMERO, MODELO) VALUES ('9402BBB', 9402, 1, 'Partner')",
    "INSERT INTO ALMACEN (ALMACEN_, NOMBRE) VALUES ('OR2', 'Taller dos')",
    "INSERT INTO ALMACEN (ALMACEN_, NOMBRE) VALUES ('OR3', 'Taller tres')",
    "INSERT INTO ALMACEN (ALMACEN_, NOMBRE) VALUES ('OR4', 'Taller cuatro')",
    "INSERT INTO VENDEDOR (VENDEDOR_, NOMBRE) VALUES ('OR2', 'Recepcion dos')",
    "INSERT INTO VENDEDOR (VENDEDOR_, NOMBRE) VALUES ('OR3', 'Recepcion tres')",
    "INSERT INTO VENDEDOR (VENDEDOR_, NOMBRE) VALUES ('OR4', 'Recepcion cuatro')",
    "INSERT INTO FORMAPAGO (FORMAPAGO_, DESCRIPCION, NVENCIMIENTOS, TIPOPAGO) VALUES (93, 'Giro 30', 1, 'RE')",
    "INSERT INTO FORMAPAGO (FORMAPAGO_, DESCRIPCION, NVENCIMIENTOS, TIPOPAGO) VALUES (94, 'Giro 60', 1, 'RE')",
    "INSERT INTO ORDEN_REPARACION_ESTADO (ESTADO_, DESCRIPCION) VALUES ('OR3', 'Esperando piezas')",
    "INSERT INTO ORDEN_REPARACION_ESTADO (ESTADO_, DESCRIPCION) VALUES ('OR4', 'Listo')",
};

// The delivery notes (type 10, series 2) the orders were invoiced on, and the
// date each gives "fecha_fac"; a note since deleted has no row (the zero date).
struct TNota {
  int numero;
  const char* fecha;  // SALIDAALMACEN.FECHA; null, no row
  const char* fechaFac;
};
constexpr TNota kNotas[] = {{8101, "2031-06-01 11:00:00", "01/06/2031 11:00:00"},
                            {8102, nullptr, "30/12/1899 00:00:00"},
                            {8201, "2031-06-02 12:00:00", "02/06/2031 12:00:00"},
                            {8202, "2031-06-02 13:30:00", "02/06/2031 13:30:00"},
                            {8204, nullptr, "30/12/1899 00:00:00"}};
// Order → note: 9203 shares 9201's.
constexpr std::pair<int, int> kNotaDeOrden[] = {{9101, 8101}, {9102, 8102}, {9201, 8201},
                                                {9202, 8202}, {9203, 8201}, {9204, 8204}};

const TNota& NotaDe(int orden) {
  for (const auto& [o, nota] : kNotaDeOrden)
    if (o == orden)
      for (const TNota& n : kNotas)
        if (n.numero == nota) return n;
  throw std::out_of_range("no note for order " + std::to_string(orden));
}

// A two-pixel PNG.
constexpr const char* kFirma =
    "X'89504E470D0A1A0A0000000D4948445200000002000000010800000000D14920560000000B49444154789C6360F80F000102010042BEBC680"
    "000000049454E44AE426082'";

// The rows of order 2/`numero` on `dia` of `c`: jobs 1 and 2, each with a tyre
// of a stored size (a breakdown with its value row), a filter and a tyre of a
// size no stored breakdown has (its breakdown and stock read for the line) as
// raw materials, a labour, a machine and another-item line; an advance with two
// movements (due date `vencimiento`) and an attachment; finished and invoiced
// on its note of kNotaDeOrden.
std::vector<std::string> Orden(int numero, const char* dia, const TClienteOrden& c, int vencimiento) {
  const std::string clave = "24, 2, " + std::to_string(numero);
  const std::string fecha = std::string("'2031-06-") + dia + " 10:00:00'";
  std::vector<std::string> filas{
      "INSERT INTO ORDEN_REPARACION (TIPO_, SERIE_, NUMERO_, CLIENTE_, SUBCUENTA, FECHA, ALMACENDESTINO_, NUMLINEAS, "
      "REFERENCIA, VENDEDOR_, FORMAPAGO_, NUMEROCONT_, COSTETOTAL, VENTATOTAL, BASE, TOTALIVA, STOCK, FINALIZADA, "
      "MATRICULA_, ANTICIPO, ANTICIPOTOTAL, ESTADO_, TIMEUPDATE, OR_FIRMA, OR_FECHAFIRMA, FACTURADA, TIPO_ALB_, "
      "SERIE_ALB_, NUMERO_ALB_) VALUES (" + clave + ", " +
          std::to_string(c.cliente) + ", " + c.subcuenta + ", " + fecha + ", '" + c.almacen + "', 2, 'Ref " +
          std::to_string(numero) + "', '" + c.vendedor + "', " + std::to_string(c.formaPago) + ", " + c.contacto +
          ", 120, 300, 250, 50, 'N', 'S', '" +
          c.matricula + "', 30, 30, '" + c.estado + "', " + fecha + ", " + (c.firma ? kFirma : "NULL") + ", " +
          (c.firma ? fecha : "NULL") + ", 'S', 10, 2, " + std::to_string(NotaDe(numero).numero) + ")",
      "INSERT INTO FICHERO_ORDENREPARACION (TIPO_, SERIE_, NUMERO_, DESCRIPCION, PATH, DOCUMENTO, FECHA) VALUES (" +
          clave + ", 'Foto', 'foto.jpg', 'Entrada', " + fecha + ")",
  };
  for (const int trabajo : {1, 2}) {
    const std::string t = std::to_string(trabajo);
    const std::string linea = std::to_string(trabajo * 1000 + 1);
    filas.push_back("INSERT INTO ORDEN_TRABAJO (TIPO_, SERIE_, NUMERO_, TRABAJO_, NUMLIN, COSTETOTAL, VENTATOTAL, "
                    "OBSERVACIONES) VALUES (" + clave + ", " + t + ", " + t + ", 60, 150, 'Trabajo " + t + "')");
    const char* const articulos[] = {"TLR-NEUMATICO", "TLR-FILTRO", "TLR-NEUMATICO"};
    for (int a = 0; a < 3; ++a)
      filas.push_back("INSERT INTO LINEASALIDA (TIPO_, SERIE_, NUMERO_, NUM_LIN, ARTICULO_, MAGNITUD_, IVA_, "
                      "ALMACEN_, CONCEPTO, CANTIDAD, PRECIO, PRECIOCOSTE, BASE, IVA, IMPORTEIVA, IMPORTETOTAL, "
                      "TRABAJO_, FECHA_CONSUMO, PRECIOVENTA, TOTALVENTA, FACTURABLE) VALUES (" + clave + ", " +
                      std::to_string(trabajo * 1000 + 1 + a) + ", '" + articulos[a] + "', 'UD', 31, '01', 'Pieza', " +
                      std::to_string(a + 1) + ", 10, 10, 20, 21, 4.2, 10, " + t + ", " + fecha +
                      ", 20, 24.2, 'S')");
    filas.push_back("INSERT INTO VAL_PROP_LIN_SAL (TIPO_, SERIE_, NUMERO_, NUM_LIN, PROPIEDAD_, DESGLOSE_, ARTICULO_, "
                    "VALOR_, VALOR_LIN) VALUES (" + clave + ", " + linea +
                    ", 'MEDIDA', 1, 'TLR-NEUMATICO', '205/55R16', '205/55 R16')");
    filas.push_back("INSERT INTO VAL_PROP_LIN_SAL (TIPO_, SERIE_, NUMERO_, NUM_LIN, PROPIEDAD_, DESGLOSE_, ARTICULO_, "
                    "VALOR_, VALOR_LIN) VALUES (" + clave + ", " + std::to_string(trabajo * 1000 + 3) +
                    ", 'MEDIDA', NULL, 'TLR-NEUMATICO', '175/70R14', '175/70 R14')");
    filas.push_back("INSERT INTO ORDEN_TRABAJO_MO (TIPO_, SERIE_, NUMERO_, TRABAJO_, NUMLIN, VENDEDOR_, CANTIDAD, "
                    "COSTEUD, COSTETOTAL, MAG_OPERARIO, FECHA_CONSUMO, VENTAUD, VENTATOTAL, FACTURABLE, BASE, IVA_, "
                    "IVA, IMPORTEIVA) VALUES (" + clave + ", " + t + ", " + linea + ", '02', 1.5, 18.5, 27.75, 1, " +
                    fecha + ", 40, 72.6, 'S', 60, 31, 21, 12.6)");
    filas.push_back("INSERT INTO ORDEN_TRABAJO_MAQ (TIPO_, SERIE_, NUMERO_, TRABAJO_, MAQUINA_, NUMLIN, CANTIDAD, "
                    "COSTEUD, COSTETOTAL, VENTAUD, VENTATOTAL, FECHA_CONSUMO, FACTURABLE, BASE, IVA_, IVA, IMPORTEIVA) "
                    "VALUES (" + clave + ", " + t + ", 'ELEVADOR', " + linea + ", 1, 12.5, 12.5, 30, 36.3, " + fecha +
                    ", 'S', 30, 31, 21, 6.3)");
    filas.push_back("INSERT INTO ORDEN_TRABAJO_OT (TIPO_, SERIE_, NUMERO_, TRABAJO_, ITEMPROCESOVARIOS_, NUMLIN, "
                    "CANTIDAD, COSTEUD, COSTETOTAL, FECHA_CONSUMO, VENTATOTAL, VENTAUD, FACTURABLE, BASE, IVA_, IVA, "
                    "IMPORTEIVA) VALUES (" + clave + ", " + t + ", 'RESIDUOS', " + linea + ", 4, 1.5, 6, " + fecha +
                    ", 14.52, 3, 'N', 12, 31, 21, 2.52)");
  }
  const std::string v = std::to_string(vencimiento);
  const std::string dia10 = std::string("'2031-06-") + dia + "'";
  filas.push_back("INSERT INTO VENCIMIENTO (VENCIMIENTO_, TIPO, FECHA, CONCEPTO, IMPORTE, TIPOPAGO, VENDEDOR_, "
                  "REFERENCIA) VALUES (" + v + ", 'A', " + dia10 + ", 'Anticipo', 30, 'CH', '02', 'Señal')");
  filas.push_back("INSERT INTO VTOANTICOBRO (VENCIMIENTO_, CLIENTE_, SERIE_, NUMEROSALIDA_, TIPO_, NUMERO) VALUES (" +
                  v + ", " + std::to_string(c.cliente) + ", 2, " + std::to_string(numero) + ", 24, 1)");
  for (const int m : {1, 2})
    filas.push_back("INSERT INTO MOVIMIENTOCARTERA (VENCIMIENTO_, NUMERO, FECHA, TIPO_, CONCEPTO, DEBE, HABER, "
                    "SUBTIPO) VALUES (" + v + ", " + std::to_string(m) + ", " + dia10 + ", 'C', 'Anticipo', " +
                    (m == 1 ? "30, 0" : "0, 30") + ", 'A')");
  return filas;
}

// Orders 2/9101 (customer 1) and 2/9102 (41) on 1 June 2031; 2/9201 to 2/9204
// (1, 41, 9401, 9402) on 2 June.
class OrdenesReparacionDiaPaginaTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    entorno_ = new TEntornoServicio("ordenes_reparacion_dia_pagina");
    entorno_->AnadirEmpresa(kEmpresa);
    TIBDatabase bd;
    AbrirBaseDatos(bd, entorno_->Servidor(), entorno_->FicheroEmpresa(kEmpresa));
    RunSqlScript(bd, CompanyWorkshopDemoScript());
    TIBTransaction t(&bd);
    t.StartTransaction();
    TIBSQL sql(&bd, &t);
    const auto ejecutar = [&](const std::string& fila) {
      sql.Close();
      sql.SQL().SetText(fila);
      sql.ExecQuery();
    };
    for (const char* fila : kOtros) ejecutar(fila);
    for (const TNota& n : kNotas)
      if (n.fecha != nullptr)
        ejecutar("INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_, FECHA) VALUES (10, 2, " +
                 std::to_string(n.numero) + ", '" + n.fecha + "')");
    int vencimiento = 9100;
    for (const auto& [dia, ordenes] : {std::pair{"01", 2}, std::pair{"02", 4}})
      for (int i = 0; i < ordenes; ++i) {
        const int numero = (dia[1] == '1' ? 9101 : 9201) + i;
        for (const std::string& fila : Orden(numero, dia, kClientes[i], ++vencimiento)) ejecutar(fila);
      }
    for (const TTamano& tamano : kTamanos) ejecutar(Tamano(tamano));
    sql.Close();
    t.Commit();
    bd.Close();
    cliente_ = new TClienteExportaciones(*entorno_, kEmpresa);
  }
  static void TearDownTestSuite() {
    delete cliente_;
    delete entorno_;
  }

  // The orders of `fecha` (every customer, series 2, finished or not), and the
  // statements the call ran.
  static std::pair<json, TSentenciasVistas> Dia(const char* fecha) {
    TVigiaSentencias vigia;
    const TExportado r = cliente_->Llamar("GetOrdenesReparacionJSON", json::array({0, 999999, "", fecha, "2", "S"}));
    const TSentenciasVistas sentencias = vigia.Vistas();
    EXPECT_EQ(r.error, "") << fecha;
    return {r.lista, sentencias};
  }

  // Days of 2, 64, 65 and 1,000 orders, numbered from `primero`.
  struct TTamano {
    const char* fecha;
    int ordenes;
    int primero;
  };
  static constexpr TTamano kTamanos[] = {{"2031-07-01", 2, 20000},
                                         {"2031-07-02", 64, 20100},
                                         {"2031-07-04", 65, 20200},
                                         {"2031-07-03", 1000, 21000}};
  // The orders of a size's day: order 2/N of customer N, received by a seller
  // of its own (N - 17000), linked to its own delivery note 2/N (of that day,
  // 12:00), with an advance of two movements (due date N + 700000) and a job
  // with a filter and a labour line of that seller.
  static std::string Tamano(const TTamano& t) {
    const std::string fecha = std::string("'") + t.fecha;
    return "EXECUTE BLOCK AS DECLARE I INTEGER = 0; DECLARE N INTEGER; DECLARE V VARCHAR(4); BEGIN WHILE (I < " +
           std::to_string(t.ordenes) + ") DO BEGIN N = " + std::to_string(t.primero) +
           " + :I; V = CAST(:N - 17000 AS VARCHAR(4)); "
           "INSERT INTO CLIENTE (CLIENTE_, NOMBRE) VALUES (:N, 'Taller ' || :N); "
           "INSERT INTO VENDEDOR (VENDEDOR_, NOMBRE) VALUES (:V, 'Recepcion ' || :N); "
           "INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_, FECHA) VALUES (10, 2, :N, " + fecha +
           " 12:00:00'); "
           "INSERT INTO ORDEN_REPARACION (TIPO_, SERIE_, NUMERO_, CLIENTE_, FECHA, ALMACENDESTINO_, NUMLINEAS, "
           "VENDEDOR_, FINALIZADA, ANTICIPO, ANTICIPOTOTAL, FACTURADA, TIPO_ALB_, SERIE_ALB_, NUMERO_ALB_) VALUES "
           "(24, 2, :N, :N, " + fecha + " 10:00:00', '01', 1, :V, 'S', 30, 30, 'S', 10, 2, :N); "
           "INSERT INTO ORDEN_TRABAJO (TIPO_, SERIE_, NUMERO_, TRABAJO_, NUMLIN, COSTETOTAL, VENTATOTAL, "
           "OBSERVACIONES) VALUES (24, 2, :N, 1, 1, 60, 150, 'Trabajo ' || :N); "
           "INSERT INTO LINEASALIDA (TIPO_, SERIE_, NUMERO_, NUM_LIN, ARTICULO_, MAGNITUD_, IVA_, ALMACEN_, CONCEPTO, "
           "CANTIDAD, PRECIO, PRECIOCOSTE, BASE, IVA, IMPORTEIVA, IMPORTETOTAL, TRABAJO_, FECHA_CONSUMO, "
           "PRECIOVENTA, TOTALVENTA, FACTURABLE) VALUES (24, 2, :N, 1001, 'TLR-FILTRO', 'UD', 31, '01', 'Pieza', 1, "
           "10, 10, 20, 21, 4.2, 10, 1, " + fecha + " 10:00:00', 20, 24.2, 'S'); "
           "INSERT INTO ORDEN_TRABAJO_MO (TIPO_, SERIE_, NUMERO_, TRABAJO_, NUMLIN, VENDEDOR_, CANTIDAD, COSTEUD, "
           "COSTETOTAL, MAG_OPERARIO, FECHA_CONSUMO, VENTAUD, VENTATOTAL, FACTURABLE, BASE, IVA_, IVA, IMPORTEIVA) "
           "VALUES (24, 2, :N, 1, 1001, :V, 1.5, 18.5, 27.75, 1, " + fecha +
           " 10:00:00', 40, 72.6, 'S', 60, 31, 21, 12.6); "
           "INSERT INTO VENCIMIENTO (VENCIMIENTO_, TIPO, FECHA, CONCEPTO, IMPORTE, TIPOPAGO, VENDEDOR_) VALUES "
           "(:N + 700000, 'A', " + fecha + "', 'Anticipo', 30, 'CH', :V); "
           "INSERT INTO VTOANTICOBRO (VENCIMIENTO_, CLIENTE_, SERIE_, NUMEROSALIDA_, TIPO_, NUMERO) VALUES "
           "(:N + 700000, :N, 2, :N, 24, 1); "
           "INSERT INTO MOVIMIENTOCARTERA (VENCIMIENTO_, NUMERO, FECHA, TIPO_, CONCEPTO, DEBE, HABER, SUBTIPO) "
           "VALUES (:N + 700000, 1, " + fecha + "', 'C', 'Anticipo', 30, 0, 'A'); "
           "INSERT INTO MOVIMIENTOCARTERA (VENCIMIENTO_, NUMERO, FECHA, TIPO_, CONCEPTO, DEBE, HABER, SUBTIPO) "
           "VALUES (:N + 700000, 2, " + fecha + "', 'C', 'Anticipo', 0, 30, 'A'); "
           "I = I + 1; END END";
  }

  static TEntornoServicio* entorno_;
  static TClienteExportaciones* cliente_;
};
TEntornoServicio* OrdenesReparacionDiaPaginaTest::entorno_ = nullptr;
TClienteExportaciones* OrdenesReparacionDiaPaginaTest::cliente_ = nullptr;

TEST_F(OrdenesReparacionDiaPaginaTest, ADayAnswersAsEachOrderLoadedAloneInStatementsThatDoNotGrowWithThePage) {
  const auto [dos, sentenciasDos] = Dia("2031-06-01 00:00:00.000");
  const auto [cuatro, sentenciasCuatro] = Dia("2031-06-02 00:00:00.000");
  ASSERT_EQ(dos.size(), 2u);
  ASSERT_EQ(cuatro.size(), 4u);
  EXPECT_EQ(sentenciasCuatro, sentenciasDos);

  TIBDatabase bd;
  AbrirBaseDatos(bd, entorno_->Servidor(), entorno_->FicheroEmpresa(kEmpresa));
  TIBTransaction t(&bd);
  TIBQuery query(&bd, &t), aux(&bd, &t);
  for (const json* dia : {&dos, &cuatro})
    for (const json& respuesta : *dia) {
      const int numero = std::stoi(respuesta.at("documento_").get<std::string>());
      SCOPED_TRACE(numero);
      TOrdenReparacion orden;
      orden.GetSerie().Datos().Serie = 2;
      orden.Datos().Numero = numero;
      ASSERT_EQ(orden.Consultar(query), 1);
      EXPECT_EQ(respuesta, OrdenReparacionToJSON(orden, aux));
      // What the fixture gave each order, so that equal answers are not equally empty.
      const TClienteOrden& c = kClientes[numero % 100 - 1];
      EXPECT_EQ(respuesta.at("cliente_"), std::to_string(c.cliente));
      EXPECT_EQ(respuesta.at("objeto_"), c.matricula);
      EXPECT_EQ(respuesta.at("estado"), c.estado);
      EXPECT_EQ(respuesta.at("tiene_ficheros"), "S");
      EXPECT_EQ(respuesta.at("serie_fac"), 2);
      EXPECT_EQ(respuesta.at("documento_fac"), NotaDe(numero).numero);
      EXPECT_EQ(respuesta.at("fecha_fac"), NotaDe(numero).fechaFac);
      EXPECT_EQ(respuesta.at("anticipos").size(), 1u);
      EXPECT_EQ(respuesta.contains("firma"), c.firma);
      ASSERT_EQ(respuesta.at("ordenes_trabajo").size(), 2u);
      for (const json& trabajo : respuesta.at("ordenes_trabajo")) {
        EXPECT_EQ(trabajo.at("lineas_materia_prima").size(), 3u);
        for (const char* clave : {"lineas_mano_obra", "lineas_maquinaria", "lineas_otros_items"})
          EXPECT_EQ(trabajo.at(clave).size(), 1u) << clave;
      }
    }
}

// A day's statements do not grow with its orders, nor with the customers,
// sellers, advances, linked notes and jobs they name: a day of one slice (2 or
// 64 orders) runs as many as any other of one slice, and a day of many slices
// (65 or 1,000) as many as any other of many. The first, second and last
// orders of each answer as they answer alone.
TEST_F(OrdenesReparacionDiaPaginaTest, ADaysStatementsAreAsManyWhateverItsOrders) {
  TIBDatabase bd;
  AbrirBaseDatos(bd, entorno_->Servidor(), entorno_->FicheroEmpresa(kEmpresa));
  TIBTransaction t(&bd);
  TIBQuery query(&bd, &t), aux(&bd, &t);
  std::vector<TSentenciasVistas> vistas;
  for (const TTamano& tamano : kTamanos) {
    SCOPED_TRACE(tamano.ordenes);
    const auto [dia, sentencias] = Dia((std::string(tamano.fecha) + " 00:00:00.000").c_str());
    ASSERT_EQ(dia.size(), static_cast<std::size_t>(tamano.ordenes));
    for (const std::size_t i : {std::size_t{0}, std::size_t{1}, dia.size() - 1}) {
      const int numero = std::stoi(dia[i].at("documento_").get<std::string>());
      SCOPED_TRACE(numero);
      EXPECT_EQ(numero, tamano.primero + static_cast<int>(i));
      TOrdenReparacion orden;
      orden.GetSerie().Datos().Serie = 2;
      orden.Datos().Numero = numero;
      ASSERT_EQ(orden.Consultar(query), 1);
      EXPECT_EQ(dia[i], OrdenReparacionToJSON(orden, aux));
      EXPECT_EQ(dia[i].at("anticipos").size(), 1u);
      EXPECT_EQ(dia[i].at("documento_fac"), numero);
      EXPECT_NE(dia[i].at("fecha_fac"), "30/12/1899 00:00:00");
      ASSERT_EQ(dia[i].at("ordenes_trabajo").size(), 1u);
      EXPECT_EQ(dia[i].at("ordenes_trabajo")[0].at("lineas_mano_obra").size(), 1u);
    }
    vistas.push_back(sentencias);
  }
  EXPECT_EQ(vistas[1], vistas[0]);  // 64 orders as 2
  EXPECT_EQ(vistas[3], vistas[2]);  // 1,000 orders as 65
}

// Both days' answers pinned byte for byte: orders with and without a signature
// or a sub-account, jobs with every kind of line (raw materials with and
// without a stored breakdown), advances with their movements, attachments,
// notes since deleted.
TEST_F(OrdenesReparacionDiaPaginaTest, TheDaysAnswersArePinnedByteForByte) {
  std::string texto;
  for (const char* dia : {"2031-06-01 00:00:00.000", "2031-06-02 00:00:00.000"}) {
    const TExportado r = cliente_->Llamar("GetOrdenesReparacionJSON", json::array({0, 999999, "", dia, "2", "S"}));
    ASSERT_EQ(r.error, "") << dia << r.bruto;
    ASSERT_FALSE(r.lista.empty()) << dia;
    texto += std::string("GetOrdenesReparacionJSON ") + dia + "\n" + r.bruto + "\n";
  }
  ComprobarFijado("ordenes_reparacion_respuestas.txt", texto);
}

}  // namespace
