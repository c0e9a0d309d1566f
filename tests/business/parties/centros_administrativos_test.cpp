// The e-invoicing administrative centres of a public customer and their proposing
// bodies, against the demo company.
#include "business/parties/centros_administrativos.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/business/empresa_test.h"

namespace {

using CentrosAdministrativosTest = TEmpresaTest;

constexpr int kOc = TCentrosAdministrativos::kOficinaContable;
constexpr int kUt = TCentrosAdministrativos::kUnidadTramitadora;

// The tests set nothing else before Consultar, so these codes are all it has to find the centre's
// row. They must be in place before the call.
void Codigos(TCentrosAdministrativos& c, const std::string& oc, const std::string& og, const std::string& ut) {
  c.Unidad(kOc).Codigo = oc;
  c.Unidad(TCentrosAdministrativos::kOrganoGestor).Codigo = og;
  c.Unidad(kUt).Codigo = ut;
}

// Bodies are looked up by the accounting office's code alone. The order by OP_CODIGO fixes the
// sequence of rows, which the comparisons below depend on.
const std::string kOrganos =
    "SELECT OC_CODIGO, OP_CODIGO, OP_NOMBRE, OP_PROVINCIA, OP_PAIS FROM FACE_ORG_PROPONENTE "
    "WHERE OC_CODIGO = 'X1' ORDER BY OP_CODIGO";

TEST_F(CentrosAdministrativosTest, TheLoadBringsTheUnitsPlacesAndBodies) {
  TCentrosAdministrativos c;
  Codigos(c, "L01290001", "L01290002", "L01290003");
  ASSERT_EQ(c.Consultar(Query()), 1);
  EXPECT_EQ(c.Unidad(kOc).Nombre, "Intervención");
  EXPECT_EQ(c.Unidad(kUt).Direccion, "Plaza Mayor 2");
  EXPECT_EQ(c.Lugar(kUt).GetProvincia().Datos().Nombre, "Málaga");
  EXPECT_EQ(c.Lugar(kUt).GetPais().Datos().Nombre, "España");
  ASSERT_EQ(c.OrganosProponentes().GetCount(), 2);
  const TOrganoProponente* obras = &c.OrganosProponentes().GetItem(0);
  // The test does not rely on the order in which the load lists the two bodies, so it takes the
  // second when the first is not OP01.
  if (obras->Datos().Organo.Codigo != "OP01") obras = &c.OrganosProponentes().GetItem(1);
  EXPECT_EQ(obras->Datos().Organo.Nombre, "Concejalía de Obras");
  EXPECT_EQ(obras->GetProvincia().Datos().Nombre, "Málaga") << "names from the joined rows";
  EXPECT_EQ(obras->GetPais().Datos().Nombre, "España");
  EXPECT_FALSE(c.GetNuevo());
  EXPECT_TRUE(c.GetCargado());

  // A province or country that is not stored: key 0, and Spain.
  Exec("INSERT INTO FACE_CENTROS_ADMINISTRATIVOS (OC_CODIGO, OG_CODIGO, UT_CODIGO, OC_PROVINCIA, OC_PAIS) "
       "VALUES ('X1', 'X2', 'X3', 99, 999)");
  // The load does not keep the stored 99 and 999: after it the object holds 0 and 724. This centre
  // also has no bodies, which gives an empty list and still counts as a successful load.
  TCentrosAdministrativos raros;
  Codigos(raros, "X1", "X2", "X3");
  ASSERT_EQ(raros.Consultar(Query()), 1);
  EXPECT_EQ(raros.Lugar(kOc).GetProvincia().Datos().Provincia, 0);
  EXPECT_EQ(raros.Lugar(kOc).GetPais().Datos().Pais, 724);
  EXPECT_EQ(raros.OrganosProponentes().GetCount(), 0);

  TCentrosAdministrativos vacios;
  vacios.Unidad(kOc).Nombre = "antes";
  // One body is added so that there is something to lose. A failed load keeps the unit's fields
  // but not the list, so a caller cannot take a result of 0 to mean that the object is untouched.
  vacios.OrganosProponentes().Agregar(std::make_unique<TOrganoProponente>());
  EXPECT_EQ(vacios.Consultar(Query()), 0) << "three empty codes";
  EXPECT_EQ(vacios.Unidad(kOc).Nombre, "antes");
  EXPECT_EQ(vacios.OrganosProponentes().GetCount(), 0) << "the bodies are emptied all the same";
}

TEST_F(CentrosAdministrativosTest, UnitsStoreZeroKeysAndBodiesNull) {
  TCentrosAdministrativos c;
  c.Limpiar();
  Codigos(c, "X1", "X2", "X3");
  // The list takes ownership of the new body and returns a reference to it, so it can be filled in
  // after it is added.
  c.OrganosProponentes().Agregar(std::make_unique<TOrganoProponente>()).Datos().Organo.Codigo = "B1";
  TOrganoProponente& conLugar = c.OrganosProponentes().Agregar(std::make_unique<TOrganoProponente>());
  conLugar.Datos().Organo.Codigo = "B2";
  conLugar.GetProvincia().Datos().Provincia = 29;
  EXPECT_EQ(c.Insertar(Sql()), 1);
  EXPECT_EQ(Filas("SELECT OC_PROVINCIA, OC_PAIS, OG_PROVINCIA, OG_PAIS, UT_PROVINCIA, UT_PAIS "
                  "FROM FACE_CENTROS_ADMINISTRATIVOS WHERE OC_CODIGO = 'X1'"),
            (TFilas{{"0", "724", "0", "724", "0", "724"}}));
  // A body without a province stores NULL, where a unit stores 0 for the same case. B2 shows that
  // a province that is set, 29, goes in as it is. An unset name is stored as an empty text, not
  // NULL.
  EXPECT_EQ(Filas(kOrganos), (TFilas{{"X1", "B1", "", "NULL", "724"}, {"X1", "B2", "", "29", "724"}}));

  // The update writes the units and the bodies the list holds now.
  c.Unidad(kUt).Nombre = "Tesorería";
  // A country of 0 is stored as 0 in a unit; the save does not turn it back into 724.
  c.Lugar(kUt).GetPais().Datos().Pais = 0;
  c.OrganosProponentes().Limpiar();
  TDatosUnidadAdministrativa& nueva = c.OrganosProponentes().Agregar(std::make_unique<TOrganoProponente>()).Datos().Organo;
  nueva.Codigo = "B9";
  nueva.Nombre = "Nueva";
  EXPECT_EQ(c.Modificar(Sql()), 1);
  EXPECT_EQ(Filas("SELECT UT_NOMBRE, UT_PAIS FROM FACE_CENTROS_ADMINISTRATIVOS WHERE OC_CODIGO = 'X1'"),
            (TFilas{{"Tesorería", "0"}}));
  // B1 and B2 are gone because the list no longer held them when the update ran. The update
  // replaces the stored bodies, so saving a list that was never filled would remove them.
  EXPECT_EQ(Filas(kOrganos), (TFilas{{"X1", "B9", "Nueva", "NULL", "724"}}));

  // The delete leaves the bodies, stored and held.
  EXPECT_EQ(c.Eliminar(Sql()), 1);
  EXPECT_EQ(Filas("SELECT COUNT(*) FROM FACE_CENTROS_ADMINISTRATIVOS WHERE OC_CODIGO = 'X1'"), (TFilas{{"0"}}));
  EXPECT_EQ(Filas(kOrganos).size(), 1u);
  EXPECT_EQ(c.OrganosProponentes().GetCount(), 1);
}

TEST_F(CentrosAdministrativosTest, ACopyOwnsItsBodies) {
  TCentrosAdministrativos origen;
  Codigos(origen, "L01290001", "L01290002", "L01290003");
  ASSERT_EQ(origen.Consultar(Query()), 1);
  TCentrosAdministrativos copia;
  copia.Copiar(origen);
  // The source is cleared before the copy is examined. If the two shared their bodies, the copy's
  // list would be empty or point at destroyed objects.
  origen.Limpiar();
  EXPECT_EQ(origen.OrganosProponentes().GetCount(), 0);
  ASSERT_EQ(copia.OrganosProponentes().GetCount(), 2);
  EXPECT_FALSE(copia.OrganosProponentes().GetItem(0).Datos().Organo.Codigo.empty());
  EXPECT_EQ(copia.Unidad(kOc).Nombre, "Intervención");
  EXPECT_EQ(copia.Lugar(kOc).GetProvincia().Datos().Nombre, "Málaga");
  // The source was loaded and therefore not new, yet its copy still counts as new.
  EXPECT_TRUE(copia.GetNuevo()) << "flags are not copied";
}

}  // namespace
