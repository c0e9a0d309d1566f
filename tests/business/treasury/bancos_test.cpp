// Banks and bank accounts against the demo company: account numbers beyond 32
// bits and with fractions, check digits beyond 16 bits, the columns a joined row
// repeats, and a branch's account list saved whole.
#include "business/treasury/banco.h"

#include <gtest/gtest.h>

#include <string>

#include "business/treasury/cuenta_bancaria.h"
#include "business/treasury/forma_pago.h"
#include "tests/business/empresa_test.h"

namespace {

using BancosTest = TEmpresaTest;

// Returns the numbers in list order, so one vector comparison checks which accounts a branch holds
// and in what order.
std::vector<double> Numeros(const TBanco& b) {
  std::vector<double> numeros;
  for (int i = 0; i < b.GetCountCuentas(); ++i) numeros.push_back(b.GetCuenta(i).Datos().Cuenta);
  return numeros;
}

// Sets the two-part key of a branch. Loading, saving and the accounts' own statements all depend
// on both halves.
void Claves(TBanco& b, int entidad, int sucursal) {
  b.Datos().Entidad = entidad;
  b.Datos().Sucursal = sucursal;
}

// Takes an account through insert, load, update, IBAN update and delete in each case. The double
// loses its fraction toward zero when stored (123.7 becomes 123, -5.9 becomes -5). Check digits
// are narrowed to 16 signed bits by the insert: 40000 - 65536 = -25536.
TEST_F(BancosTest, AccountNumbersAndCheckDigitsAsEachStatementWritesThem) {
  struct Caso {
    double cuenta;
    int dc;
    const char* guardada;     // CUENTA_ stored by the insert
    const char* dcInsertado;  // DC stored by the insert and the update
    int encontradas;          // the load binds the number as held
  } casos[] = {
      {9876543210, 45, "9876543210", "45", 1},
      {123.7, 45, "123", "45", 0},
      {-5.9, 7, "-5", "7", 0},
      {42, 40000, "42", "-25536", 1},
  };
  // The accounts below get only a number, check digits and an IBAN. Their ENTIDAD and SUCURSAL
  // come from this bank, which is why it must have its key before any of them is written.
  TBanco banco;
  banco.Datos().Entidad = 3000;
  banco.Datos().Sucursal = 1;
  for (const Caso& c : casos) {
    // The condition names only the entity, so the checks expect exactly one row. That holds
    // because each case deletes its account before the next one inserts.
    const std::string donde = std::string(" FROM CUENTABANCARIA WHERE ENTIDAD = 3000");
    TCuentaBancaria cuenta(&banco);
    cuenta.Datos().Cuenta = c.cuenta;
    cuenta.Datos().Dc = c.dc;
    cuenta.Datos().Iban = "ES00";
    EXPECT_EQ(cuenta.Insertar(Sql()), 1) << c.cuenta;
    EXPECT_EQ(Filas("SELECT SUCURSAL, CUENTA_, DC, PROPIA, CTACONTABLE" + donde),
              (TFilas{{"1", c.guardada, c.dcInsertado, "N", ""}}))
        << c.cuenta;

    // A fresh object holding only the key, so the IBAN compared below can come only from the
    // database. With 123.7 the load looks for 123.7 while the row holds 123, hence no match.
    TCuentaBancaria leida(&banco);
    leida.Datos().Cuenta = c.cuenta;
    EXPECT_EQ(leida.Consultar(Query()), c.encontradas) << c.cuenta;
    if (c.encontradas) {
      EXPECT_EQ(leida.Datos().Iban, "ES00") << c.cuenta;
    }

    cuenta.Datos().Iban = "ES11";
    // Unlike the load, the update, the IBAN update and the delete reach the row for 123.7 and -5.9
    // too, each answering 1.
    EXPECT_EQ(cuenta.Modificar(Sql()), 1) << c.cuenta;
    EXPECT_EQ(cuenta.GuardarIban(Sql()), 1) << c.cuenta;
    // After the IBAN update, DC reads 40000 where the insert had left -25536.
    EXPECT_EQ(Filas("SELECT IBAN, DC" + donde), (TFilas{{"ES11", std::to_string(c.dc)}})) << "check digits whole";
    EXPECT_EQ(cuenta.Eliminar(Sql()), 1) << c.cuenta;
    EXPECT_TRUE(Filas("SELECT CUENTA_" + donde).empty()) << c.cuenta;
  }
  // An account built without a bank has no entity or branch to write, so the insert throws instead
  // of storing a row with no key.
  TCuentaBancaria sinBanco;
  EXPECT_THROW(sinBanco.Insertar(Sql()), std::logic_error);
}

// Selecting constants from RDB$DATABASE, Firebird's one-row system table, builds a row with
// exactly the columns a case needs. CTACONTABLE1 wins over CTACONTABLE, and with neither present
// the field keeps its value. Propia becomes true only for exactly 'S': 's', 'SI' and NULL all give
// false.
TEST_F(BancosTest, AnAccountReadsItsOwnColumnsAndTheLedgerAccountOfAJoinFirst) {
  struct Caso {
    const char* columnas;
    const char* ctaContable;
    bool propia;
  } casos[] = {
      {"'430' AS CTACONTABLE, '572' AS CTACONTABLE1, 'S' AS PROPIA", "572", true},
      {"'430' AS CTACONTABLE, 's' AS PROPIA", "430", false},
      {"'SI' AS PROPIA", "antes", false},
      {"CAST(NULL AS CHAR(1)) AS PROPIA, 9876543210 AS CUENTA_", "antes", false},
  };
  for (const Caso& c : casos) {
    TCuentaBancaria cuenta;
    // Both fields start with a value that shows what the read did: "antes" survives only if no
    // ledger column was read, and Propia turns false only if the row overwrote it.
    cuenta.Datos().CtaContable = "antes";
    cuenta.Datos().Propia = true;
    Abrir(std::string("SELECT ") + c.columnas + " FROM RDB$DATABASE");
    cuenta.LeerDeDataSet(Query());
    Query().Close();
    EXPECT_EQ(cuenta.Datos().CtaContable, c.ctaContable) << c.columnas;
    EXPECT_EQ(cuenta.Datos().Propia, c.propia) << c.columnas;
  }
}

TEST_F(BancosTest, ABranchLoadsAllItsAccountsItsProvinceAndItsCountry) {
  TBanco b;
  Claves(b, 2100, 1234);
  // An account already in the list before loading. It must be gone afterwards, since the list is
  // compared with the two stored accounts only.
  b.NuevaCuenta();
  EXPECT_EQ(b.Consultar(Query()), 1);
  EXPECT_EQ(b.Datos().NombreEntidad, "Banco del Sur");
  EXPECT_EQ(b.GetDescripcion(), "Banco del Sur");
  EXPECT_EQ(Numeros(b), (std::vector<double>{1234567890, 9876543210})) << "own and other accounts";
  // Compares addresses: a loaded account refers to the very bank that loaded it, not to a copy.
  EXPECT_EQ(&b.GetCuenta(0).Banco(), &b);
  EXPECT_EQ(b.GetCuenta(0).Datos().CtaContable, "5720000011");
  EXPECT_FALSE(b.GetCuenta(0).Datos().Propia);
  EXPECT_EQ(b.GetProvincia().Datos().Nombre, "Málaga");
  EXPECT_EQ(b.GetPais().Datos().Nombre, "España");
  // With true, only the branch's own accounts are loaded. The list is replaced, not extended:
  // 1234567890, whose Propia is false, drops out and one remains.
  EXPECT_EQ(b.CargarCuentas(Query(), true), 1);
  EXPECT_EQ(Numeros(b), (std::vector<double>{9876543210}));

  TBanco otra;
  Claves(otra, 2100, 9999);
  otra.Datos().NombreEntidad = "sin fila";
  otra.NuevaCuenta();
  // A branch that is not stored answers 0 and leaves the object as it was, so a caller has to test
  // the result before using the data.
  EXPECT_EQ(otra.Consultar(Query()), 0);
  EXPECT_EQ(otra.Datos().NombreEntidad, "sin fila");
  EXPECT_EQ(otra.GetCountCuentas(), 1) << "the account list is not touched";
  // Clearing, in contrast to a failed load, empties the account list and resets the key.
  otra.Limpiar();
  EXPECT_EQ(otra.GetCountCuentas(), 0);
  EXPECT_EQ(otra.Datos().Entidad, 0);
}

// Province and country codes of 0 or below are stored as NULL, and positive ones as they are. Each
// case then updates the name and the BIC by separate statements.
TEST_F(BancosTest, ABranchWritesCodesOfZeroAsNullAndItsBic) {
  struct Caso {
    int provincia, pais;
    TFilas fila;
  } casos[] = {{29, 724, {{"29", "724", "Sur"}}}, {0, 0, {{"NULL", "NULL", "Sur"}}}, {-1, -1, {{"NULL", "NULL", "Sur"}}}};
  for (const Caso& c : casos) {
    TBanco b;
    Claves(b, 3000, 2);
    b.Datos().NombreEntidad = "Sur";
    b.GetProvincia().Datos().Provincia = c.provincia;
    b.GetPais().Datos().Pais = c.pais;
    EXPECT_EQ(b.Insertar(Sql()), 1);
    EXPECT_EQ(Filas("SELECT PROVINCIA_, PAIS_, NOMBREENTIDAD FROM BANCO WHERE ENTIDAD = 3000"), c.fila);
    b.Datos().NombreEntidad = "Sur2";
    EXPECT_EQ(b.Modificar(Sql()), 1);
    // The BIC is set only after Modificar has run, so the value found in the row must have been
    // written by GuardarBic.
    b.Datos().Bic = "SURXESMM";
    EXPECT_EQ(b.GuardarBic(Sql()), 1);
    EXPECT_EQ(Filas("SELECT NOMBREENTIDAD, BIC FROM BANCO WHERE ENTIDAD = 3000"), (TFilas{{"Sur2", "SURXESMM"}}));
    // The next case inserts the same key 3000/2 and expects a single row for the entity, so this
    // one has to go first.
    EXPECT_EQ(b.Eliminar(Sql()), 1);
  }
}

// The branch starts with 123, 555, 1234567890 and 9876543210. The saved list holds 1234567890, 987
// and 123.7, so 555 and 9876543210 are deleted, 987 is inserted, 1234567890 is updated and 123
// stays untouched.
TEST_F(BancosTest, SavingABranchsAccountsDeletesTheOthersInsertsTheNewAndUpdatesTheModified) {
  for (const char* numero : {"123", "555"})
    Exec(std::string("INSERT INTO CUENTABANCARIA (ENTIDAD, SUCURSAL, CUENTA_, IBAN) VALUES (2100, 1234, ") + numero +
         ", 'viejo')");
  TBanco b;
  Claves(b, 2100, 1234);
  b.Consultar(Query());
  ASSERT_EQ(Numeros(b), (std::vector<double>{123, 555, 1234567890, 9876543210}));

  TBanco lista;
  Claves(lista, 2100, 1234);
  lista.NuevaCuenta().Copiar(b.GetCuenta(2));  // 1234567890, modified
  lista.GetCuenta(0).Datos().Iban = "ES99";
  // The flags choose the statement: not new and modified means an update. A list entry that is
  // neither new nor modified only protects its row from deletion.
  lista.GetCuenta(0).SetNuevo(false);
  lista.GetCuenta(0).SetModificado(true);
  lista.NuevaCuenta().Datos().Cuenta = 987;  // new
  TCuentaBancaria& conFraccion = lista.NuevaCuenta();  // 123 as 123.7, unchanged
  // The number is matched with its fraction cut, so 123.7 keeps row 123. Its IBAN staying 'viejo'
  // shows that the row was neither rewritten nor deleted and inserted again.
  conFraccion.Datos().Cuenta = 123.7;
  conFraccion.SetNuevo(false);
  lista.GuardarCuentas(Sql());
  EXPECT_EQ(Filas("SELECT ENTIDAD, SUCURSAL, CUENTA_, IBAN FROM CUENTABANCARIA ORDER BY ENTIDAD, SUCURSAL, CUENTA_"),
            (TFilas{{"49", "5678", "2000012345", "ES6700495678672000012345"},
                    {"2100", "1234", "123", "viejo"},
                    {"2100", "1234", "987", ""},
                    {"2100", "1234", "1234567890", "ES99"}}));

  // Saving an empty list deletes all the accounts of this branch. The one row left belongs to
  // branch 49/5678, so the deletion is bounded by the key.
  lista.LimpiarCuentas();
  lista.GuardarCuentas(Sql());
  EXPECT_EQ(Filas("SELECT COUNT(*) FROM CUENTABANCARIA WHERE ENTIDAD = 2100"), (TFilas{{"0"}}));
  EXPECT_EQ(Filas("SELECT COUNT(*) FROM CUENTABANCARIA"), (TFilas{{"1"}}));
}

// A customer's row: its own columns first, then the payment method's, the bank
// account's and the bank's, several names repeated.
TEST_F(BancosTest, AJoinedRowGivesEachObjectTheFirstColumnOfARepeatedName) {
  // The order of the select list matters here: for a repeated name the leftmost column is read,
  // and the constants standing in for the customer come before the three tables.
  Abrir("SELECT 7 AS CLIENTE_, 'C/ Cliente 1' AS DIRECCION, '4300007' AS CTACONTABLE, 41 AS PROVINCIA_, "
        "724 AS PAIS_, FP.*, CB.*, B.* "
        "FROM FORMAPAGO FP "
        "JOIN CUENTABANCARIA CB ON CB.ENTIDAD = FP.ENTIDAD_COBRO AND CB.SUCURSAL = FP.SUCURSAL_COBRO "
        "AND CB.CUENTA_ = FP.CUENTA_COBRO "
        "JOIN BANCO B ON B.ENTIDAD = CB.ENTIDAD AND B.SUCURSAL = CB.SUCURSAL WHERE FP.FORMAPAGO_ = 2");
  TFormaPago forma;
  TBanco banco;
  TCuentaBancaria cuenta(&banco);
  // The three objects read the same current row, so the query may be closed only after the last of
  // them.
  forma.LeerDeDataSet(Query());
  cuenta.LeerDeDataSet(Query());
  banco.LeerDeDataSet(Query());
  Query().Close();

  EXPECT_EQ(forma.Datos().Descripcion, "Recibo a 30 días");
  EXPECT_EQ(forma.Datos().CtaContable, "4300007") << "the customer's column comes first";
  EXPECT_EQ(forma.GetCuentaCobro().Datos().Cuenta, 9876543210);
  EXPECT_EQ(forma.GetCuentaCobro().Banco().Datos().Sucursal, 1234);

  EXPECT_EQ(cuenta.Datos().Cuenta, 9876543210);
  EXPECT_EQ(cuenta.Datos().Iban, "ES4521001234459876543210");
  EXPECT_EQ(cuenta.Datos().CtaContable, "") << "CTACONTABLE1: the payment method's, which has none";
  EXPECT_TRUE(cuenta.Datos().Propia);

  // The join makes the account's and the bank's ENTIDAD equal, so the key is right whichever of
  // the two columns is read.
  EXPECT_EQ(banco.Datos().Entidad, 2100);
  EXPECT_EQ(banco.Datos().NombreEntidad, "Banco del Sur");
  EXPECT_EQ(banco.Datos().Bic, "BSURESMMXXX");
  // Address, ledger account and province are the constants of the select list and not the bank's
  // own columns. A bank read from such a row must not be saved back as if it had been loaded by
  // its key.
  EXPECT_EQ(banco.Datos().Direccion, "C/ Cliente 1");
  EXPECT_EQ(banco.Datos().CtaContable, "4300007");
  EXPECT_EQ(banco.GetProvincia().Datos().Provincia, 41);
}

}  // namespace
