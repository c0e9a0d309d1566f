// The statements a save of a sales document runs, by its number of lines: a
// delivery note, an order and a quote of 1 and of 50 lines, each line of its own
// article, saved through its method on the demo company. The counts are pinned,
// so that a read per line that one read per save can serve does not come back:
// each further line runs its row's insert; the breakdowns of the articles with
// properties (ten of the fifty here) are one read for all of them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

#include "erp/erp_databases.h"
#include "platform/db/ib_statement.h"
#include "tests/methods/exportaciones.h"

namespace {

using json = nlohmann::ordered_json;

constexpr const char* kEmpresa = "SENTENCIAS";

// A line of article A000nn (nn from 1) as the sales documents send it.
json Linea(int n) {
  char articulo[8];
  std::snprintf(articulo, sizeof articulo, "A%05d", n);
  return {{"articulo_", articulo}, {"concepto", "Artículo"}, {"cantidad", "2"}, {"precio", "5"},
          {"iva_", "21"},          {"por_iva", "21"},        {"por_rec", "0"},  {"imp_iva", "0"},
          {"por_dto", "0"},        {"imp_dto", "0"},         {"imp_rec", "0"},  {"imp_tasas", "0"},
          {"base", "0"},           {"total", "0"},           {"observaciones", ""}, {"tipo_", "0"}};
}

// A sales document of customer 1, seller 01, warehouse 01 and series 1 with
// `lineas` lines, carrying every key the three saves read.
json Documento(int lineas, const std::string& fecha) {
  json l = json::array();
  for (int n = 1; n <= lineas; ++n) l.push_back(Linea(n));
  return {{"cliente_", "1"},      {"vendedor_", "01"},   {"serie_", "1"},
          {"formapago_", "0"},    {"formaenvio_", "1"},  {"almacen_", "01"},
          {"observaciones", ""},  {"referencia", ""},    {"fecha", fecha},
          {"cobrado", "N"},       {"imp_iva", "0"},      {"imp_rec", "0"},
          {"por_dto", "0"},       {"imp_dto", "0"},      {"imp_tasas", "0"},
          {"base", "0"},          {"subtotal", "0"},     {"total", "0"},
          {"anticipo", "0"},      {"lineas_documento", l}, {"anticipos", json::array()},
          {"documento_", "0"},    {"documento_fac", "0"}, {"serie_definitiva", "false"},
          {"validar_albaranes", "false"}, {"crear_tarifas", "false"}};
}

class GuardadosVentaSentenciasTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    entorno_ = new TEntornoServicio("guardados_venta_sentencias");
    entorno_->AnadirEmpresa(kEmpresa);
    FillDemoCompany(entorno_->Servidor(), entorno_->FicheroEmpresa(kEmpresa));
    cliente_ = new TClienteExportaciones(*entorno_, kEmpresa);
  }
  static void TearDownTestSuite() {
    delete cliente_;
    delete entorno_;
  }

  // The statements the service ran for the save of `documento` through `metodo`.
  static std::uint64_t Sentencias(const char* metodo, const json& documento) {
    const std::uint64_t antes = SentenciasEjecutadas();
    const TExportado r = cliente_->Escribir(metodo, {}, {documento});
    const std::uint64_t ejecutadas = SentenciasEjecutadas() - antes;
    EXPECT_EQ(r.error, "") << r.bruto;
    EXPECT_GT(r.lista.get<int>(), 0) << r.bruto;
    return ejecutadas;
  }

  static TEntornoServicio* entorno_;
  static TClienteExportaciones* cliente_;
};
TEntornoServicio* GuardadosVentaSentenciasTest::entorno_ = nullptr;
TClienteExportaciones* GuardadosVentaSentenciasTest::cliente_ = nullptr;

TEST_F(GuardadosVentaSentenciasTest, ASaveRunsPinnedStatementsForOneAndForFiftyLines) {
  struct TCaso {
    const char* metodo;
    std::uint64_t una, cincuenta;
  };
  const TCaso casos[] = {
      {"SaveAlbaranJSON", 27, 77},
      {"SavePedidoJSON", 24, 74},
      {"SavePresupuestoJSON", 23, 73},
  };
  int dia = 1;
  // Each save on a day of its own, so that none is a resend of another.
  const auto fecha = [&dia] {
    char texto[32];
    std::snprintf(texto, sizeof texto, "%02d/06/2026 10:00:00", dia++);
    return std::string(texto);
  };
  for (const TCaso& c : casos) {
    SCOPED_TRACE(c.metodo);
    // The first save of a kind prepares what later saves reuse: not counted.
    Sentencias(c.metodo, Documento(1, fecha()));
    EXPECT_EQ(Sentencias(c.metodo, Documento(1, fecha())), c.una);
    EXPECT_EQ(Sentencias(c.metodo, Documento(50, fecha())), c.cincuenta);
  }
}

}  // namespace
