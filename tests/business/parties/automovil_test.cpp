// The workshop's vehicle as the customer's vehicle list uses it: read from a row
// of AUTOMOVIL joined with SUBCUENTA, inserted, and copied.
#include "business/parties/automovil.h"

#include <gtest/gtest.h>

#include "business/parties/subcuenta.h"
#include "platform/rtl/datetime.h"
#include "tests/business/empresa_test.h"

namespace {

using AutomovilTest = TEmpresaTest;

const char* kJoin =
    "SELECT * FROM AUTOMOVIL A LEFT OUTER JOIN SUBCUENTA S ON A.CLIENTE_=S.CLIENTE_ AND A.NUMERO = S.NUMERO "
    "WHERE A.MATRICULA_ = ";

TEST_F(AutomovilTest, TheOwnerComesFromTheSubaccountOrTheCustomer) {
  TAutomovil propio;
  Abrir(std::string(kJoin) + "'1234ABC'");
  propio.LeerDeDataSet(Query());
  EXPECT_EQ(propio.GetSubcuenta(), nullptr);
  EXPECT_EQ(propio.NumeroCliente(), 1);
  EXPECT_EQ(propio.Datos().Modelo, "Transit");
  EXPECT_DOUBLE_EQ(propio.Datos().FechaCompra, EncodeDate(2019, 4, 2));
  EXPECT_EQ(propio.Datos().FechaIniGarantia, 0);

  TAutomovil deSubcuenta;
  Abrir(std::string(kJoin) + "'5678DEF'");
  deSubcuenta.LeerDeDataSet(Query());
  Query().Close();
  ASSERT_NE(deSubcuenta.GetSubcuenta(), nullptr);
  EXPECT_EQ(deSubcuenta.GetSubcuenta()->NumeroCliente(), 1);
  EXPECT_EQ(deSubcuenta.GetSubcuenta()->Datos().Numero, 4);
  EXPECT_EQ(deSubcuenta.GetSubcuenta()->Datos().Referencia, "PLAYA");
  EXPECT_EQ(deSubcuenta.NumeroCliente(), 0) << "the sub-account names the customer";

  TAutomovil sinDueno;
  sinDueno.NumeroCliente() = 5;
  Abrir("SELECT 'X1' AS MATRICULA_ FROM RDB$DATABASE");
  sinDueno.LeerDeDataSet(Query());
  Query().Close();
  EXPECT_EQ(sinDueno.GetSubcuenta(), nullptr);
  EXPECT_EQ(sinDueno.NumeroCliente(), 0);

  TAutomovil copia;
  copia.Copiar(deSubcuenta);
  ASSERT_NE(copia.GetSubcuenta(), nullptr);
  EXPECT_EQ(copia.GetSubcuenta()->Datos().Numero, 4);
  EXPECT_EQ(copia.GetSubcuenta()->Datos().Referencia, "") << "of a sub-account only its keys";
  EXPECT_EQ(copia.Datos().Matricula, "5678DEF");
  EXPECT_EQ(copia.Datos().Aseguradora, "Seguros del Sur");
}

TEST_F(AutomovilTest, InsertWritesNoDateAsNullAndTheUpdateAsTheDateZero) {
  const char* fila = "SELECT CLIENTE_, NUMERO, FECHACOMPRA, FECHA_FIN_GARANTIA FROM AUTOMOVIL WHERE MATRICULA_ = 'N1'";
  TAutomovil a;
  a.Datos().Matricula = "N1";
  EXPECT_EQ(a.Insertar(Sql()), 1);
  EXPECT_EQ(Filas(fila), (TFilas{{"NULL", "NULL", "NULL", "NULL"}}));
  a.NumeroCliente() = 3;
  EXPECT_EQ(a.Modificar(Sql()), 1);
  EXPECT_EQ(Filas(fila), (TFilas{{"3", "NULL", "30/12/1899", "30/12/1899"}}));

  TAutomovil b;
  b.Datos().Matricula = "N2";
  b.Datos().FechaCompra = EncodeDate(2023, 5, 6);
  TSubcuenta& s = b.CrearSubcuenta();
  s.NumeroCliente() = 1;
  s.Datos().Numero = 4;
  b.NumeroCliente() = 9;
  b.Insertar(Sql());
  EXPECT_EQ(Filas("SELECT CLIENTE_, NUMERO, FECHACOMPRA FROM AUTOMOVIL WHERE MATRICULA_ = 'N2'"),
            (TFilas{{"1", "4", "06/05/2023"}}));
}

}  // namespace
