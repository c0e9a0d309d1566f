// The cash desk's business objects against the demo company: cash-movement
// concepts.
#include "business/treasury/concepto_movimiento_caja.h"

#include <gtest/gtest.h>

#include "tests/business/empresa_test.h"

namespace {

using CajaTest = TEmpresaTest;

// Follows a concept from code assignment through insert, load and update to delete.
TEST_F(CajaTest, ConceptsAreKeptByTheirCode) {
  TConceptoMovimientoCaja c;
  // Relies on the table being empty at this point: the first code given is 1.
  EXPECT_EQ(c.NuevoCodigo(Query()).AsInteger(), 1);
  c.Datos() = {1, 2, "Retirada a banco", "5700000000"};
  EXPECT_EQ(c.Insertar(Sql()), 1);
  Exec("INSERT INTO CONCEPTOMOVIMIENTOCAJA (CONCEPTO_, DESCRIPCIONCONCEPTO) VALUES (2, 'Cambio')");
  Exec("INSERT INTO CONCEPTOMOVIMIENTOCAJA (CONCEPTO_, DESCRIPCIONCONCEPTO) VALUES (4, 'Propina')");
  // Codes 1, 2 and 4 are stored, so the next is 3: the lowest gap is filled rather than adding one
  // to the maximum.
  EXPECT_EQ(c.NuevoCodigo(Query()).AsInteger(), 3);

  TConceptoMovimientoCaja leido;
  leido.Datos().Concepto = 1;
  EXPECT_EQ(leido.Consultar(Query()), 1);
  EXPECT_EQ(leido.Datos().TipoMovimiento, 2);
  EXPECT_EQ(leido.GetDescripcion(), "Retirada a banco");
  EXPECT_EQ(leido.GetCodigo(), TVariant(1));
  leido.Datos().CtaContable = "5720000001";
  EXPECT_EQ(leido.Modificar(Sql()), 1);
  EXPECT_EQ(Filas("SELECT CTACONTABLE FROM CONCEPTOMOVIMIENTOCAJA WHERE CONCEPTO_ = 1"), (TFilas{{"5720000001"}}));
  EXPECT_EQ(leido.Eliminar(Sql()), 1);
  // A marker value. The row is already deleted, so the load answers 0 and must leave the 9 in
  // place.
  leido.Datos().TipoMovimiento = 9;
  EXPECT_EQ(leido.Consultar(Query()), 0);
  EXPECT_EQ(leido.Datos().TipoMovimiento, 9);
}

}  // namespace
