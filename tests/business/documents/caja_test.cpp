// The cash desk's business objects against the demo company: cash registers
// and cash-movement concepts.
#include "business/documents/caja.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "business/treasury/concepto_movimiento_caja.h"
#include "tests/business/empresa_test.h"

namespace {

using CajaTest = TEmpresaTest;

// One row goes through insert, read, update, clear and delete. The warehouse and series are member
// objects, and their keys land in the row's ALMACEN_ and SERIE_ columns.
TEST_F(CajaTest, ARegisterKeepsItsWarehouseSeriesAccountsAndFormats) {
  TCaja c;
  EXPECT_EQ(c.Datos().Caja, 0);
  EXPECT_EQ(c.Datos().Nombre, "");
  EXPECT_TRUE(c.Datos().Activo);
  EXPECT_EQ(c.Datos().NumIniCierre, 1);

  c.Datos().Caja = 3;
  c.Datos().Nombre = "Barra";
  c.GetAlmacen().Datos().Almacen = "01";
  c.GetSerie().Datos().Serie = 2;
  // Formato returns a reference, so assigning to it sets the FMTCITA column. FMTTICKET is not
  // assigned and is stored as an empty text.
  c.Datos().Formato(TFormatoCaja::Cita) = "cita.rpt";
  c.Datos().CCContadoRet = "5700001";
  EXPECT_EQ(c.Insertar(Sql()), 1);
  EXPECT_EQ(Filas("SELECT ALMACEN_, SERIE_, NOMBRE, CTACONTABLE, FMTTICKET, FMTCITA, CCCONTADO_RET, ACTIVO, "
                  "NUMINICIERRE FROM CAJA"),
            (TFilas{{"01", "2", "Barra", "", "", "cita.rpt", "5700001", "1", "1"}}));

  // A second object with nothing but the key set, so the values checked below must come from the
  // row.
  TCaja leida;
  leida.Datos().Caja = 3;
  EXPECT_EQ(leida.Consultar(Query()), 1);
  EXPECT_EQ(leida.GetAlmacen().Datos().Almacen, "01");
  EXPECT_EQ(leida.GetSerie().Datos().Serie, 2);
  EXPECT_EQ(leida.GetSerie().Datos().Descripcion, "") << "the series is not loaded";
  EXPECT_EQ(leida.Datos().Formato(TFormatoCaja::Cita), "cita.rpt");
  EXPECT_EQ(leida.GetDescripcion(), "Barra");

  leida.Datos().Activo = false;
  leida.GetAlmacen().Datos().Almacen = "02";
  EXPECT_EQ(leida.Modificar(Sql()), 1);
  EXPECT_EQ(Filas("SELECT ALMACEN_, ACTIVO FROM CAJA"), (TFilas{{"02", "0"}}));
  // Clearing goes back to the defaults, so Activo is true again although the row holds 0. The key
  // is set again before the delete.
  leida.Limpiar();
  EXPECT_EQ(leida.GetAlmacen().Datos().Almacen, "");
  EXPECT_TRUE(leida.Datos().Activo);
  leida.Datos().Caja = 3;
  EXPECT_EQ(leida.Eliminar(Sql()), 1);
}

TEST_F(CajaTest, ARegisterIsActiveForANumberAboveZeroAndNeedsEveryColumn) {
  Exec("INSERT INTO CAJA (CAJA_, NOMBRE) VALUES (1, 'Caja')");
  // The negative case matters: -1 must read as inactive, so a plain test for non-zero would fail
  // here.
  for (const auto& [activo, esperado] : std::vector<std::pair<int, bool>>{{0, false}, {-1, false}, {1, true}, {2, true}}) {
    Exec("UPDATE CAJA SET ACTIVO = " + std::to_string(activo));
    TCaja c;
    c.Datos().Caja = 1;
    c.Consultar(Query());
    EXPECT_EQ(c.Datos().Activo, esperado) << activo;
  }

  const TDeclaracion& d = TCaja::Declaracion();
  ASSERT_EQ(d.Columnas().size(), 25u);
  // Each pass leaves one declared column out of the select and expects the read to throw, so a
  // column missing from the result cannot pass as a default value.
  for (const TColumna& falta : d.Columnas()) {
    std::string columnas;
    // The column to skip is recognised by its address within the one declaration, not by its name.
    for (const TColumna& c : d.Columnas())
      if (&c != &falta) columnas += (columnas.empty() ? "" : ", ") + c.nombre;
    Abrir("SELECT " + columnas + " FROM CAJA");
    TCaja c;
    EXPECT_THROW(c.LeerDeDataSet(Query()), EIBError) << "without " << falta.nombre;
    // The passes share this query, so it is closed before the next select is opened on it.
    Query().Close();
  }
}

TEST_F(CajaTest, ConceptsAreKeptByTheirCode) {
  TConceptoMovimientoCaja c;
  // With no concepts stored, the first code is 1.
  EXPECT_EQ(c.NuevoCodigo(Query()).AsInteger(), 1);
  c.Datos() = {1, 2, "Retirada a banco", "5700000000"};
  EXPECT_EQ(c.Insertar(Sql()), 1);
  Exec("INSERT INTO CONCEPTOMOVIMIENTOCAJA (CONCEPTO_, DESCRIPCIONCONCEPTO) VALUES (2, 'Cambio')");
  Exec("INSERT INTO CONCEPTOMOVIMIENTOCAJA (CONCEPTO_, DESCRIPCIONCONCEPTO) VALUES (4, 'Propina')");
  // Codes 1, 2 and 4 are stored, so the new code is 3: the first gap, not the highest plus one,
  // which would be 5.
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
  // 9 differs from the stored 2, so finding it afterwards shows that a read of a deleted row
  // leaves the fields as they were.
  leido.Datos().TipoMovimiento = 9;
  EXPECT_EQ(leido.Consultar(Query()), 0);
  EXPECT_EQ(leido.Datos().TipoMovimiento, 9);
}

}  // namespace
