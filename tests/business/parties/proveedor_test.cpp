// Suppliers against the demo company: the forms of their insert and update, the
// contacts they rewrite, and how their rows are read.
#include "business/parties/proveedor.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "business/core/ficheros.h"
#include "business/treasury/banco.h"
#include "business/treasury/cuenta_bancaria.h"
#include "business/treasury/forma_pago.h"
#include "business/users/vendedor.h"
#include "platform/rtl/datetime.h"
#include "tests/business/empresa_test.h"

namespace {

class ProveedorTest : public TEmpresaTest {
 protected:
  // The column list is spliced into the SELECT as it stands, so its order must match the order of
  // the expected texts. The key P9 is the one the form cases insert.
  static TFilas Fila(const std::string& columnas) {
    return Filas("SELECT " + columnas + " FROM PROVEEDOR WHERE PROVEEDOR_ = 'P9'");
  }
};

// Each case sets the supplier before its insert and again, on the loaded supplier,
// before its update.
TEST_F(ProveedorTest, InsertAndUpdateForms) {
  // Read from the server before the table is built, because the registration date case holds this
  // text as its expected value.
  const std::string hoy = Filas("SELECT CURRENT_DATE FROM RDB$DATABASE")[0][0];
  struct Caso {
    const char* que;
    // Runs once on the cleared supplier and once more on the loaded one, since the load replaces
    // what the first run set.
    std::function<void(TProveedor&)> fijar;
    const char* columnas;
    // The two expectations differ where insert and update follow different rules, as with payment
    // days, INTST_TIPO and the registration date.
    TFilas insertado, modificado;
  };
  const Caso casos[] = {
      {"payment days sorted on insert only",
       [](TProveedor& p) {
         // The insert sorts 20, 0, 5 into 0, 5, 20, so an unused day of 0 comes first. The update
         // writes the three as they stand.
         p.Datos().DiaPago1 = 20;
         p.Datos().DiaPago2 = 0;
         p.Datos().DiaPago3 = 5;
       },
       "DIAPAGO1, DIAPAGO2, DIAPAGO3", {{"0", "5", "20"}}, {{"20", "0", "5"}}},
      {"an active supplier has no state remark",
       [](TProveedor& p) {
         // With the supplier active the remark is stored as an empty text, even though "motivo" is
         // set on the object.
         p.Datos().Activo = 'S';
         p.Datos().ObsEstado = "motivo";
       },
       "ACTIVO, OBS_ESTADO", {{"S", ""}}, {{"S", ""}}},
      {"an inactive one keeps it",
       [](TProveedor& p) {
         p.Datos().Activo = 'N';
         p.Datos().ObsEstado = "motivo";
       },
       "ACTIVO, OBS_ESTADO", {{"N", "motivo"}}, {{"N", "motivo"}}},
      {"INTST_TIPO on insert only", [](TProveedor& p) { p.Datos().IntstTipo = 'Z'; }, "INTST_TIPO", {{"I"}},
       {{"X"}}},
      {"registration date",
       [](TProveedor& p) { p.Datos().FechaAlta = EncodeDate(2019, 7, 1) + 0.5; }, "FECHAALTA", {{hoy}},
       {{"01/07/2019"}}},
      {"seller 0 and municipality 0",
       [](TProveedor& p) {
         p.GetVendedor().DatosUsuario().Vendedor = "0";
         // A municipality code of 0 drops the name as well: "Villa" is not stored and both columns
         // are NULL.
         p.Datos().Municipio = {0, "Villa"};
       },
       "VENDEDOR_PRO, MUNICIPIO_, MUNICIPIO", {{"NULL", "NULL", "NULL"}}, {{"NULL", "NULL", "NULL"}}},
      {"entity 0 and branch 12 of both accounts",
       [](TProveedor& p) {
         // The two bank accounts treat an entity of 0 differently: ENTIDAD stores 0, ENTIDAD_PAGO
         // stores NULL. Branch 12 is written in both, whatever the entity.
         p.GetBanco().Datos().Entidad = 0;
         p.GetBanco().Datos().Sucursal = 12;
         p.GetBancoPago().Datos().Entidad = 0;
         p.GetBancoPago().Datos().Sucursal = 12;
         // The account number is held with a fraction and cut, not rounded: 1234567890.9 is stored
         // as 1234567890. The payment account of 0 becomes NULL.
         p.GetCuentaBancaria().Datos().Cuenta = 1234567890.9;
         p.GetCuentaPago().Datos().Cuenta = 0;
       },
       "ENTIDAD, SUCURSAL, CUENTA_, ENTIDAD_PAGO, SUCURSAL_PAGO, CUENTA_PAGO",
       {{"0", "12", "1234567890", "NULL", "12", "NULL"}}, {{"0", "12", "1234567890", "NULL", "12", "NULL"}}},
      {"intrastat codes",
       [](TProveedor& p) {
         p.Datos().IntstCondiciones = "";
         p.Datos().IntstNaturaleza = 0;
         p.Datos().IntstReg = 3;
       },
       "INTST_CONDICIONES_, INTST_NATURALEZA_, INTST_REG_", {{"NULL", "NULL", "3"}}, {{"NULL", "NULL", "3"}}},
      {"province and country names of the objects",
       [](TProveedor& p) {
         // This text loses to the name in the province object, so the row holds "Sevilla". The
         // country is not set here: 724 and "España" come with a new supplier.
         p.Datos().NombreProvincia = "texto";
         p.GetProvincia().Datos().Provincia = 41;
         p.GetProvincia().Datos().Nombre = "Sevilla";
         p.Datos().CriterioCaja = 'S';
         p.Datos().Ropo = "R-1";
       },
       "PROVINCIA, PAIS, PROVINCIA_, PAIS_, CRITERIOCAJA, ROPO", {{"Sevilla", "España", "41", "724", "S", "R-1"}},
       {{"Sevilla", "España", "41", "724", "S", "R-1"}}},
  };
  for (const Caso& caso : casos) {
    TProveedor p;
    p.Limpiar();
    p.Datos().Proveedor = "P9";
    p.Datos().Nombre = caso.que;
    caso.fijar(p);
    ASSERT_EQ(p.Insertar(Sql()), 1) << caso.que;
    EXPECT_EQ(Fila(caso.columnas), caso.insertado) << caso.que << " (insert)";

    // Changes the type behind the object's back. If the update wrote the column, the X would be
    // gone, so finding it afterwards proves that the update leaves INTST_TIPO alone.
    Exec("UPDATE PROVEEDOR SET INTST_TIPO = 'X' WHERE PROVEEDOR_ = 'P9'");
    TProveedor leido;
    leido.Datos().Proveedor = "P9";
    ASSERT_EQ(leido.Consultar(Query()), 1) << caso.que;
    caso.fijar(leido);
    EXPECT_EQ(leido.Modificar(Sql()), 1) << caso.que;
    EXPECT_EQ(Fila(caso.columnas), caso.modificado) << caso.que << " (update)";
    // Takes back the case's rows, so that the next one can insert P9 again.
    Deshacer();
  }

  TProveedor p;
  p.Limpiar();
  p.Datos().Proveedor = "P9";
  p.Datos().DiaPago1 = 20;
  p.Datos().DiaPago3 = 5;
  // The moment is taken before the insert. The supplier's date must not be earlier than it, so the
  // insert leaves the time of day in the object while the column shows the day.
  const TDateTime antes = Now();
  p.Insertar(Sql());
  EXPECT_EQ(p.Datos().DiaPago1, 0) << "the supplier keeps the sorted days";
  EXPECT_EQ(p.Datos().DiaPago3, 20);
  EXPECT_GE(p.Datos().FechaAlta, antes);
  EXPECT_FALSE(p.GetNuevo());
}

TEST_F(ProveedorTest, ContactsAreRewrittenRenumberedByTheUpdateOnly) {
  Exec("INSERT INTO PROVEEDOR (PROVEEDOR_, NOMBRE) VALUES ('P9', 'Con contactos')");
  // Stored as 9, 3, 7 to show that the load sorts by number: the contacts come as 3, 7, 9 and the
  // update stores them as 1, 2, 3.
  for (int n : {9, 3, 7})
    Exec("INSERT INTO CONTACTOPROV (PROVEEDOR_, NUMEROCONT_, CONTACTO_NOMBRE) VALUES ('P9', " + std::to_string(n) +
         ", 'C" + std::to_string(n) + "')");
  TProveedor p;
  p.Datos().Proveedor = "P9";
  ASSERT_EQ(p.Consultar(Query()), 1);
  ASSERT_EQ(p.Contactos().GetCount(), 3);
  EXPECT_EQ(p.Modificar(Sql()), 1);
  EXPECT_EQ(Filas("SELECT NUMEROCONT_, CONTACTO_NOMBRE FROM CONTACTOPROV WHERE PROVEEDOR_ = 'P9' ORDER BY 1"),
            (TFilas{{"1", "C3"}, {"2", "C7"}, {"3", "C9"}}));

  TProveedor copia;
  copia.Limpiar();
  copia.Copiar(p);
  // The copy takes the code along with the other data, so it needs a code of its own before it can
  // be inserted next to P9.
  copia.Datos().Proveedor = "P8";
  EXPECT_EQ(copia.Contactos().GetCount(), 0) << "contacts are not copied";
  EXPECT_EQ(copia.Insertar(Sql()), 1);
  EXPECT_EQ(Filas("SELECT COUNT(*) FROM CONTACTOPROV WHERE PROVEEDOR_ = 'P8'"), (TFilas{{"0"}}));

  // No such supplier: nothing else is written.
  p.Datos().Proveedor = "NADA";
  // The supplier still holds three contacts and now a file, so there is something to write. An
  // update that matches no supplier must return before it reaches either list.
  p.GetFicheros()->Agregar(std::make_unique<TFicheroAdjunto>());
  EXPECT_EQ(p.Modificar(Sql()), 0);
  EXPECT_EQ(Filas("SELECT COUNT(*) FROM CONTACTOPROV WHERE PROVEEDOR_ = 'NADA'"), (TFilas{{"0"}}));
  EXPECT_EQ(Filas("SELECT COUNT(*) FROM FICHERO_PROVEEDOR WHERE PROVEEDOR_ = 'NADA'"), (TFilas{{"0"}}));
}

TEST_F(ProveedorTest, ReadingTheRowsOfSuppliers) {
  TProveedor p;
  p.Datos().Proveedor = "P001";
  ASSERT_EQ(p.Consultar(Query()), 1);
  EXPECT_EQ(p.Datos().Nombre, "Distribuciones Levante S.A.");
  EXPECT_EQ(p.GetCID(), "A3-PRV-0001");
  // The description, like the bank code and the province name below, belongs to a related object
  // that one Consultar fills along with the supplier.
  EXPECT_EQ(p.GetFormaPago().Datos().Descripcion, "Recibo a 30 días");
  EXPECT_EQ(p.GetCuentaBancaria().Datos().Iban, "ES6700495678672000012345");
  EXPECT_EQ(p.GetBanco().Datos().Bic, "CLEVESVVXXX");
  EXPECT_EQ(p.GetProvincia().Datos().Nombre, "Valencia");
  EXPECT_EQ(p.Datos().IntstTipo, 'I');
  EXPECT_EQ(p.Datos().DiaPago2, 20);
  EXPECT_EQ(p.GetVendedor().DatosUsuario().Vendedor, "01");
  EXPECT_EQ(p.Contactos().GetCount(), 2);
  EXPECT_TRUE(p.GetCargado());
  EXPECT_FALSE(p.GetNuevo());

  TProveedor inactivo;
  inactivo.Datos().Proveedor = "P002";
  ASSERT_EQ(inactivo.Consultar(Query()), 1);
  // NULL is read as 'N', so code that tests this flag does not meet an empty character.
  EXPECT_EQ(inactivo.Datos().ControlRiesgo, 'N') << "a NULL risk control";
  EXPECT_EQ(inactivo.Datos().ControlRiesgoEn, 'F');
  EXPECT_EQ(inactivo.Datos().ObsEstado, "Sin pedidos desde 2022");
  EXPECT_EQ(inactivo.GetPais().Datos().Nombre, "Portugal");

  // Without a row, Consultar returns 0 and leaves the object as it was. Callers have to check the
  // result, since the old name is still there.
  TProveedor ninguno;
  ninguno.Datos().Proveedor = "NADA";
  ninguno.Datos().Nombre = "sin fila";
  EXPECT_EQ(ninguno.Consultar(Query()), 0);
  EXPECT_EQ(ninguno.Datos().Nombre, "sin fila");

  // A row without NIF stops there: read in part, flags loaded.
  TProveedor parcial;
  // TLFFIJO is in the row but comes after NIF in the order of reading, so it keeps this value.
  // What counts is the reader's order, not that of the SELECT.
  parcial.Datos().TlfFijo = "previo";
  Abrir("SELECT PROVEEDOR_, NOMBRE, TLFFIJO FROM PROVEEDOR WHERE PROVEEDOR_ = 'P001'");
  parcial.LeerDeDataSet(Query());
  Query().Close();
  EXPECT_EQ(parcial.Datos().Nombre, "Distribuciones Levante S.A.");
  EXPECT_EQ(parcial.Datos().TlfFijo, "previo") << "nothing after the missing column is read";
  EXPECT_NE(parcial.GetErrorLectura().find("NIF"), std::string::npos) << parcial.GetErrorLectura();
  // Here the flags change although the read was cut short, unlike a prospective customer's.
  // GetCargado alone does not show a full read; GetErrorLectura has to be checked too.
  EXPECT_TRUE(parcial.GetCargado());
  EXPECT_THROW(parcial.Modificar(Sql()), std::runtime_error);
}

TEST_F(ProveedorTest, ConstructionAndClear) {
  // Construction leaves the VAT type, operation type and active flag blank. Limpiar is what gives
  // a new supplier its defaults, so it has to run before one is filled in.
  TProveedor nuevo;
  EXPECT_EQ(nuevo.Datos().TipoIva, 0);
  EXPECT_EQ(nuevo.Datos().TipoOper, "");
  EXPECT_EQ(nuevo.Datos().Activo, '\0');
  EXPECT_EQ(nuevo.Datos().FechaAlta, 0);
  EXPECT_EQ(nuevo.GetPais().Datos().Pais, 724);

  TProveedor p;
  p.Datos().Proveedor = "P001";
  ASSERT_EQ(p.Consultar(Query()), 1);
  p.Limpiar();
  EXPECT_EQ(p.Datos().Proveedor, "");
  EXPECT_EQ(p.Datos().TipoIva, 1);
  EXPECT_EQ(p.Datos().TipoOper, "01");
  EXPECT_EQ(p.Datos().Activo, 'S');
  EXPECT_EQ(p.Datos().Cee, 'N');
  // Limpiar does not touch this field: the 'I' is the one loaded from P001.
  EXPECT_EQ(p.Datos().IntstTipo, 'I') << "kept";
  EXPECT_EQ(p.Contactos().GetCount(), 0);
  EXPECT_EQ(p.GetFormaPago().Datos().FormaPago, 0);
  EXPECT_TRUE(p.GetNuevo());
}

TEST_F(ProveedorTest, BalanceColumnsAreWrittenAlone) {
  TProveedor p;
  p.Datos().Proveedor = "P001";
  // The supplier is not loaded; the code and the balance are enough for these two updates. The
  // balance comes from the object, while debit and credit are passed as arguments, in that order.
  p.Datos().Saldo = -10;
  EXPECT_EQ(p.ActualizarDebeHaber(Sql(), 5, 15), 1);
  EXPECT_EQ(p.ActualizarSaldo(Sql()), 1);
  EXPECT_EQ(Filas("SELECT SALDO, DEBE, HABER FROM PROVEEDOR WHERE PROVEEDOR_ = 'P001'"),
            (TFilas{{"-10", "5", "15"}}));
  p.Datos().Proveedor = "NADA";
  // An unknown code gives 0 rows and no exception, so the caller has to look at the result.
  EXPECT_EQ(p.ActualizarSaldo(Sql()), 0);
}

}  // namespace
