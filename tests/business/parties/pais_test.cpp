#include "business/parties/pais.h"

#include <gtest/gtest.h>

#include "business/parties/municipio.h"
#include "business/parties/provincia.h"
#include "tests/support/company_database.h"

namespace {

class PaisTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { db_ = new TCompanyTestDatabase("pais", true); }
  static void TearDownTestSuite() { delete db_; }
  void SetUp() override {
    if (!db_->Transaction().InTransaction()) db_->Transaction().StartTransaction();
  }
  void TearDown() override { db_->Transaction().Rollback(); }
  static TCompanyTestDatabase* db_;
};
TCompanyTestDatabase* PaisTest::db_ = nullptr;

TEST_F(PaisTest, NewCountryIsSpainWithoutProvinces) {
  TPais p;
  EXPECT_EQ(p.GetPais(), 724);
  EXPECT_EQ(p.GetNombre(), "España");
  EXPECT_EQ(p.GetIso2(), "ES");
  EXPECT_EQ(p.GetIso3(), "ESP");
  EXPECT_EQ(p.GetCountProvincias(), 0);
  EXPECT_TRUE(p.GetNuevo());
  EXPECT_FALSE(p.GetCargado());
}

TEST_F(PaisTest, ConsultarLoadsTheCountryWithItsProvincesInCodeOrder) {
  TPais p;
  p.SetPais(724);
  EXPECT_EQ(p.Consultar(db_->Query()), 5);
  EXPECT_TRUE(p.GetCargado());
  EXPECT_FALSE(p.GetNuevo());
  ASSERT_EQ(p.GetCountProvincias(), 5);
  const TProvincia& malaga = p.GetProvincia(2);
  EXPECT_EQ(malaga.GetProvincia(), 29);
  EXPECT_EQ(malaga.GetNombre(), "Málaga");
  EXPECT_EQ(malaga.GetAutonomia(), 1);
  EXPECT_EQ(malaga.GetNombreAutonomia(), "Andalucía");
  EXPECT_EQ(malaga.GetNutIII(), "ES617");
  EXPECT_EQ(malaga.GetPais().GetPais(), 724);

  // Loading again replaces the provinces; a country without provinces has none.
  p.SetPais(620);
  EXPECT_EQ(p.Consultar(db_->Query()), 1);
  EXPECT_EQ(p.GetNombre(), "Portugal");
  EXPECT_EQ(p.GetIso3(), "PRT");
  EXPECT_EQ(p.GetCountProvincias(), 0);
}

TEST_F(PaisTest, UnknownCountryBecomesTheDefault) {
  TPais p;
  p.SetPais(999);
  p.SetNombre("Nada");
  EXPECT_EQ(p.Consultar(db_->Query()), 0);
  EXPECT_EQ(p.GetPais(), 724);
  EXPECT_EQ(p.GetNombre(), "España");
  EXPECT_EQ(p.GetIso3(), "ESP");
}

TEST_F(PaisTest, CopiesLeaveOwnedObjectsAlone) {
  TPais espana;
  espana.SetPais(724);
  espana.Consultar(db_->Query());
  TPais copia;
  copia.SetPais(250);
  copia.Copiar(espana);
  EXPECT_EQ(copia.GetPais(), 724);
  EXPECT_EQ(copia.GetNombre(), "España");
  EXPECT_EQ(copia.GetCountProvincias(), 0) << "provinces are not copied";

  TProvincia origen;
  origen.SetProvincia(8);
  origen.SetNombre("Barcelona");
  origen.SetAutonomia(9);
  origen.SetNutIII("ES511");
  origen.GetPais().SetPais(250);
  TProvincia destino;
  destino.Copiar(origen);
  EXPECT_EQ(destino.GetProvincia(), 8);
  EXPECT_EQ(destino.GetNombre(), "Barcelona");
  EXPECT_EQ(destino.GetAutonomia(), 9);
  EXPECT_EQ(destino.GetNutIII(), "ES511");
  EXPECT_EQ(destino.GetPais().GetPais(), 724) << "the province's country is not copied";

  destino.GetPais().SetPais(620);
  destino.Limpiar();
  EXPECT_EQ(destino.GetProvincia(), 0);
  EXPECT_EQ(destino.GetNombre(), "");
  EXPECT_EQ(destino.GetPais().GetPais(), 724);

  TMunicipio m, n;
  m.SetMunicipio(29067);
  m.SetNombre("Málaga");
  n.Copiar(m);
  EXPECT_EQ(n.GetMunicipio(), 29067);
  EXPECT_EQ(n.GetNombre(), "Málaga");
  n.Limpiar();
  EXPECT_EQ(n.GetMunicipio(), 0);
  EXPECT_EQ(n.GetNombre(), "");
}

}  // namespace
