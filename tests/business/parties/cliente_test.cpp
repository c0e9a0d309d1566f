// The customer against the demo company: how its record is written and read back,
// the reading rules of a row of any width, a row that cannot be read whole, the
// load, clear and copy of the record, and the free-number search with two
// connections that take the same number.
#include "business/parties/cliente.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <utility>
#include <string>
#include <vector>

#include "business/core/ficheros.h"
#include "business/core/pagina_objetos.h"
#include "business/parties/contacto.h"
#include "business/parties/direccion_envio.h"
#include "business/parties/observacion_seguimiento.h"
#include "business/parties/subcuenta.h"
#include "business/parties/centros_administrativos.h"
#include "business/parties/grupo_cliente.h"
#include "business/parties/ruta.h"
#include "business/pricing/tabla_descuentos.h"
#include "business/pricing/tarjeta_fidelizacion.h"
#include "business/parties/automovil.h"
#include "business/treasury/banco.h"
#include "business/ledger/cartera.h"
#include "business/treasury/cuenta_bancaria.h"
#include "business/treasury/forma_pago.h"
#include "business/users/vendedor.h"
#include "platform/rtl/datetime.h"
#include "tests/business/empresa_test.h"
#include "tests/business/volcado_ficheros.h"
#include "tests/support/manual_clock.h"
#include "tests/support/sentencias_vistas.h"
#include "tests/support/valor_campo.h"

namespace {

// The number under which the tests write their own customer; the demo company must not hold it,
// since the inserts expect success. Two statements spell it out as literals, 700 in the unreadable
// row and 701 for kNuevo + 1, so they have to change along with it.
constexpr int kNuevo = 700;

// Shared helpers for the tests that work on a single connection. Query() serves the loads and
// Sql() the writes.
class ClienteTest : public TEmpresaTest {
 protected:
  // Gives the stored columns as texts, so the tests compare what the database holds and not what
  // the record remembers: NULL shows as "NULL", an empty text as "" and a date as "04/05/2020".
  static TFilas Fila(const std::string& columnas) {
    return Filas("SELECT " + columnas + " FROM CLIENTE WHERE CLIENTE_ = " + std::to_string(kNuevo));
  }
  // `destino` as a page that reads customer `numero` with another copies it.
  static void DeUnaPagina(TCliente& destino, std::int32_t numero) {
    // The order matters: both customers are requested first, LeerPedidos reads them together, and
    // Cargar then fills a record from what the page has read.
    TPaginaObjetos pagina;
    TCliente pedido, otro;
    pedido.Datos().Cliente = numero;
    // The second customer must differ from the first for the page to read more than one row:
    // numero 1 goes with 2, and 2, 3 or 12 go with 1.
    otro.Datos().Cliente = numero == 1 ? 2 : 1;
    pagina.Pedir(pedido);
    pagina.Pedir(otro);
    pagina.LeerPedidos(Query());
    // destino was not among the requested records; only its key ties it to the row the page read,
    // so the key has to be set before Cargar.
    destino.Datos().Cliente = numero;
    pagina.Cargar(destino, Query());
  }
};

// The binding forms of the insert and the update: each case sets the record
// before both, then reads the row the insert and the update stored, and what a
// load gives back.
TEST_F(ClienteTest, InsertLoadUpdateAndLoadAgainBindEachForm) {
  // The server's date as Filas writes it, to compare with the registration date that the insert
  // fills in when it is zero.
  const std::string hoy = Filas("SELECT CURRENT_DATE FROM RDB$DATABASE")[0][0];
  // One binding form. `que` also becomes the customer's name, `fijar` sets the fields, `columnas`
  // are the columns read back, `insertado` and `modificado` are the expected rows after each
  // write, and `releido` checks the last load; a null `releido` means there is nothing more to
  // check.
  struct Caso {
    const char* que;
    std::function<void(TCliente&)> fijar;
    const char* columnas;
    TFilas insertado, modificado;
    std::function<void(const TCliente&)> releido;
  };
  // The insert and the update have separate expected rows because they bind some values
  // differently: payment method -1 is stored as NULL by the insert but as -1 by the update, while
  // 0 is NULL in both.
  const Caso casos[] = {
      {"seller 0", [](TCliente& c) { c.GetVendedor().DatosUsuario().Vendedor = "0"; }, "VENDEDOR_CLI",
       {{"NULL"}}, {{"NULL"}}, [](const TCliente& c) { EXPECT_EQ(c.GetVendedor().DatosUsuario().Vendedor, ""); }},
      {"seller empty", [](TCliente& c) { c.GetVendedor().DatosUsuario().Vendedor = ""; }, "VENDEDOR_CLI",
       {{"NULL"}}, {{"NULL"}}, nullptr},
      {"seller 00", [](TCliente& c) { c.GetVendedor().DatosUsuario().Vendedor = "00"; }, "VENDEDOR_CLI",
       {{"00"}}, {{"00"}}, [](const TCliente& c) { EXPECT_EQ(c.GetVendedor().DatosUsuario().Vendedor, "00"); }},
      {"payment method -1", [](TCliente& c) { c.GetFormaPago().Datos().FormaPago = -1; }, "FORMAPAGO_",
       {{"NULL"}}, {{"-1"}}, [](const TCliente& c) { EXPECT_EQ(c.GetFormaPago().Datos().FormaPago, -1); }},
      {"payment method 0", [](TCliente& c) { c.GetFormaPago().Datos().FormaPago = 0; }, "FORMAPAGO_",
       {{"NULL"}}, {{"NULL"}}, nullptr},
      {"entity 0 and branch 5 of both accounts",
       [](TCliente& c) {
         // The two banks follow different rules when the entity is 0 and the branch is 5: the
         // customer's own bank stores 0 and 5, the collection bank stores NULL and 5.
         c.GetBanco().Datos().Entidad = 0;
         c.GetBanco().Datos().Sucursal = 5;
         c.GetBancoCobro().Datos().Entidad = 0;
         c.GetBancoCobro().Datos().Sucursal = 5;
       },
       "ENTIDAD, SUCURSAL, ENTIDAD_COBRO, SUCURSAL_COBRO", {{"0", "5", "NULL", "5"}}, {{"0", "5", "NULL", "5"}},
       [](const TCliente& c) {
         // The collection entity was stored as NULL and comes back as 0, so the stored NULL and
         // the zero in the record mean the same to a reader.
         EXPECT_EQ(c.GetBancoCobro().Datos().Sucursal, 5);
         EXPECT_EQ(c.GetBancoCobro().Datos().Entidad, 0);
       }},
      {"entity and branch 0 of both accounts",
       [](TCliente& c) {
         // With the branch at 0 as well, the own bank's entity becomes NULL too; its 0 in the
         // previous case was written because a branch came with it.
         c.GetBanco().Datos() = {};
         c.GetBancoCobro().Datos() = {};
       },
       "ENTIDAD, SUCURSAL, ENTIDAD_COBRO, SUCURSAL_COBRO", {{"NULL", "NULL", "NULL", "NULL"}},
       {{"NULL", "NULL", "NULL", "NULL"}}, nullptr},
      {"account numbers above 2^31",
       [](TCliente& c) {
         // The decimals are cut, not rounded: 98765432101.9 is stored as 98765432101, where
         // rounding would give 98765432102.
         c.GetCuentaBancaria().Datos().Cuenta = 98765432101.9;
         // This is 2^32, whose low 32 bits are all zero, so a binding that narrowed the number to
         // 32 bits would lose it entirely.
         c.GetCuentaCobro().Datos().Cuenta = 4294967296;
       },
       "CUENTA_, CUENTA_COBRO", {{"98765432101", "4294967296"}}, {{"98765432101", "4294967296"}},
       [](const TCliente& c) { EXPECT_EQ(c.GetCuentaCobro().Datos().Cuenta, 4294967296.0); }},
      {"account numbers 0",
       [](TCliente& c) {
         c.GetCuentaBancaria().Datos().Cuenta = 0;
         c.GetCuentaCobro().Datos().Cuenta = 0;
       },
       "CUENTA_, CUENTA_COBRO", {{"NULL", "NULL"}}, {{"NULL", "NULL"}}, nullptr},
      {"consent below one day, not signed",
       [](TCliente& c) {
         // A date is a count of days with the time as its fraction, so 0.75 is an hour of day zero
         // with no real date in it, and it is stored as NULL. The unsigned consent is stored as
         // NULL too, not as 0.
         c.Datos().LopdFecFirma = 0.75;
         c.Datos().LopdFirmado = false;
       },
       "LOPD_FECFIRMA, LOPD_FIRMADO", {{"NULL", "NULL"}}, {{"NULL", "NULL"}},
       [](const TCliente& c) { EXPECT_FALSE(c.Datos().LopdFirmado); }},
      {"consent signed",
       [](TCliente& c) {
         // A quarter of a day is six hours, which is why the stored text ends in 06:00:00. The
         // time has to survive the write and the load, not just the date.
         c.Datos().LopdFecFirma = EncodeDate(2023, 3, 15) + 0.25;
         c.Datos().LopdFirmado = true;
       },
       "LOPD_FECFIRMA, LOPD_FIRMADO", {{"15/03/2023 06:00:00", "1"}}, {{"15/03/2023 06:00:00", "1"}},
       [](const TCliente& c) {
         EXPECT_TRUE(c.Datos().LopdFirmado);
         EXPECT_DOUBLE_EQ(c.Datos().LopdFecFirma, EncodeDate(2023, 3, 15) + 0.25);
       }},
      {"loyalty card without number",
       [](TCliente& c) {
         // The card number decides for all six columns: with it empty, the balance, the
         // consolidated balance, the date and the type set here are dropped and each column is
         // NULL. The reloaded type is therefore 0 and not 1.
         TTarjetaFidelizacion& t = c.GetTarjeta();
         t.Datos().Numero = "";
         t.Datos().Saldo = 40;
         t.Datos().SaldoConsol = 30;
         t.Datos().FechaConsol = EncodeDate(2024, 1, 1);
         t.GetTipoTarjeta().Datos().Tipo = 1;
       },
       "TFIDE_NUMERO_, TFIDE_TIPO_, TFIDE_SALDO, TFIDE_ACTIVA, TFIDE_SALDO_CONSOL, TFIDE_FECHA_CONSOL",
       {{"NULL", "NULL", "NULL", "NULL", "NULL", "NULL"}}, {{"NULL", "NULL", "NULL", "NULL", "NULL", "NULL"}},
       [](const TCliente& c) { EXPECT_EQ(c.GetTarjeta().GetTipoTarjeta().Datos().Tipo, 0); }},
      {"loyalty card",
       [](TCliente& c) {
         TTarjetaFidelizacion& t = c.GetTarjeta();
         t.Datos().Numero = "T-9";
         t.Datos().Saldo = 40;
         t.Datos().SaldoConsol = 30;
         // With a card number present, a zero date is written as the day zero, 30/12/1899, and not
         // as NULL. The inactive flag becomes N.
         t.Datos().FechaConsol = 0;
         t.Datos().Activa = false;
         t.GetTipoTarjeta().Datos().Tipo = 1;
       },
       "TFIDE_NUMERO_, TFIDE_TIPO_, TFIDE_SALDO, TFIDE_ACTIVA, TFIDE_SALDO_CONSOL, TFIDE_FECHA_CONSOL",
       {{"T-9", "1", "40", "N", "30", "30/12/1899"}}, {{"T-9", "1", "40", "N", "30", "30/12/1899"}},
       [](const TCliente& c) {
         EXPECT_EQ(c.GetTarjeta().Datos().Numero, "T-9");
         EXPECT_EQ(c.GetTarjeta().GetTipoTarjeta().Datos().Tipo, 1);
         // The load has to point the card's holder at the customer that was loaded, not at another
         // record.
         EXPECT_EQ(c.GetTarjeta().GetTitular(), &c);
       }},
      {"empty codes are NULL, empty texts are texts",
       [](TCliente& c) {
         // The sex, route, group and delivery-terms codes turn an empty text into NULL, while the
         // tariff, e-mail and remarks keep it as an empty text.
         c.Datos().Sexo = "";
         c.GetRuta().Datos().Ruta = "";
         c.GetGrupo().Datos().GrupoCliente = "";
         c.Datos().IntstCondiciones = "";
         c.Datos().Tarifa = "";
         c.Datos().Email = "";
         c.Datos().Observaciones = "";
       },
       "SEXO, RUTA_, GRUPO, INTST_CONDICIONES_, TARIFA, EMAIL, OBSERVACIONES",
       {{"NULL", "NULL", "NULL", "NULL", "", "", ""}}, {{"NULL", "NULL", "NULL", "NULL", "", "", ""}},
       [](const TCliente& c) { EXPECT_EQ(c.Datos().Tarifa, ""); }},
      {"codes set",
       [](TCliente& c) {
         c.Datos().Sexo = "M";
         c.GetRuta().Datos().Ruta = "CEN";
         c.GetGrupo().Datos().GrupoCliente = "MAYOR";
         c.Datos().IntstCondiciones = "FOB";
         // A port of 0 is stored as NULL, whereas the 4 of the next field is stored as it is.
         c.Datos().IntstPuerto = 0;
         c.Datos().IntstReg = 4;
       },
       "SEXO, RUTA_, GRUPO, INTST_CONDICIONES_, INTST_PUERTO_, INTST_REG_", {{"M", "CEN", "MAYOR", "FOB", "NULL", "4"}},
       {{"M", "CEN", "MAYOR", "FOB", "NULL", "4"}},
       [](const TCliente& c) {
         // The case sets only the codes; the descriptions come from the load, which looks up the
         // related rows. CEN and MAYOR must therefore exist in the demo data.
         EXPECT_EQ(c.GetRuta().Datos().DescripcionRuta, "Centro ciudad");
         EXPECT_EQ(c.GetGrupo().Datos().DescGrupoCliente, "Mayoristas");
       }},
      {"zero dates",
       [](TCliente& c) {
         // The insert replaces a zero registration date with today, but the update writes it as
         // the day zero. The other four dates are written as 30/12/1899 by both, never as NULL.
         c.Datos().FechaAlta = 0;
         c.Datos().FechaNac = 0;
         c.Datos().FechaUltFactura = 0;
         c.Datos().UltFelicitacion = 0;
         c.Datos().TimeUpdate = 0;
       },
       "FECHAALTA, FECHA_NAC, FECHAULTFACTURA, ULT_FELICITACION, TIMEUPDATE",
       {{hoy.c_str(), "30/12/1899", "30/12/1899", "30/12/1899", "30/12/1899"}},
       {{"30/12/1899", "30/12/1899", "30/12/1899", "30/12/1899", "30/12/1899"}},
       [](const TCliente& c) { EXPECT_EQ(c.Datos().FechaNac, 0) << "the date zero reads as no date"; }},
      {"repair tariff and constants",
       [](TCliente& c) {
         c.Datos().TarifaRep = -3;
         // The write ignores this value: the column receives E whatever the record holds, and the
         // reload gives E as well.
         c.Datos().IntstTipo = 'X';
         // Written by both the insert and the update, yet the load does not bring it back, so the
         // reloaded record shows 0 although the row holds 55.
         c.Datos().IdSinqro = 55;
       },
       "TARIFA_REP, INTST_TIPO, IDSINQRO, NOMBREPILA, NSOPORTE", {{"-3", "E", "55", "NULL", "NULL"}},
       {{"-3", "E", "55", "NULL", "NULL"}},
       [](const TCliente& c) {
         EXPECT_EQ(c.Datos().TarifaRep, -3);
         EXPECT_EQ(c.Datos().IntstTipo, 'E');
         EXPECT_EQ(c.Datos().IdSinqro, 0) << "IDSINQRO is never read";
       }},
  };
  for (const Caso& caso : casos) {
    TCliente c;
    // The clear comes before the key, the name and the case's own values, because it resets the
    // record; run later, it would wipe them.
    c.Limpiar();
    c.Datos().Cliente = kNuevo;
    c.Datos().Nombre = caso.que;
    caso.fijar(c);
    ASSERT_EQ(c.Insertar(Sql()), 1) << caso.que;
    EXPECT_EQ(Fila(caso.columnas), caso.insertado) << caso.que << " (insert)";

    // The update starts from a record loaded from the row, not from the one just inserted, so it
    // works on values that have been through the database.
    TCliente leido;
    leido.Datos().Cliente = kNuevo;
    ASSERT_EQ(leido.Consultar(Query()), 1) << caso.que;
    // The insert leaves these two columns NULL, so an update that overwrote them with NULL would
    // go unnoticed unless they held something first.
    Exec("UPDATE CLIENTE SET NOMBREPILA = 'huésped', NSOPORTE = 'S1' WHERE CLIENTE_ = " + std::to_string(kNuevo));
    // The values are set again because the load may have changed them: seller "0" was stored as
    // NULL and read back as an empty text, and the update has to be tried with "0" too.
    caso.fijar(leido);
    EXPECT_EQ(leido.Modificar(Sql()), 1) << caso.que;
    TFilas modificado = caso.modificado;
    // Only the case that selects these columns needs other expected values. The positions 3 and 4
    // follow the order of its column list, where NOMBREPILA is fourth and NSOPORTE fifth.
    if (std::string(caso.columnas).find("NOMBREPILA") != std::string::npos) {
      modificado[0][3] = "huésped";  // the update leaves the hotel-guest columns alone
      modificado[0][4] = "S1";
    }
    EXPECT_EQ(Fila(caso.columnas), modificado) << caso.que << " (update)";

    // A third, fresh customer, so that the last checks see what the update stored and not values
    // left in the record that wrote it.
    TCliente releido;
    releido.Datos().Cliente = kNuevo;
    ASSERT_EQ(releido.Consultar(Query()), 1) << caso.que;
    EXPECT_EQ(releido.Datos().Nombre, caso.que);
    if (caso.releido) caso.releido(releido);
    // Undoes the insert and the update, so that the next case can insert the same number again.
    Deshacer();
  }
}

TEST_F(ClienteTest, TheInsertFillsARegistrationDateOfZeroWithTheMomentOfTheCall) {
  TCliente c;
  c.Limpiar();
  c.Datos().Cliente = kNuevo;
  c.Datos().FechaAlta = 0;
  // Taken just before the insert, as a lower bound for the moment the insert writes into the
  // record.
  const TDateTime antes = Now();
  c.Insertar(Sql());
  EXPECT_GE(c.Datos().FechaAlta, antes) << "the record keeps the moment";
  // A fraction above zero shows that the record keeps the time of day as well as the date.
  EXPECT_GT(c.Datos().FechaAlta - DateOf(c.Datos().FechaAlta), 0.0);
  // An insert ends the record's state as new but does not mark it as loaded; only reading a row
  // does that.
  EXPECT_FALSE(c.GetNuevo());
  EXPECT_FALSE(c.GetCargado());

  // A date that is already set must be kept. Half a day is noon, and the column read back shows
  // the date alone, day first.
  c.Datos().FechaAlta = EncodeDate(2020, 5, 4) + 0.5;
  c.Datos().Cliente = kNuevo + 1;
  c.Insertar(Sql());
  EXPECT_EQ(Filas("SELECT FECHAALTA FROM CLIENTE WHERE CLIENTE_ = 701"), (TFilas{{"04/05/2020"}}));
}

// Each row is read into a customer that already holds values, to show what the
// row changes and what it leaves.
TEST_F(ClienteTest, ReadingRulesOfARow) {
  // `select` is a list of constants whose aliases play the part of the customer's columns, so a
  // row of any width can be built without touching the table.
  struct Caso {
    const char* que;
    const char* select;
    std::function<void(const TCliente&)> comprobar;
  };
  const Caso casos[] = {
      {"NULL CONTROL_RIESGO", "CAST(NULL AS CHAR(1)) AS CONTROL_RIESGO, 'X' AS CONTROL_RIESGO_EN",
       [](const TCliente& c) {
         // A NULL in the first column decides both fields: they take the defaults N and F, and the
         // X the row carries in the second column is not used.
         EXPECT_EQ(c.Datos().ControlRiesgo, 'N');
         EXPECT_EQ(c.Datos().ControlRiesgoEn, 'F');
       }},
      {"empty CONTROL_RIESGO", "'' AS CONTROL_RIESGO, 'X' AS CONTROL_RIESGO_EN",
       [](const TCliente& c) {
         // An empty text is not NULL: the field becomes the zero character instead of N, and the
         // second column is read normally as X.
         EXPECT_EQ(c.Datos().ControlRiesgo, '\0');
         EXPECT_EQ(c.Datos().ControlRiesgoEn, 'X');
       }},
      {"TIPOOPER with blanks", "'  02 ' AS TIPOOPER", [](const TCliente& c) { EXPECT_EQ(c.Datos().TipoOper, "02"); }},
      {"LOPD_FIRMADO 2", "2 AS LOPD_FIRMADO", [](const TCliente& c) { EXPECT_TRUE(c.Datos().LopdFirmado); }},
      {"LOPD_FIRMADO 0", "0 AS LOPD_FIRMADO", [](const TCliente& c) { EXPECT_FALSE(c.Datos().LopdFirmado); }},
      {"LOPD_FIRMADO -1", "-1 AS LOPD_FIRMADO", [](const TCliente& c) { EXPECT_FALSE(c.Datos().LopdFirmado); }},
      {"flags", "'s' AS CONRECARGO, 'S' AS EXENTOIVA, CAST(NULL AS CHAR(1)) AS ENVIO_FELICITACIONES",
       [](const TCliente& c) {
         // The flags compare with a capital S exactly; NULL counts as false and overrides the true
         // that a new customer starts with for the greetings.
         EXPECT_FALSE(c.Datos().ConRecargo) << "a lower-case s is not S";
         EXPECT_TRUE(c.Datos().ExentoIva);
         EXPECT_FALSE(c.Datos().EnvioFelicitaciones);
       }},
      {"PAIS_ 34", "34 AS PAIS_",
       [](const TCliente& c) {
         // One column feeds two objects, the customer's own country and the country of its
         // province, so the two agree after a read.
         EXPECT_EQ(c.GetPais().Datos().Pais, 34);
         EXPECT_EQ(c.GetProvincia().GetPais().Datos().Pais, 34);
       }},
      {"province and country texts", "'Lisboa' AS PROVINCIA, 'Portugal' AS PAIS",
       [](const TCliente& c) {
         // The texts of the row go to the customer's own name fields. The province object is not
         // given a name from them.
         EXPECT_EQ(c.Datos().NombreProvincia, "Lisboa");
         EXPECT_EQ(c.Datos().NombrePais, "Portugal");
         EXPECT_EQ(c.GetProvincia().Datos().Nombre, "") << "not the objects' names";
       }},
      {"only two columns", "12 AS CLIENTE_, 'Dos columnas' AS NOMBRE",
       [](const TCliente& c) {
         // The reader fills only the columns the row has. The e-mail and the risk control set
         // before the read stay, the record still counts as loaded, and the narrow row is no
         // reading error.
         EXPECT_EQ(c.Datos().Cliente, 12);
         EXPECT_EQ(c.Datos().Nombre, "Dos columnas");
         EXPECT_EQ(c.Datos().Email, "previo@example.com") << "a column the row lacks stays";
         EXPECT_EQ(c.Datos().ControlRiesgo, 'S');
         EXPECT_EQ(c.Datos().IntstTipo, 'E');
         EXPECT_TRUE(c.GetCargado());
         EXPECT_FALSE(c.GetNuevo());
         EXPECT_EQ(c.GetErrorLectura(), "");
       }},
  };
  for (const Caso& caso : casos) {
    TCliente c;
    c.Limpiar();
    // Values that no row of the table supplies, except where a case tests the risk control, so
    // that a field left alone can be told from one that was reset.
    c.Datos().Email = "previo@example.com";
    c.Datos().ControlRiesgo = 'S';
    Abrir(std::string("SELECT ") + caso.select + " FROM RDB$DATABASE");
    c.LeerDeDataSet(Query());
    // The checks run with the query closed, since the values have been read into the record, and
    // the query is then free for the next case.
    Query().Close();
    SCOPED_TRACE(caso.que);
    caso.comprobar(c);
  }
}

TEST_F(ClienteTest, ARowThatCannotBeReadWholeIsFoundButMarked) {
  // TARIFA_REP accepts any text here but the record keeps it as a number, so R1 fails to convert
  // while the other columns read well.
  Exec("INSERT INTO CLIENTE (CLIENTE_, NOMBRE, TARIFA_REP, EMAIL) VALUES (700, 'Tarifa rara', 'R1', 'a@b.example')");
  TCliente c;
  c.Datos().Cliente = kNuevo;
  ASSERT_EQ(c.Consultar(Query()), 1) << "the load finds the row";
  EXPECT_EQ(c.Datos().Nombre, "Tarifa rara");
  EXPECT_EQ(c.Datos().Email, "a@b.example") << "the columns that convert are read";
  // The reading error names the column at fault, which is how a caller learns what could not be
  // read.
  EXPECT_NE(c.GetErrorLectura().find("TARIFA_REP"), std::string::npos) << c.GetErrorLectura();
  EXPECT_FALSE(c.GetCargado()) << "the flags stay as they were";

  c.Datos().Nombre = "cambiado";
  // A record read with an error refuses to be written, because saving it would replace the stored
  // R1 with whatever number the record holds.
  EXPECT_THROW(c.Modificar(Sql()), std::runtime_error);
  EXPECT_EQ(Fila("NOMBRE"), (TFilas{{"Tarifa rara"}})) << "nothing is written back";
  // Clearing drops the reading error together with the data, so the same object can be used again.
  c.Limpiar();
  EXPECT_EQ(c.GetErrorLectura(), "");
}

TEST_F(ClienteTest, TheLoadBringsTheRelatedRecordsAndListsButNotSubaccountsNorVehicles) {
  TCliente c;
  c.Datos().Cliente = 1;
  // Loaded before the customer to show what its load does to a list already in memory: it lowers
  // the loaded flag but leaves the two items in place until someone loads them again.
  c.Subcuentas().Cargar(Query());
  ASSERT_EQ(c.Subcuentas().GetCount(), 2);
  ASSERT_TRUE(c.Subcuentas().GetCargado());
  ASSERT_EQ(c.Consultar(Query()), 1);
  EXPECT_FALSE(c.Subcuentas().GetCargado()) << "loaded again on request";
  EXPECT_EQ(c.Subcuentas().GetCount(), 2) << "the items stay";
  EXPECT_FALSE(c.GetNuevo());
  EXPECT_TRUE(c.GetCargado());
  EXPECT_EQ(c.GetCID(), "A3-CLI-0001");
  EXPECT_EQ(c.GetFormaPago().Datos().Descripcion, "Recibo a 30 días");
  EXPECT_EQ(c.GetRuta().Datos().DescripcionRuta, "Centro ciudad");
  EXPECT_EQ(c.GetGrupo().Datos().DescGrupoCliente, "Hostelería");
  EXPECT_EQ(c.GetCuentaBancaria().Datos().Iban, "ES1221001234121234567890");
  EXPECT_EQ(c.GetBanco().Datos().Bic, "BSURESMMXXX");
  EXPECT_EQ(c.GetVendedor().DatosUsuario().Vendedor, "01");
  EXPECT_EQ(c.GetTarjeta().Datos().Numero, "0001234");
  EXPECT_EQ(c.GetTarjeta().GetTipoTarjeta().Datos().Tipo, 1);
  EXPECT_EQ(c.GetProvincia().Datos().Nombre, "Málaga");
  EXPECT_EQ(c.GetProvincia().Datos().NombreAutonomia, "Andalucía");
  EXPECT_EQ(c.GetPais().Datos().Nombre, "España");
  EXPECT_EQ(c.Datos().Municipio.Nombre, "Málaga");
  EXPECT_EQ(c.Datos().TarifaRep, 2);
  EXPECT_EQ(c.DireccionesEnvio().GetCount(), 2);
  EXPECT_EQ(c.Contactos().GetCount(), 2);
  ASSERT_EQ(c.Observaciones().GetCount(), 2);
  EXPECT_EQ(c.Observaciones().GetItem(0).Datos().Observaciones, "Pide el pedido antes de las diez") << "newest first";
  // Each note points back to its customer, and the load has to set that link to this very object.
  EXPECT_EQ(c.Observaciones().GetItem(0).GetCliente(), &c);
  EXPECT_EQ(c.GetFicheros()->GetCount(), 1);
  EXPECT_EQ(c.GetDescripcion(), "Bar Pepe");

  // The second customer covers what the first does not check here: the administrative centres with
  // their proposing bodies and the collection bank and account.
  TCliente publico;
  publico.Datos().Cliente = 2;
  ASSERT_EQ(publico.Consultar(Query()), 1);
  const TCentrosAdministrativos& centros = publico.GetCentrosAdministrativos();
  EXPECT_EQ(centros.Unidad(TCentrosAdministrativos::kUnidadTramitadora).Nombre, "Tesorería");
  EXPECT_EQ(centros.OrganosProponentes().GetCount(), 2);
  EXPECT_EQ(publico.GetBancoCobro().Datos().Entidad, 49);
  EXPECT_EQ(publico.GetCuentaCobro().Datos().Cuenta, 2000012345.0);

  // A key without a row gives 0 and leaves the record as it was, including the name set by hand
  // and the state as new.
  TCliente ninguno;
  ninguno.Datos().Cliente = 999;
  ninguno.Datos().Nombre = "sin fila";
  EXPECT_EQ(ninguno.Consultar(Query()), 0);
  EXPECT_EQ(ninguno.Datos().Nombre, "sin fila");
  EXPECT_TRUE(ninguno.GetNuevo());
}

// One line of Volcado: the object's reading error, external identifier and
// every declared column.
void VolcarObjeto(std::ostream& o, const char* nombre, const TObjetoGestion& g, const TCliente& c) {
  // The error and the identifier go in front, so a difference in either shows on the line of the
  // object it belongs to.
  o << nombre << ": error='" << g.GetErrorLectura() << "' cid='" << g.GetCID() << "'";
  // The columns come from the object's own declaration, so a column added there enters the
  // comparison without a change here. Columns without a writer have no value to show and are left
  // out.
  for (const TColumna& col : g.Declaracion().Columnas())
    if (col.escribir) {
      // A seller not loaded, and a customer without a key, hold the moment
      // they were built or cleared.
      const bool momento =
          col.nombre == "FECHAALTA" && (&g == &c.GetVendedor() || (&g == &c && c.Datos().Cliente == 0));
      o << " " << col.nombre << "=" << (momento ? "*" : TextoValorCampo(col.escribir(g)));
    }
  o << "\n";
}

// Everything a customer's load fills, one line per object or item: the
// reading error, external identifier and every declared column of the
// customer, of each object it owns and of each item of its lists, and its
// attached files (the flags of the objects are their holders').
std::string Volcado(const TCliente& c) {
  // The result is one text, so two customers compare with a single equality and a failure shows
  // the line and the column that differ.
  std::ostringstream o;
  const auto objeto = [&](const char* nombre, const TObjetoGestion& g) { VolcarObjeto(o, nombre, g, c); };
  // The count is written before the items, so an empty list still leaves a line and a missing item
  // shows as a different count.
  const auto lista = [&](const char* nombre, const auto& items) {
    o << nombre << "=" << items.GetCount() << "\n";
    for (int i = 0; i < items.GetCount(); ++i) objeto(nombre, items.GetItem(i));
  };
  objeto("cliente", c);
  o << "intstTipo=" << c.Datos().IntstTipo << " ultFelicitacion=" << c.Datos().UltFelicitacion
    << " esAgencia=" << c.Datos().EsAgencia << "\n";
  objeto("vendedor", c.GetVendedor());
  objeto("formaPago", c.GetFormaPago());
  objeto("ruta", c.GetRuta());
  objeto("cuenta", c.GetCuentaBancaria());
  objeto("banco", c.GetBanco());
  objeto("cuentaCobro", c.GetCuentaCobro());
  objeto("bancoCobro", c.GetBancoCobro());
  objeto("grupo", c.GetGrupo());
  objeto("tablaDescuentos", c.GetTablaDescuentos());
  objeto("tarjeta", c.GetTarjeta());
  objeto("centros", c.GetCentrosAdministrativos());
  o << "organos=" << c.GetCentrosAdministrativos().OrganosProponentes().GetCount() << "\n";
  for (const auto& organo : c.GetCentrosAdministrativos().OrganosProponentes()) objeto("organo", *organo);
  objeto("provincia", c.GetProvincia());
  objeto("pais", c.GetPais());
  lista("direccion", c.DireccionesEnvio());
  lista("contacto", c.Contactos());
  lista("observacion", c.Observaciones());
  // The link is written as 1 or 0 and not as an address, since two customers that agree in
  // everything still live at different addresses.
  for (int i = 0; i < c.Observaciones().GetCount(); ++i)
    o << "  suya=" << (c.Observaciones().GetItem(i).GetCliente() == &c) << "\n";
  lista("subcuenta", c.Subcuentas());
  o << "subcuentasCargadas=" << c.Subcuentas().GetCargado() << " automoviles=" << c.Automoviles().GetCount()
    << " cargados=" << c.GetAutomovilesCargados() << "\n";
  VolcarFicheros(o, *c.GetFicheros());
  return o.str();
}

// A customer a page reads (its row with the others', then copied into the
// record that names it) holds what its own load gives, field by field: the
// external identifier, both banks and the payment method's, the notes and
// attached files included.
TEST_F(ClienteTest, APageReadCustomerHoldsWhatItsOwnLoadGives) {
  // 1: identifier, bank, notes, a file; 2: collection bank, centres, and a
  // province of another country than the default.
  Exec("UPDATE CLIENTE SET PROVINCIA_ = 11, PAIS_ = 620 WHERE CLIENTE_ = 2");
  for (const std::int32_t numero : {1, 2}) {
    SCOPED_TRACE(numero);
    // The reference: the same customer read by its own load, after the change made above, so both
    // ways start from the same rows.
    TCliente solo;
    solo.Datos().Cliente = numero;
    ASSERT_EQ(solo.Consultar(Query()), 1);

    TCliente dePagina;
    DeUnaPagina(dePagina, numero);
    EXPECT_EQ(Volcado(dePagina), Volcado(solo));
  }
}

// A page's customers read their notes and attached files when the first of
// them, or of the copies taken from the page, asks for either: for all of them
// at once, one statement each, the others' then answered without one.
TEST_F(ClienteTest, APagesCustomersReadTheirNotesAndFilesTogetherWhenFirstAsked) {
  // Counts the statements that read the notes or the attached files; a text that matches adds 1,
  // so other statements do not disturb the figure.
  const auto satelites = [](const TSentenciasVistas& vistas) {
    int n = 0;
    for (const std::string& texto : vistas.textos)
      n += texto.find("FROM OBSERVACIONES") != std::string::npos ||
           texto.find("FROM FICHERO_CLIENTE") != std::string::npos;
    return n;
  };
  TCliente solo;
  solo.Datos().Cliente = 1;
  ASSERT_EQ(solo.Consultar(Query()), 1);
  // Without at least one note, equal counts further down would prove nothing, and the last check
  // needs a first item to look at.
  ASSERT_GT(solo.Observaciones().GetCount(), 0);

  TPaginaObjetos pagina;
  TCliente uno, dos;
  uno.Datos().Cliente = 1;
  dos.Datos().Cliente = 2;
  // Records the statements run while the page reads and copies both customers; none of them may
  // touch the notes or the files yet.
  const TSentenciasVistas leida = SentenciasDe([&] {
    pagina.Pedir(uno);
    pagina.Pedir(dos);
    pagina.LeerPedidos(Query());
    pagina.Cargar(uno, Query());
    pagina.Cargar(dos, Query());
  });
  EXPECT_EQ(satelites(leida), 0) << ::testing::PrintToString(leida);
  // The const accessor is chosen on purpose: a plain read has to be enough to start the loading.
  // It is asked of the second customer, so the loading cannot depend on which was requested first.
  const TSentenciasVistas primera = SentenciasDe([&] { std::as_const(dos).Observaciones(); });
  // Asking for the notes alone runs two statements, one for the notes and one for the files, and
  // each serves both customers of the page.
  EXPECT_EQ(primera, 2u);
  EXPECT_EQ(satelites(primera), 2) << ::testing::PrintToString(primera);
  // After that first question neither the other customer, nor its files, nor the page's own shared
  // record may need the database again.
  const TSentenciasVistas despues = SentenciasDe([&] {
    EXPECT_EQ(uno.Observaciones().GetCount(), solo.Observaciones().GetCount());
    EXPECT_EQ(uno.GetFicheros()->GetCount(), solo.GetFicheros()->GetCount());
    EXPECT_TRUE(uno.GetFicheros()->GetCargado());
    EXPECT_EQ(pagina.Compartido(uno, Query())->Observaciones().GetCount(),
              solo.Observaciones().GetCount());
  });
  EXPECT_EQ(despues, 0u);
  // The notes were read for the whole page, yet each copy's notes have to name that copy as their
  // owner, not the page's record.
  EXPECT_EQ(uno.Observaciones().GetItem(0).GetCliente(), &uno);
}

// The objects a customer makes only when asked for (seller, payment method,
// route, account, group, discount table, collection account and bank, ledger)
// hold, after any run of reads, clears and copies, what they hold when made
// before the first step: every column, reading error and flag, the payment
// method's accounts and banks, the owner links, for a customer with them (1),
// one with a payment method with a collection account and centres (2), one
// with a group alone (3), one with none of them (12), read joined or from its
// bare row, and whatever the row or the source held.
TEST_F(ClienteTest, ObjectsMadeWhenAskedForHoldWhatTheyHoldMadeFromTheStart) {
  // A clear stamps the moment: the same for both customers.
  TManualClock reloj;
  TAmbitoReloj ambito{reloj};
  using TPaso = std::function<void(TCliente&)>;
  // Gives a loaded customer to copy from. The check inside is an EXPECT because the ASSERT macros
  // need a function that returns nothing, and this one returns the pointer.
  const auto leido = [&](std::int32_t numero) {
    auto c = std::make_shared<TCliente>();
    c->Datos().Cliente = numero;
    EXPECT_EQ(c->Consultar(Query()), 1);
    return c;
  };
  const auto leer = [&](std::int32_t numero) -> TPaso {
    // The number is captured by value because the step runs long after the call that made it has
    // returned.
    return [&, numero](TCliente& c) {
      c.Datos().Cliente = numero;
      ASSERT_EQ(c.Consultar(Query()), 1);
    };
  };
  const TPaso limpiar = [](TCliente& c) { c.Limpiar(); };
  const auto copiar = [](std::shared_ptr<const TCliente> origen) -> TPaso {
    // The step holds its own share of the source, which keeps it alive until the loop below runs,
    // and reads it as const.
    return [origen](TCliente& c) { c.Copiar(*origen); };
  };
  const auto copiarLeido = [](std::shared_ptr<const TCliente> origen) -> TPaso {
    return [origen](TCliente& c) { c.CopiarLeido(*origen); };
  };
  const auto deUnaPagina = [](std::int32_t numero) -> TPaso {
    return [numero](TCliente& c) { DeUnaPagina(c, numero); };
  };
  // The customer's row alone, without the rows its load joins.
  const auto leerFila = [&](std::int32_t numero) -> TPaso {
    return [&, numero](TCliente& c) {
      TIBQuery& q = Query();
      // The query is the one the loads use, so it is closed before it gets a new text and again
      // after the row is read.
      q.Close();
      q.SQL().SetText("SELECT * FROM CLIENTE WHERE CLIENTE_ = " + std::to_string(numero));
      q.Open();
      ASSERT_FALSE(q.IsEmpty());
      c.LeerDeDataSet(q);
      q.Close();
    };
  };
  // A cleared customer is a different source from a new one: clearing sets the operation type to
  // 01 and stamps the registration date, which construction leaves empty and zero. Both kinds are
  // copied in the cases.
  auto limpio = std::make_shared<TCliente>();
  limpio->Limpiar();
  // The sources named with leido are read while this table is built, before the first case runs.
  // The steps of a case run in the order written, each on what the previous one left.
  const struct {
    const char* caso;
    std::vector<TPaso> pasos;
  } casos[] = {
      {"read, with a seller", {leer(1)}},
      {"read, with a collection account", {leer(2)}},
      {"cleared, then read", {limpiar, leer(1)}},
      {"read, then cleared", {leer(2), limpiar}},
      {"cleared twice", {limpiar, limpiar}},
      {"a copy of a read one", {copiar(leido(2))}},
      {"read, then a copy of a new one", {leer(1), copiar(std::make_shared<TCliente>())}},
      {"a copy of a cleared one", {copiar(limpio)}},
      {"cleared, then a copy of a new one", {limpiar, copiar(std::make_shared<TCliente>())}},
      {"read from a page", {deUnaPagina(2)}},
      {"read, then from a page", {leer(2), deUnaPagina(1)}},
      {"read, with none", {leer(12)}},
      {"read, with a group alone", {leer(3)}},
      {"read with none, then cleared", {leer(12), limpiar}},
      {"cleared, then read with none", {limpiar, leer(12)}},
      {"read with none, then with all", {leer(12), leer(1)}},
      {"read with all, then with none", {leer(1), leer(12)}},
      {"read with none twice", {leer(12), leer(12)}},
      {"read with none, then a copy of a new one", {leer(12), copiar(std::make_shared<TCliente>())}},
      {"read with none, then a copy of a cleared one", {leer(12), copiar(limpio)}},
      {"a copy of one read with none", {copiar(leido(12))}},
      {"cleared, then a copy of one read with none", {limpiar, copiar(leido(12))}},
      {"read with none, then a copy of one with a group", {leer(12), copiar(leido(3))}},
      {"read with all, then a copy of one read with none", {leer(1), copiar(leido(12))}},
      {"a read copy of one read with none", {copiarLeido(leido(12))}},
      {"cleared, then a read copy of one read with none", {limpiar, copiarLeido(leido(12))}},
      {"read with none, then a read copy of a new one", {leer(12), copiarLeido(std::make_shared<TCliente>())}},
      {"read with none, then a read copy of one with all", {leer(12), copiarLeido(leido(1))}},
      {"read with none from a page", {deUnaPagina(12)}},
      {"cleared, then from a page with none", {limpiar, deUnaPagina(12)}},
      {"read with all, then from a page with none", {leer(1), deUnaPagina(12)}},
      {"read with none, then from a page with a payment method", {leer(12), deUnaPagina(2)}},
      {"its row alone, with a group", {leerFila(3)}},
      {"its row alone, with none", {leerFila(12)}},
      {"its row alone, with all", {leerFila(1)}},
      {"read with none, then its row alone with a group", {leer(12), leerFila(3)}},
      {"its row alone with none, then read from a page", {leerFila(12), deUnaPagina(12)}},
  };
  // Adds to Volcado what it leaves out: the flags of the objects, the links between them, and the
  // accounts and banks of the payment method. Calling it also makes those objects, since it goes
  // through their accessors.
  const auto volcado = [](const TCliente& c) {
    std::ostringstream o;
    const TFormaPago& fp = c.GetFormaPago();
    for (const TObjetoGestion* g : std::initializer_list<const TObjetoGestion*>{
             &c.GetVendedor(), &c.GetTablaDescuentos(), &c.GetCuentaCobro(), &c.GetBancoCobro(), &fp,
             &c.GetRuta(), &c.GetCuentaBancaria(), &c.GetGrupo(), &fp.GetCuentaCobro(), &fp.GetCuentaPago(),
             &fp.GetCuentaCobro().Banco(), &fp.GetCuentaPago().Banco()})
      o << g->GetNuevo() << g->GetModificado() << g->GetCargado() << " ";
    // Three links that an object made late could get wrong: the collection account to its bank,
    // the ledger to its customer, and the own account to its bank.
    o << (c.GetCuentaCobro().GetBanco() == &c.GetBancoCobro()) << (c.GetCartera().GetCliente() == &c)
      << (c.GetCuentaBancaria().GetBanco() == &c.GetBanco()) << "\n";
    for (const TBanco* b : {&fp.GetCuentaCobro().Banco(), &fp.GetCuentaPago().Banco()}) {
      VolcarObjeto(o, "bancoFormaPago", *b, c);
      o << "  provincia=" << b->GetProvincia().Datos().Provincia << " pais=" << b->GetPais().Datos().Pais
        << " cuentas=" << b->GetCountCuentas() << "\n";
    }
    VolcarObjeto(o, "cuentaCobroFormaPago", fp.GetCuentaCobro(), c);
    VolcarObjeto(o, "cuentaPagoFormaPago", fp.GetCuentaPago(), c);
    return o.str() + Volcado(c);
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.caso);
    TCliente alUsar, deInicio;
    // The text is thrown away; the call serves to make the objects in deInicio before the first
    // step, while alUsar has none asked for until the final comparison, beyond what the steps
    // themselves use.
    volcado(deInicio);  // every object made now
    for (const TPaso& paso : caso.pasos) {
      // Each step is applied to both customers before the next, so the two go through the same
      // history.
      paso(alUsar);
      paso(deInicio);
    }
    EXPECT_EQ(volcado(alUsar), volcado(deInicio));
  }
}

TEST_F(ClienteTest, ConstructionClearAndCopy) {
  // The defaults of construction, to set against those of the clear below: here the operation type
  // is empty and the registration date zero, there they are 01 and the current moment.
  TCliente nuevo;
  EXPECT_EQ(nuevo.Datos().Tarifa, "1");
  EXPECT_EQ(nuevo.Datos().NCopiasDocs, 1);
  EXPECT_EQ(nuevo.Datos().TarifaRep, 1);
  EXPECT_EQ(nuevo.Datos().ControlRiesgo, 'N');
  EXPECT_EQ(nuevo.Datos().ControlRiesgoEn, 'F');
  EXPECT_TRUE(nuevo.Datos().EnvioFelicitaciones);
  EXPECT_TRUE(nuevo.Datos().EnvioRecordCitas);
  EXPECT_EQ(nuevo.Datos().FechaAlta, 0);
  EXPECT_EQ(nuevo.Datos().TipoOper, "");
  EXPECT_EQ(nuevo.GetCartera().GetCliente(), &nuevo);

  TCliente c;
  c.Datos().Cliente = 1;
  ASSERT_EQ(c.Consultar(Query()), 1);
  // The load does not read this field, so a value is set by hand to show that the clear keeps it.
  c.Datos().IdSinqro = 8;
  c.Limpiar();
  EXPECT_EQ(c.Datos().Cliente, 0);
  EXPECT_EQ(c.Datos().TipoOper, "01");
  EXPECT_EQ(c.Datos().Activo, 'S');
  EXPECT_EQ(c.Datos().Cee, 'N');
  EXPECT_GT(c.Datos().FechaAlta, 0);
  EXPECT_EQ(c.Datos().IntstTipo, 'E') << "kept";
  EXPECT_EQ(c.Datos().IdSinqro, 8) << "kept";
  EXPECT_EQ(c.GetCID(), "A3-CLI-0001") << "kept";
  EXPECT_EQ(c.GetFormaPago().Datos().FormaPago, 0);
  EXPECT_EQ(c.GetBanco().Datos().Entidad, 0);
  EXPECT_EQ(c.GetPais().Datos().Pais, 724);
  EXPECT_EQ(c.DireccionesEnvio().GetCount(), 0);
  EXPECT_EQ(c.Observaciones().GetCount(), 0);
  EXPECT_TRUE(c.GetNuevo());

  TCliente origen;
  origen.Datos().Cliente = 1;
  ASSERT_EQ(origen.Consultar(Query()), 1);
  // The customer's load brings neither subaccounts nor vehicles, so they are loaded here for the
  // copy to have something to take.
  origen.Subcuentas().Cargar(Query());
  origen.CargarAutomoviles(Query());
  // Two values the copy must not carry over: the target keeps its own 5 for the first and its
  // false for the second.
  origen.Datos().UltFelicitacion = 100;
  origen.Datos().EsAgencia = true;
  TCliente destino;
  // More addresses than the source has, so the count of 2 after the copy shows that the list is
  // replaced and not added to; appending would give 7.
  for (int i = 0; i < 5; ++i) destino.DireccionesEnvio().Agregar(std::make_unique<TDireccionEnvio>());
  destino.Contactos().Agregar(std::make_unique<TContactoCliente>());
  destino.GetBanco().Datos().Entidad = 77;
  destino.Datos().UltFelicitacion = 5;
  destino.Copiar(origen);
  EXPECT_EQ(destino.Datos().Nombre, "Bar Pepe");
  ASSERT_EQ(destino.DireccionesEnvio().GetCount(), 2);
  // The copied addresses belong to the target. A link left on the source would dangle once the
  // source was gone.
  EXPECT_EQ(destino.DireccionesEnvio().GetItem(1).GetCliente(), &destino);
  EXPECT_EQ(destino.Contactos().GetCount(), 1) << "contacts are not copied";
  EXPECT_EQ(destino.Observaciones().GetCount(), 0) << "notes are not copied";
  // The bank and its account part ways in a copy: the target keeps entity 77 but takes the
  // source's IBAN.
  EXPECT_EQ(destino.GetBanco().Datos().Entidad, 77) << "the bank stays";
  EXPECT_EQ(destino.GetCuentaBancaria().Datos().Iban, "ES1221001234121234567890");
  EXPECT_EQ(destino.Datos().UltFelicitacion, 5);
  EXPECT_FALSE(destino.Datos().EsAgencia);
  ASSERT_EQ(destino.Subcuentas().GetCount(), 2);
  EXPECT_EQ(destino.Subcuentas().GetItem(1).NumeroCliente(), 1);
  EXPECT_EQ(destino.Subcuentas().GetItem(1).Datos().Numero, 4);
  EXPECT_EQ(destino.Automoviles().GetCount(), 2);
  // The loaded flags travel with the lists, so the target does not take its copied subaccounts and
  // vehicles for unread ones.
  EXPECT_TRUE(destino.Subcuentas().GetCargado());
  EXPECT_TRUE(destino.GetAutomovilesCargados());
  EXPECT_EQ(destino.GetVendedor().DatosUsuario().Vendedor, "01");
  EXPECT_EQ(destino.GetTarjeta().Datos().Numero, "0001234");
  // The external identifier stays behind, although the source had one from its load.
  EXPECT_EQ(destino.GetCID(), "");
}

TEST_F(ClienteTest, DeletingRemovesTheNotesAndTheRow) {
  TCliente c;
  c.Datos().Cliente = 1;
  ASSERT_EQ(c.Consultar(Query()), 1);
  // The result counts the customer's row alone; the notes deleted with it do not add to it.
  EXPECT_EQ(c.Eliminar(Sql()), 1);
  EXPECT_EQ(Filas("SELECT COUNT(*) FROM CLIENTE WHERE CLIENTE_ = 1"), (TFilas{{"0"}}));
  EXPECT_EQ(Filas("SELECT COUNT(*) FROM OBSERVACIONES WHERE CLIENTE_ = 1"), (TFilas{{"0"}}));
  // The delivery addresses are not part of the deletion: both rows are still there afterwards.
  EXPECT_EQ(Filas("SELECT COUNT(*) FROM DIRECCIONENVIO WHERE CLIENTE_ = 1"), (TFilas{{"2"}}));
}

TEST_F(ClienteTest, TheFreeNumberIsTheFirstGapOfTheRange) {
  // `numeros` are the customers inserted before the search. With 5000 and 5002 taken the answer is
  // 5001; with 5000 to 5002 taken in a range ending there it is 5002, a number in use. A range
  // whose start lies past its end, 5003 to 5001, answers the start.
  struct Caso {
    std::vector<int> numeros;
    int desde, hasta, libre;
  } casos[] = {
      {{}, 5000, 5999, 5000},
      {{5000, 5001, 5002}, 5000, 5999, 5003},
      {{5000, 5002}, 5000, 5999, 5001},
      {{5001}, 5000, 5999, 5000},
      {{5000, 5001, 5002}, 5000, 5002, 5002},  // a full range answers its upper bound
      {{5000}, 5003, 5001, 5003},
  };
  for (const Caso& caso : casos) {
    // Only the key is given, as the search looks at numbers alone. The demo company must have no
    // customer from 5000 up in these ranges, since the first case expects 5000 with nothing
    // inserted.
    for (int n : caso.numeros) Exec("INSERT INTO CLIENTE (CLIENTE_) VALUES (" + std::to_string(n) + ")");
    TCliente c;
    EXPECT_EQ(c.BuscarCodigoLibre(Query(), caso.desde, caso.hasta), caso.libre) << caso.desde << ".." << caso.hasta;
    // Takes the inserted numbers away, so that the next case starts with an empty range.
    Deshacer();
  }
}

// Two connections take the same free number: the first insert wins, the second
// fails at once on the key and writes nothing of its customer.
TEST(ClienteConcurrencia, TheSecondInsertOfTheSameNumberFailsOnTheKey) {
  // This test needs two connections and real commits, so it works on a database object of its own
  // instead of the fixture the other tests share.
  TCompanyTestDatabase db("ClienteConcurrencia");
  auto otra = db.Connect();
  // The second connection gets its own transaction, query and statement, so its work can be rolled
  // back without touching the first customer.
  TIBTransaction transaccion(otra.get());
  TIBQuery query(otra.get(), &transaccion);
  TIBSQL sql(otra.get(), &transaccion);
  transaccion.StartTransaction();

  // The name and the single note carry the same text, so what is stored later tells which of the
  // two customers it came from.
  auto nuevo = [](TCliente& c, std::int32_t numero, const char* nota) {
    c.Limpiar();
    c.Datos().Cliente = numero;
    c.Datos().Nombre = nota;
    c.Observaciones().Agregar(std::make_unique<TObservacionSeguimiento>()).Datos().Observaciones = nota;
  };
  TCliente a, b;
  const std::int32_t numeroA = a.BuscarCodigoLibre(db.Query(), 1, TCliente::kUltimoCodigo);
  // Both searches run before either insert, so neither sees the other's choice and they agree on
  // the number. Searching does not reserve it.
  const std::int32_t numeroB = b.BuscarCodigoLibre(query, 1, TCliente::kUltimoCodigo);
  ASSERT_EQ(numeroA, numeroB);
  nuevo(a, numeroA, "primero");
  nuevo(b, numeroB, "segundo");
  EXPECT_EQ(a.Insertar(db.Sql()), 1);
  try {
    // The first insert is not committed yet. Both connections run on this one thread, so a second
    // insert that waited for the first transaction to end would never return.
    b.Insertar(sql);
    ADD_FAILURE() << "the second insert must fail";
  } catch (const std::exception& e) {
    // The text has to name the primary key, so that a failure for another reason does not pass for
    // the expected one.
    EXPECT_NE(std::string(e.what()).find("PK_CLIENTE"), std::string::npos) << e.what();
  }
  transaccion.Rollback();
  // The commit makes the first customer visible to the other connection, which the search at the
  // end depends on.
  db.Transaction().Commit();

  db.Transaction().StartTransaction();
  const std::string n = std::to_string(numeroA);
  EXPECT_EQ(db.Fila("SELECT NOMBRE FROM CLIENTE WHERE CLIENTE_ = " + n), "primero");
  // LIST joins the notes of all matching rows into one text, so the single word also proves that
  // no note of the second customer was stored.
  EXPECT_EQ(db.Fila("SELECT LIST(OBSERVACIONES) FROM OBSERVACIONES WHERE CLIENTE_ = " + n), "primero");

  transaccion.StartTransaction();
  // The same customer searches again in a new transaction, begun after the commit, and now finds
  // the number taken. The expected answer relies on the following number being free in the demo
  // data.
  EXPECT_EQ(b.BuscarCodigoLibre(query, 1, TCliente::kUltimoCodigo), numeroA + 1) << "the next search moves on";
  transaccion.Rollback();
}

}  // namespace
