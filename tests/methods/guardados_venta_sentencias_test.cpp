// The statements a save of a sales document runs, by its number of lines: a
// delivery note, an order and a quote of 1 and of 50 lines, each line of its own
// article, saved through its method on the demo company. The counts are pinned,
// so that a read per line that one read per save can serve does not come back:
// each further line runs its row's insert; the breakdowns of the articles with
// properties (ten of the fifty here) are one read for all of them, and so is
// the check of which articles are packs (the lines carry their packs).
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

// A sales document with `lineas` lines, line n of article A000nn.
json Documento(int lineas, const std::string& fecha) {
  json l = json::array();
  for (int n = 1; n <= lineas; ++n) {
    char articulo[16];
    std::snprintf(articulo, sizeof articulo, "A%05d", n);
    l.push_back(LineaVentaEnviada(articulo));
  }
  return DocumentoVentaEnviado(fecha, l);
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
      {"SaveAlbaranJSON", 28, 78},
      {"SavePedidoJSON", 25, 75},
      {"SavePresupuestoJSON", 24, 74},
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
