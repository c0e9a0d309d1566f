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
  EXPECT_EQ(p.Datos().Pais, 724);
  EXPECT_EQ(p.Datos().Nombre, "España");
  EXPECT_EQ(p.Datos().Iso2, "ES");
  EXPECT_EQ(p.Datos().Iso3, "ESP");
  EXPECT_EQ(p.GetCountProvincias(), 0);
  EXPECT_TRUE(p.GetNuevo());
  EXPECT_FALSE(p.GetCargado());
}

TEST_F(PaisTest, ConsultarLoadsTheCountryWithItsProvincesInCodeOrder) {
  TPais p;
  p.Datos().Pais = (724);
  EXPECT_EQ(p.Consultar(db_->Query()), 5);
  EXPECT_TRUE(p.GetCargado());
  EXPECT_FALSE(p.GetNuevo());
  ASSERT_EQ(p.GetCountProvincias(), 5);
  const TProvincia& malaga = p.GetProvincia(2);
  EXPECT_EQ(malaga.Datos().Provincia, 29);
  EXPECT_EQ(malaga.Datos().Nombre, "Málaga");
  EXPECT_EQ(malaga.Datos().Autonomia, 1);
  EXPECT_EQ(malaga.Datos().NombreAutonomia, "Andalucía");
  EXPECT_EQ(malaga.Datos().NutIII, "ES617");
  EXPECT_EQ(malaga.GetPais().Datos().Pais, 724);

  // Loading again replaces the provinces; a country without provinces has none.
  p.Datos().Pais = (620);
  EXPECT_EQ(p.Consultar(db_->Query()), 1);
  EXPECT_EQ(p.Datos().Nombre, "Portugal");
  EXPECT_EQ(p.Datos().Iso3, "PRT");
  EXPECT_EQ(p.GetCountProvincias(), 0);
}

TEST_F(PaisTest, UnknownCountryBecomesTheDefault) {
  TPais p;
  p.Datos().Pais = (999);
  p.Datos().Nombre = ("Nada");
  EXPECT_EQ(p.Consultar(db_->Query()), 0);
  EXPECT_EQ(p.Datos().Pais, 724);
  EXPECT_EQ(p.Datos().Nombre, "España");
  EXPECT_EQ(p.Datos().Iso3, "ESP");
}

TEST_F(PaisTest, CopiesLeaveOwnedObjectsAlone) {
  TPais espana;
  espana.Datos().Pais = (724);
  espana.Consultar(db_->Query());
  TPais copia;
  copia.Datos().Pais = (250);
  copia.Copiar(espana);
  EXPECT_EQ(copia.Datos().Pais, 724);
  EXPECT_EQ(copia.Datos().Nombre, "España");
  EXPECT_EQ(copia.GetCountProvincias(), 0) << "provinces are not copied";

  TProvincia origen;
  origen.Datos().Provincia = (8);
  origen.Datos().Nombre = ("Barcelona");
  origen.Datos().Autonomia = (9);
  origen.Datos().NutIII = ("ES511");
  origen.GetPais().Datos().Pais = (250);
  TProvincia destino;
  destino.Copiar(origen);
  EXPECT_EQ(destino.Datos().Provincia, 8);
  EXPECT_EQ(destino.Datos().Nombre, "Barcelona");
  EXPECT_EQ(destino.Datos().Autonomia, 9);
  EXPECT_EQ(destino.Datos().NutIII, "ES511");
  EXPECT_EQ(destino.GetPais().Datos().Pais, 724) << "the province's country is not copied";

  destino.GetPais().Datos().Pais = (620);
  destino.Limpiar();
  EXPECT_EQ(destino.Datos().Provincia, 0);
  EXPECT_EQ(destino.Datos().Nombre, "");
  EXPECT_EQ(destino.GetPais().Datos().Pais, 724);

}

}  // namespace
