// The customer's satellite lists as its update saves them, the attached files,
// IBAN and BIC it writes along, the balance columns and the take-over of a
// prospect, against the demo company.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "business/core/ficheros.h"
#include "business/parties/cliente.h"
#include "business/parties/posible_cliente.h"
#include "business/parties/automovil.h"
#include "business/treasury/banco.h"
#include "business/treasury/cuenta_bancaria.h"
#include "business/users/vendedor.h"
#include "platform/rtl/datetime.h"
#include "tests/business/empresa_test.h"

namespace {

class ClienteSatelitesTest : public TEmpresaTest {
 protected:
  // Loads the customer into the caller's object and returns that same object. The check is an
  // EXPECT because a Google Test ASSERT returns without a value, which a function with a result
  // cannot do. Sub-accounts and vehicles are not part of this load; tests that need them load them
  // separately.
  static TCliente& Cargar(TCliente& c, int numero) {
    c.Datos().Cliente = numero;
    EXPECT_EQ(c.Consultar(Query()), 1);
    return c;
  }
};

// What a customer's load leaves: its row, province and country, and its lists.
std::string Leido(const TCliente& c) {
  // Builds one line of text so that two loads can be compared in a single check. C, D, O and F
  // mark contacts, addresses, notes and files in list order, and the end shows N for new and C for
  // loaded.
  std::string t = std::to_string(c.Datos().Cliente) + " " + c.Datos().Nombre + " " + c.GetProvincia().Datos().Nombre +
                  "/" + c.GetPais().Datos().Nombre + " |";
  for (int i = 0; i < c.Contactos().GetCount(); ++i) t += " C" + c.Contactos().GetItem(i).DatosContacto().Nombre;
  for (int i = 0; i < c.DireccionesEnvio().GetCount(); ++i)
    t += " D" + c.DireccionesEnvio().GetItem(i).Datos().Direccion;
  for (int i = 0; i < c.Observaciones().GetCount(); ++i) {
    const TObservacionSeguimiento& o = c.Observaciones().GetItem(i);
    // The owner is compared by address, not by customer number, so a note attached to another
    // object for the same customer would also be marked.
    t += " O" + o.Datos().Observaciones + (o.GetCliente() == &c ? "" : "(of another)");
  }
  for (int i = 0; i < c.GetFicheros()->GetCount(); ++i) t += " F" + c.GetFicheros()->GetItem(i).GetDescripcion();
  return t + " | " + (c.GetNuevo() ? "N" : "") + (c.GetCargado() ? "C" : "");
}

TEST_F(ClienteSatelitesTest, APageOfCustomersLoadsEachAsItsOwnLoad) {
  Exec("INSERT INTO CLIENTE (CLIENTE_, NOMBRE, PROVINCIA_, PAIS_) VALUES (700, 'Uno', 8, 724)");
  Exec("INSERT INTO CLIENTE (CLIENTE_, NOMBRE, PROVINCIA_, PAIS_) VALUES (701, 'Dos', 28, 724)");
  Exec("INSERT INTO CLIENTE (CLIENTE_, NOMBRE, PROVINCIA_, PAIS_) VALUES (702, 'Tres', 8, 620)");
  for (const auto& [cliente, n] : {std::pair{700, 2}, std::pair{702, 1}})
    for (int i = 1; i <= n; ++i) {
      // The same value list fits both tables. Customer 702 with i = 1 gives "702, 1, '2.1'", so
      // each text tells which customer and which row it came from.
      const std::string k = std::to_string(cliente) + ", " + std::to_string(i) + ", '" + std::to_string(cliente % 10) +
                            "." + std::to_string(i) + "'";
      Exec("INSERT INTO CONTACTOCLI (CLIENTE_, NUMEROCONT_, CONTACTO_NOMBRE) VALUES (" + k + ")");
      Exec("INSERT INTO DIRECCIONENVIO (CLIENTE_, NUMERO, ENVIO_DIRECCION) VALUES (" + k + ")");
    }
  // The later note goes in first, so the order of insertion differs from the order by date.
  Exec("INSERT INTO OBSERVACIONES (CLIENTE_, FECHA, OBSERVACIONES) VALUES (701, '2030-01-02 10:00:00', 'Segunda')");
  Exec("INSERT INTO OBSERVACIONES (CLIENTE_, FECHA, OBSERVACIONES) VALUES (701, '2030-01-01 10:00:00', 'Primera')");
  // The files go in with 702 before 700, so a page load that expected rows in customer order would
  // give them to the wrong object.
  Exec("INSERT INTO FICHERO_CLIENTE (CLIENTE_, DESCRIPCION, PATH) VALUES (702, 'Ficha', 'ficha.pdf')");
  Exec("INSERT INTO FICHERO_CLIENTE (CLIENTE_, DESCRIPCION, PATH) VALUES (700, 'Plano', 'plano.pdf')");
  // The same customer twice and one missing (709), which keeps its values.
  const std::vector<int> numeros{700, 701, 702, 700, 709};
  // This vector owns the customers, while objetos holds plain pointers to them in the same order.
  // It must therefore live as long as the page load uses those pointers.
  std::vector<std::unique_ptr<TCliente>> pagina;
  std::vector<TObjetoGestion*> objetos;
  for (const int n : numeros) {
    pagina.push_back(std::make_unique<TCliente>());
    pagina.back()->Datos().Cliente = n;
    pagina.back()->Datos().Nombre = "sin leer";
    objetos.push_back(pagina.back().get());
  }
  // The results follow the order of the objects passed in, one for each, including the repeated
  // customer.
  EXPECT_EQ(TObjetoGestion::ConsultarPagina(Query(), objetos), (std::vector<bool>{true, true, true, true, false}));
  for (std::size_t i = 0; i < numeros.size(); ++i) {
    TCliente solo;
    solo.Datos().Cliente = numeros[i];
    solo.Datos().Nombre = "sin leer";
    // The result is ignored because 709 does not exist. Its object keeps "sin leer", just as the
    // page left it.
    solo.Consultar(Query());
    EXPECT_EQ(Leido(*pagina[i]), Leido(solo)) << numeros[i];
  }
  // Province 8 of Portugal does not exist: it reads empty, as alone.
  EXPECT_EQ(Leido(*pagina[2]), "702 Tres /Portugal | C2.1 D2.1 FFicha | C");
  // This is the second object for 700. It has full lists of its own, so rows must be handed to
  // every object with that key and not only to the first.
  EXPECT_EQ(Leido(*pagina[3]), "700 Uno Barcelona/España | C0.1 C0.2 D0.1 D0.2 FPlano | C");
}

TEST_F(ClienteSatelitesTest, AddressesAreRenumberedInListOrderAndContactsKeepTheirNumbers) {
  Exec("INSERT INTO CLIENTE (CLIENTE_, NOMBRE) VALUES (700, 'Numerado')");
  for (int n : {9, 2, 5}) {
    const std::string s = std::to_string(n);
    Exec("INSERT INTO DIRECCIONENVIO (CLIENTE_, NUMERO, ENVIO_DIRECCION) VALUES (700, " + s + ", 'D" + s + "')");
    Exec("INSERT INTO CONTACTOCLI (CLIENTE_, NUMEROCONT_, CONTACTO_NOMBRE) VALUES (700, " + s + ", 'C" + s + "')");
  }
  TCliente c;
  Cargar(c, 700);
  // The new address gets no number here. It sits last in the list, and the update gives it its
  // number from that position.
  c.DireccionesEnvio().Agregar(std::make_unique<TDireccionEnvio>()).Datos().Direccion = "nueva";
  EXPECT_EQ(c.Modificar(Sql()), 1);
  // Addresses 2, 5 and 9 become 1, 2 and 3, and the new one becomes 4. An address number is
  // therefore not a lasting reference to the address, since a save can change it.
  EXPECT_EQ(Filas("SELECT NUMERO, ENVIO_DIRECCION FROM DIRECCIONENVIO WHERE CLIENTE_ = 700 ORDER BY NUMERO"),
            (TFilas{{"1", "D2"}, {"2", "D5"}, {"3", "D9"}, {"4", "nueva"}}));
  EXPECT_EQ(Filas("SELECT NUMEROCONT_, CONTACTO_NOMBRE FROM CONTACTOCLI WHERE CLIENTE_ = 700 ORDER BY 1"),
            (TFilas{{"2", "C2"}, {"5", "C5"}, {"9", "C9"}}));
}

TEST_F(ClienteSatelitesTest, SubaccountsKeepTheirNumbersAndWhatTheyDoNotHold) {
  Exec("INSERT INTO CLIENTE (CLIENTE_, NOMBRE) VALUES (700, 'Sedes')");
  // HUESPED_ is a column the sub-account object does not carry. It survives only if the update
  // changes existing rows in place, because deleting and inserting them again would lose 33 and
  // 77.
  Exec("INSERT INTO SUBCUENTA (CLIENTE_, NUMERO, DESCRIPCION, HUESPED_) VALUES (700, 3, 'Tres', 33)");
  Exec("INSERT INTO SUBCUENTA (CLIENTE_, NUMERO, DESCRIPCION, HUESPED_) VALUES (700, 5, 'Cinco', 55)");
  Exec("INSERT INTO SUBCUENTA (CLIENTE_, NUMERO, DESCRIPCION, HUESPED_) VALUES (700, 7, 'Siete', 77)");
  // This row has the same number as the sub-account that will be left out, but another customer.
  // It must survive, so the delete has to filter by customer as well as by number.
  Exec("INSERT INTO SUBCUENTA (CLIENTE_, NUMERO, DESCRIPCION, HUESPED_) VALUES (701, 5, 'De otro', 11)");
  TCliente c;
  Cargar(c, 700);
  ASSERT_EQ(c.Subcuentas().Cargar(Query()), 3);
  // Three renamed, five left out, seven as it was, a new eight.
  TSubcuenta tres, siete;
  // Items 0 and 2 are numbers 3 and 7. They are copied out first because Limpiar below removes the
  // items that GetItem refers to.
  tres.Copiar(c.Subcuentas().GetItem(0));
  siete.Copiar(c.Subcuentas().GetItem(2));
  tres.Datos().Descripcion = "Tres bis";
  c.Subcuentas().Limpiar();
  c.Subcuentas().Agregar(std::make_unique<TSubcuenta>()).Copiar(tres);
  c.Subcuentas().Agregar(std::make_unique<TSubcuenta>()).Copiar(siete);
  // Only a number and a description are set. The row is still stored under 700, so the update
  // supplies the customer itself.
  TSubcuenta& ocho = c.Subcuentas().Agregar(std::make_unique<TSubcuenta>());
  ocho.Datos().Numero = 8;
  ocho.Datos().Descripcion = "Ocho";
  EXPECT_EQ(c.Modificar(Sql()), 1);
  EXPECT_EQ(Filas("SELECT CLIENTE_, NUMERO, DESCRIPCION, HUESPED_ FROM SUBCUENTA WHERE CLIENTE_ IN (700, 701) "
                  "ORDER BY CLIENTE_, NUMERO"),
            (TFilas{{"700", "3", "Tres bis", "33"},
                    {"700", "7", "Siete", "77"},
                    {"700", "8", "Ocho", "NULL"},
                    {"701", "5", "De otro", "11"}}));
}

TEST_F(ClienteSatelitesTest, NotesKeepTheirTimeOfDayAndOrder) {
  TCliente c;
  Cargar(c, 1);
  auto& notas = c.Observaciones();
  auto& nueva = notas.Agregar(std::make_unique<TObservacionSeguimiento>());
  // Customer 1 already has a note at 18:00 on this day. Without the time of day the two would tie,
  // and their order could not be told.
  nueva.Datos().Fecha = EncodeDate(2024, 3, 2) + EncodeTime(8, 0, 0, 0);  // same day, earlier
  nueva.Datos().Observaciones = "Llamada";
  EXPECT_EQ(c.Modificar(Sql()), 1);
  EXPECT_EQ(Filas("SELECT FECHA, OBSERVACIONES FROM OBSERVACIONES WHERE CLIENTE_ = 1 ORDER BY FECHA DESC"),
            (TFilas{{"02/03/2024 18:00:00", "Pide el pedido antes de las diez"},
                    {"02/03/2024 08:00:00", "Llamada"},
                    {"10/01/2024 09:30:00", "Primera visita"}}));
  TCliente releido;
  Cargar(releido, 1);
  ASSERT_EQ(releido.Observaciones().GetCount(), 3);
  // The new note was added at the end of the list but reads back in the middle, because the load
  // lists the notes from latest to earliest.
  EXPECT_EQ(releido.Observaciones().GetItem(1).Datos().Observaciones, "Llamada");
}

TEST_F(ClienteSatelitesTest, ListsRewrittenOnlyOnceLoaded) {
  const std::string subcuentas = "SELECT COUNT(*) FROM SUBCUENTA WHERE CLIENTE_ = 1";
  const std::string vehiculos = "SELECT COUNT(*) FROM AUTOMOVIL WHERE CLIENTE_ = 1";
  TCliente nunca;
  Cargar(nunca, 1);
  // Emptying a list that was not loaded must not be taken as a wish to delete its rows. The update
  // has to know whether a list was loaded, since both cases look empty.
  nunca.Subcuentas().Limpiar();
  nunca.Automoviles().Limpiar();
  EXPECT_EQ(nunca.Modificar(Sql()), 1);
  EXPECT_EQ(Filas(subcuentas), (TFilas{{"2"}})) << "never loaded: untouched";
  EXPECT_EQ(Filas(vehiculos), (TFilas{{"2"}}));

  TCliente vaciado;
  Cargar(vaciado, 1);
  vaciado.Subcuentas().Cargar(Query());
  vaciado.CargarAutomoviles(Query());
  // Limpiar removes the items but not the fact that the list was loaded, so the update that
  // follows deletes the stored rows.
  vaciado.Subcuentas().Limpiar();
  vaciado.Automoviles().Limpiar();
  EXPECT_EQ(vaciado.Modificar(Sql()), 1);
  EXPECT_EQ(Filas(subcuentas), (TFilas{{"0"}})) << "loaded and emptied: deleted";
  EXPECT_EQ(Filas(vehiculos), (TFilas{{"0"}}));
}

TEST_F(ClienteSatelitesTest, VehiclesAreRewrittenFromTheirOwnOwner) {
  TCliente c;
  Cargar(c, 1);
  ASSERT_EQ(c.CargarAutomoviles(Query()), 2);
  EXPECT_EQ(c.Automoviles().GetItem(0).Datos().Matricula, "1234ABC") << "no sub-account first";
  EXPECT_EQ(c.Automoviles().GetItem(0).GetSubcuenta(), nullptr);
  ASSERT_NE(c.Automoviles().GetItem(1).GetSubcuenta(), nullptr);
  EXPECT_EQ(c.Automoviles().GetItem(1).GetSubcuenta()->Datos().Descripcion, "Bar Pepe Playa");
  // Nothing was changed, so the rewrite must give the same rows. The second vehicle takes customer
  // 1 and number 4 from its sub-account, and dates that were NULL stay NULL.
  EXPECT_EQ(c.Modificar(Sql()), 1);
  EXPECT_EQ(Filas("SELECT MATRICULA_, CLIENTE_, NUMERO, FECHACOMPRA, FECHA_INI_GARANTIA FROM AUTOMOVIL "
                  "WHERE CLIENTE_ = 1 ORDER BY MATRICULA_"),
            (TFilas{{"1234ABC", "1", "NULL", "02/04/2019", "NULL"}, {"5678DEF", "1", "4", "NULL", "01/06/2022"}}));
}

TEST_F(ClienteSatelitesTest, AnUpdateOfACustomerThatDoesNotExistWritesNothing) {
  TCliente c;
  Cargar(c, 1);
  c.Subcuentas().Cargar(Query());
  c.CargarAutomoviles(Query());
  // The added file and the marked bank account, together with the loaded lists, give the update
  // something to write in each place.
  c.GetFicheros()->Agregar(std::make_unique<TFicheroAdjunto>());
  c.GetCuentaBancaria().SetModificado(true);
  // Changing the key after the load leaves full lists under a customer that has no row. The update
  // finds nothing to change, returns 0 and must stop before the satellites, or they would be
  // stored without a customer.
  c.Datos().Cliente = 800;
  EXPECT_EQ(c.Modificar(Sql()), 0);
  for (const char* tabla : {"OBSERVACIONES", "DIRECCIONENVIO", "CONTACTOCLI", "SUBCUENTA", "AUTOMOVIL",
                            "FICHERO_CLIENTE"})
    EXPECT_EQ(Filas(std::string("SELECT COUNT(*) FROM ") + tabla + " WHERE CLIENTE_ = 800"), (TFilas{{"0"}}))
        << tabla;
  EXPECT_EQ(Filas("SELECT COUNT(*) FROM OBSERVACIONES WHERE CLIENTE_ = 1"), (TFilas{{"2"}}));
}

TEST_F(ClienteSatelitesTest, AttachedFilesAreRewrittenOnlyWhenTheLoadedSetChanged) {
  // MAX(ID) is compared along with the count because deleting and inserting the same files would
  // leave the count equal but give the rows new identifiers.
  const std::string ficheros = "SELECT COUNT(*), MAX(ID) FROM FICHERO_CLIENTE WHERE CLIENTE_ = 1";
  const TFilas antes = Filas(ficheros);
  TCliente igual;
  Cargar(igual, 1);
  igual.Modificar(Sql());
  EXPECT_EQ(Filas(ficheros), antes) << "unchanged: the rows stay";

  TCliente leidoDeFila;
  Abrir("SELECT * FROM CLIENTE WHERE CLIENTE_ = 1");
  // This reads the customer's row alone and does not load the files. The file added next is then
  // the only one held, and saving that set would replace the stored ones with it.
  leidoDeFila.LeerDeDataSet(Query());
  Query().Close();
  leidoDeFila.GetFicheros()->Agregar(std::make_unique<TFicheroAdjunto>());
  leidoDeFila.Modificar(Sql());
  EXPECT_EQ(Filas(ficheros), antes) << "never loaded: the rows stay";

  TCliente cambiado;
  Cargar(cambiado, 1);
  auto fichero = std::make_unique<TFicheroAdjunto>();
  fichero->SetPath("nuevo.pdf");
  cambiado.GetFicheros()->Agregar(std::move(fichero));
  cambiado.Modificar(Sql());
  // The set was loaded and then grew, so both files are stored: the earlier one with its document
  // intact, and the new one with a NULL document because only its path was set.
  EXPECT_EQ(Filas("SELECT PATH, DOCUMENTO FROM FICHERO_CLIENTE WHERE CLIENTE_ = 1 ORDER BY ID"),
            (TFilas{{"contrato.txt", "Contrato de suministro"}, {"nuevo.pdf", "NULL"}}));
}

TEST_F(ClienteSatelitesTest, IbanAndBicAreSavedWhenMarkedModified) {
  TCliente c;
  Cargar(c, 1);
  // Writing through Datos() does not mark the account or the bank as modified, so the first save
  // leaves the stored IBAN alone. Code that changes either one must also call SetModificado(true),
  // as done further down.
  c.GetCuentaBancaria().Datos().Iban = "ES0000000000000000000000";
  c.GetBanco().Datos().Bic = "NUEVOBICXXX";
  c.Modificar(Sql());
  EXPECT_EQ(Filas("SELECT IBAN FROM CUENTABANCARIA WHERE CUENTA_ = 1234567890"),
            (TFilas{{"ES1221001234121234567890"}}));
  c.GetCuentaBancaria().SetModificado(true);
  c.GetBanco().SetModificado(true);
  c.Modificar(Sql());
  EXPECT_EQ(Filas("SELECT IBAN FROM CUENTABANCARIA WHERE CUENTA_ = 1234567890"), (TFilas{{"ES0000000000000000000000"}}));
  EXPECT_EQ(Filas("SELECT BIC FROM BANCO WHERE ENTIDAD = 2100 AND SUCURSAL = 1234"), (TFilas{{"NUEVOBICXXX"}}));
}

TEST_F(ClienteSatelitesTest, BalanceColumnsAreWrittenAndReadAlone) {
  TCliente c;
  // Only the key and the balance are set, without a load. The name is checked afterwards because a
  // full update from this object would have overwritten it with an empty text.
  c.Datos().Cliente = 1;
  c.Datos().Saldo = 42.5;
  // The totals travel as arguments and go straight to the row. The object's own Debe remains 0
  // until ConsultarSaldo reads it back.
  EXPECT_EQ(c.ActualizarDebeHaber(Sql(), 600, 557.5), 1);
  EXPECT_EQ(c.ActualizarSaldo(Sql()), 1);
  EXPECT_EQ(c.Datos().Debe, 0) << "the record's own totals stay";
  EXPECT_EQ(Filas("SELECT SALDO, DEBE, HABER, NOMBRE FROM CLIENTE WHERE CLIENTE_ = 1"),
            (TFilas{{"42.5", "600", "557.5", "Bar Pepe"}}));
  // The balance is set to 0 first, so the 42.5 returned below can only come from the row.
  c.Datos().Saldo = 0;
  EXPECT_EQ(c.ConsultarSaldo(Query()), 42.5);
  EXPECT_EQ(c.Datos().Debe, 600);
  EXPECT_EQ(c.Datos().ImpRiesgo, 3000);

  TCliente ninguno;
  ninguno.Datos().Cliente = 999;
  ninguno.Datos().Saldo = 7;
  EXPECT_EQ(ninguno.ActualizarSaldo(Sql()), 0);
  EXPECT_EQ(ninguno.ActualizarDebeHaber(Sql(), 1, 2), 0);
  // For a customer that does not exist, the result is the 7 the object already held. The caller
  // cannot tell from the value alone that no row was found.
  EXPECT_EQ(ninguno.ConsultarSaldo(Query()), 7);
}

TEST_F(ClienteSatelitesTest, AProspectIsTakenOverWithoutTheKey) {
  TPosibleCliente p;
  p.Datos().PosibleCliente = 1;
  ASSERT_EQ(p.Consultar(Query()), 1);
  // The province is loaded separately so that its name is there to hand over. The customer's row
  // stores both the name, Valencia, and the key, 46.
  p.GetProvincia().Consultar(Query());
  TCliente c;
  c.Limpiar();
  c.Datos().Cliente = 700;
  c.Datos().Www = "www.previa.example";
  c.AsignarDePosibleCliente(p);
  // The key set beforehand stays at 700 and is not replaced by the prospect's 1, so it can be
  // assigned before the take-over.
  EXPECT_EQ(c.Datos().Cliente, 700);
  EXPECT_EQ(c.Datos().Nombre, "Cafetería La Plaza");
  EXPECT_EQ(c.Datos().NomComercial, "La Plaza");
  EXPECT_EQ(c.Datos().TipoDocumento, "NIF");
  EXPECT_EQ(c.Datos().Www, "www.previa.example");
  EXPECT_EQ(c.GetVendedor().DatosUsuario().Vendedor, "01");
  EXPECT_EQ(c.GetProvincia().Datos().Nombre, "Valencia");
  EXPECT_EQ(c.Datos().FechaAlta, Today());
  EXPECT_EQ(c.Insertar(Sql()), 1);
  EXPECT_EQ(Filas("SELECT NOMBRE, PROVINCIA, PROVINCIA_, VENDEDOR_CLI FROM CLIENTE WHERE CLIENTE_ = 700"),
            (TFilas{{"Cafetería La Plaza", "Valencia", "46", "01"}}));
}

}  // namespace
