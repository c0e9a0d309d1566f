// The deterministic catalogue: the stated sizes and the same values on every run,
// and a second fill that refuses and keeps what the database held.
#include "erp/catalogue.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/db/ibx.h"
#include "tests/erp/erp_scratch_folder.h"
#include "tests/support/company_database.h"

namespace {

// The first row of `sql`, each column as text.
std::vector<std::string> Fila(const TErpServer& server, const std::filesystem::path& file, const std::string& sql) {
  TIBDatabase database;
  AbrirBaseDatos(database, server, file);
  TIBTransaction transaction(&database);
  TIBQuery query(&database, &transaction);
  query.SetSQL(sql);
  query.Open();
  std::vector<std::string> fila;
  for (int i = 0; i < query.FieldCount(); ++i) fila.push_back(query.Fields(i).AsString());
  return fila;
}

TEST(Catalogue, FillsTheStatedSizesWithTheSameValuesEveryTime) {
  ErpScratchFolder folder("catalogue");
  const std::filesystem::path file = folder.Path() / "CATALOGO.FDB";
  CreateCompanyDatabase(folder.Server(), file, false, TExistingFile::kRefuse);
  FillCatalogue(folder.Server(), file);

  const std::pair<const char*, const char*> sizes[] = {
      {"ARTICULO", "3001"},     {"FAMILIA", "12"},      {"SUBFAMILIA", "36"},     {"MARCA", "8"},
      {"IVA", "4"},             {"ALMACEN", "4"},       {"ARTALMACEN", "9000"},   {"CODIGOBARRAS", "10200"},
      {"PROPIEDAD", "4"},       {"VALOR_PROP", "8"},    {"ART_PROP", "1200"},     {"DESGLOSE", "7200"},
      {"DESG_ALMACEN", "21600"}, {"DESG_PROP_VAL", "14400"}, {"TARIFAVENTA", "3"}, {"TARIFASVENTA", "628"},
      {"TARIFARTICULO", "3"},   {"TARIFARTLIN", "4804"}, {"OFERTA", "60"},        {"OFERTAHORARIO", "45"},
      {"OFERTADETALLE", "120"}, {"CONFIG", "1"},       {"FORMAENVIO", "3"},
  };
  for (const auto& [table, count] : sizes)
    EXPECT_EQ(Fila(folder.Server(), file, std::string("SELECT COUNT(*) FROM ") + table)[0], count) << table;

  // Values follow fixed rules: these sums never change from run to run.
  EXPECT_EQ(Fila(folder.Server(), file, "SELECT SUM(STOCK) FROM ARTALMACEN")[0], "225375");
  EXPECT_EQ(Fila(folder.Server(), file, "SELECT SUM(STOCK) FROM DESG_ALMACEN")[0], "21595");
  EXPECT_EQ(Fila(folder.Server(), file, "SELECT SUM(TARIFA1) FROM ARTICULO")[0], "89559.15");
  EXPECT_EQ(Fila(folder.Server(), file,
                 "SELECT COUNT(*) FROM ARTICULO WHERE (FECHAALTA IS NULL OR FECHAALTA <= CURRENT_DATE) "
                 "AND (FECHABAJA IS NULL OR FECHABAJA = '12/30/1899' OR FECHABAJA > CURRENT_DATE)")[0],
            "2938");

  EXPECT_THROW(FillCatalogue(folder.Server(), file), EIBError);
  EXPECT_EQ(Fila(folder.Server(), file, "SELECT COUNT(*) FROM CONFIG")[0], "1");
  EXPECT_EQ(Fila(folder.Server(), file, "SELECT COUNT(*) FROM DESG_ALMACEN")[0], "21600");
}

// The demo's catalogue: the same rules on fewer articles and offers, every scope
// row naming an article that exists.
TEST(Catalogue, TheDemosCatalogueIsTheSmallFormOfTheSameRows) {
  ErpScratchFolder folder("catalogue_demo");
  const std::filesystem::path file = folder.Path() / "DEMO.FDB";
  CreateCompanyDatabase(folder.Server(), file, true, TExistingFile::kRefuse);
  FillCatalogue(folder.Server(), file, kDemoCatalogue);
  const std::pair<const char*, const char*> sizes[] = {
      {"ARTICULO", "301"},  {"ARTALMACEN", "900"},  {"DESGLOSE", "720"},     {"DESG_ALMACEN", "2160"},
      {"CODIGOBARRAS", "1020"}, {"TARIFASVENTA", "86"}, {"TARIFARTLIN", "484"}, {"OFERTA", "40"},
      {"FORMAENVIO", "3"},
  };
  for (const auto& [table, count] : sizes)
    EXPECT_EQ(Fila(folder.Server(), file, std::string("SELECT COUNT(*) FROM ") + table)[0], count) << table;
  EXPECT_EQ(Fila(folder.Server(), file,
                 "SELECT COUNT(*) FROM OFERTADETALLE D WHERE D.ARTICULO IS NOT NULL "
                 "AND NOT EXISTS (SELECT 1 FROM ARTICULO A WHERE A.ARTICULO_ = D.ARTICULO)")[0],
            "0");
  // The same article reads the same in both forms.
  EXPECT_EQ(Fila(folder.Server(), file, "SELECT NOMBRE, TARIFA1 FROM ARTICULO WHERE ARTICULO_ = 'A00007'"),
            (std::vector<std::string>{"Artículo 00007", "17.95"}));
}

}  // namespace
