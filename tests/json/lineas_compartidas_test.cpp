// A large save's lines carry their article by reference: an order and a stock
// count of many lines, read from the clients' form and stored, hold one article
// object per code for all their lines (a copy each made a 10,000-line save cost
// hundreds of megabytes), and what each line stores is still its own.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "business/catalogue/articulo.h"
#include "business/documents/parte_inventario.h"
#include "business/documents/pedido_cliente.h"
#include "business/lines/linea_almacen.h"
#include "business/lines/linea_transferencia.h"
#include "erp/catalogue.h"
#include "json/parte_almacen_json.h"
#include "json/pedido_json.h"
#include "platform/db/ibx.h"
#include "tests/support/company_database.h"

namespace {

using json = nlohmann::ordered_json;

constexpr int kLineas = 10'000;
constexpr int kArticulos = 30;  // the catalogue's first codes, one a line in turn

std::string Codigo(int linea) {
  char codigo[16];
  std::snprintf(codigo, sizeof codigo, "A%05d", 1 + linea % kArticulos);
  return codigo;
}

json Pedido() {
  json j = {{"cliente_", "1"},  {"vendedor_", "01"}, {"serie_", "1"},    {"formapago_", "0"},
            {"formaenvio_", "1"}, {"almacen_", "01"}, {"observaciones", ""}, {"referencia", ""},
            {"fecha", "18/04/2026 10:00:00"}, {"imp_iva", "0"}, {"imp_rec", "0"}, {"por_dto", "0"},
            {"imp_dto", "0"},   {"imp_tasas", "0"},  {"base", "0"},      {"subtotal", "0"},
            {"total", "0"},     {"anticipo", "0"},   {"fecha_vigencia", "01/01/1900"},
            {"lineas_documento", json::array()}, {"anticipos", json::array()}};
  for (int i = 0; i < kLineas; ++i)
    j["lineas_documento"].push_back({{"articulo_", Codigo(i)}, {"concepto", "L" + std::to_string(i)},
                                     {"cantidad", std::to_string(1 + i % 7)}, {"precio", "1"}, {"iva_", "21"},
                                     {"por_iva", "21"}, {"por_rec", "0"}, {"imp_iva", "0"}, {"por_dto", "0"},
                                     {"imp_dto", "0"}, {"imp_rec", "0"}, {"imp_tasas", "0"}, {"base", "0"},
                                     {"total", "0"}, {"observaciones", ""}, {"tipo_", "0"}});
  return j;
}

json Recuento() {
  json j = {{"serie_", "1"}, {"fecha", "20/04/2026 10:00:00"}, {"referencia", "R"}, {"almacen_origen_", "01"},
            {"vendedor_", "01"}, {"coste", "0"}, {"valor", "0"}, {"observaciones", ""},
            {"recalcular_stock", "0"}, {"lineas_documento", json::array()}};
  for (int i = 0; i < kLineas; ++i)
    j["lineas_documento"].push_back({{"articulo_", Codigo(i)}, {"concepto", "L" + std::to_string(i)},
                                     {"stock_final", std::to_string(1 + i % 7)}, {"precio", "2"}, {"coste", "1"},
                                     {"stock_inicial", "4"}, {"observaciones", ""}});
  return j;
}

// The quantities sent, added up: 1 to 7 in turn.
std::string SumaCantidades() {
  int suma = 0;
  for (int i = 0; i < kLineas; ++i) suma += 1 + i % 7;
  return std::to_string(suma);
}

// Every line of `lineas` whose article has one code reads one object; the
// lines' articles are their codes in order.
template <class Lista>
void ExpectCompartidos(const Lista& lineas, const char* momento) {
  std::map<std::string, const TArticulo*> porCodigo;
  int propios = 0;
  for (int i = 0; i < lineas.GetCount(); ++i) {
    const auto& linea = lineas.GetItem(i);
    const TArticulo& articulo = linea.GetArticulo();
    ASSERT_EQ(articulo.Datos().Articulo, Codigo(i)) << momento << ", line " << i;
    const auto [visto, nuevo] = porCodigo.emplace(articulo.Datos().Articulo, &articulo);
    if (!nuevo && visto->second != &articulo) ++propios;
  }
  EXPECT_EQ(porCodigo.size(), static_cast<std::size_t>(kArticulos)) << momento;
  EXPECT_EQ(propios, 0) << momento << ": lines with an article object of their own";
}

class LineasCompartidasTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    db_ = new TCompanyTestDatabase("lineas_compartidas");
    db_->Transaction().Commit();
    FillCatalogue(db_->Database(), kDemoCatalogue);
    registro_ = new TIBSQL(&db_->Database(), &db_->Transaction());
  }
  static void TearDownTestSuite() {
    delete registro_;
    delete db_;
  }
  void SetUp() override { db_->Transaction().StartTransaction(); }
  void TearDown() override { db_->Transaction().Rollback(); }

  static TCompanyTestDatabase* db_;
  static TIBSQL* registro_;
};
TCompanyTestDatabase* LineasCompartidasTest::db_ = nullptr;
TIBSQL* LineasCompartidasTest::registro_ = nullptr;

TEST_F(LineasCompartidasTest, AnOrdersLinesShareOneArticlePerCodeReadAndStored) {
  const json enviado = Pedido();
  TPedidoCliente pedido;
  JSONToPedido(enviado, pedido, db_->Query(), *registro_);
  ASSERT_EQ(pedido.Lineas().GetCount(), kLineas);
  ExpectCompartidos(pedido.Lineas(), "read");
  pedido.Insertar(db_->Sql());
  ExpectCompartidos(pedido.Lineas(), "stored");
  const std::string clave = " WHERE TIPO_ = 9 AND SERIE_ = 1 AND NUMERO_ = " + std::to_string(pedido.Datos().Numero);
  EXPECT_EQ(db_->Fila("SELECT COUNT(*), COUNT(DISTINCT ARTICULO_), SUM(CANTIDAD) FROM LINEASALIDA" + clave),
            std::to_string(kLineas) + "/" + std::to_string(kArticulos) + "/" + SumaCantidades());
  EXPECT_EQ(db_->Valor("SELECT ARTICULO_ || '/' || CONCEPTO FROM LINEASALIDA" + clave + " AND NUM_LIN = 9999"),
            Codigo(9999) + "/L9999");
}

TEST_F(LineasCompartidasTest, AStockCountsLinesShareOneArticlePerCodeReadAndStored) {
  const json enviado = Recuento();
  TParteInventario parte;
  JSONToParteInventario(enviado, parte, db_->Query());
  ASSERT_EQ(parte.Lineas().GetCount(), kLineas);
  ExpectCompartidos(parte.Lineas(), "read");
  ASSERT_GT(parte.GetSerie().Consultar(db_->Query()), 0);
  ASSERT_GT(parte.GetAlmacen().ConsultarAlmacen(db_->Query(), true), 0);
  parte.Insertar(db_->Sql());
  ExpectCompartidos(parte.Lineas(), "stored");
  const std::string clave = " WHERE TIPO_ = 21 AND SERIE_ = 1 AND NUMERO_ = " + std::to_string(parte.Datos().Numero);
  EXPECT_EQ(db_->Fila("SELECT COUNT(*), COUNT(DISTINCT ARTICULO_), SUM(CANTIDAD) FROM LINEAENTRADA" + clave),
            std::to_string(kLineas) + "/" + std::to_string(kArticulos) + "/" + SumaCantidades());
  EXPECT_EQ(db_->Fila("SELECT COUNT(*), SUM(CANTIDAD) FROM LINEASALIDA" + clave), std::to_string(kLineas) + "/40000");
}

}  // namespace
