// What the lines of the sales saves (orders, quotes, delivery notes, invoices)
// store of what a handheld sends, through the methods on a company filled as the
// demo: a breakdown of fixed values is the one its values name, whatever number
// comes with it, and a line of a pack carries the pack a loaded line carries.
// Article A00005 of the catalogue comes in sizes S, M, L, XL (TALLA) and colours
// ROJO, AZUL, VERDE (COLOR), breakdowns 1-12 numbered size by size (S ROJO 1,
// S AZUL 2, …, XL VERDE 12), each with a stock row in warehouse 01; size XXL is
// in no breakdown.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "business/documents/albaran_venta.h"
#include "erp/erp_databases.h"
#include "platform/db/ibx.h"
#include "tests/methods/exportaciones.h"
#include "tests/support/company_database.h"

namespace {

using json = nlohmann::ordered_json;
using Tabla = std::vector<std::vector<std::string>>;
using Stock = std::map<std::string, double>;  // by breakdown number or article code

constexpr const char* kEmpresa = "LINEAS";

class GuardadosVentaLineasTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    entorno_ = new TEntornoServicio("guardados_venta_lineas");
    entorno_->AnadirEmpresa(kEmpresa);
    FillDemoCompany(entorno_->Servidor(), entorno_->FicheroEmpresa(kEmpresa));
    FillInvoicesDemo(entorno_->Servidor(), entorno_->FicheroEmpresa(kEmpresa));
    // A pack that moves stock: two of A00001 and three of A00002 a unit.
    entorno_->Ejecutar(kEmpresa,
                       {"UPDATE SERIE SET INIFACTURAVENTA = 1, INIALBARANVENTA = 1, SIGALBARANVENTA = 1, "
                        "SIGUIENTEFACTURA = 1 WHERE SERIE_ = 7",
                        "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, MAGNITUD_, IVA_, IVACOMPRA_, AFECTA_STOCK) "
                        "VALUES ('PKSTOCK', 'Pack con stock', 'UD', 21, 21, 'S')",
                        "INSERT INTO ARTALMACEN (ARTICULO_, ALMACEN_, STOCK) VALUES ('PKSTOCK', '01', 50)",
                        "INSERT INTO PACK (PACK_, NOMBRE) VALUES ('PKSTOCK', 'Pack con stock')",
                        "INSERT INTO ARTPACK (PACK_, ARTICULO_, FACTOR) VALUES ('PKSTOCK', 'A00001', 2)",
                        "INSERT INTO ARTPACK (PACK_, ARTICULO_, FACTOR) VALUES ('PKSTOCK', 'A00002', 3)"});
    cliente_ = new TClienteExportaciones(*entorno_, kEmpresa);
  }
  static void TearDownTestSuite() {
    delete cliente_;
    delete entorno_;
  }

  static Tabla Sql(const std::string& select) { return Filas(*entorno_, kEmpresa, select); }

  // A line of `cantidad` of `articulo`, with the breakdown `numero` of `valores`
  // ((property, value) pairs) when given.
  static json Linea(const std::string& articulo, int cantidad, const char* numero = nullptr,
                    const std::vector<std::pair<std::string, std::string>>& valores = {}) {
    json l = LineaVentaEnviada(articulo, cantidad);
    if (numero != nullptr) {
      json v = json::array();
      for (const auto& [propiedad, valor] : valores) v.push_back({{"propiedad_", propiedad}, {"valor", valor}});
      l["desglose_seleccionado"] = {{"desglose_", numero}, {"valores", v}};
    }
    return l;
  }

  // A validated document with `lineas`: an order, quote or note in series 1, an
  // invoice in series 7 (each numbered by the series).
  static json Documento(const std::string& fecha, const json& lineas) {
    return Con(DocumentoVentaEnviado(fecha, lineas), {{"validar_albaranes", "true"}});
  }

  // The save of `documento` through `metodo`: its number, or -1 with `error`.
  static int Guardar(const char* metodo, json documento, std::string* error = nullptr) {
    if (std::string(metodo) == "SaveFacturaJSON") documento["serie_"] = "7";
    const TExportado r = cliente_->Escribir(metodo, {}, {documento});
    if (error != nullptr) *error = r.error;
    EXPECT_TRUE(error != nullptr || r.error.empty()) << metodo << ": " << r.cuerpo.dump();
    return r.lista.get<int>();
  }

  // The value rows each line of a stored document keeps: line, breakdown,
  // property and value, by line and property.
  static Tabla Valores(int tipo, int serie, int numero) {
    return Sql("SELECT NUM_LIN, DESGLOSE_, TRIM(PROPIEDAD_), TRIM(VALOR_) FROM VAL_PROP_LIN_SAL WHERE TIPO_ = " +
               std::to_string(tipo) + " AND SERIE_ = " + std::to_string(serie) +
               " AND NUMERO_ = " + std::to_string(numero) + " ORDER BY NUM_LIN, PROPIEDAD_");
  }
  // The first two columns of `select`'s rows: a key and a stock.
  static Stock Existencias(const std::string& select) {
    Stock stock;
    for (const auto& fila : Sql(select)) stock[fila[0]] = std::stod(fila[1]);
    return stock;
  }
  // The stock of A00005's breakdowns in warehouse 01, by number.
  static Stock StockDesgloses() {
    return Existencias("SELECT DESGLOSE_, STOCK FROM DESG_ALMACEN WHERE ARTICULO_ = 'A00005' AND ALMACEN_ = '01'");
  }
  // The stock in warehouse 01 of the pack and its components.
  static Stock StockPack() {
    return Existencias("SELECT TRIM(ARTICULO_), STOCK FROM ARTALMACEN WHERE ALMACEN_ = '01' AND ARTICULO_ IN "
                       "('PKSTOCK', 'A00001', 'A00002')");
  }

  static TEntornoServicio* entorno_;
  static TClienteExportaciones* cliente_;
};
TEntornoServicio* GuardadosVentaLineasTest::entorno_ = nullptr;
TClienteExportaciones* GuardadosVentaLineasTest::cliente_ = nullptr;

// Each save in its turn, sending the number 0 or a stored number beside its
// values: every line keeps the breakdown its values name and books its stock
// there; a new combination takes the next free number in an order or a quote
// (registered in the warehouse) and is refused by a note; no breakdown 0 arises.
TEST_F(GuardadosVentaLineasTest, AFixedValueBreakdownIsKnownByItsValuesInEverySave) {
  using P = std::vector<std::pair<std::string, std::string>>;
  const P xxlRojo = {{"TALLA", "XXL"}, {"COLOR", "ROJO"}}, xxlAzul = {{"TALLA", "XXL"}, {"COLOR", "AZUL"}};
  const P mAzul = {{"TALLA", "M"}, {"COLOR", "AZUL"}}, lVerde = {{"COLOR", "VERDE"}, {"TALLA", "L"}};
  struct TCaso {
    const char* metodo;
    int tipo, serie;
    json lineas;
    Tabla valores;  // each line's value rows
    std::vector<std::pair<int, double>> stock;  // breakdowns whose stock moves, and by how much
  };
  const TCaso casos[] = {
      // A new combination under 0: 13, after the highest; a stored number with
      // other values: the values' breakdown (M AZUL is 5, not 1).
      {"SavePedidoJSON", 9, 1, {Linea("A00005", 1, "0", xxlRojo), Linea("A00005", 1, "1", mAzul)},
       {{"0", "13", "COLOR", "ROJO"}, {"0", "13", "TALLA", "XXL"}, {"1", "5", "COLOR", "AZUL"}, {"1", "5", "TALLA", "M"}},
       {}},
      // Another new combination, and a stored one under 0 (L VERDE is 9).
      {"SavePresupuestoJSON", 8, 1, {Linea("A00005", 1, "0", xxlAzul), Linea("A00005", 1, "0", lVerde)},
       {{"0", "14", "COLOR", "AZUL"}, {"0", "14", "TALLA", "XXL"}, {"1", "9", "COLOR", "VERDE"}, {"1", "9", "TALLA", "L"}},
       {}},
      // The order's combination under 0 and M AZUL under 1, each booked on its row.
      {"SaveAlbaranJSON", 10, 1, {Linea("A00005", 2, "0", xxlRojo), Linea("A00005", 3, "1", mAzul)},
       {{"0", "13", "COLOR", "ROJO"}, {"0", "13", "TALLA", "XXL"}, {"1", "5", "COLOR", "AZUL"}, {"1", "5", "TALLA", "M"}},
       {{13, -2}, {5, -3}}},
      {"SaveFacturaJSON", 10, 7, {Linea("A00005", 4, "0", xxlAzul), Linea("A00005", 5, "2", lVerde)},
       {{"0", "14", "COLOR", "AZUL"}, {"0", "14", "TALLA", "XXL"}, {"1", "9", "COLOR", "VERDE"}, {"1", "9", "TALLA", "L"}},
       {{14, -4}, {9, -5}}},
  };
  int hora = 10;
  for (const TCaso& c : casos) {
    SCOPED_TRACE(c.metodo);
    Stock esperado = StockDesgloses();
    const int numero = Guardar(c.metodo, Documento("02/05/2026 " + std::to_string(hora++) + ":00:00", c.lineas));
    ASSERT_GT(numero, 0);
    EXPECT_EQ(Valores(c.tipo, c.serie, numero), c.valores);
    // A new combination's row is registered with no stock.
    for (const auto& fila : c.valores) esperado.try_emplace(fila[1], 0);
    for (const auto& [desglose, cambio] : c.stock) esperado[std::to_string(desglose)] += cambio;
    EXPECT_EQ(StockDesgloses(), esperado);
  }
  // The new combinations are stored with their values and a stock row in the
  // warehouse; nothing is numbered 0.
  EXPECT_EQ(Sql("SELECT DESGLOSE_, TRIM(PROPIEDAD_), TRIM(VALOR_) FROM DESG_PROP_VAL WHERE ARTICULO_ = 'A00005' AND "
                "DESGLOSE_ > 12 ORDER BY DESGLOSE_, PROPIEDAD_"),
            (Tabla{{"13", "COLOR", "ROJO"}, {"13", "TALLA", "XXL"}, {"14", "COLOR", "AZUL"}, {"14", "TALLA", "XXL"}}));
  EXPECT_EQ(Sql("SELECT (SELECT COUNT(*) FROM DESGLOSE WHERE DESGLOSE_ = 0), (SELECT COUNT(*) FROM DESG_ALMACEN "
                "WHERE DESGLOSE_ = 0), (SELECT COUNT(*) FROM DESG_PROP_VAL WHERE DESGLOSE_ = 0) FROM RDB$DATABASE"),
            (Tabla{{"0", "0", "0"}}));

  // A note or invoice of a combination no breakdown stores: refused, nothing written.
  const std::string notas = Sql("SELECT COUNT(*) FROM SALIDAALMACEN WHERE TIPO_ = 10")[0][0];
  for (const char* metodo : {"SaveAlbaranJSON", "SaveFacturaJSON"}) {
    std::string error;
    const Stock antes = StockDesgloses();
    EXPECT_EQ(Guardar(metodo, Documento("03/05/2026 10:00:00", json::array({Linea("A00005", 1, "0", {{"TALLA", "XXL"},
                                                                                                      {"COLOR", "VERDE"}})})),
                      &error),
              -1);
    EXPECT_NE(error.find("El desglose XXL|VERDE del artículo A00005 no está dado de alta en el almacén 01.  No se "
                         "puede guardar el documento."),
              std::string::npos)
        << metodo << ": " << error;
    EXPECT_EQ(StockDesgloses(), antes);
  }
  EXPECT_EQ(Sql("SELECT COUNT(*) FROM SALIDAALMACEN WHERE TIPO_ = 10")[0][0], notas);
  EXPECT_EQ(Sql("SELECT COUNT(*) FROM DESGLOSE WHERE ARTICULO_ = 'A00005'")[0][0], "14");
}

// A validated note and an invoice of a pack that moves stock book the pack's
// components with it; the note loaded back carries the pack, so undoing its
// stock puts back exactly what the save took.
TEST_F(GuardadosVentaLineasTest, ASentPackBooksItsComponentsAndTheLoadedNotesUndoPutsThemBack) {
  struct TCaso {
    const char* metodo;
    int serie;
  };
  int hora = 10;
  for (const TCaso& c : {TCaso{"SaveAlbaranJSON", 1}, TCaso{"SaveFacturaJSON", 7}}) {
    SCOPED_TRACE(c.metodo);
    const Stock antes = StockPack();
    ASSERT_EQ(antes.size(), 3u);
    const int numero = Guardar(c.metodo, Documento("04/05/2026 " + std::to_string(hora++) + ":00:00",
                                                   json::array({Linea("PKSTOCK", 2)})));
    ASSERT_GT(numero, 0);
    Stock tomado = antes;
    tomado["PKSTOCK"] -= 2;
    tomado["A00001"] -= 4;
    tomado["A00002"] -= 6;
    EXPECT_EQ(StockPack(), tomado);

    TIBDatabase bd;
    AbrirBaseDatos(bd, entorno_->Servidor(), entorno_->FicheroEmpresa(kEmpresa));
    TIBTransaction t(&bd);
    t.StartTransaction();
    TIBQuery query(&bd, &t);
    TIBSQL sql(&bd, &t);
    TAlbaranVenta nota;
    nota.SetTipoAlbaran();
    nota.GetSerie().Datos().Serie = c.serie;
    nota.Datos().Numero = numero;
    ASSERT_EQ(nota.Consultar(query), 1);
    ASSERT_TRUE(nota.Datos().Stock);
    nota.DeshacerStock(sql);
    t.Commit();
    EXPECT_EQ(StockPack(), antes);
  }
}

}  // namespace
