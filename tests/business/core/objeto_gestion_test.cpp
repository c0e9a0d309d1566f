#include "business/core/departamento.h"

#include <gtest/gtest.h>

#include "tests/support/company_database.h"

namespace {

class ObjetoGestionTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { db_ = new TCompanyTestDatabase("objeto_gestion", false); }
  static void TearDownTestSuite() { delete db_; }
  void SetUp() override {
    if (!db_->Transaction().InTransaction()) db_->Transaction().StartTransaction();
  }
  void TearDown() override { db_->Transaction().Rollback(); }

  static TDepartamento& Nuevo(TDepartamento& d, const std::string& codigo, const std::string& descripcion) {
    d.SetDepartamento(codigo);
    d.SetDescripcion(descripcion);
    d.SetObservaciones("obs " + codigo);
    return d;
  }

  static TCompanyTestDatabase* db_;
};
TCompanyTestDatabase* ObjetoGestionTest::db_ = nullptr;

struct Flags { bool nuevo, modificado, cargado; };
void ExpectFlags(const TObjetoGestion& o, Flags f, const char* momento) {
  EXPECT_EQ(o.GetNuevo(), f.nuevo) << momento;
  EXPECT_EQ(o.GetModificado(), f.modificado) << momento;
  EXPECT_EQ(o.GetCargado(), f.cargado) << momento;
}

TEST_F(ObjetoGestionTest, FlagsFollowTheLifeOfTheObject) {
  TDepartamento d;
  Nuevo(d, "COM", "Comercial");
  ExpectFlags(d, {true, false, false}, "constructed");
  d.SetModificado(true);
  EXPECT_EQ(d.Insertar(db_->Sql()), 1);
  ExpectFlags(d, {false, false, false}, "inserted");

  TDepartamento leido;
  leido.SetCodigo(TVariant("COM"));
  EXPECT_EQ(leido.Consultar(db_->Query()), 1);
  ExpectFlags(leido, {false, false, true}, "loaded");
  EXPECT_EQ(leido.GetDescripcion(), "Comercial");
  EXPECT_EQ(leido.GetObservaciones(), "obs COM");

  leido.SetDescripcion("Ventas");
  leido.SetModificado(true);
  EXPECT_EQ(leido.Modificar(db_->Sql()), 1);
  ExpectFlags(leido, {false, false, true}, "updated");

  leido.Limpiar();
  ExpectFlags(leido, {true, false, false}, "cleared");
  EXPECT_EQ(leido.GetDepartamento(), "");

  d.SetCargado(true);
  EXPECT_EQ(d.Eliminar(db_->Sql()), 1);
  ExpectFlags(d, {false, false, false}, "deleted");
}

TEST_F(ObjetoGestionTest, BaseOperationsBindTheKey) {
  TDepartamento d, otro;
  Nuevo(d, "A'B", "con comilla").Insertar(db_->Sql());
  Nuevo(otro, "OTRO", "otro").Insertar(db_->Sql());
  d.Limpiar();
  d.SetCodigo(TVariant("A'B"));
  EXPECT_TRUE(d.TObjetoGestion::Existe(db_->Query()));
  EXPECT_EQ(d.TObjetoGestion::Consultar(db_->Query()), 1);
  EXPECT_EQ(d.GetDescripcion(), "con comilla");
  EXPECT_EQ(d.TObjetoGestion::Eliminar(db_->Sql()), 1);
  EXPECT_FALSE(d.TObjetoGestion::Existe(db_->Query()));

  for (const char* codigo : {"X'--", "X' OR '1'='1"}) {  // within and beyond the code length
    d.SetCodigo(TVariant(codigo));
    EXPECT_FALSE(d.TObjetoGestion::Existe(db_->Query())) << codigo;
    EXPECT_EQ(d.TObjetoGestion::Consultar(db_->Query()), 0) << codigo;
    EXPECT_EQ(d.TObjetoGestion::Eliminar(db_->Sql()), 0) << codigo;
  }
  d.SetCodigo(TVariant("OTRO"));
  EXPECT_TRUE(d.TObjetoGestion::Existe(db_->Query()));
}

TEST_F(ObjetoGestionTest, AMissingRowLeavesTheFieldsAsTheyWere) {
  TDepartamento d;
  Nuevo(d, "NADA", "sin fila");
  EXPECT_EQ(d.Consultar(db_->Query()), 0);
  EXPECT_EQ(d.GetDescripcion(), "sin fila");
  ExpectFlags(d, {true, false, false}, "not found");
}

// A class over a table the database lacks, or with a composite key.
class TPrueba : public TObjetoGestion {
 public:
  explicit TPrueba(const std::string& clave) : TObjetoGestion({.nombre = "Prueba", .tabla = "NO_EXISTE", .columnaClave = clave}) {}
  void Limpiar() override {}
  void LeerDeDataSet(TIBCustomStatement&) override {}
  TVariant GetCodigo() const override { return TVariant("1"); }
};

TEST_F(ObjetoGestionTest, DatabaseErrorsReachTheCaller) {
  TPrueba sinTabla("K");
  EXPECT_THROW(sinTabla.Existe(db_->Query()), EIBError);
  EXPECT_THROW(sinTabla.Consultar(db_->Query()), EIBError);
  EXPECT_THROW(sinTabla.Eliminar(db_->Sql()), EIBError);
  TDepartamento demasiadoLargo;
  Nuevo(demasiadoLargo, "CODIGO-DEMASIADO-LARGO", "x");
  EXPECT_THROW(demasiadoLargo.Insertar(db_->Sql()), EIBError);
}

TEST_F(ObjetoGestionTest, CompositeKeysHaveNoBaseStatements) {
  TPrueba compuesta("ENTIDAD;SUCURSAL");
  EXPECT_THROW(compuesta.Existe(db_->Query()), std::logic_error);
  EXPECT_TRUE(compuesta.NuevoCodigo(db_->Query()).IsNull());
}

}  // namespace
