// The workshop's vehicle as the customer's vehicle list uses it: read from a row
// of AUTOMOVIL joined with SUBCUENTA, inserted, and copied.
#include "business/parties/automovil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "business/parties/subcuenta.h"
#include "platform/rtl/datetime.h"
#include "tests/business/empresa_test.h"

namespace {

using AutomovilTest = TEmpresaTest;

// The left join also returns a vehicle without a sub-account, with the S columns NULL. It matches
// on customer and number together, because a number alone can repeat between customers. The text
// stops after the equals sign, so the caller appends the plate as a quoted literal.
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
  // Closing the query before the checks shows that the sub-account was read into the vehicle and
  // does not depend on the open row.
  Query().Close();
  ASSERT_NE(deSubcuenta.GetSubcuenta(), nullptr);
  EXPECT_EQ(deSubcuenta.GetSubcuenta()->NumeroCliente(), 1);
  EXPECT_EQ(deSubcuenta.GetSubcuenta()->Datos().Numero, 4);
  EXPECT_EQ(deSubcuenta.GetSubcuenta()->Datos().Referencia, "PLAYA");
  EXPECT_EQ(deSubcuenta.NumeroCliente(), 0) << "the sub-account names the customer";

  TAutomovil sinDueno;
  // The 5 is there to be overwritten. With the default value, the 0 expected below would not prove
  // that reading a row resets the owner.
  sinDueno.NumeroCliente() = 5;
  // RDB$DATABASE is Firebird's one-row system table, so this gives a single row with a plate and
  // none of the owner columns. The reader has to accept the missing columns and leave the vehicle
  // without an owner.
  Abrir("SELECT 'X1' AS MATRICULA_ FROM RDB$DATABASE");
  sinDueno.LeerDeDataSet(Query());
  Query().Close();
  EXPECT_EQ(sinDueno.GetSubcuenta(), nullptr);
  EXPECT_EQ(sinDueno.NumeroCliente(), 0);

  TAutomovil copia;
  // The copy takes the vehicle's own fields whole, but from the sub-account it gets number 4 and
  // not the reference PLAYA. Code that needs more than the keys must load the sub-account again.
  copia.Copiar(deSubcuenta);
  ASSERT_NE(copia.GetSubcuenta(), nullptr);
  EXPECT_EQ(copia.GetSubcuenta()->Datos().Numero, 4);
  EXPECT_EQ(copia.GetSubcuenta()->Datos().Referencia, "") << "of a sub-account only its keys";
  EXPECT_EQ(copia.Datos().Matricula, "5678DEF");
  EXPECT_EQ(copia.Datos().Aseguradora, "Seguros del Sur");

  // An absent plate leaves the vehicle as it was; Limpiar empties it whole.
  const std::string modelo = deSubcuenta.Datos().Modelo;
  EXPECT_EQ(deSubcuenta.GetDescripcion(), modelo);
  deSubcuenta.Datos().Matricula = "NOEXISTE";
  EXPECT_EQ(deSubcuenta.Consultar(Query()), 0);
  EXPECT_EQ(deSubcuenta.Datos().Modelo, modelo);
  EXPECT_NE(deSubcuenta.GetSubcuenta(), nullptr);
  deSubcuenta.Limpiar();
  EXPECT_EQ(deSubcuenta.GetSubcuenta(), nullptr);
  // The three texts are joined so that one comparison proves each of them empty.
  EXPECT_EQ(deSubcuenta.Datos().Matricula + deSubcuenta.Datos().Modelo + deSubcuenta.Datos().Aseguradora, "");
  EXPECT_EQ(deSubcuenta.Datos().FechaCompra, 0);
  EXPECT_EQ(deSubcuenta.NumeroCliente(), 0);
  EXPECT_TRUE(deSubcuenta.GetNuevo());
  EXPECT_FALSE(deSubcuenta.GetModificado() || deSubcuenta.GetCargado());
}

// Insert, load, update and load again: a date without its day is NULL both ways;
// the owner is the sub-account's customer and number, else the customer (NULL at 0).
TEST_F(AutomovilTest, DatesAndOwnersGoInAndComeBackAsTheyWere) {
  struct TCaso {
    const char* matricula;
    TDateTime compra;
    std::int32_t cliente;
    std::int32_t subcuenta;  // 0: none
    TFilas guardado;         // CLIENTE_, NUMERO, FECHACOMPRA, FECHA_FIN_GARANTIA
  };
  const TDateTime dia = EncodeDate(2023, 5, 6);
  // N3 gives both a customer and a sub-account: 9 is ignored and the row stores the sub-account's
  // customer 1 with number 4. Its 0.75 is 18:00, which the stored date drops. N4 is a time with no
  // day, so truncation leaves 0 and the column is NULL, as for N1.
  const TCaso casos[] = {
      {"N1", 0, 0, 0, {{"NULL", "NULL", "NULL", "NULL"}}},
      {"N2", dia, 3, 0, {{"3", "NULL", "06/05/2023", "NULL"}}},
      {"N3", dia + 0.75, 9, 4, {{"1", "4", "06/05/2023", "NULL"}}},
      {"N4", 0.5, 0, 0, {{"NULL", "NULL", "NULL", "NULL"}}},
  };
  for (const TCaso& c : casos) {
    SCOPED_TRACE(c.matricula);
    // One query serves after the insert and after the update, so an update that altered an owner
    // or a date would differ from the same expected row.
    const std::string fila = std::string("SELECT CLIENTE_, NUMERO, FECHACOMPRA, FECHA_FIN_GARANTIA FROM AUTOMOVIL "
                                         "WHERE MATRICULA_ = '") + c.matricula + "'";
    TAutomovil a;
    a.Datos().Matricula = c.matricula;
    a.Datos().FechaCompra = c.compra;
    a.NumeroCliente() = c.cliente;
    if (c.subcuenta != 0) {
      TSubcuenta& s = a.CrearSubcuenta();
      s.NumeroCliente() = 1;
      s.Datos().Numero = c.subcuenta;
    }
    ASSERT_EQ(a.Insertar(Sql()), 1);
    EXPECT_EQ(Filas(fila), c.guardado) << "inserted";

    TAutomovil leido;
    leido.Datos().Matricula = c.matricula;
    ASSERT_EQ(leido.Consultar(Query()), 1);
    EXPECT_EQ(leido.Datos().FechaFinGarantia, 0);
    // A purchase date comes back without its time: dia + 0.75 reads as dia, and 0.5 reads as 0.
    EXPECT_EQ(leido.Datos().FechaCompra, std::trunc(c.compra) == 0 ? 0 : std::trunc(c.compra));
    EXPECT_EQ(leido.GetSubcuenta() != nullptr, c.subcuenta != 0);
    leido.Datos().Modelo = "Actualizado";
    ASSERT_EQ(leido.Modificar(Sql()), 1);
    EXPECT_EQ(Filas(fila), c.guardado) << "updated: no date becomes 30/12/1899";

    TAutomovil otraVez;
    otraVez.Datos().Matricula = c.matricula;
    ASSERT_EQ(otraVez.Consultar(Query()), 1);
    EXPECT_EQ(otraVez.Datos().Modelo, "Actualizado");
    EXPECT_EQ(otraVez.Datos().FechaIniGarantia, 0);
  }
}

// The plate comes from the clients: it is bound, and matches only itself.
TEST_F(AutomovilTest, APlateIsAValueNeverPartOfTheStatement) {
  // Pasted into a literal, the first plate would end it early and the second would make the
  // condition true for every row. The third carries a line break. Bound as parameters, they are
  // stored and found as they stand.
  const std::vector<std::string> todas = {"O'B-1", "x' OR '1'='1", "AB\nCD"};
  for (const std::string& p : todas) {
    TAutomovil a;
    a.Datos().Matricula = p;
    ASSERT_EQ(a.Insertar(Sql()), 1) << p;
  }
  const int antes = std::stoi(Filas("SELECT COUNT(*) FROM AUTOMOVIL")[0][0]);
  for (const std::string& p : todas) {
    SCOPED_TRACE(p);
    TAutomovil a;
    a.Datos().Matricula = p;
    EXPECT_TRUE(a.Existe(Query()));
    EXPECT_EQ(a.Datos().Matricula, p);
    ASSERT_EQ(a.Consultar(Query()), 1);
    // One added letter makes a plate that was not inserted, so a match by prefix would show here.
    TAutomovil ausente;
    ausente.Datos().Matricula = p + "Z";
    EXPECT_FALSE(ausente.Existe(Query()));
    EXPECT_EQ(ausente.Consultar(Query()), 0);
    EXPECT_EQ(ausente.Eliminar(Sql()), 0);
  }
  TAutomovil inyeccion;
  inyeccion.Datos().Matricula = "x' OR '1'='1";
  EXPECT_EQ(inyeccion.Eliminar(Sql()), 1);
  // The plate reads like a condition that is true for all rows, so the count is what proves that
  // the delete took only the row holding that text.
  EXPECT_EQ(std::stoi(Filas("SELECT COUNT(*) FROM AUTOMOVIL")[0][0]), antes - 1) << "one row, its own";
  TAutomovil largo;
  // A plate of 19 characters is answered as absent, with false and 0 rows.
  largo.Datos().Matricula = std::string(19, 'A');
  EXPECT_FALSE(largo.Existe(Query()));
  EXPECT_EQ(largo.Eliminar(Sql()), 0);
}

}  // namespace
